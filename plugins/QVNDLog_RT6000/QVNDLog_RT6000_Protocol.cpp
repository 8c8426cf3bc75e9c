// Framing, the packet collector, the log and one exchange with the boxes.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include "platform/os/Folders.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/serial/Sentence.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace rt6000 {

namespace {

// Each turn of the reply wait sleeps this long and then reads the port, so a reply is noticed at
// most about this late after its bytes arrive, and the time-out is checked on the same beat.
constexpr qint64 kPollMs = 150;
// OpenCommunication sleeps this long after the port opens, before it returns true, so the first
// sentence goes out only after this pause.
constexpr qint64 kAfterOpenMs = 5000;
// CommWithoutReply sleeps this long after each write, before the TX line is logged and before any
// wait for the reply starts.
constexpr qint64 kAfterSendMs = 200;
// exchange sleeps this long before every attempt of a "DON" command, retries included.
constexpr qint64 kBeforeConnectMs = 1000;
constexpr qint64 kBeforeCloseMs = 300;
constexpr qint64 kBeforeClosedLineMs = 250;
// Forty-six dashes mark where a session starts and ends in the communication log.
const QString kDashes(46, u'-');

// The time-of-day stamp put in front of every TX and RX log line; logDateTime below adds the date
// for the opened and closed lines.
QString logTime() {
    return platform::rtl::FormatDateTime(QStringLiteral("hh:nn:ss:zzz"), platform::time::now());
}

QString logDateTime() {
    return platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy  hh:nn:ss:zzz"), platform::time::now());
}

// The production link: the COM port of the A-Boxes.DB row, through the platform's serial layer.
std::unique_ptr<ventrix::Transport> makeSerialTransport(const SerialSettings& settings) {
    return std::make_unique<platform::serial::SerialPort>(settings);
}

// A function-local static: it stays empty until setTransportFactory installs one, and
// transportFactory treats empty as the serial port.
TransportFactory& installedFactory() {
    static TransportFactory factory;
    return factory;
}

} // namespace

// ---- framing ----

QString CalcChecksum(const QString& text) {
    // The checksum comes from the serial layer over the Latin-1 bytes; waitForReply passes it the
    // whole received line and compares the result with the two characters after '*'.
    return QString::fromLatin1(platform::serial::checksum(text.toLatin1()));
}

QString completeSentence(const QString& sentence) {
    // The serial layer's framing without the line end, which the send adds.
    return QString::fromLatin1(platform::serial::frameSentence(sentence.toLatin1()).chopped(2));
}

// Takes the text up to the first comma and removes it and the comma from Text. Example: "A,B,C"
// returns "A" and leaves "B,C". With no comma the whole rest is returned and Text becomes empty,
// so further calls return empty fields.
QString GetNextField(QString& Text) {
    const qsizetype comma = Text.indexOf(u',');
    if (comma < 0) {
        QString all = Text;
        Text.clear();
        return all;
    }
    QString field = Text.left(comma);
    Text.remove(0, comma + 1);
    return field;
}

// The pattern runs before the conversion so that spaces, signs in the wrong place, hex or words
// such as "inf" are refused. "5.", ".5" and "1e3" pass; "1,5" fails. A non-finite result such as
// one from "1e999" is refused too. On failure value is left as it was.
bool parseReplyNumber(const QString& field, double& value) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(field).hasMatch())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(field, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Only an optional sign and digits pass, so "12.0" and " 12" fail; toInt refuses values outside
// the int range, e.g. "99999999999". value changes only on success.
bool parseReplyInteger(const QString& field, int& value) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(field).hasMatch())
        return false;
    bool ok = false;
    const int v = field.toInt(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

// ---- packet collector ----

// ---- factory and rows ----

TransportFactory transportFactory() {
    // An installed factory always wins; otherwise each open builds the platform serial port.
    if (installedFactory())
        return installedFactory();
    return &makeSerialTransport;
}

// Installing an empty factory brings back the serial-port default.
void setTransportFactory(TransportFactory factory) {
    installedFactory() = std::move(factory);
}

// ---- log ----

bool CommLog::open(const QString& folder) {
    // Any earlier file is closed first. Append keeps earlier sessions in the same file; when the
    // open fails, writeLine drops every line until a later open succeeds.
    close();
    file_.setFileName(platform::os::joinPath(folder, QString::fromLatin1(kCommLogFileName)));
    return file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void CommLog::writeLine(const QString& line) {
    if (!file_.isOpen())
        return;
    // Sentences and replies are bytes taken as Latin-1; the log keeps those bytes as they were on the line.
    file_.write(line.toLatin1() + "\r\n");
    // Flushing after each line puts every line on disk before the next exchange.
    file_.flush();
    // A device that keeps sending bad replies must not fill the disk while the run goes on.
    if (rotate_ && file_.size() >= maxBytes_) {
        // The name is kept because the callback runs with the file closed; afterwards the same
        // name is reopened for the new file. If that reopen fails, later lines are dropped by the
        // isOpen check.
        const QString name = file_.fileName();
        file_.close();
        rotate_();
        file_.setFileName(name);
        file_.open(QIODevice::WriteOnly | QIODevice::Append);
    }
}

// Rotation happens only while a callback is set; an empty callback turns it off whatever maxBytes
// is.
void CommLog::setRotation(qint64 maxBytes, std::function<void()> rotate) {
    maxBytes_ = maxBytes;
    rotate_ = std::move(rotate);
}

void CommLog::close() {
    if (file_.isOpen())
        file_.close();
}

// ---- the link ----

QVNW_RT6000_Communication::QVNW_RT6000_Communication(ventrix::errorlog::ErrorSink& rows)
    : rows_(rows), repeated_(rows, QString::fromLatin1(kCommunicationUnit),
                             QStringLiteral("CommWaitForReply"), ventrix::errorlog::errBeep) {}

// Pending repeated-reply rows are written first. Unlike CloseCommunication, this writes no closing
// lines to the log.
QVNW_RT6000_Communication::~QVNW_RT6000_Communication() {
    sayRepeatedReply();
    if (transport_)
        transport_->close();
    log_.close();
}

void QVNW_RT6000_Communication::logRow(const QString& routine, const QString& message,
                                       uint8_t criticality) const {
    // The rows stay in the order things happened.
    sayRepeatedReply();
    rows_.logError(QString::fromLatin1(kCommunicationUnit), routine, message, criticality);
}

void QVNW_RT6000_Communication::replyRow(const QString& message) {
    // Reply problems go to the repeat collector set up with the CommWaitForReply routine and the
    // beep criticality. It holds them until say() writes them. That happens before any other row,
    // after a valid reply, at close and at destruction.
    repeated_.add(message);
}

void QVNW_RT6000_Communication::sayRepeatedReply() const {
    repeated_.say();
}

void QVNW_RT6000_Communication::tellUser(const QString& routine, const QString& text) const {
    // With a user-message callback the text goes only to the user; without one it becomes a
    // log-only row.
    if (userMessage_)
        userMessage_(text);
    else
        logRow(routine, text, ventrix::errorlog::errLogOnly);
}

// Text the serial layer does not know falls back to no parity, and the user is told which text was
// refused.
Parity QVNW_RT6000_Communication::parityFromText(const QString& text) const {
    if (const std::optional<Parity> parity = platform::serial::parityFromText(text))
        return *parity;
    tellUser(QStringLiteral("OpenCommunication"),
             QStringLiteral("Unknown parity: \"") + text + QStringLiteral("\" Using default \"None\""));
    return Parity::None;
}

QString QVNW_RT6000_Communication::lineError() const {
    return transport_ ? transport_->errorString() : QString();
}

bool QVNW_RT6000_Communication::isOpen() const {
    return transport_ && transport_->isOpen();
}

// Nothing is written while logging_ is off. Lines are echoed to the sensor test only when
// OpenCommunication was given EchoToSensorTest 1 and an echo callback is set.
void QVNW_RT6000_Communication::writeLog(const QString& line) {
    if (!logging_)
        return;
    log_.writeLine(line);
    if (echo_ && sensorTestEcho_)
        sensorTestEcho_(line);
}

void QVNW_RT6000_Communication::openLog() {
    const QString folder = platform::os::writableLogFolder();
    if (!log_.open(folder)) {
        // The link works without its log; say so once, not on every run.
        if (!logFailureReported_)
            logRow(QStringLiteral("OpenCommunication"),
                   QStringLiteral("The communication log %1 could not be opened (%2); the datalogger is used "
                                  "without it. Check that the folder can be written to.")
                       .arg(log_.fileName(), log_.errorString()),
                   ventrix::errorlog::errLogOnly);
        // The flag is set on the first failure and never cleared here, so later failed opens stay
        // silent.
        logFailureReported_ = true;
    }
    // logging_ is set even when the file did not open. Later writeLog calls then still reach the
    // echo while writeLine drops them.
    logging_ = true;
    writeLog(QStringLiteral("Communication opened ") + logDateTime());
    writeLog(kDashes);
}

bool QVNW_RT6000_Communication::OpenCommunication(const ABoxSettings& ABox, bool LogOn,
                                                  uint8_t EchoToSensorTest, bool boxOnFailure) {
    const QString routine = QStringLiteral("OpenCommunication");
    try {
        // Any other connection type also sets UserAbort, which ends any reply wait at once.
        if (ABox.PCConnectionType != QStringLiteral("RS-232")) {
            logRow(routine, QStringLiteral("Only RS-232 communication is supported at this time"),
                   ventrix::errorlog::errSimpleBox);
            UserAbort = true;
            return false;
        }
        SerialSettings settings;
        settings.comPort = ABox.SerialCOMPort;
        settings.baudRate = ABox.SerialBaudRate;
        settings.parity = parityFromText(ABox.SerialParity);
        settings.dataBits = ABox.SerialDataBits;
        settings.stopBits = ABox.SerialStopBits;

        // The old link is dropped before the new one is made, so after a failed open transport_ is
        // null and isOpen is false.
        if (transport_)
            transport_->close();
        transport_.reset();
        try {
            // A null port or a failed open becomes an exception here. It is logged as a box only
            // when boxOnFailure is set, otherwise as a log-only row.
            std::unique_ptr<ventrix::Transport> transport = transportFactory()(settings);
            if (!transport)
                throw std::runtime_error("no serial port was made for these settings");
            if (!transport->open())
                throw std::runtime_error(transport->errorString().toStdString());
            // Bytes already waiting on the new port are thrown away before the link is kept.
            transport->purge();
            transport_ = std::move(transport);
        } catch (const std::exception& e) {
            logRow(routine,
                   QStringLiteral("Cannot open COM port (COM%1) System error: %2")
                       .arg(ABox.SerialCOMPort)
                       .arg(QString::fromUtf8(e.what())),
                   boxOnFailure ? ventrix::errorlog::errSimpleBox : ventrix::errorlog::errLogOnly);
            return false;
        }
        // Resetting the loss flag lets a loss on the new port be reported again.
        collector_.clear();
        lineLossReported_ = false;
        platform::time::pause(kAfterOpenMs);
        echo_ = EchoToSensorTest == 1;
        if (LogOn)
            openLog();
        return true;
    } catch (const std::exception& e) {
        logRow(routine, QString::fromUtf8(e.what()), ventrix::errorlog::errBeep);
        return false;
    }
}

// Returns true even when nothing was open: it then only pauses and clears the collector.
bool QVNW_RT6000_Communication::CloseCommunication() {
    sayRepeatedReply();
    try {
        platform::time::pause(kBeforeCloseMs);
        if (transport_) {
            transport_->purge();
            transport_->close();
            transport_.reset();
        }
        collector_.clear();
        if (logging_) {
            writeLog(kDashes);
            platform::time::pause(kBeforeClosedLineMs);
            writeLog(QStringLiteral("Communication closed ") + logDateTime());
            log_.close();
            logging_ = false;
        }
        return true;
    } catch (const std::exception& e) {
        logRow(QStringLiteral("CloseCommunication"), QString::fromUtf8(e.what()), ventrix::errorlog::errBeep);
        return false;
    }
}

// Sentence is replaced by its framed form, which is also what gets logged. Failures do not return
// to the caller: they become rows, or set UserAbort through noteLineLost.
void QVNW_RT6000_Communication::CommWithoutReply(QString& Sentence) {
    try {
        Sentence = completeSentence(Sentence);
        // Without a link the sentence is not sent, and the exception becomes a beep row.
        if (!transport_)
            throw std::runtime_error(QStringLiteral("The serial link is not open; \"%1\" was not sent.")
                                         .arg(Sentence)
                                         .toStdString());
        // A port that was open and went away (a pulled cable) is reported once, not per sentence.
        if (lineLost()) {
            noteLineLost(QStringLiteral("CommWithoutReply"));
            return;
        }
        // A reply that came after its wait ended must not pass for the reply to this sentence.
        collector_.clear();
        // The purge also drops bytes still unread by the port, for the same reason.
        transport_->purge();
        if (!transport_->write(Sentence.toLatin1() + "\r\n")) {
            if (lineLost()) {
                noteLineLost(QStringLiteral("CommWithoutReply"));
                return;
            }
            throw std::runtime_error(QStringLiteral("\"%1\" could not be sent: %2")
                                         .arg(Sentence, transport_->errorString())
                                         .toStdString());
        }
        platform::time::pause(kAfterSendMs);
        writeLog(logTime() + QStringLiteral(" TX: ") + Sentence);
    } catch (const std::exception& e) {
        logRow(QStringLiteral("CommWithoutReply"), QString::fromUtf8(e.what()), ventrix::errorlog::errBeep);
    }
}

// UserAbort is set on every call, so each later wait stops. The report itself is made once per
// opened link, through the line-lost callback when one is set.
void QVNW_RT6000_Communication::noteLineLost(const QString& routine) {
    UserAbort = true;
    if (lineLossReported_)
        return;
    lineLossReported_ = true;
    if (onLineLost_)
        onLineLost_(routine, lineError());
    else
        logRow(routine, lineError(), ventrix::errorlog::errSimpleBox);
}

// Whatever the port has now is handed to the collector, which holds the bytes until a complete
// packet can be taken.
void QVNW_RT6000_Communication::receive() {
    if (isOpen())
        collector_.feed(transport_->readAvailable(0));
}

void QVNW_RT6000_Communication::CommWaitForReply(const QString& Target, const QString& Source,
                                                 const QString& Command, int Timeout, QString& Reply,
                                                 uint8_t& Status) {
    waitForReply(Target, Source, Command, Timeout, Reply, Status, QString());
}

// Timeout is in seconds, and zero or less waits without limit. Example: Timeout 3 gives a 3000 ms
// deadline, about twenty polls of 150 ms. Status ends as rsValid or as the first problem found.
// The checks come in this order: line lost, time-out, checksum, error reply, header.
void QVNW_RT6000_Communication::waitForReply(const QString& Target, const QString& Source,
                                             const QString& Command, int Timeout, QString& Reply,
                                             uint8_t& Status, const QString& expectedFirstField) {
    const QString routine = QStringLiteral("CommWaitForReply");
    Status = rsValid;
    Reply.clear();
    SerialTimedOut = false;
    // The reply timer belongs to this wait alone, so an earlier wait's time-out cannot end it.
    const platform::time::Deadline deadline(qint64(Timeout) * 1000);
    // A lost line ends every wait, the one without a time-out too: nothing can come any more.
    bool lost = false;
    do {
        platform::time::pause(kPollMs);
        receive();
        lost = lineLost();
        if (Timeout > 0 && deadline.hasExpired())
            SerialTimedOut = true;
    } while (!collector_.hasPacket() && !SerialTimedOut && !UserAbort && !lost);

    // A loss counts only when no packet came; a packet already collected is still checked.
    if (!collector_.hasPacket() && lost) {
        Status = rsLineLost;
        noteLineLost(routine);
        return;
    }
    if (!collector_.hasPacket()) {
        if (SerialTimedOut && !UserAbort) {
            Status = rsTimeout;
            replyRow(QStringLiteral(" Timeout - nothing received within ") + QString::number(Timeout) +
                     QStringLiteral(" sec") + QStringLiteral("on command: ") + Command);
        }
        return;
    }

    QString reply = QString::fromLatin1(collector_.takePacket());
    // Only the first CR and the first LF are removed.
    const qsizetype cr = reply.indexOf(u'\r');
    if (cr >= 0)
        reply.remove(cr, 1);
    const qsizetype lf = reply.indexOf(u'\n');
    if (lf >= 0)
        reply.remove(lf, 1);
    writeLog(logTime() + QStringLiteral(" RX: ") + reply);

    // Example: for "$21,CNF,1*5C" the digits are "5C". A reply without '*', or with digits that
    // differ, is a checksum error.
    const qsizetype star = reply.indexOf(u'*');
    const QString digits = star >= 0 ? reply.mid(star + 1, 2) : QString();
    if (star < 0 || digits != CalcChecksum(reply)) {
        Status = rsChecksumError;
        replyRow(QStringLiteral("Checksum error. instring: ") + reply);
        return;
    }
    // Drops the '*', the digits and anything after them.
    reply.truncate(star);

    // This looks at the three characters after the first comma. With no comma, indexOf gives -1
    // and the first three characters are checked.
    if (reply.mid(reply.indexOf(u',') + 1, 3) == QStringLiteral("ERR")) {
        Status = rsErrorReply;
        replyRow(QStringLiteral("Error string received. instring: ") + reply);
        return;
    }

    const QString before = reply;
    const QString address = GetNextField(reply);
    const QString command = GetNextField(reply);
    bool fromTheBoxAsked = true;
    if (!expectedFirstField.isEmpty()) {
        QString rest = reply;
        fromTheBoxAsked = GetNextField(rest) == expectedFirstField;
    }
    // Example: for the sentence "$12,CNF,..." exchange passes Target "2" and Source "1", so only a
    // reply starting "$21,CNF" passes. When a first field is expected, the first field after the
    // command must equal it as well.
    if (address != u'$' + Target + Source || command != Command || !fromTheBoxAsked) {
        Status = rsHeaderError;
        replyRow(QStringLiteral("Header error in received string. instring: ") + before);
        return;
    }
    // Reply keeps only the fields after the command, without the checksum.
    Reply = reply;
    sayRepeatedReply();
}

void QVNW_RT6000_Communication::DataloggerCom(const QString& Sentence, QString& Reply, int Timeout,
                                              bool Retry, uint8_t& Status) {
    exchange(Sentence, Reply, Timeout, Retry, Status, QString());
}

// attempts is MaxRetries capped at kMaxRetriesLimit and at least 1. Retry false starts the loop at
// the last attempt, so the sentence goes out only once. Example: MaxRetries 3 gives attempts 1 to
// 3 with Retry true, and only attempt 3 without it. Time-outs, checksum, error-reply and header
// problems are retried. A valid reply or a lost line stops the loop, and Status keeps the last
// attempt's result.
void QVNW_RT6000_Communication::exchange(const QString& Sentence, QString& Reply, int Timeout, bool Retry,
                                         uint8_t& Status, const QString& expectedFirstField) {
    Status = rsValid;
    Reply.clear();
    try {
        int attempts = std::min(MaxRetries, kMaxRetriesLimit);
        if (attempts < 1) {
            // Without one attempt the command would count as answered without being sent.
            logRow(
                QStringLiteral("DataloggerCom"),
                QStringLiteral("The retry count %1 is below 1; the command is sent once. Set the number of "
                               "retries in the system set-up to 1 or more.")
                    .arg(MaxRetries),
                ventrix::errorlog::errLogOnly);
            attempts = 1;
        }
        QString sentence = completeSentence(Sentence);
        // The command is taken as the three characters after "$", the two address characters and
        // the comma. It decides the "DON" pause and is what the reply must carry.
        const QString command = sentence.mid(4, 3);
        for (int attempt = Retry ? 1 : attempts; attempt <= attempts; ++attempt) {
            if (command == QStringLiteral("DON"))
                platform::time::pause(kBeforeConnectMs);
            Reply.clear();
            SerialTimedOut = false;
            CommWithoutReply(sentence);
            waitForReply(sentence.mid(2, 1), sentence.mid(1, 1), command, Timeout, Reply, Status,
                         expectedFirstField);
            if (Status == rsValid || Status == rsLineLost)
                break;
        }
    } catch (const std::exception& e) {
        // Only exceptions thrown outside CommWithoutReply land here, and they are shown as a box.
        logRow(QStringLiteral("DataloggerCom"), QString::fromUtf8(e.what()), ventrix::errorlog::errSimpleBox);
    }
}

} // namespace rt6000
