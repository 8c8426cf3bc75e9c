#pragma once
// What the simulated first-generation datalogger does: the engine it is mounted on, how its sensors come
// and go, its own times and line rate, and the faults it plays. Every key of the JSON form is optional; a
// key the format does not know is an error.

#include "tests/sim/rt6000/Rt6000EngineModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventrix::sim {

class Rt40ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Rt40FaultKind {
    Silence,      // no answer; the datalogger stays where it was
    Late,         // the answer delayMs later
    WrongId,      // "S9" for a data string, "RDY9?" for a status word
    BadChecksum,  // a checksum that does not fit the words
    ChecksumText, // a checksum field that is not a number
    NonNumeric,   // word 0 as "12x4", with a checksum that fits the bytes
    ShortWords,   // the last word left out (with a fitting checksum)
    CrLf,         // the packet ends with CR LF
    Noise,        // text (default: noise bytes without CR) before the answer
    HangUp,       // the line closes instead of the answer
    Words,        // the data string's words are text's comma-separated numbers (with a fitting checksum)
};

// The fault plays on the occurrence-th answer of its kind ("S4", "S3", "S1", "S0", "RDY0?", "RDY1?",
// "RDY2?"; "*" any), counted from 1; 0 on every one.
struct Rt40Fault {
    QString answer;
    int occurrence = 0;
    Rt40FaultKind kind = Rt40FaultKind::Silence;
    int delayMs = 0;
    QByteArray text;
};

struct Rt40Scenario {
    double rpm = 100;
    // Where the 3-degree gap stands among the 31 gap words of "S4" (0-based); the 9-degree gap follows it.
    int indexGapAt = 5;
    // Gap angles in degrees replacing the flywheel's (31 values), for a damaged speed pick-up.
    QList<double> gaps;
    int testSamples = 120;          // per revolution in a test array "S3"
    int samplesPerRevolution = 360; // in "S1"; a four-stroke cycle has twice as many
    int revolutions = 10;           // summed into every "S1" sample
    int baseCounts = 10;            // what an input reads without pressure, per revolution
    double cylinderCountsPerBar = 5;
    double fuelCountsPerMa = 10;
    double fuelBarPerMa = 62.5;
    double fuelOffsetMa = 4;
    bool fuelSensor = true;
    int scavRaw[2] = {1400, 1400};
    // Test arrays of a cylinder before the sensors read as mounted, and before they read as taken off.
    int connectAfterArrays = 1;
    int disconnectAfterArrays = 1;
    bool zeroAuxTicks = false; // "S0" reports no time for its revolutions
    int replyDelayMs = 20;
    int measureMs = 2000; // from the command that starts a measurement to "RDY2?"
    int baud = 0;         // 0: no line rate
    EngineModel engine =
        sixCylinderEngine(); // its cylinders in crank order; the n-th mounting measures the n-th
    std::vector<Rt40Fault> faults;
    // Set: the engine varies from run to run as a real one does (load, speed, pressures, the scavenging-air
    // readings), the same runs for the same seed. Unset: every run is the same.
    std::optional<EngineVariation> variation;

    // A six-cylinder two-stroke engine whose cylinders burn a little differently.
    static EngineModel sixCylinderEngine();
    static Rt40Scenario fromJson(const QByteArray& json);
    static Rt40Scenario fromFile(const QString& path);
};

} // namespace ventrix::sim
