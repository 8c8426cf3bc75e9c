#pragma once
// The QXV display unit on the master side of a pseudo-terminal, on its own thread, on the process's time
// scale. In request mode it answers "$MRX,LQT<n>*<sum>" with the values of shaft-power system n; in NMEA
// mode it sends transducer sentences ("$IIXDR,G,<value>,<unit>,<name>*<xor>") on its own. Faults are
// scripted by the occurrence of a request (request mode) or of a sentence (NMEA mode).
//
//     QxvScenario s;  s.faults = {{QxvFaultKind::BadChecksum, 1}};
//     QxvSimulator sim(s);  sim.start();
//     point COMn at sim.devicePath() ... sim.requests();

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ventrix::sim {

enum class QxvFaultKind {
    Silence,       // no answer (request) / the sentence is not sent (NMEA)
    BadChecksum,   // wrong digits
    LowerChecksum, // right digits in lower case
    Noise,         // bytes without "$" and a broken "$" packet before the sentence
    Quadruplets,   // NMEA: speed and power in one sentence of several quadruplets
    HangUp,        // the line closes instead of the sentence
};

// "silence", "badChecksum", "lowerChecksum", "noise", "quadruplets", "hangUp"; nothing for another text.
std::optional<QxvFaultKind> qxvFaultKindFromText(const QString& text);

struct QxvFault {
    QxvFaultKind kind;
    int occurrence = 0; // the n-th request or sentence, from 1; 0 every one
};

struct QxvScenario {
    bool nmea = false;
    // The systems that answer (request mode); a request for another number gets no answer.
    QList<int> systems{0, 1};
    // Values in turn, the last repeating: one per answer (request) or per sentence pair (NMEA).
    QList<double> powers{8200.0};
    QList<double> speeds{96.5};
    int replyDelayMs = 50;
    // NMEA: a sentence every so often, speed ("001") and power ("003") in turn; with backToBack both
    // sentences, speed first, every interval.
    int sentenceIntervalMs = 600;
    bool backToBack = false;
    // NMEA: which of the two sentences the unit sends at all.
    bool sendsSpeed = true;
    bool sendsPower = true;
    // NMEA: the unit field of the power sentence, and the digits after the point of every value (-1: as
    // few as the value needs).
    QByteArray powerUnit = "K";
    int decimals = -1;
    QList<QxvFault> faults;
};

struct QxvRequest {
    qint64 tickMs = 0;
    QByteArray sentence; // "$" ... "*hh", without the line end
    QStringList framingFaults;
};

class QxvSimulator {
public:
    explicit QxvSimulator(QxvScenario scenario = {});
    ~QxvSimulator();
    QxvSimulator(const QxvSimulator&) = delete;
    QxvSimulator& operator=(const QxvSimulator&) = delete;

    // Throws std::runtime_error when no pseudo-terminal can be had.
    void start();
    // Stops the thread and closes the line (the PC sees a hang-up).
    void stop();
    bool isRunning() const;
    QString devicePath() const;

    QList<QxvRequest> requests() const;
    // Every sentence written, in order, with its line end.
    QList<QByteArray> sent() const;
    QStringList framingFaults() const;
    // Real-time wait (no events) until n requests have come.
    bool waitForRequests(int n, int realTimeoutMs) const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace ventrix::sim
