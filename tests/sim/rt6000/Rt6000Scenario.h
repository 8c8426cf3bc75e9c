#pragma once
// What the simulated RT6000 boxes hold and how they misbehave. Built in code by a test or read from a JSON
// scenario file (the format is described in tests/sim/README.md).

#include "tests/sim/rt6000/Rt6000EngineModel.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventrix::sim {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The "variation" object of a scenario file, {"seed": 7, "load": 0.03, "cylinders": 0.01} (every key
// optional); throws ScenarioError naming where when it is not one.
EngineVariation engineVariation(const QJsonValue& v, const QString& where);

struct EngineBox {
    QString serial;
    // Successive "DON" replies; the last one repeats.
    std::vector<int> donStatus{7};
    // Successive "ANA" reads (inputs 0..4 and the pulse counter); the list repeats from the start.
    std::vector<std::array<double, 6>> analog{{1.0, 2.0, 3.0, 4.0, 5.0, 100.0}};
};

struct Waveform {
    double base = 0.0; // volts between pulses
    double peak = 0.0; // height of the pulse above base while the sensor is connected
};

struct PortableBox {
    QString serial = QStringLiteral("1001");
    QString programVersion = QStringLiteral("1.02");
    double statusValue = 0.0;
    // Successive "ANA" reads (inputs 0..7); the list repeats. The default supplies read 24 V, 5 V, -5 V
    // after the plug-in's scaling.
    std::vector<std::array<double, 8>> analog{{0.2, 0.1, 0.5, 2.1818, 0.0, 2.2727, 0.4545, 0.0}};
    double rpm = 100.0;
    int pulsesPerRev = 60;
    double indexPulsePos = 50.0; // percent of a pulse gap
    // Replaces the angles the flywheel gives ("RPM" reply); empty fields stay empty.
    std::optional<QStringList> angles;
    int msrDurationMs = 15000;
    // Samples per "DTC"/"DTF" reply; 0 derives it from the last "MSR" (revolutions x points x pulses).
    int transferSamples = 0;
    Waveform cylinder{0.3, 2.0};
    Waveform fuel{0.2, 1.5};
    // Sensors are mounted after this many "TST" requests since they were last taken off (-1: never by
    // themselves), and taken off after this many "DCN" requests since they were mounted (-1: never).
    int connectAfterTests = 0;
    int disconnectAfterChecks = 0;
    // Scripted instead of the two counts above: whether the sensors are mounted at the n-th "TST" (1 or 0),
    // and the n-th "DCN" reply code; the last entry repeats. Empty: the counts and the sensors decide.
    std::vector<int> testMounted;
    std::vector<int> disconnectCodes;
    // The cylinders (crank numbers from 1) the engineer mounts the sensors on in a run, in turn, as QVN asks
    // for them: the n-th mounting of a run measures the n-th entry, the list repeating. Empty: every
    // cylinder in crank order, as a run over all cylinders, the TDC calibration and a run of cylinder 1 ask.
    // A run begins with the portable datalogger's set-up ("CNF").
    std::vector<int> mountOrder;
    bool fuelSensor = true;
};

enum class FaultKind {
    Silence,         // no reply
    Late,            // the reply after delayMs more
    BadChecksum,     // wrong checksum digits
    LowerChecksum,   // right checksum in lower case
    Err,             // "ERR" in the command's place
    WrongAddress,    // the other box's address pair
    WrongCommand,    // a reply to another command
    WrongEcho,       // an echoed value changed (serial, channels, potmeter)
    MissingField,    // the last field left out
    NonNumeric,      // the last field not a number
    ExtraField,      // one field too many
    EmptyField,      // an empty field in the middle
    Garbage,         // noise before the "$"
    Unterminated,    // a broken packet without CR, then the good reply
    ByteByByte,      // the reply one byte at a time
    Duplicate,       // the reply twice
    Unsolicited,     // another sentence (text) before the reply
    NoCompletion,    // "MSR": the completion never comes
    HangUp,          // the line goes dead instead of replying
    HangUpAfter,     // the reply, then the line goes dead delayMs later ("MSR": before its completion)
    CompletionSpeed, // "MSR": the completion reports text as the engine speed
    Fields,          // the reply's fields are text's comma-separated fields ("5000,37.5")
};

// "silence", "late", "badChecksum", ... as in the scenario files.
FaultKind faultKindFromName(const QString& name);
QString faultKindName(FaultKind kind);

struct Fault {
    QString command;    // "STS", "DON", ...; "*" for any
    int occurrence = 0; // the n-th time the command arrives (from 1); 0 every time
    FaultKind kind = FaultKind::Silence;
    int delayMs = 0; // Late; ByteByByte: the gap between bytes
    QByteArray
        text; // Garbage: the noise; Unsolicited: the sentence's body ("CA,MSR,1,90"); Fields: the fields
    // ByteByByte: the gap between bytes in microseconds instead of delayMs; 0 writes every byte on its own
    // with no gap but the line's own time (Scenario::baud).
    std::optional<int> delayUs = std::nullopt;
};

struct TimedSentence {
    int atMs = 0;    // after start, on the time scale
    QByteArray body; // without "$", checksum and line end
};

struct Scenario {
    std::vector<EngineBox> engineBoxes{EngineBox{QStringLiteral("1234")}};
    PortableBox portable;
    int replyDelayMs = 20;
    // The line rate in bits per second: a byte takes 10 bits of real time on the line, whatever the time
    // scale. 0: as fast as the pseudo-terminal takes the bytes.
    int baud = 0;
    std::vector<Fault> faults;
    std::vector<TimedSentence> unsolicited;
    // With an engine the cylinder and fuel inputs follow its pressures (the portable box's waveforms
    // give only the level while a sensor is off) of the cylinder the sensors are mounted on
    // (PortableBox::mountOrder).
    std::optional<EngineModel> engine;
    // Set: the engine varies from run to run as a real one does (load, speed, pressures, the boxes'
    // readings that follow the load), the same runs for the same seed. Unset: every run is the same.
    std::optional<EngineVariation> variation;

    static Scenario fromJson(const QByteArray& json);
    static Scenario fromFile(const QString& path);
};

} // namespace ventrix::sim
