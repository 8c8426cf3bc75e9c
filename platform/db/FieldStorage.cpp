/*
 * Converts values between the native QVariant forms a field hands out (QString, int, double, bool,
 * QDate, QTime, QDateTime, QByteArray) and the forms kept in SQLite columns. storedFromValue
 * checks and converts a value for a kind, writing a refusal phrase when it cannot, and
 * nativeFromStored reads a stored value back. fitToSize cuts alpha and bytes values to their
 * declared size. convertStored chains these to move a stored value to a new field definition and
 * reports what was lost. storedMisfitSql builds an SQL condition that picks out stored values a
 * field could not hold.
 */
#include "platform/db/FieldStorage.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace platform::db {

namespace {

// Text only, trimmed and case-insensitive; anything else gives nullopt, which storedFromValue
// refuses and nativeFromStored reads as false.
std::optional<bool> logicalFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const char* yes : {"true", "t", "yes", "y", "1"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"false", "f", "no", "n", "0"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// The digits s[from, from + count) as a number, or -1 when one of them is no digit.
int digits(QStringView s, qsizetype from, qsizetype count) {
    // At most four digits are read by the callers here, so n cannot overflow.
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The stored forms, read without a parser's cost (a trend reads them for every row): "YYYY-MM-DD" and
// "HH:MM:SS" with an optional ".zzz", exactly. Anything else gives an invalid value and is read by the
// general formats.
QDate storedDate(QStringView s) {
    // Only the hyphen positions and the digits are checked here; a calendar-impossible date such
    // as month 13 makes QDate invalid.
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

QTime storedTime(QStringView s) {
    // Eight characters "HH:MM:SS" or twelve with ".zzz": "07:05:09.250" reads as 7, 5, 9 and 250
    // ms.
    if ((s.size() != 8 && s.size() != 12) || s[2] != u':' || s[5] != u':' || (s.size() == 12 && s[8] != u'.'))
        return {};
    const int ms = s.size() == 12 ? digits(s, 9, 3) : 0;
    const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
    return h < 0 || m < 0 || sec < 0 || ms < 0 ? QTime() : QTime(h, m, sec, ms);
}

// "YYYY-MM-DD", alone or with " " and a stored time.
std::optional<DateAndTime> storedTimestamp(QStringView s) {
    if (s.size() < 10)
        return std::nullopt;
    const QDate date = storedDate(s.left(10));
    // Ten characters alone mean midnight; otherwise the eleventh must be a space, so
    // "2024-03-01T07:30:00" gives nullopt here and is left to the general formats.
    const QTime time = s.size() == 10 ? QTime(0, 0) : s[10] == u' ' ? storedTime(s.mid(11)) : QTime();
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateAndTime{date, time};
}

QDate dateFromText(const QString& text) {
    const QString t = text.trimmed();
    if (const QDate stored = storedDate(t); stored.isValid())
        return stored;
    // Formats are tried in order and are day first, so "03/04/2024" reads as 3 April.
    for (const char* format : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime timeFromText(const QString& text) {
    const QString t = text.trimmed();
    if (const QTime stored = storedTime(t); stored.isValid())
        return stored;
    // The single-digit hour forms take typed text such as "7:30".
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QDateTime timestampFromText(const QString& text) {
    const QString t = text.trimmed();
    if (const std::optional<DateAndTime> stored = storedTimestamp(t))
        return wallClockDateTime(stored->date, stored->time);
    // Date and time split at the first space or "T": "2024-03-01T07:30" gives date "2024-03-01"
    // and time "07:30"; with no split the time is midnight.
    const qsizetype space = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    const QDate d = dateFromText(space < 0 ? t : t.left(space));
    if (!d.isValid())
        return {};
    if (space < 0)
        return wallClockDateTime(d, QTime(0, 0));
    const QTime time = timeFromText(t.mid(space + 1));
    return time.isValid() ? wallClockDateTime(d, time) : QDateTime();
}

// Text goes through TryStrToFloat, a bool counts as 1 or 0, dates and bytes are never numbers, and
// any other type must convert to a finite double, so NaN and infinity are refused.
std::optional<double> numberFrom(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString: {
        double d = 0;
        if (!platform::rtl::TryStrToFloat(v.toString(), d))
            return std::nullopt;
        return d;
    }
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
        return std::nullopt;
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }
    }
}

} // namespace

QDate zeroDay() {
    return QDate(1899, 12, 30);
}

std::optional<DateAndTime> dateAndTimeFromStored(QStringView text) {
    // A full stored timestamp, or a stored time alone, which gets zeroDay as its date; a date
    // without a time is taken by storedTimestamp as midnight.
    const QStringView t = text.trimmed();
    if (const std::optional<DateAndTime> stamp = storedTimestamp(t))
        return stamp;
    const QTime time = storedTime(t);
    if (!time.isValid())
        return std::nullopt;
    return DateAndTime{zeroDay(), time};
}

QDateTime wallClockDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime local(date, time);
    if (local.isValid())
        return local;
    // The hour a clock skips when daylight saving starts (at midnight in some zones) is no local time, but
    // it is what was stored: kept with the offset the zone had the day before.
    const QDateTime before(date.addDays(-1), time);
    // The result carries a fixed UTC offset rather than the local zone; if the day before is
    // invalid too, the offset is 0.
    return QDateTime(date, time, Qt::OffsetFromUTC, before.isValid() ? before.offsetFromUtc() : 0);
}

QString dateToStored(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
QString timeToStored(const QTime& time) {
    // Milliseconds are always written, so a stored time has 12 characters and a stored timestamp
    // 10 + 1 + 12 = 23, the lengths storedMisfitSql checks.
    return time.toString(QStringLiteral("HH:mm:ss.zzz"));
}
QString timestampToStored(const QDateTime& ts) {
    // The wall time the value holds, also one its zone skips.
    if (!ts.date().isValid() || !ts.time().isValid())
        return {};
    return dateToStored(ts.date()) + u' ' + timeToStored(ts.time());
}

namespace {

// Writes the phrase only when the caller passed somewhere to put it, and always returns nullopt.
std::optional<QVariant> refused(QString* problem, const QString& why) {
    if (problem)
        *problem = why;
    return std::nullopt;
}

// The stored form of a date keeps four digits of year, so years before 1 and after 9999 would read back
// blank.
bool yearStorable(const QDate& date) {
    return date.year() >= 1 && date.year() <= 9999;
}

std::optional<QVariant> refuseYear(QString* problem, const QDate& date) {
    return refused(
        problem,
        QStringLiteral("the year %1 is outside the years a date can hold (1 to 9999)").arg(date.year()));
}

// What a short (16 bits) and a long or autoinc (32 bits) field holds.
std::pair<qint64, qint64> integerRange(FieldKind kind) {
    // Every kind but short gets the 32-bit range.
    if (kind == FieldKind::Short)
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
}

std::optional<QVariant> storedInteger(FieldKind kind, const QVariant& value, QString* problem) {
    const qint64 lowest = integerRange(kind).first;
    const qint64 highest = integerRange(kind).second;
    const auto outOfRange = [&] {
        return refused(problem, QStringLiteral("it is outside the range of a %1 field (%2 to %3)")
                                    .arg(kindName(kind))
                                    .arg(lowest)
                                    .arg(highest));
    };
    qint64 i = 0;
    // Text that parses as a whole int64 skips both branches and meets only the final range check.
    // Other text must be a float with no fraction: "12.0" gives 12, "12.5" is refused.
    if (value.typeId() == QMetaType::QString && !platform::rtl::TryStrToInt64(value.toString(), i)) {
        // Text is what someone typed: a fraction there is a mistake, not something to round away.
        double d = 0;
        if (!platform::rtl::TryStrToFloat(value.toString(), d) || d != std::trunc(d))
            return refused(problem, QStringLiteral("it is not a whole number"));
        if (d < double(lowest) || d > double(highest))
            return outOfRange();
        i = qint64(d);
    } else if (value.typeId() != QMetaType::QString) {
        const auto d = numberFrom(value);
        if (!d)
            return refused(problem, QStringLiteral("it is not a number"));
        // The margin of one lets values that round into range through to Round, while keeping the
        // conversion inside qint64: for a short, 32767.4 rounds to 32767 and is kept, 32767.6
        // rounds to 32768 and is refused below.
        if (*d < double(lowest) - 1 || *d > double(highest) + 1)
            return outOfRange();
        // A bool arrives here as 1.0 or 0.0 through numberFrom, and 2.5 is stored as 2.
        i = platform::rtl::Round(*d); // halves to even
    }
    if (i < lowest || i > highest)
        return outOfRange();
    return QVariant(qlonglong(i));
}

} // namespace

std::optional<QVariant> storedFromValue(FieldKind kind, const QVariant& value, QString* problem) {
    // A blank value stores as an invalid QVariant with no refusal, for every kind, whether or not
    // the field is required.
    if (isBlank(value))
        return QVariant();
    switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
        // Text kinds accept any value: a bool becomes "True" or "False", a double goes through
        // FloatToStr, bytes are decoded as UTF-8. The alpha size is not enforced here but by
        // fitToSize.
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        if (value.typeId() == QMetaType::Double)
            return QVariant(platform::rtl::FloatToStr(value.toDouble()));
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(value.toByteArray()));
        return QVariant(value.toString());
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc:
        return storedInteger(kind, value, problem);
    case FieldKind::Number:
    case FieldKind::Money: {
        const auto d = numberFrom(value);
        if (!d)
            return refused(problem, QStringLiteral("it is not a number"));
        return QVariant(*d);
    }
    case FieldKind::Logical: {
        if (value.typeId() == QMetaType::QString) {
            const auto b = logicalFromText(value.toString());
            if (!b)
                return refused(problem, QStringLiteral("it is not True or False"));
            // Logical is kept as integer 0 or 1; a number counts as true when it is not zero, so
            // 2.5 stores 1.
            return QVariant(qlonglong(*b ? 1 : 0));
        }
        const auto d = numberFrom(value);
        if (!d)
            return refused(problem, QStringLiteral("it is not True or False"));
        return QVariant(qlonglong(*d != 0 ? 1 : 0));
    }
    case FieldKind::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString)
            d = dateFromText(value.toString());
        // A value of any other type, such as an int, leaves d invalid and is refused.
        if (!d.isValid())
            return refused(problem, QStringLiteral("it is not a date"));
        if (!yearStorable(d))
            return refuseYear(problem, d);
        return QVariant(dateToStored(d));
    }
    case FieldKind::Time: {
        QTime t;
        if (value.typeId() == QMetaType::QTime)
            t = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime().time();
        else if (value.typeId() == QMetaType::QString)
            t = timeFromText(value.toString());
        if (!t.isValid())
            return refused(problem, QStringLiteral("it is not a time"));
        return QVariant(timeToStored(t));
    }
    case FieldKind::Timestamp: {
        // A date alone becomes midnight of that day, and a time alone is put on zeroDay.
        QDateTime ts;
        if (value.typeId() == QMetaType::QDateTime)
            ts = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            ts = wallClockDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QTime)
            ts = wallClockDateTime(zeroDay(), value.toTime());
        else if (value.typeId() == QMetaType::QString)
            ts = timestampFromText(value.toString());
        // A local time the zone skips is not valid but holds its date and time: those are stored.
        if (!ts.date().isValid() || !ts.time().isValid())
            return refused(problem, QStringLiteral("it is not a date and time"));
        if (!yearStorable(ts.date()))
            return refuseYear(problem, ts.date());
        return QVariant(timestampToStored(ts));
    }
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::Bytes:
        // Text becomes its UTF-8 bytes; the bytes size is not checked here but by fitToSize.
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().toUtf8());
        if (value.typeId() != QMetaType::QByteArray)
            return refused(problem, QStringLiteral("it is not binary data"));
        return QVariant(value.toByteArray());
    }
    // Reached only for a kind outside the switch.
    return refused(problem, QStringLiteral("the field's kind is unknown"));
}

QVariant nativeFromStored(FieldKind kind, const QVariant& stored) {
    // A column may hold a value of another SQLite type than its kind stores, so each kind reads
    // what it finds: an integer kind holding 3.6 reads 4, and date text that reads as no date
    // gives blank.
    if (isBlank(stored))
        return QVariant();
    switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
        return stored.typeId() == QMetaType::QByteArray ? QVariant(QString::fromUtf8(stored.toByteArray()))
                                                        : QVariant(stored.toString());
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc:
        // std::round sends halves away from zero, unlike the Round used when storing.
        if (stored.typeId() == QMetaType::Double)
            return QVariant(int(std::round(stored.toDouble())));
        return QVariant(stored.toInt());
    case FieldKind::Number:
    case FieldKind::Money:
        return QVariant(stored.toDouble());
    case FieldKind::Logical:
        if (stored.typeId() == QMetaType::QString)
            return QVariant(logicalFromText(stored.toString()).value_or(false));
        return QVariant(stored.toLongLong() != 0);
    case FieldKind::Date: {
        const QDate d = dateFromText(stored.toString());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Time: {
        const QTime t = timeFromText(stored.toString());
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldKind::Timestamp: {
        const QDateTime ts = timestampFromText(stored.toString());
        return ts.isValid() ? QVariant(ts) : QVariant();
    }
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::Bytes:
        return QVariant(stored.toByteArray());
    }
    return QVariant();
}

// Counts code points rather than UTF-16 units and never splits a surrogate pair. With size 2 and
// "a", a pair, "b": "a" makes 1, the high surrogate 2, the low one is skipped, and at "b" the
// count is 2, giving the first three units.
QString cutToCharacters(const QString& text, int size) {
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate())
            continue;
        if (chars == size)
            return text.left(i);
        ++chars;
    }
    return text;
}

QVariant fitToSize(const FieldDef& field, const QVariant& stored) {
    // Only alpha and bytes with a positive size are cut; alpha counts characters, bytes count
    // bytes. An unchanged value comes back as the same QVariant.
    if (isBlank(stored) || field.size <= 0)
        return stored;
    if (field.kind == FieldKind::Alpha) {
        const QString text = stored.toString();
        const QString cut = cutToCharacters(text, field.size);
        return cut.size() == text.size() ? stored : QVariant(cut);
    }
    if (field.kind == FieldKind::Bytes && stored.toByteArray().size() > field.size)
        return QVariant(stored.toByteArray().left(field.size));
    return stored;
}

namespace {

// Int, LongLong and Double only; a bool is not numeric here.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool sameStored(const QVariant& a, const QVariant& b) {
    // A blank equals only another blank; numbers compare as doubles so 1 and 1.0 match, bytes
    // compare byte by byte, anything else as text.
    if (isBlank(a) || isBlank(b))
        return isBlank(a) == isBlank(b);
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

} // namespace

bool conversionNeeded(const FieldDef& from, const FieldDef& to) {
    if (from.kind != to.kind)
        return true;
    const bool sized = to.kind == FieldKind::Alpha || to.kind == FieldKind::Bytes;
    // A narrower or newly limited size needs conversion: alpha 20 to alpha 10 does, alpha 10 to
    // alpha 20 does not, alpha 0 (no limit) to alpha 10 does.
    return sized && to.size > 0 && (from.size <= 0 || to.size < from.size);
}

ValueChange convertStored(const FieldDef& from, const FieldDef& to, QVariant& stored) {
    if (isBlank(stored))
        return ValueChange::None;
    // The value is read as the old kind's native value and stored as the new kind; a refusal or a
    // blank result blanks it.
    const QVariant old = stored;
    const QVariant native = nativeFromStored(from.kind, old);
    const auto converted = isBlank(native) ? std::nullopt : storedFromValue(to.kind, native);
    if (!converted || isBlank(*converted)) {
        stored = QVariant();
        return ValueChange::Blanked;
    }
    // Cut when fitToSize shortens the converted value: alpha "hello" moved to alpha size 3 becomes
    // "hel".
    stored = fitToSize(to, *converted);
    if (!sameStored(stored, *converted))
        return ValueChange::Cut;
    // Read back as the old kind, a value that comes back otherwise was rounded or lost a part.
    const auto back = storedFromValue(from.kind, nativeFromStored(to.kind, stored));
    return back && sameStored(*back, old) ? ValueChange::None : ValueChange::Altered;
}

QString storedMisfitSql(const FieldDef& field, const QString& column) {
    const QString& c = column;
    // Real columns also accept integers, since SQLite may keep a whole real as an integer.
    const QString type = storageClassOf(field.kind) == StorageClass::Text      ? QStringLiteral("'text'")
                         : storageClassOf(field.kind) == StorageClass::Integer ? QStringLiteral("'integer'")
                         : storageClassOf(field.kind) == StorageClass::Real
                             ? QStringLiteral("'real', 'integer'")
                             : QStringLiteral("'blob'");
    // The column text is put into the SQL as given.
    QStringList bad{QStringLiteral("typeof(%1) NOT IN (%2)").arg(c, type)};
    switch (field.kind) {
    case FieldKind::Alpha:
    case FieldKind::Bytes:
        if (field.size > 0)
            bad.append(QStringLiteral("length(%1) > %2").arg(c).arg(field.size));
        break;
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc: {
        const auto [lowest, highest] = integerRange(field.kind);
        bad.append(QStringLiteral("%1 NOT BETWEEN %2 AND %3").arg(c).arg(lowest).arg(highest));
        break;
    }
    case FieldKind::Logical:
        bad.append(QStringLiteral("%1 NOT IN (0, 1)").arg(c));
        break;
    // Dates and times in their stored form, and real ones: SQLite's date functions take 30 February,
    // which a "+0 days" puts right, and year 0, which no date has.
    case FieldKind::Date:
        // IS NOT also counts a NULL result, text the date function cannot read, as a misfit;
        // "2024-02-30" becomes "2024-03-01" and so differs.
        bad.append(QStringLiteral("date(%1, '+0 days') IS NOT %1 OR substr(%1, 1, 4) = '0000'").arg(c));
        break;
    case FieldKind::Time:
        // %f writes seconds as SS.SSS, so a well-formed stored time reproduces itself only at 12
        // characters.
        bad.append(
            QStringLiteral("length(%1) <> 12 OR strftime('%H:%M:%f', %1, '+0 seconds') IS NOT %1").arg(c));
        break;
    case FieldKind::Timestamp:
        bad.append(
            QStringLiteral("length(%1) <> 23 OR strftime('%Y-%m-%d %H:%M:%f', %1, '+0 seconds') IS NOT "
                           "%1 OR substr(%1, 1, 4) = '0000'")
                .arg(c));
        break;
    default:
        break;
    }
    // A NULL column never counts as a misfit. For a logical column flag this gives "(flag IS NOT
    // NULL AND (typeof(flag) NOT IN ('integer') OR flag NOT IN (0, 1)))".
    return QStringLiteral("(%1 IS NOT NULL AND (%2))").arg(c, bad.join(QStringLiteral(" OR ")));
}

} // namespace platform::db
