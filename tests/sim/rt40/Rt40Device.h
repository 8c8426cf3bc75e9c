#pragma once
// The first-generation datalogger's answers, without a line: a command in, the packets it sends back with
// the times they are due. Pure state, driven by the simulator's thread under its lock.
//
// "ACK00" resets ("RDY0?"). "ACK0<mux>" runs the engine-speed test: "S4", then "RDY0?". "ACK<stroke><mux>"
// steps through a cylinder: from idle a test array "S3"; after test arrays the acknowledgement that the
// sensors are on ("RDY1?"); then a measurement ("RDY2?" after measureMs); then the curves "S1"; then the
// auxiliary data "S0"; after that test arrays again, while the sensors come off. "NACK" asks for the last
// answer again (a new test array in the test-array state).

#include "tests/sim/rt40/Rt40Scenario.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <vector>

namespace ventrix::sim {

struct Rt40Packet {
    qint64 dueTick = 0;
    QByteArray bytes;
    bool hangUp = false;
};

// A data string as sent (before any fault changed it).
struct Rt40DataString {
    QByteArray id;
    QList<int> words;
    int cylinder = -1; // S1, S3, S0: the cylinder (0-based, crank order) the sensors were on; else -1
};

class Rt40Device {
public:
    explicit Rt40Device(Rt40Scenario scenario);

    std::vector<Rt40Packet> handle(const QByteArray& command, qint64 now);
    void addFault(const Rt40Fault& fault) { scenario_.faults.push_back(fault); }

    // Identifier, words and checksum, with CR.
    static QByteArray frame(const QByteArray& id, const QList<int>& words);
    static int checksum(const QByteArray& words);

    const std::vector<Rt40DataString>& dataStrings() const { return sent_; }
    bool sensorsOn() const { return sensorsOn_; }
    // The words of "S4" for the run's speed and the scenario's flywheel.
    QList<int> speedTestWords() const;
    // Runs begun so far (each engine-speed test begins one) and the engine of the current one.
    int runs() const { return runs_; }
    const EngineCurves& engine() const { return curves_; }

private:
    enum class State { Idle, TestArray, Connected, Measured, SentCurves, SentAux };
    enum class Phase { Connect, Disconnect };

    QList<int> testArray();
    // averaged: the curve a measurement sums over its revolutions (a test array is one cycle).
    QList<int> curves(int samples, int revolutions, int stroke, bool averaged = false) const;
    QList<int> auxWords(int stroke) const;
    int cylinderCounts(double angle, bool averaged) const;
    // A new measurement run: with a variation, the engine, speed and readings of that run.
    void beginRun();
    int fuelCounts(double angle) const;
    // The answer with the faults of its kind applied; empty for silence. silenced: the PC cannot use the
    // answer and will ask again with the same command (silence, or a status word it cannot read).
    std::vector<Rt40Packet> deliver(const QByteArray& kind, QByteArray bytes, qint64 due, bool& silenced);

    Rt40Scenario scenario_;
    EngineCurves curves_; // the current run's engine
    double rpm_;
    std::array<int, 2> scav_;
    int runs_ = 0;
    State state_ = State::Idle;
    Phase phase_ = Phase::Connect;
    int stroke_ = 2;
    int arrays_ = 0;
    bool sensorsOn_ = false;
    int mounted_ = 0; // mountings so far; the current cylinder is mounted_ - 1
    QByteArray lastAnswer_;
    QByteArray lastKind_;
    QList<QByteArray> counted_; // answer kinds in the order sent, for the faults' occurrences
    std::vector<Rt40DataString> sent_;
};

} // namespace ventrix::sim
