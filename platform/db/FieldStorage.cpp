#include "platform/db/FieldStorage.h"

#include "platform/rtl/NumberText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace platform::db {

namespace {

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

QDate dateFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime timeFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QDateTime timestampFromText(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    const QDate d = dateFromText(space < 0 ? t : t.left(space));
    if (!d.isValid())
        return {};
    if (space < 0)
        return QDateTime(d, QTime(0, 0));
    const QTime time = timeFromText(t.mid(space + 1));
    return time.isValid() ? QDateTime(d, time) : QDateTime();
}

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

QString dateToStored(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
QString timeToStored(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss.zzz"));
}
QString timestampToStored(const QDateTime& ts) {
    return ts.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QVariant> storedFromValue(FieldKind kind, const QVariant& value) {
    if (isBlank(value))
        return QVariant();
    switch (kind) {
    case FieldKind::Alpha:
    case FieldKind::Memo:
    case FieldKind::FmtMemo:
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        if (value.typeId() == QMetaType::Double)
            return QVariant(platform::rtl::FloatToStr(value.toDouble()));
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(value.toByteArray()));
        return QVariant(value.toString());
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc: {
        if (value.typeId() == QMetaType::QString) {
            qint64 i = 0;
            if (platform::rtl::TryStrToInt64(value.toString(), i))
                return QVariant(qlonglong(i));
        }
        const auto d = numberFrom(value);
        if (!d)
            return std::nullopt;
        const double r = std::round(*d);
        const double limit = kind == FieldKind::Short ? 32767.0 : 2147483647.0;
        if (r > limit || r < -limit - 1)
            return std::nullopt;
        return QVariant(qlonglong(r));
    }
    case FieldKind::Number:
    case FieldKind::Money: {
        const auto d = numberFrom(value);
        if (!d)
            return std::nullopt;
        return QVariant(*d);
    }
    case FieldKind::Logical: {
        if (value.typeId() == QMetaType::QString) {
            const auto b = logicalFromText(value.toString());
            if (!b)
                return std::nullopt;
            return QVariant(qlonglong(*b ? 1 : 0));
        }
        const auto d = numberFrom(value);
        if (!d)
            return std::nullopt;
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
        if (!d.isValid())
            return std::nullopt;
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
            return std::nullopt;
        return QVariant(timeToStored(t));
    }
    case FieldKind::Timestamp: {
        QDateTime ts;
        if (value.typeId() == QMetaType::QDateTime)
            ts = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            ts = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QTime)
            ts = QDateTime(zeroDay(), value.toTime());
        else if (value.typeId() == QMetaType::QString)
            ts = timestampFromText(value.toString());
        if (!ts.isValid())
            return std::nullopt;
        return QVariant(timestampToStored(ts));
    }
    case FieldKind::Blob:
    case FieldKind::Graphic:
    case FieldKind::Bytes:
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().toUtf8());
        if (value.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return QVariant(value.toByteArray());
    }
    return std::nullopt;
}

QVariant nativeFromStored(FieldKind kind, const QVariant& stored) {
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

} // namespace platform::db
