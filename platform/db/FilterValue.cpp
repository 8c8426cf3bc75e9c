#include "platform/db/FilterValue.h"

#include "platform/db/FieldStorage.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace platform::db {

namespace {

enum class Storage { Text, Integer, Real, Logical, Date, Time, Timestamp, Binary };

Storage storageOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Logical:
        return Storage::Logical;
    case FieldKind::Date:
        return Storage::Date;
    case FieldKind::Time:
        return Storage::Time;
    case FieldKind::Timestamp:
        return Storage::Timestamp;
    default:
        break;
    }
    switch (storageClassOf(kind)) {
    case StorageClass::Integer:
        return Storage::Integer;
    case StorageClass::Real:
        return Storage::Real;
    case StorageClass::Blob:
        return Storage::Binary;
    case StorageClass::Text:
        break;
    }
    return Storage::Text;
}

[[noreturn]] void bad(const QString& problem) {
    throw EFilterError(problem);
}

QVariant toNumber(const QString& text, bool integerColumn) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        bad(QStringLiteral("\"%1\" is not a number").arg(text));
    const QString t = text.trimmed();
    if (integerColumn) {
        bool ok = false;
        const qlonglong i = t.toLongLong(&ok);
        if (ok)
            return i;
    }
    return t.toDouble();
}

QVariant toLogical(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return qlonglong(1);
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return qlonglong(0);
    bad(QStringLiteral("\"%1\" is neither True nor False").arg(text));
}

QString toDate(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        bad(QStringLiteral("\"%1\" is not a date written as YYYY-MM-DD").arg(text));
    return dateToStored(d);
}

QString toTime(const QString& text) {
    const QString t = text.trimmed();
    QTime time;
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            break;
    }
    if (!time.isValid())
        bad(QStringLiteral("\"%1\" is not a time written as HH:MM:SS.zzz").arg(text));
    return timeToStored(time);
}

QString toTimestamp(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    try {
        if (blank < 0)
            return toDate(t) + QStringLiteral(" 00:00:00.000");
        return toDate(t.left(blank)) + u' ' + toTime(t.mid(blank + 1));
    } catch (const EFilterError&) {
        bad(QStringLiteral("\"%1\" is not a date and time written as YYYY-MM-DD HH:MM:SS.zzz").arg(text));
    }
}

QVariant convert(Storage storage, const FilterValue& value) {
    switch (storage) {
    case Storage::Text:
        return value.text;
    case Storage::Integer:
        return toNumber(value.text, true);
    case Storage::Real:
        return toNumber(value.text, false);
    case Storage::Logical:
        return toLogical(value.text);
    case Storage::Date:
        return toDate(value.text);
    case Storage::Time:
        return toTime(value.text);
    case Storage::Timestamp:
        return toTimestamp(value.text);
    case Storage::Binary:
        break;
    }
    bad(QStringLiteral("a binary field can only be compared with a blank value"));
}

// A blank field is NULL; a text field may also hold an empty string, which is blank as well.
QString blankTest(const QString& col, Storage storage, const QString& op) {
    const bool text = storage == Storage::Text;
    if (op == u"=")
        return text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col)
                    : QStringLiteral("(%1 IS NULL)").arg(col);
    if (op == u"<>")
        return text ? QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col)
                    : QStringLiteral("(%1 IS NOT NULL)").arg(col);
    bad(QStringLiteral("a blank value can only be tested with = or <>"));
}

} // namespace

QString compileComparison(const FilterColumn& column, const QString& op, const FilterValue& value,
                          QVariantList& params) {
    const Storage storage = storageOf(column.kind);
    const QString col = quoteSqlIdentifier(column.sqlName);
    const bool nullWord =
        !value.quoted && value.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    const bool empty = value.text.isEmpty();
    if (nullWord || (empty && (storage != Storage::Text || op == u"=" || op == u"<>")))
        return blankTest(col, storage, op);
    params.append(convert(storage, value));
    // Comparison is exact and case-sensitive, whatever collation the column was declared with.
    if (storage == Storage::Text)
        return QStringLiteral("(%1 COLLATE BINARY %2 ?)").arg(col, op);
    return QStringLiteral("(%1 %2 ?)").arg(col, op);
}

} // namespace platform::db
