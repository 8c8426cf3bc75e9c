#pragma once
// The boxes' behaviour without any line: a received sentence in, the bytes to send (and when) out. The
// simulator's thread owns one instance and calls it under its lock.

#include "tests/sim/rt6000/Rt6000Scenario.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <optional>
#include <vector>

namespace ventrix::sim {

struct Outgoing {
    qint64 dueTick = 0; // on the scaled time line
    QByteArray bytes;
    bool byteByByte = false; // one byte per write, byteGapUs apart
    bool hangUp = false;     // close the line instead of sending
    qint64 byteGapUs = 0;    // byteByByte: the gap between bytes, microseconds on the time scale
};

class Rt6000Boxes {
public:
    explicit Rt6000Boxes(Scenario scenario);

    // body: the sentence between "$" and "*" ("AC,STS"); now: tickMs() when it arrived.
    std::vector<Outgoing> handle(const QByteArray& body, qint64 now);

    // A whole sentence with checksum and CR LF.
    static QByteArray frame(const QByteArray& body);

    std::vector<Outgoing> testButton(const QString& serial, int value, qint64 now);
    void setSensors(bool cylinder, bool fuel);
    void addFault(const Fault& fault) { scenario_.faults.push_back(fault); }

    bool engineBoxOn(const QString& serial) const { return on_.contains(serial); }
    QString ledState(int led) const { return leds_.value(led, QStringLiteral("OFF")); }
    std::optional<int> potmeter(int channel) const;
    const std::optional<QStringList>& setup() const { return setup_; }
    bool cylinderConnected() const { return cylinder_; }
    bool fuelConnected() const { return fuel_; }
    // The potmeter value the portable datalogger works with (the last "POT" to channel 0, else the set-up's;
    // 255 - value for a program version below 1.02; 128 before either) and the height of the speed
    // pick-up's pulses above 1.25 V that it gives: 0.2 V + 2 V x value / 255.
    int effectivePotmeter() const;
    double pickUpAmplitude() const;
    // The cylinder (0-based, crank order) the sensors are mounted on; 0 before they were mounted.
    int measuredCylinder() const { return measured_; }
    // Runs begun so far (each portable set-up "CNF" begins one).
    int runs() const { return runs_; }
    // The engine speed the boxes report now.
    double rpm() const;

private:
    struct Reply {
        QByteArray address; // "CA" or "BA"
        QByteArray command;
        QList<QByteArray> fields;
        int echoFields = 0; // leading fields that echo the request
    };

    std::optional<Reply> answer(const QByteArray& target, const QByteArray& command,
                                const QList<QByteArray>& args, qint64 now, std::vector<Outgoing>& later);
    std::optional<Reply> engineBoxCommand(const QByteArray& command, const QList<QByteArray>& args);
    std::optional<Reply> portableCommand(const QByteArray& command, const QList<QByteArray>& args, qint64 now,
                                         std::vector<Outgoing>& later);
    Reply testSampling(const QList<QByteArray>& args);
    Reply transfer(const QByteArray& command);
    QList<QByteArray> angles() const;
    double sample(int channel, double phase) const;
    // Input 4, the speed pick-up, us microseconds after the sampling began at the index pulse.
    double pickUpVolts(double us) const;
    // Cylinder (0) or fuel (1) input at phase of the engine cycle, sensor mounted; averaged: on the curve
    // the measurement averages over its revolutions.
    double curveValue(int channel, double phase, bool averaged = false) const;
    const EngineBox* engineBox(const QByteArray& serial) const;
    // A new measurement run: with a variation, the engine of that run.
    void beginRun();
    std::vector<const Fault*> faultsFor(const QByteArray& command);

    Scenario scenario_;
    QHash<QByteArray, int> counts_;
    QHash<QString, int> donReplies_;
    QHash<QString, int> anaReads_;
    int portableReads_ = 0;
    QSet<QString> on_;
    QMap<int, QString> leds_;
    QMap<int, int> pots_;
    std::optional<QStringList> setup_;
    bool cylinder_ = false;
    bool fuel_ = false;
    int testsSinceOff_ = 0;
    int checksSinceOn_ = 0;
    int testsTotal_ = 0;
    int checksTotal_ = 0;
    int lastPoints_ = 32;
    std::optional<EngineCurves> engine_;
    int runMountings_ = 0; // how often the sensors were mounted in this run
    int runs_ = 0;
    double load_ = 1.0; // the run's load and speed relative to the scenario's
    double speed_ = 1.0;
    int measured_ = 0; // the cylinder of the last mounting
};

} // namespace ventrix::sim
