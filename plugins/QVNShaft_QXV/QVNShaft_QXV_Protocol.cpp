/*
 * Builds and checks the QXV unit's sentences and samples one run in one of two modes. In request
 * mode each interval tick sends requestSentence; the reply timer resends until four sends have
 * gone out; replies come through feed and the packet collector into
 * ApdDataPacket_QVNShaftStringPacket, and each accepted reply adds one power and one speed to
 * totals_. In NMEA mode each packet is decoded at once by takeSentence into the newest speed, the
 * newest power and the tick's faults; the next interval tick (ReadNMEADataFromQXV) counts those
 * and writes the tick's rows. finish stops both timers and turns totals_ into means.
 */
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Protocol.h"

#include "platform/rtl/NumberText.h"
#include "platform/serial/Sentence.h"

#include <algorithm>
#include <cmath>

namespace qxv {

namespace {

// A packet longer than this cannot be a sentence of the unit; it is noise.
constexpr qsizetype kMaxPacketSize = 1024;
// A tick writes at most this many rows of different faults, however noisy the line.
constexpr qsizetype kMaxFaultRowsPerTick = 3;

// Only the low byte is kept, so a sum of 0x1A3 gives "A3".
QString twoHexDigits(unsigned value) {
    return QStringLiteral("%1").arg(value & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
}

// A finite number with "." as decimal separator.
std::optional<double> numberOf(const QString& text) {
    // A blank text is refused before conversion; infinities and NaN are refused after it, so no
    // non-number reaches the sums.
    double value = 0;
    if (text.trimmed().isEmpty() || !platform::rtl::TryStrToFloat(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The text between "$" and "*" and the digits after "*" (line end removed); nothing without a "*".
struct Framed {
    QString body;
    QString digits;
};
// The line end is stripped first so that the digits carry no CR or LF. The last "*" is the one
// used, so "$MRX,LQT1*45\r\n" gives body "MRX,LQT1" and digits "45".
std::optional<Framed> splitFrame(const QString& sentence) {
    QString text = StripCRLF(sentence);
    if (text.startsWith(u'$'))
        text.remove(0, 1);
    const qsizetype star = text.lastIndexOf(u'*');
    if (star < 0)
        return std::nullopt;
    return Framed{text.left(star), text.mid(star + 1)};
}

} // namespace

// ---- text of the sentences ----

QString SumChecksum(const QString& text) {
    // Adds the UTF-16 code of every character; twoHexDigits then keeps the sum modulo 256.
    unsigned sum = 0;
    for (QChar c : text)
        sum += c.unicode();
    return twoHexDigits(sum);
}

QString NMEAChecksum(const QString& text) {
    return QString::fromLatin1(platform::serial::checksum(text.toLatin1()));
}

// Each later separator is tried only while the earlier ones gave no cut. For "IIXDR,G,1.5" it
// returns "IIXDR" and leaves "G,1.5". Without any separator the whole text is returned and text is
// left empty.
QString ExtractNMEAField(QString& text) {
    qsizetype cut = text.indexOf(u',');
    for (QChar separator : {u'*', u'\r', u'\n'}) {
        if (cut >= 0)
            break;
        cut = text.indexOf(separator);
    }
    if (cut < 0) {
        QString all;
        all.swap(text);
        return all;
    }
    const QString field = text.left(cut);
    text.remove(0, cut + 1);
    return field;
}

// Removes only the first CR and the first LF; any further ones stay.
QString StripCRLF(const QString& text) {
    QString out = text;
    const qsizetype cr = out.indexOf(u'\r');
    if (cr >= 0)
        out.remove(cr, 1);
    const qsizetype lf = out.indexOf(u'\n');
    if (lf >= 0)
        out.remove(lf, 1);
    return out;
}

// For lqtNo 1 the body "MRX,LQT1" sums to 581 (0x245), so the sentence is "$MRX,LQT1*45\r\n".
QByteArray requestSentence(int lqtNo) {
    const QString body = QStringLiteral("MRX,LQT") + QString::number(lqtNo);
    return (u'$' + body + u'*' + SumChecksum(body) + QStringLiteral("\r\n")).toLatin1();
}

// The first 9 characters of a request are "$MRX,LQT" and the one-digit LQT number, so a reply from
// another system or LQT is refused before its checksum is looked at.
std::optional<ShaftValues> decodeReply(const QByteArray& request, const QByteArray& packet) {
    if (packet.size() < 9 || packet.left(9) != request.left(9))
        return std::nullopt;
    const std::optional<Framed> framed = splitFrame(QString::fromLatin1(packet));
    if (!framed || framed->digits.compare(SumChecksum(framed->body), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Field 1 is "MRX"; field 6 must be followed by a further field.
    const QStringList fields = framed->body.split(u',');
    // fields[0] is "MRX" and fields[1] is the LQT. Speed is fields[4], power is fields[5], and at
    // least one field must follow the power.
    if (fields.size() < 7)
        return std::nullopt;
    const std::optional<double> speed = numberOf(fields[4]);
    const std::optional<double> power = numberOf(fields[5]);
    if (!speed || !power)
        return std::nullopt;
    return ShaftValues{*power, *speed};
}

// InvalidCommand leaves the switch, and so does any value outside the enum; both get the last
// text, which names the command.
QString NmeaReading::message() const {
    switch (outcome) {
    case Ok:
        return QStringLiteral("ok");
    case Corrupt:
        return QStringLiteral("String from QXV decoded in Extract") + name + QStringLiteral(" is corrupt.");
    case WrongChecksum:
        return QStringLiteral("String from QXV decoded in Extract") + name +
               QStringLiteral(" has wrong checksum.");
    case InvalidCommand:
        break;
    }
    return QStringLiteral("String from QXV could not be decoded, invalid command: ") + name;
}

// A reading with no quadruplet of interest and no fault stays Ok with empty lists.
NmeaReading decodeNmea(const QString& sentence) {
    NmeaReading reading;
    QString text = StripCRLF(sentence);
    if (text.startsWith(u'$'))
        text.remove(0, 1);
    QString rest = text;
    const QString command = ExtractNMEAField(rest);
    const QString type = ExtractNMEAField(rest);
    // The command and type are taken from a copy, so text still holds the whole sentence for the
    // checksum.
    if (command != QLatin1String("IIXDR") || type != QLatin1String("G")) {
        reading.outcome = NmeaReading::InvalidCommand;
        reading.name = command;
        return reading;
    }
    const std::optional<Framed> framed = splitFrame(text);
    QStringList fields = framed ? framed->body.split(u',') : QStringList();
    // What remains comes in fours (type, value, unit, name); for "IIXDR,G,1500.2,<unit>,001*hh"
    // this is one quadruplet, and its speed is 1500.2.
    fields.removeFirst(); // "IIXDR"
    reading.name = fields.value(3);
    if (!framed || framed->digits.compare(NMEAChecksum(framed->body), Qt::CaseInsensitive) != 0) {
        reading.outcome = NmeaReading::WrongChecksum;
        return reading;
    }
    // A field count that is not a multiple of four cannot be split into quadruplets, and the last
    // field is named in the row.
    if (fields.size() % 4 != 0) {
        reading.outcome = NmeaReading::Corrupt;
        reading.name = fields.last();
        return reading;
    }
    // Only type "G" quadruplets named "001" (speed) or "003" (power) are used. When a value is
    // bad, only the first bad one names the Corrupt outcome; the later good ones are still
    // appended.
    for (qsizetype i = 0; i < fields.size(); i += 4) {
        const QString& name = fields[i + 3];
        if (fields[i] != QLatin1String("G") || (name != QLatin1String("001") && name != QLatin1String("003")))
            continue;
        const std::optional<double> value = numberOf(fields[i + 1]);
        if (!value) {
            if (reading.outcome == NmeaReading::Ok) {
                reading.outcome = NmeaReading::Corrupt;
                reading.name = name;
            }
            continue;
        }
        (name == QLatin1String("001") ? reading.speeds : reading.powers).append(*value);
    }
    return reading;
}

// ---- sampling ----

QXVSampler::QXVSampler(ventrix::Transport& link, ventrix::errorlog::ErrorSink& rows, bool autoMode, int lqtNo)
    : link_(link), rows_(rows), autoMode_(autoMode), collector_(kMaxPacketSize) {
    // In NMEA mode request_ stays empty, because the unit is never asked.
    if (!autoMode_)
        request_ = requestSentence(lqtNo);
    measureInterval_.setCallback([this] { Timer_MeasureIntervalTimer(); });
    // The tick is 10 s in request mode and 1 s in NMEA mode.
    measureInterval_.setInterval(autoMode_ ? kNmeaIntervalMs : kRequestIntervalMs);
    serialTimeOut_.setCallback([this] { Timer_SerialTimeOutTimer(); });
    serialTimeOut_.setInterval(kReplyTimeoutMs);
}

void QXVSampler::start() {
    running_ = true;
    // Enabling the timer does not fire it, so the first request or count comes one interval after
    // start.
    measureInterval_.setEnabled(true);
}

void QXVSampler::stop() {
    running_ = false;
    measureInterval_.stop();
    serialTimeOut_.stop();
}

// In NMEA mode each kind has its own count, because speed and power arrive in separate
// quadruplets. A reply in request mode carries both, so one count divides both sums: power sums of
// 300 over a count of 3 give a mean of 100.
ShaftValues QXVSampler::means() const {
    ShaftValues m;
    const SamplerTotals& t = totals_;
    if (autoMode_) {
        if (t.powerCount > 0)
            m.power = t.powerSum / t.powerCount;
        if (t.speedCount > 0)
            m.speed = t.speedSum / t.speedCount;
    } else if (t.count > 0) {
        m.power = t.powerSum / t.count;
        m.speed = t.speedSum / t.count;
    }
    // Sums that overflow to infinity give a row, and the run's result is 0 and 0.
    if (std::isfinite(m.power) && std::isfinite(m.speed))
        return m;
    // Readings too large for any engine add up beyond any number: they give no mean.
    rows_.logError(
        QString::fromLatin1(kCommUnit), QStringLiteral("SP_StopMeasure"),
        QStringLiteral("The mean shaft power and speed of the %1 readings of the run are %2 kW and %3 "
                       "rpm, which is no number an engine gives; the run gives no shaft power and "
                       "speed (0 and 0). Check the QXV unit and its shaft-power system.")
            .arg(autoMode_ ? std::max(t.powerCount, t.speedCount) : t.count)
            .arg(platform::rtl::FloatToText(m.power), platform::rtl::FloatToText(m.speed)),
        ventrix::errorlog::errBeep);
    return {};
}

void QXVSampler::show(const std::function<void(const QString&)>& target, const QString& text) const {
    if (target)
        target(text);
}

// When the link is closed, the run stops at once and lineLost_ records it. The totals up to then
// are kept for the means.
bool QXVSampler::checkLine(const char* routine) {
    if (link_.isOpen())
        return true;
    // What came before the loss was measured; nothing after it is counted.
    stop();
    lineLost_ = true;
    rows_.logError(QString::fromLatin1(kCommUnit), QString::fromLatin1(routine),
                   QStringLiteral("The line to the QXV unit was lost during the measurement: %1 The shaft "
                                  "power and speed of this run come only from the samples taken before.")
                       .arg(link_.errorString()),
                   ventrix::errorlog::errLogOnly);
    return false;
}

void QXVSampler::send() {
    // The collector is emptied before each request so that bytes from before it cannot join its
    // reply.
    link_.purge();
    collector_.clear();
    // A write that fails on an open link logs nothing and starts no timeout; that interval gives
    // no sample, and the next tick sends again.
    if (!link_.write(request_)) {
        checkLine("Timer_MeasureIntervalTimer");
        return;
    }
    show(view_.traffic, StripCRLF(QString::fromLatin1(request_)));
    serialTimeOut_.start();
}

void QXVSampler::Timer_MeasureIntervalTimer() {
    if (!running_)
        return;
    busy_ = true;
    if (checkLine("Timer_MeasureIntervalTimer")) {
        if (autoMode_) {
            ReadNMEADataFromQXV();
        } else {
            // The tick's own send counts as the first of the four.
            retries_ = 1;
            send();
        }
    }
    busy_ = false;
}

void QXVSampler::resend(const char* routine) {
    // When retries_ is already 1, the resends take it to 2, 3 and 4, so a request goes out at most
    // four times per interval. Once the run has stopped, nothing is resent.
    if (running_ && retries_ < kMaxSends && checkLine(routine)) {
        ++retries_;
        send();
        show(view_.showPower, QStringLiteral("N/A "));
        show(view_.showSpeed, QStringLiteral("N/A "));
    }
}

void QXVSampler::Timer_SerialTimeOutTimer() {
    busy_ = true;
    serialTimeOut_.stop();
    // The timeout that follows the fourth send gives the row instead of a fifth send.
    if (running_ && retries_ >= kMaxSends)
        rows_.logError(
            QString::fromLatin1(kCommUnit), QStringLiteral("Timer_SerialTimeOutTimer"),
            QStringLiteral("The QXV unit did not answer %1 requests of %2 s each; this interval gives "
                           "no sample. Check the cable, the COM port and that the unit is in request "
                           "mode.")
                .arg(kMaxSends)
                .arg(kReplyTimeoutMs / 1000),
            ventrix::errorlog::errLogOnly);
    else
        resend("Timer_SerialTimeOutTimer");
    busy_ = false;
}

void QXVSampler::feed(QByteArrayView bytes) {
    collector_.feed(bytes);
    // One feed may finish several packets, and each is handled before feed returns.
    while (collector_.hasPacket())
        ApdDataPacket_QVNShaftStringPacket(collector_.takePacket());
}

void QXVSampler::ApdDataPacket_QVNShaftStringPacket(const QByteArray& packet) {
    // Packets that come after stop (or after a lost line) are dropped, so nothing more is counted.
    if (!running_)
        return;
    const QString text = QString::fromLatin1(packet);
    show(view_.traffic, StripCRLF(text));
    if (autoMode_) {
        // A sentence is cut to 255 characters before it is decoded.
        takeSentence(text.left(kMaxSentenceLength));
        return;
    }
    busy_ = true;
    // An answer has come, so the pending timeout is cancelled whether or not the answer is
    // accepted.
    serialTimeOut_.stop();
    if (const std::optional<ShaftValues> values = decodeReply(request_, packet)) {
        totals_.powerSum += values->power;
        totals_.speedSum += values->speed;
        ++totals_.count;
        // Power is shown without decimals and speed with one.
        show(view_.showPower, platform::rtl::FormatFloat(QStringLiteral("#"), values->power) + u' ');
        show(view_.showSpeed, platform::rtl::FormatFloat(QStringLiteral("#.#"), values->speed) + u' ');
    } else {
        rows_.logError(QString::fromLatin1(kCommUnit), QStringLiteral("ApdDataPacket_QVNShaftStringPacket"),
                       QStringLiteral("The reply of the QXV unit was not accepted (wrong system, checksum or "
                                      "fields): ") +
                           StripCRLF(text).left(120),
                       ventrix::errorlog::errLogOnly);
        // A garbled answer is asked for again within the same four sends.
        resend("ApdDataPacket_QVNShaftStringPacket");
    }
    busy_ = false;
}

void QXVSampler::takeSentence(const QString& sentence) {
    // The unit may send speed and power back to back, faster than the tick: each sentence is decoded at
    // once so that neither kind is lost to the other.
    busy_ = true;
    // Each newer sentence overwrites the one before, so at most the newest speed and the newest
    // power of a tick are counted.
    const NmeaReading reading = decodeNmea(sentence);
    if (!reading.speeds.isEmpty())
        latestSpeed_ = reading.speeds.last();
    if (!reading.powers.isEmpty())
        latestPower_ = reading.powers.last();
    // The same fault text is listed only once per tick, and no more than three are listed, which
    // caps the rows of a noisy line.
    if (reading.outcome != NmeaReading::Ok && !tickFaults_.contains(reading.message()) &&
        tickFaults_.size() < kMaxFaultRowsPerTick)
        tickFaults_ << reading.message();
    newSentence_ = true;
    busy_ = false;
}

void QXVSampler::ReadNMEADataFromQXV() {
    // A tick with no sentence since the last one counts nothing and writes no row.
    if (!newSentence_)
        return;
    newSentence_ = false;
    if (latestSpeed_) {
        totals_.speedSum += *latestSpeed_;
        ++totals_.speedCount;
        show(view_.showSpeed, platform::rtl::FormatFloat(QStringLiteral("#.#"), *latestSpeed_) + u' ');
    }
    if (latestPower_) {
        totals_.powerSum += *latestPower_;
        ++totals_.powerCount;
        show(view_.showPower, platform::rtl::FormatFloat(QStringLiteral("#.#"), *latestPower_) + u' ');
    }
    // Both are cleared so that a value is never counted on two ticks.
    latestSpeed_.reset();
    latestPower_.reset();
    // One row a tick as before: "ok", or what was wrong with the sentences since the last tick.
    const QStringList messages = tickFaults_.isEmpty() ? QStringList{QStringLiteral("ok")} : tickFaults_;
    tickFaults_.clear();
    for (const QString& message : messages)
        rows_.logError(QString::fromLatin1(kCommUnit), QStringLiteral("ReadDataFromQXV"), message,
                       ventrix::errorlog::errBeep);
}

ShaftValues QXVSampler::finish() {
    stop();
    const ShaftValues m = means();
    // In request mode, and in NMEA mode when both kinds were counted, the means are returned with
    // no further row.
    if (!autoMode_ || (totals_.speedCount > 0 && totals_.powerCount > 0))
        return m;
    QStringList missing;
    if (totals_.speedCount == 0)
        missing << QStringLiteral("no shaft speed (sentences named \"001\")");
    if (totals_.powerCount == 0)
        missing << QStringLiteral("no shaft power (sentences named \"003\")");
    rows_.logError(QString::fromLatin1(kCommUnit), QStringLiteral("SP_StopMeasure"),
                   QStringLiteral("The QXV unit sent %1 during the run: 0 is stored for what it did not "
                                  "send. Check the cable and that the unit sends both transducer sentences "
                                  "in NMEA mode.")
                       .arg(missing.join(QStringLiteral(" and "))),
                   ventrix::errorlog::errLogOnly);
    return m;
}

} // namespace qxv
