#pragma once
// The QXV display unit's two ways of giving shaft power and speed: answers to a checksummed request (request
// mode) and transducer sentences it sends on its own (automatic NMEA mode), with the averaging of a run.
// Talks through ventrix::Transport only; no table, no window, no Corvel: rows go to the error sink the data
// module hands in, and what the test window shows goes to the view callbacks.

#include "base/errorlog/ErrorSink.h"
#include "platform/serial/PacketCollector.h"
#include "platform/serial/Transport.h"
#include "platform/time/Timer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qxv {

inline constexpr char kCommUnit[] = "QXVCom";

// Request mode asks every 10 s and waits 2 s for each answer, sending a request at most four times.
inline constexpr int kRequestIntervalMs = 10000;
inline constexpr int kNmeaIntervalMs = 1000;
inline constexpr int kReplyTimeoutMs = 2000;
inline constexpr int kMaxSends = 4;
inline constexpr int kMaxSentenceLength = 255;

// ---- text of the sentences ----

// The sum of the character codes modulo 256, as two upper-case hexadecimal digits.
QString SumChecksum(const QString& text);
// The exclusive-or of the character codes, as two upper-case hexadecimal digits.
QString NMEAChecksum(const QString& text);
// The text up to the first ","; when there is none, up to the first "*", else the first CR, else the first
// LF, else the whole text. That part and its separator are removed from text.
QString ExtractNMEAField(QString& text);
// The text without its first CR and its first LF.
QString StripCRLF(const QString& text);

// "$MRX,LQT<n>*<sum>\r\n".
QByteArray requestSentence(int lqtNo);

struct ShaftValues {
    double power = 0; // kW
    double speed = 0; // rpm
};

// The values of a reply ("$" ... "*hh", CR LF optional) to request: its first 9 characters must be the
// request's, its checksum digits (either letter case) the byte sum of the text between "$" and "*", field 5
// a speed and field 6 a power followed by a further field. Nothing for any other packet.
std::optional<ShaftValues> decodeReply(const QByteArray& request, const QByteArray& packet);

// What one transducer sentence gave.
struct NmeaReading {
    enum Outcome { Ok, Corrupt, WrongChecksum, InvalidCommand };
    Outcome outcome = Ok;
    QString name;            // the quadruplet the outcome names (the first field for InvalidCommand)
    QList<double> speeds;    // quadruplets named "001"
    QList<double> powers;    // quadruplets named "003"
    QString message() const; // the error-log text of the outcome
};

// Decodes "$IIXDR,G,<value>,<unit>,<name>[,G,<value>,<unit>,<name>...]*hh" (line end optional). The
// checksum covers the whole sentence, so every quadruplet of a sentence whose digits match is used; a
// quadruplet of another type is skipped, a value that is not a number makes the sentence corrupt (the other
// quadruplets still count).
NmeaReading decodeNmea(const QString& sentence);

// ---- sampling ----

// What the communication test window shows; each callback may be empty.
struct SamplerView {
    std::function<void(const QString&)> traffic;   // a request sent or a packet received, without CR LF
    std::function<void(const QString&)> showPower; // "N/A " or the value and a blank
    std::function<void(const QString&)> showSpeed;
};

// Counts of the run; the means are 0 where nothing was counted.
struct SamplerTotals {
    double powerSum = 0, speedSum = 0;
    int count = 0;                      // request mode: accepted replies
    int powerCount = 0, speedCount = 0; // NMEA mode
};

// The sampling of one run on an open link: interval and reply timers of the user-interface thread, the
// resends, the newest decoded sentences and the sums. Its handlers may also be called directly (tests on
// bytes).
class QXVSampler {
public:
    QXVSampler(ventrix::Transport& link, ventrix::errorlog::ErrorSink& rows, bool autoMode, int lqtNo);
    QXVSampler(const QXVSampler&) = delete;
    QXVSampler& operator=(const QXVSampler&) = delete;

    // Enables the interval timer (the first request goes out one interval after the start).
    void start();
    // Stops both timers; nothing more is counted.
    void stop();
    bool running() const { return running_; }

    void setView(SamplerView view) { view_ = std::move(view); }
    void clearView() { view_ = {}; }

    // Bytes from the link; complete packets are handled at once.
    void feed(QByteArrayView bytes);

    void Timer_MeasureIntervalTimer();
    void Timer_SerialTimeOutTimer();
    void ApdDataPacket_QVNShaftStringPacket(const QByteArray& packet);
    void ReadNMEADataFromQXV();

    // Stops sampling and gives the means of the run; a run in NMEA mode that ends without a speed or a
    // power sentence says so in a row (its mean is 0).
    ShaftValues finish();

    bool Busy() const { return busy_; }
    bool autoMode() const { return autoMode_; }
    const QByteArray& request() const { return request_; }
    int retries() const { return retries_; }
    const SamplerTotals& totals() const { return totals_; }
    ShaftValues means() const;
    // The line went away during the run: sampling stopped and a row says so.
    bool lineLost() const { return lineLost_; }

private:
    void send();
    void resend(const char* routine);
    void takeSentence(const QString& sentence);
    bool checkLine(const char* routine);
    void show(const std::function<void(const QString&)>& target, const QString& text) const;

    ventrix::Transport& link_;
    ventrix::errorlog::ErrorSink& rows_;
    bool autoMode_;
    QByteArray request_;
    int retries_ = 0;
    bool busy_ = false;
    bool running_ = false;
    bool lineLost_ = false;
    SamplerTotals totals_;
    // NMEA mode: every sentence is decoded as it comes; the newest value of each kind and what was wrong
    // with the sentences since the last tick wait for the tick.
    std::optional<double> latestSpeed_, latestPower_;
    QStringList tickFaults_;
    bool newSentence_ = false;
    platform::serial::PacketCollector collector_;
    platform::time::Timer measureInterval_;
    platform::time::Timer serialTimeOut_;
    SamplerView view_;
};

} // namespace qxv
