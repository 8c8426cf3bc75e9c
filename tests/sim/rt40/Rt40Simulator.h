#pragma once
// The first-generation datalogger on the master side of a pseudo-terminal. It runs on its own thread,
// answers the PC's commands as Rt40Device says, follows the process's time scale, keeps a line rate when
// the scenario names one, and records every command with its time and every packet it wrote.
//
//     Rt40Simulator sim(scenario);
//     sim.start();                        // throws Rt40SimulatorError when no pseudo-terminal can be had
//     QString device = sim.devicePath();  // point SerialPorts\COMn here
//     ...
//     sim.commands();                     // what the PC sent

#include "tests/sim/rt40/Rt40Device.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ventrix::sim {

class Rt40SimulatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Rt40Command {
    qint64 tickMs = 0;     // platform::time::tickMs() when its CR arrived
    QByteArray text;       // without the CR
    bool lineFeed = false; // the PC sent a line feed with it (the datalogger wants CR alone)
};

struct Rt40Sent {
    qint64 startTickMs = 0;
    qint64 endTickMs = 0;
    QByteArray bytes;
};

class Rt40Simulator {
public:
    explicit Rt40Simulator(Rt40Scenario scenario = {});
    ~Rt40Simulator();
    Rt40Simulator(const Rt40Simulator&) = delete;
    Rt40Simulator& operator=(const Rt40Simulator&) = delete;

    void start();
    // Stops the thread and closes the line (the PC sees a hang-up).
    void stop();
    bool isRunning() const;
    QString devicePath() const;

    std::vector<Rt40Command> commands() const;
    QStringList commandTexts() const;
    std::vector<Rt40Sent> sent() const;
    // The data strings the device sent, before any fault changed them.
    std::vector<Rt40DataString> dataStrings() const;
    void addFault(const Rt40Fault& fault);
    // Measurement runs begun so far: each engine-speed test begins one. With a variation, the n-th run
    // measures varyEngine(engine, variation, n).
    int runs() const;
    // Closes the line as a pulled cable would.
    void hangUp();

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace ventrix::sim
