#pragma once
// The RT6000 communication box with its engine boxes and the portable datalogger, on the master side of a
// pseudo-terminal. It runs on its own thread, answers the PC's sentences as the boxes do, follows the
// process's time scale, records every sentence it receives and checks how the PC framed it.
//
//     Rt6000Simulator sim(scenario);
//     sim.start();                        // throws SimulatorError when no pseudo-terminal can be had
//     QString device = sim.devicePath();  // point SerialPorts\COMn here
//     ...
//     sim.received();                     // what the PC sent, with time stamps and framing findings

#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ventrix::sim {

class SimulatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReceivedSentence {
    qint64 tickMs = 0;         // platform::time::tickMs() when its CR arrived (the scaled time line)
    QDateTime time;            // platform::time::now() then
    QByteArray sentence;       // "$" ... up to the CR, without the line end
    QByteArray command;        // "STS", "DON", ...; empty when it has none
    QStringList framingFaults; // what the PC got wrong: address pair, checksum, line end
};

// Bytes the boxes put on the line: a reply, an unsolicited sentence, noise.
struct SentBytes {
    qint64 startTickMs = 0; // tickMs() right before the first byte was written: the PC cannot have had any
                            // of them earlier
    qint64 endTickMs = 0;   // tickMs() right after the last byte was written
    QByteArray bytes;
    // Real time (the line rate does not follow the time scale): right before the first byte could go, and
    // right after the last was written.
    std::chrono::steady_clock::time_point startTime;
    std::chrono::steady_clock::time_point endTime;
    int writes = 0; // write calls it took
};

struct PortableSetup {
    QStringList fields; // the "CNF" fields as sent: stroke, potmeter, pulses, index position, mode
};

class Rt6000Simulator {
public:
    explicit Rt6000Simulator(Scenario scenario = {});
    ~Rt6000Simulator();
    Rt6000Simulator(const Rt6000Simulator&) = delete;
    Rt6000Simulator& operator=(const Rt6000Simulator&) = delete;

    void start();
    // Stops the thread and closes the pseudo-terminal (the PC side sees a hang-up).
    void stop();
    bool isRunning() const;
    // The slave device the PC opens, for example "/dev/pts/7".
    QString devicePath() const;

    std::vector<ReceivedSentence> received() const;
    // The sentences received for one command, in order.
    std::vector<ReceivedSentence> received(const QByteArray& command) const;
    // Everything written to the line so far, in order; a write that was cut short by a hang-up is left out.
    std::vector<SentBytes> sent() const;
    // Framing faults of all received sentences, and of broken input that never became a sentence.
    QStringList framingFaults() const;
    // Waits (real time, not pumping events) until n sentences have come; for tests that drive the PC side
    // from another thread or process.
    bool waitForReceived(int n, int realTimeoutMs) const;

    // Sends a sentence now, unprompted; body without "$", checksum and line end ("BA,MID,1234,1").
    void sendUnsolicited(const QByteArray& body);
    // Writes raw bytes now, exactly as given.
    void sendRaw(const QByteArray& bytes);
    // The TEST button of an engine box: its "MID" sentence, then its analog reading.
    void pressTestButton(const QString& serial, int value = 1);
    // Mounts or takes off the portable datalogger's sensors.
    void setSensors(bool cylinder, bool fuel);
    // Closes the line as a pulled cable would.
    void hangUp();
    // Adds a fault for commands still to come.
    void addFault(const Fault& fault);

    // State as the PC's commands left it.
    bool engineBoxOn(const QString& serial) const;
    QString ledState(int led) const; // "OFF", "PLS", "ON"; "OFF" before any "LED"
    std::optional<int> potmeter(int channel) const;
    // Measurement runs begun so far: each portable set-up ("CNF") begins one. With a variation, the n-th
    // run measures varyEngine(model, variation, n).
    int runs() const;
    // The height of the speed pick-up's pulses on input 4 (Rt6000Boxes::pickUpAmplitude).
    double pickUpAmplitude() const;
    std::optional<PortableSetup> setup() const;
    bool cylinderConnected() const;
    bool fuelConnected() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace ventrix::sim
