/*
 * Turns the value side of one filter comparison into SQL: compileComparison chooses between a
 * blank test and a comparison with a bound parameter, and convert turns the written text into what
 * the column's storage holds. Logicals become 1 or 0, dates, times and timestamps become their
 * stored text, numbers are checked against a pattern first, and text passes through unchanged.
 * Each failure goes through bad, which throws EFilterError with the problem alone.
 */
#include "platform/db/FilterValue.h"

#include "platform/db/FieldStorage.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace platform::db {

namespace {

[[noreturn]] void bad(const QString& problem) {
    throw EFilterError(problem);
}

QVariant toNumber(const QString& text, bool integerColumn) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        bad(QStringLiteral("\"%1\" is not a number").arg(text));
    const QString t = text.trimmed();
    // An integer column takes the text as a whole number when it reads as one; anything else, such
    // as "2.5" or "1e3", falls back to a double (2.5, 1000.0), as does a whole number beyond the
    // qlonglong range.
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
    // Formats are tried from the most precise, and the first that parses wins, so "08:15" is
    // accepted through HH:mm with zero seconds.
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
    // The first blank splits the date from the time; with no blank the whole text is a date at
    // midnight.
    const qsizetype blank = t.indexOf(u' ');
    try {
        if (blank < 0)
            return toDate(t) + QStringLiteral(" 00:00:00.000");
        return toDate(t.left(blank)) + u' ' + toTime(t.mid(blank + 1));
    } catch (const EFilterError&) {
        bad(QStringLiteral("\"%1\" is not a date and time written as YYYY-MM-DD HH:MM:SS.zzz").arg(text));
    }
}

// Logicals, dates and times are written as words and dates; every other kind as its storage reads it.
QVariant convert(FieldKind kind, const FilterValue& value) {
    switch (kind) {
    case FieldKind::Logical:
        return toLogical(value.text);
    case FieldKind::Date:
        return toDate(value.text);
    case FieldKind::Time:
        return toTime(value.text);
    case FieldKind::Timestamp:
        return toTimestamp(value.text);
    default:
        break;
    }
    // Kinds that reach this point are judged by how they are stored; a blob has no written form,
    // so only the blank test, which is chosen before convert runs, can compare it.
    switch (storageClassOf(kind)) {
    case StorageClass::Text:
        return value.text;
    case StorageClass::Integer:
        return toNumber(value.text, true);
    case StorageClass::Real:
        return toNumber(value.text, false);
    case StorageClass::Blob:
        break;
    }
    bad(QStringLiteral("a binary field can only be compared with a blank value"));
}

// A blank field is NULL; a text field may also hold an empty string, which is blank as well.
QString blankTest(const QString& col, bool text, const QString& op) {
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
    const bool text = isTextKind(column.kind);
    const QString col = quoteSqlIdentifier(column.sqlName);
    const bool nullWord =
        !value.quoted && value.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
    const bool empty = value.text.isEmpty();
    // An empty value means blank for any non-text column and for = or <> on text, so "Name < ''"
    // on a text column is a real comparison with the empty string, while the same test on a number
    // column throws from blankTest.
    if (nullWord || (empty && (!text || op == u"=" || op == u"<>")))
        return blankTest(col, text, op);
    // The parameter is appended before the SQL comes back, and the parser compiles comparisons
    // left to right, so params stay in the order of the "?" marks.
    params.append(convert(column.kind, value));
    // Comparison is exact and case-sensitive, whatever collation the column was declared with.
    if (text)
        return QStringLiteral("(%1 COLLATE BINARY %2 ?)").arg(col, op);
    return QStringLiteral("(%1 %2 ?)").arg(col, op);
}

} // namespace platform::db
