// Framing, data strings and the three exchange routines of the first-generation datalogger.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h"

#include "platform/time/Clock.h"
#include "platform/time/Wait.h"

#include <QThread>
#include <algorithm>
#include <exception>

namespace rt40 {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Added to the computed transmit time of the closing ACK in closeWithAck.
constexpr unsigned kCloseSlackMs = 50;
// How much of an answer a row shows.
constexpr qsizetype kShownAnswer = 60;

// Empty until setTransportFactory installs one; transportFactory then falls back to the serial
// port.
TransportFactory& installedFactory() {
    static TransportFactory factory;
    return factory;
}

std::unique_ptr<ventrix::Transport> makeSerialTransport(const platform::serial::PortSettings& settings) {
    return std::make_unique<platform::serial::SerialPort>(settings);
}

} // namespace

// ---- data strings ----

int dataStringChecksum(const QByteArray& data) {
    // Sums the bytes after the two-character identifier and before the four checksum digits, then
    // takes the complement mod 256: a sum of 300 gives 300 % 256 = 44 and 256 - 44 = 212, while a
    // multiple of 256 gives 0. A string shorter than seven bytes sums to 0.
    int sum = 0;
    if (data.size() >= 7)
        for (qsizetype i = 2; i < data.size() - 4; ++i)
            sum += static_cast<unsigned char>(data[i]);
    return (256 - sum % 256) % 256;
}

// Accepts exactly four ASCII digits, 0 to 9999: "0042" gives 42, while "42", " 042" or "-042" give
// nullopt.
std::optional<int> decimalField(const QByteArray& field) {
    if (field.size() != 4)
        return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Paired with maximumWords: an S4 needs exactly 54 words, an S0 at least 6, any other identifier
// at least 1.
int minimumWords(const QString& id) {
    if (id == QLatin1String("S4"))
        return 54;
    if (id == QLatin1String("S0"))
        return 6;
    // A curve or a test array without a single sample is no answer either.
    return 1;
}

int maximumWords(const QString& id) {
    // 0 means no upper limit.
    return id == QLatin1String("S4") ? 54 : 0;
}

// LF is dropped anywhere and CR ends a packet; an empty packet (two CRs in a row) is never queued.
// A partial packet stays in current_ and continues with the next feed.
void CrFramer::feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c == kLF)
            continue;
        if (c == kCR) {
            if (!current_.isEmpty())
                packets_.push_back(current_);
            current_.clear();
            continue;
        }
        // When the buffer is full, its bytes are thrown away and the current byte starts a new
        // buffer.
        if (current_.size() >= kMaxPacket)
            current_.clear(); // noise without an end: never a packet
        current_ += c;
    }
}

// Packets leave in arrival order; an empty array means none is waiting.
QByteArray CrFramer::takePacket() {
    if (packets_.empty())
        return {};
    QByteArray p = std::move(packets_.front());
    packets_.pop_front();
    return p;
}

void CrFramer::clear() {
    current_.clear();
    packets_.clear();
}

// ---- port settings ----

platform::serial::Parity parityFromRowText(const QString& text, QString* message) {
    using platform::serial::Parity;
    // Matching is exact and case-sensitive; any other text gives None and, when a message pointer
    // is given, the message.
    static const std::pair<const char*, Parity> known[] = {
        {"None", Parity::None}, {"Odd", Parity::Odd},     {"Even", Parity::Even},
        {"Mark", Parity::Mark}, {"Space", Parity::Space},
    };
    for (const auto& [name, parity] : known)
        if (text == QLatin1String(name))
            return parity;
    if (message)
        *message = QStringLiteral("Unknown parity: \"") + text + QStringLiteral(". Using default None");
    return Parity::None;
}

TransportFactory transportFactory() {
    if (installedFactory())
        return installedFactory();
    return &makeSerialTransport;
}

void setTransportFactory(TransportFactory factory) {
    installedFactory() = std::move(factory);
}

// ---- the link ----

Rt40Link::Rt40Link(ventrix::errorlog::ErrorSink& rows)
    : rows_(rows), timeOuts_(rows, QString::fromLatin1(kLinkUnit), QStringLiteral("DataloggerCom"),
                             ventrix::errorlog::errBeep) {}

Rt40Link::~Rt40Link() {
    close();
}

void Rt40Link::status(const QString& caption, const QString& line) const {
    if (status_)
        status_(caption, line);
}

void Rt40Link::row(const QString& routine, const QString& message, uint8_t criticality, const QString& name,
                   const QString& value) const {
    // The rows stay in the order things happened.
    sayTimeOuts();
    rows_.logError(QString::fromLatin1(kLinkUnit), routine, message, criticality, name, value);
}

void Rt40Link::sayTimeOuts() const {
    timeOuts_.say();
}

// Any previous transport is closed first. A failure is logged under the caller's unit and routine
// and leaves the link closed; success re-arms the one-time line-failure row.
bool Rt40Link::open(const platform::serial::PortSettings& settings, const QString& routine,
                    const QString& unit) {
    close();
    std::unique_ptr<ventrix::Transport> transport = transportFactory()(settings);
    if (!transport || !transport->open()) {
        rows_.logError(unit, routine, QStringLiteral("Cannot open COM port (COM%1)").arg(settings.comPort),
                       ventrix::errorlog::errSimpleBox, QStringLiteral("Reason"),
                       transport ? transport->errorString() : QStringLiteral("no serial layer"));
        return false;
    }
    transport_ = std::move(transport);
    baud_ = settings.baudRate;
    lineFailureReported_ = false;
    return true;
}

bool Rt40Link::isOpen() const {
    return transport_ && transport_->isOpen();
}

// Only a real serial port has DTR; other transports from an installed factory skip this.
void Rt40Link::setDtr(bool on) {
    if (auto* port = dynamic_cast<platform::serial::SerialPort*>(transport_.get()))
        port->setDataTerminalReady(on);
}

// The ACK is six bytes: at 9600 baud, 6 * 10 * 1000 / 9600 = 6 ms in integer division, plus 50
// gives 56 ms. Rates below 300 count as 300, giving 200 + 50 = 250 ms.
void Rt40Link::closeWithAck() {
    if (!isOpen())
        return;
    transport_->purge();
    const QByteArray ack = QByteArray("ACK00") + kCR;
    transport_->write(ack);
    // Closing empties the line: the command must have left first (ten bits a byte, and some slack for the
    // other end to take it).
    QThread::msleep(unsigned(ack.size() * 10 * 1000 / std::max(baud_, 300)) + kCloseSlackMs);
    close();
}

// Pending timeout rows are written even when there is no transport; DTR drops before the port
// closes.
void Rt40Link::close() {
    sayTimeOuts();
    if (!transport_)
        return;
    if (transport_->isOpen()) {
        setDtr(false);
        transport_->close();
    }
    transport_.reset();
}

// The framer's partial packet goes too, not only the finished ones.
void Rt40Link::emptyQueue() {
    framer_.clear();
    ReceivedPackets.clear();
}

// UserAbort is set on every failure so each waiting loop stops; only the first failure since open
// writes a row.
void Rt40Link::lineFailed(const QString& routine, const QString& what) {
    UserAbort = true;
    if (lineFailureReported_)
        return;
    lineFailureReported_ = true;
    row(routine,
        QStringLiteral(
            "The serial line to the datalogger failed: %1\rCheck the cable and that the datalogger "
            "is switched on, then start the measurement again.")
            .arg(what),
        ventrix::errorlog::errSimpleBox);
}

// purge discards what the transport holds, and emptyQueue what was already framed, before the
// Latin-1 command and its CR go out.
bool Rt40Link::send(const QString& Cmd) {
    if (!isOpen()) {
        lineFailed(QStringLiteral("DataloggerCom"),
                   transport_ ? transport_->errorString() : QStringLiteral("the port is not open"));
        return false;
    }
    transport_->purge();
    // A reply that came after its wait ended must never pass for this command's.
    emptyQueue();
    if (!transport_->write(Cmd.toLatin1() + kCR)) {
        lineFailed(QStringLiteral("DataloggerCom"), transport_->errorString());
        return false;
    }
    return true;
}

// Waits up to waitMs for bytes; every finished packet is queued as Latin-1 text, and a partial one
// stays in the framer.
bool Rt40Link::pull(int waitMs) {
    if (!isOpen()) {
        lineFailed(QStringLiteral("DataloggerCom"),
                   transport_ ? transport_->errorString() : QStringLiteral("the port is not open"));
        return false;
    }
    framer_.feed(transport_->readAvailable(waitMs));
    while (framer_.hasPacket())
        ReceivedPackets << QString::fromLatin1(framer_.takePacket());
    return true;
}

// Timeout is in seconds. An empty Cmd only waits for the next packet with no deadline, until a
// packet comes, UserAbort is set or pull fails. A failed send sets no deadline, but lineFailed has
// set UserAbort, so the loop does not run. Reply stays empty on timeout, abort or a caught
// exception.
void Rt40Link::DataloggerCom(const QString& Cmd, QString& Reply, const QString& StatusText, int Timeout) {
    const QString routine = QStringLiteral("DataloggerCom");
    try {
        Reply.clear();
        SerialTimedOut = false;
        std::optional<platform::time::Deadline> deadline;
        if (!Cmd.isEmpty()) {
            if (send(Cmd))
                deadline.emplace(qint64(Timeout) * 1000);
            status({}, QStringLiteral("   Message Sent: ") + Cmd);
        }
        status({}, StatusText);
        while (ReceivedPackets.isEmpty() && !UserAbort) {
            if (deadline && deadline->hasExpired()) {
                SerialTimedOut = true;
                break;
            }
            // Each pull waits at most kPollMs, less when the deadline is nearer, and never under 1
            // ms.
            const qint64 wait = deadline ? std::min(kPollMs, deadline->remainingMs()) : kPollMs;
            if (!pull(int(std::max<qint64>(wait, 1))))
                break;
        }
        if (!ReceivedPackets.isEmpty()) {
            // Timeouts gathered before this answer are written now, ahead of anything logged about
            // it.
            sayTimeOuts();
            Reply = ReceivedPackets.takeFirst();
            status({}, QStringLiteral("   Received: ") + Reply);
        } else if (SerialTimedOut) {
            const QString text = QStringLiteral("Timeout - nothing received within %1 sec").arg(Timeout);
            // Timeouts are collected rather than logged one by one; sayTimeOuts writes them later.
            timeOuts_.add(text);
            status(QStringLiteral("Timeout"), QStringLiteral("   ") + text);
        }
    } catch (const std::exception&) {
        row(routine,
            QStringLiteral("Datalogger error: (0105)\rComPort READING failure!!\rPlease check connections "
                           "and/or turn on the datalogger again!"),
            ventrix::errorlog::errBeep);
    }
}

// Records why and with what the datalogger is asked again, then pauses kPollMs before the next
// send.
void Rt40Link::askAgainAfter(Repeats& repeats, const QString& cause, const QString& answer) {
    ++repeats.count;
    repeats.cause = cause;
    repeats.last = answer;
    platform::time::pause(kPollMs);
}

void Rt40Link::repeatsEnded(const QString& routine, const QString& command, const Repeats& repeats) const {
    // One answer sent again is line noise the status shows; more say the device has a fault.
    if (repeats.count < 2)
        return;
    // Logged only, with the last answer cut to kShownAnswer (60) characters.
    row(routine,
        QStringLiteral(
            "The datalogger answered \"%1\" %2 times in a row with a string that cannot be used (%3), "
            "the last time with \"%4\"; it was asked again each time.")
            .arg(command)
            .arg(repeats.count)
            .arg(repeats.cause, repeats.last.left(kShownAnswer)),
        ventrix::errorlog::errLogOnly);
}

// Each pass sends Cmd again. Cases: the exact Expected succeeds; "RDY" followed by any one
// character and "?" (five characters, e.g. "RDYx?") retries; any other reply over six characters
// retries. A timeout always retries, so only a reply or UserAbort ends that. A short wrong reply
// on the first pass ends with false, but after a retry the flag is never cleared, so it keeps
// asking.
bool Rt40Link::DL_Execute_RDY(const QString& Cmd, const QString& Expected, int Timeout) {
    bool result = false;
    bool retry = false;
    Repeats repeats;
    try {
        do {
            QString reply;
            DataloggerCom(Cmd, reply, QStringLiteral("   Waiting for: ") + Expected, Timeout);
            // Remembered so that a short wrong reply after a retry still counts as a repeat.
            const bool wasRetry = retry;
            if (reply == Expected) {
                result = true;
                retry = false;
            } else if (reply.left(3) == QLatin1String("RDY") && reply.mid(4) == QLatin1String("?")) {
                status({}, QStringLiteral("   Wrong RDY received - resending ") + Cmd);
                retry = true;
            } else if (reply.size() > 6) {
                status({}, QStringLiteral("   Wrong string received - resending ") + Cmd);
                retry = true;
            }
            platform::time::pause(0);
            if (SerialTimedOut)
                retry = true;
            else if (!result && (retry || wasRetry) && !reply.isEmpty() && !UserAbort)
                askAgainAfter(repeats,
                              reply.startsWith(QLatin1String("RDY"))
                                  ? QStringLiteral("another status word than ") + Expected
                                  : QStringLiteral("another string than ") + Expected,
                              reply);
        } while (retry && !UserAbort);
    } catch (const std::exception& e) {
        row(QStringLiteral("DL_Execute_RDY"), QString::fromLocal8Bit(e.what()),
            ventrix::errorlog::errSimpleBox);
        result = false;
    }
    sayTimeOuts();
    repeatsEnded(QStringLiteral("DL_Execute_RDY"), Cmd, repeats);
    // Even a matching reply counts as failure once UserAbort is set.
    return result && !UserAbort;
}

// Sends nothing. Queued packets are consumed, and each one that is not Expected is discarded.
// Timeout is in seconds; returns false on the deadline, on abort or on a failed pull, without
// setting SerialTimedOut.
bool Rt40Link::WaitForStatusWord(const QString& Expected, int Timeout) {
    status({}, QStringLiteral("   Waiting for: ") + Expected);
    const platform::time::Deadline deadline(qint64(Timeout) * 1000);
    while (!UserAbort) {
        while (!ReceivedPackets.isEmpty()) {
            const QString packet = ReceivedPackets.takeFirst();
            status({}, QStringLiteral("   Received: ") + packet);
            if (packet == Expected)
                return true;
        }
        if (deadline.hasExpired() || !pull(int(std::clamp<qint64>(deadline.remainingMs(), 1, kPollMs))))
            return false;
    }
    return false;
}

int Rt40Link::ReceiveDataString(QString Cmd, const QString& Resend, const QString& ID, int Timeout,
                                QStringList& Words) {
    Repeats repeats;
    const QString first = Cmd;
    const int result = receiveDataString(Cmd, Resend, ID, Timeout, Words, repeats);
    sayTimeOuts();
    // The summary names Resend once any repeat happened, otherwise the first command.
    repeatsEnded(QStringLiteral("ReceiveDataString"), repeats.count > 0 ? Resend : first, repeats);
    return result;
}

// Returns 0 on a valid string or 2 on abort; otherwise it loops. A timeout sends the same Cmd
// again, possibly already Resend, and counts no repeat. A string is a two-character identifier,
// four-digit words, then four checksum digits: an S0 with six words is 2 + 24 + 4 = 30 characters.
int Rt40Link::receiveDataString(QString Cmd, const QString& Resend, const QString& ID, int Timeout,
                                QStringList& Words, Repeats& repeats) {
    const QString again = QStringLiteral("Error in received string detected - Retransmitting");
    for (;;) {
        QString data;
        DataloggerCom(Cmd, data, QStringLiteral("   Waiting for datastring ") + ID, Timeout);
        if (UserAbort)
            return 2;
        if (SerialTimedOut)
            continue;
        if (!data.startsWith(ID)) {
            status(QStringLiteral("WRONG STRING ID! Retransmitting"),
                   QStringLiteral("   Wrong String ID, Received ") + data + QStringLiteral("   Expected ") +
                       ID);
            Cmd = Resend;
            askAgainAfter(repeats, QStringLiteral("another identifier than ") + ID, data);
            continue;
        }
        QByteArray bytes = data.toLatin1();
        // A checksum field that is no number is a damaged string like any other: sent again.
        const std::optional<int> sent = decimalField(bytes.right(4));
        if (bytes.size() < 4 || !sent || *sent != dataStringChecksum(bytes)) {
            status(QStringLiteral("CHECKSUM ERROR! Retransmitting"),
                   QStringLiteral("   CHECKSUM ERROR! Retransmitting"));
            Cmd = Resend;
            askAgainAfter(repeats, QStringLiteral("a checksum error"), data);
            continue;
        }
        status({}, QStringLiteral("   Checksum OK!"));
        // The checksum digits and the identifier are cut off, leaving only the words.
        bytes.chop(4);
        bytes.remove(0, 2);
        Words.clear();
        bool bad = false;
        // Takes four characters at a time; a tail of fewer than four is dropped, and a word that
        // is not four digits stops the split and fails the string.
        for (; bytes.size() >= 4 && !bad; bytes.remove(0, 4)) {
            bad = !decimalField(bytes.left(4));
            if (!bad)
                Words << QString::fromLatin1(bytes.left(4));
        }
        const int most = maximumWords(ID);
        // An S4 must have exactly 54 words, an S0 at least 6; a failing count empties Words before
        // the resend.
        if (bad || Words.size() < minimumWords(ID) || (most > 0 && Words.size() > most)) {
            Words.clear();
            status(again, again);
            Cmd = Resend;
            askAgainAfter(repeats,
                          bad ? QStringLiteral("a word that is not four digits")
                              : QStringLiteral("another number of words than a string %1 has").arg(ID),
                          data);
            continue;
        }
        return 0;
    }
}

} // namespace rt40
