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
    if (const QDateTime stored = dateTimeFromStored(s); stored.isValid())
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
