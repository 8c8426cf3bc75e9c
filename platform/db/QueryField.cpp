/*
 * Reads a typed value from one column of the query's current row. Each accessor fetches the cell
 * through Query::cell and treats an invalid QVariant as a blank, which gives its own empty result.
 * Integers and doubles are used as they are, and other values are parsed as text; text that
 * doesn't fit raises EConvertError, either through badValue or from the rtl converters. The date
 * and time reads share storedDateAndTime, which tries the stored forms first and then a few plain
 * text layouts.
 */
#include "platform/db/Query.h"

#include "platform/db/FieldStorage.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/NumberText.h"

namespace platform::db {

namespace {

// Only the exact types count: a number held as text is parsed as text, not taken here.
bool isReal(const QVariant& v) {
    return v.typeId() == QMetaType::Double;
}
bool isInteger(const QVariant& v) {
    return v.typeId() == QMetaType::LongLong;
}

} // namespace

QString QueryField::FieldName() const {
    return query_->column(column_).name;
}

FieldKind QueryField::kind() const {
    return query_->column(column_).kind;
}

QVariant QueryField::value() const {
    return query_->cell(column_);
}

bool QueryField::IsNull() const {
    return !query_->cell(column_).isValid();
}

void QueryField::badValue(const char* type) const {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value (field \"%3\" of the query)")
                            .arg(value().toString(), QLatin1String(type), FieldName()));
}

QString QueryField::AsString() const {
    const QVariant& v = query_->cell(column_);
    if (!v.isValid())
        return {};
    // A logical column holds 0/1 integers, shown as True/False; an integer in any other column
    // prints as a number.
    if (kind() == FieldKind::Logical && isInteger(v))
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (isReal(v))
        return rtl::FloatToStr(v.toDouble());
    if (isInteger(v))
        return rtl::IntToStr(v.toLongLong());
    // Each byte becomes one character, read as Latin-1.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

qint64 QueryField::AsInteger() const {
    const QVariant& v = query_->cell(column_);
    if (!v.isValid())
        return 0;
    if (isInteger(v))
        return v.toLongLong();
    // A double is rounded with rtl::Round, not cut off.
    if (isReal(v))
        return rtl::Round(v.toDouble());
    return rtl::StrToInt64(v.toString()); // raises EConvertError with the original's message
}

double QueryField::AsFloat() const {
    const QVariant& v = query_->cell(column_);
    if (!v.isValid())
        return 0.0;
    if (isInteger(v) || isReal(v))
        return v.toDouble();
    return rtl::StrToFloat(v.toString());
}

bool QueryField::AsBoolean() const {
    const QVariant& v = query_->cell(column_);
    if (!v.isValid())
        return false;
    // Any non-zero number is true, 0.5 included.
    if (isInteger(v) || isReal(v))
        return v.toDouble() != 0.0;
    // As text fields did: "True", "Yes" (first letter) are true, "False", "No" and "" are false.
    const QString s = v.toString().trimmed();
    // Only the first letter after trimming decides: "yes" is true and "no" is false; any other
    // first letter raises.
    if (s.isEmpty() || QStringLiteral("FfNn").contains(s[0]))
        return false;
    if (QStringLiteral("TtYy").contains(s[0]))
        return true;
    badValue("boolean");
}

namespace {

// The stored forms first; then a date with a time of seconds, and a time alone on the zero day.
std::optional<DateAndTime> dateAndTimeFromText(const QString& text) {
    if (std::optional<DateAndTime> stored = dateAndTimeFromStored(text))
        return stored;
    const QString s = text.trimmed();
    const qsizetype space = s.indexOf(u' ');
    // The text before the first space must be a date in yyyy-MM-dd form; without a space the whole
    // text must be one.
    const QDate date = QDate::fromString(space < 0 ? s : s.left(space), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        // A date with no time part lies at 00:00.
        if (space < 0)
            return DateAndTime{date, QTime(0, 0)};
        for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss"})
            if (const QTime t = QTime::fromString(s.mid(space + 1), QLatin1String(format)); t.isValid())
                return DateAndTime{date, t};
        // A date followed by text that is no time is refused, not read as midnight.
        return std::nullopt;
    }
    // The form with milliseconds is tried first, because the plain "HH:mm:ss" form refuses a
    // fraction.
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss"})
        if (const QTime t = QTime::fromString(s, QLatin1String(format)); t.isValid())
            return DateAndTime{zeroDay(), t};
    return std::nullopt;
}

} // namespace

std::optional<DateAndTime> QueryField::storedDateAndTime(const char* type) const {
    const QVariant& v = query_->cell(column_);
    if (!v.isValid())
        return std::nullopt;
    if (std::optional<DateAndTime> read = dateAndTimeFromText(v.toString()))
        return read;
    // badValue always throws, so this function returns nothing on this path.
    badValue(type);
}

QDate QueryField::AsDate() const {
    const std::optional<DateAndTime> read = storedDateAndTime("date");
    return read ? read->date : QDate();
}

QTime QueryField::AsTime() const {
    const std::optional<DateAndTime> read = storedDateAndTime("time");
    return read ? read->time : QTime();
}

QDateTime QueryField::AsDateTime() const {
    const std::optional<DateAndTime> read = storedDateAndTime("date and time");
    // A blank gives an invalid QDateTime; otherwise wallClockDateTime joins the read date and
    // time.
    return read ? wallClockDateTime(read->date, read->time) : QDateTime();
}

} // namespace platform::db
