#include "platform/db/Query.h"

#include "platform/db/FieldStorage.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/NumberText.h"

namespace platform::db {

namespace {

bool isReal(const QVariant& v) {
    return v.typeId() == QMetaType::Double;
}
bool isInteger(const QVariant& v) {
    return v.typeId() == QMetaType::LongLong;
}

// The digits s[from, from + count) as a number, or -1 when one of them is no digit.
int digits(QStringView s, qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "HH:MM:SS" with an optional ".zzz", exactly; an invalid time otherwise.
QTime storedTime(QStringView s) {
    if ((s.size() != 8 && s.size() != 12) || s[2] != u':' || s[5] != u':' || (s.size() == 12 && s[8] != u'.'))
        return {};
    const int ms = s.size() == 12 ? digits(s, 9, 3) : 0;
    const int h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
    if (h < 0 || m < 0 || sec < 0 || ms < 0)
        return {};
    return QTime(h, m, sec, ms);
}

// The text forms the table engine stores, read without a parser's cost (a trend reads them for every row):
// "YYYY-MM-DD", the same with " " and a time, or a time alone. Anything else gives an invalid value and is
// read by the general formats.
QDateTime storedDateTime(QStringView s) {
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
        const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
        const QDate date = y < 0 || mo < 0 || d < 0 ? QDate() : QDate(y, mo, d);
        if (!date.isValid())
            return {};
        if (s.size() == 10)
            return QDateTime(date, QTime(0, 0));
        const QTime time = s[10] == u' ' ? storedTime(s.mid(11)) : QTime();
        return time.isValid() ? QDateTime(date, time) : QDateTime();
    }
    const QTime time = storedTime(s);
    return time.isValid() ? QDateTime(zeroDay(), time) : QDateTime();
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
    return !value().isValid();
}

void QueryField::badValue(const char* type) const {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value (field \"%3\" of the query)")
                            .arg(value().toString(), QLatin1String(type), FieldName()));
}

QString QueryField::AsString() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    if (kind() == FieldKind::Logical && isInteger(v))
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (isReal(v))
        return rtl::FloatToStr(v.toDouble());
    if (isInteger(v))
        return rtl::IntToStr(v.toLongLong());
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

qint64 QueryField::AsInteger() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    if (isInteger(v))
        return v.toLongLong();
    if (isReal(v))
        return rtl::Round(v.toDouble());
    return rtl::StrToInt64(v.toString()); // raises EConvertError with the original's message
}

double QueryField::AsFloat() const {
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    if (isInteger(v) || isReal(v))
        return v.toDouble();
    return rtl::StrToFloat(v.toString());
}

bool QueryField::AsBoolean() const {
    const QVariant v = value();
    if (!v.isValid())
        return false;
    if (isInteger(v) || isReal(v))
        return v.toDouble() != 0.0;
    // As text fields did: "True", "Yes" (first letter) are true, "False", "No" and "" are false.
    const QString s = v.toString().trimmed();
    if (s.isEmpty() || QStringLiteral("FfNn").contains(s[0]))
        return false;
    if (QStringLiteral("TtYy").contains(s[0]))
        return true;
    badValue("boolean");
}

QDateTime QueryField::AsDateTime() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    const QString s = v.toString().trimmed();
    if (const QDateTime stored = storedDateTime(s); stored.isValid())
        return stored;
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // A time alone lies on the zero day of date-and-time values.
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss"}) {
        const QTime t = QTime::fromString(s, QLatin1String(format));
        if (t.isValid())
            return QDateTime(zeroDay(), t);
    }
    badValue("date and time");
}

} // namespace platform::db
