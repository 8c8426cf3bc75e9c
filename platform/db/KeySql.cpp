/*
 * Builds SQL conditions that compare a row's key with given key values in index order, with NULL
 * lower than every value. Each piece appends its bound values to params in the same order as its
 * "?" marks appear in the text, so a caller's params must already hold the values of the text that
 * comes before it. The single-column pieces are nested by keyCondition into a column-by-column
 * comparison. rangeCondition puts a plain bound on the first column in front of those comparisons,
 * and joinAnd puts parentheses around the non-empty pieces and joins them with AND.
 */
#include "platform/db/KeySql.h"

#include "platform/db/FieldStorage.h"

namespace platform::db {

namespace {

// Only value comparisons get the NOCASE collation; the IS NULL tests elsewhere use the bare column
// name.
QString lhs(const KeyColumn& c) {
    return c.caseInsensitive ? c.sql + QStringLiteral(" COLLATE NOCASE") : c.sql;
}

// Value-wise greater or less, with NULL the smallest value.
QString valueGreater(const KeyColumn& c, const QVariant& v, QVariantList& params) {
    // When the value is blank, every non-NULL row lies above it, because NULL sorts lowest; NULL
    // itself is not greater.
    if (isBlank(v))
        return c.sql + QStringLiteral(" IS NOT NULL");
    return columnCompare(c, ">", v, params);
}

QString valueLess(const KeyColumn& c, const QVariant& v, QVariantList& params) {
    // Nothing sorts below a blank, so the condition is the constant false "0" and no parameter is
    // bound.
    if (isBlank(v))
        return QStringLiteral("0");
    params.append(v);
    // NULL rows sort below any non-blank value, so they count as less; one parameter is bound for
    // the one "?".
    return QStringLiteral("(%1 < ? OR %2 IS NULL)").arg(lhs(c), c.sql);
}

} // namespace

QString columnEquals(const KeyColumn& c, const QVariant& v, QVariantList& params) {
    // A blank matches only NULL and binds nothing; other values use equality under the column's
    // collation.
    if (isBlank(v))
        return c.sql + QStringLiteral(" IS NULL");
    params.append(v);
    return lhs(c) + QStringLiteral(" = ?");
}

QString columnAfter(const KeyColumn& c, const QVariant& v, bool backwards, QVariantList& params) {
    // The direction flips once for a descending column and once more for a backwards walk.
    // Example: descending and not backwards gives valueLess, while descending and backwards gives
    // valueGreater.
    return (c.descending != backwards) ? valueLess(c, v, params) : valueGreater(c, v, params);
}

QString keyCondition(const QList<KeyColumn>& columns, const QVariantList& values, KeyCompare compare,
                     QVariantList& params) {
    // Only the shared prefix is compared; extra columns or extra values are ignored.
    const qsizetype n = std::min(columns.size(), values.size());
    // With nothing to compare, every row equals the empty key, so the inclusive comparisons match
    // all rows and the strict ones match none.
    if (n == 0)
        return compare == KeyCompare::AtOrAfter || compare == KeyCompare::AtOrBefore ? QStringLiteral("1")
                                                                                     : QStringLiteral("0");
    const bool backwards = compare == KeyCompare::Before || compare == KeyCompare::AtOrBefore;
    const bool inclusive = compare == KeyCompare::AtOrAfter || compare == KeyCompare::AtOrBefore;
    // after(0) OR (eq(0) AND (after(1) OR (eq(1) AND ... (after(n-1) [OR eq(n-1)])))), built front to
    // back so the parameters come in text order.
    QString out;
    QString closing;
    // Example: ascending a, b with values (1, 2) and After. Step 0 adds "(a > ? OR (a = ? AND "
    // with params 1, 1. Step 1 adds "b > ?" with param 2. The result is "(a > ? OR (a = ? AND b >
    // ?))".
    for (qsizetype i = 0; i < n; ++i) {
        const QString after = columnAfter(columns[i], values[i], backwards, params);
        // Only the last column decides whether equality counts; earlier columns must be equal for
        // the comparison to go on to the next one.
        if (i == n - 1) {
            if (inclusive) {
                const QString eq = columnEquals(columns[i], values[i], params);
                out += QStringLiteral("(%1 OR %2)").arg(after, eq);
            } else {
                out += after;
            }
        } else {
            const QString eq = columnEquals(columns[i], values[i], params);
            out += QStringLiteral("(%1 OR (%2 AND ").arg(after, eq);
            closing += QStringLiteral("))");
        }
    }
    return out + closing;
}

QString rangeCondition(const QList<KeyColumn>& columns, const QVariantList& start, const QVariantList& end,
                       QVariantList& params) {
    // An empty result is dropped by joinAnd, so no columns means no condition.
    if (columns.isEmpty())
        return {};
    // The first column's bounds by value: a descending column starts the range at its highest value.
    const KeyColumn& first = columns.first();
    // For a descending first column the end key holds the smaller value, so start and end swap
    // roles for the value bound.
    const QVariantList& low = first.descending ? end : start;
    const QVariantList& high = first.descending ? start : end;
    // A blank low bound limits nothing, since no value sorts below NULL.
    const bool lowBlank = !low.isEmpty() && isBlank(low.first());
    QStringList parts;
    if (!low.isEmpty() && !lowBlank)
        parts.append(columnCompare(first, ">=", low.first(), params));
    if (!high.isEmpty()) {
        // A blank high bound leaves only the NULL rows of the first column.
        if (isBlank(high.first()))
            parts.append(first.sql + QStringLiteral(" IS NULL"));
        else if (low.isEmpty() || lowBlank) // blanks sort below every value and lie in the range then
            parts.append(QStringLiteral("%1 OR %2 IS NULL")
                             .arg(columnCompare(first, "<=", high.first(), params), first.sql));
        else
            parts.append(columnCompare(first, "<=", high.first(), params));
    }
    // The bounds say it all for one column; longer keys also compare the following columns.
    if (start.size() > 1)
        parts.append(keyCondition(columns, start, KeyCompare::AtOrAfter, params));
    // With a single value the first-column bound above already says the same thing, so the full
    // key comparisons are added only for longer keys.
    if (end.size() > 1)
        parts.append(keyCondition(columns, end, KeyCompare::AtOrBefore, params));
    // When no bound applies, joinAnd returns an empty string, meaning no condition.
    return joinAnd(parts);
}

QString columnCompare(const KeyColumn& column, const char* op, const QVariant& value, QVariantList& params) {
    // The value is appended before the text is built; it belongs to the single "?" of this piece.
    params.append(value);
    return QStringLiteral("%1 %2 ?").arg(lhs(column), QLatin1String(op));
}

QString keyEquals(const QList<KeyColumn>& columns, const QVariantList& values, QVariantList& params) {
    QStringList parts;
    const qsizetype n = std::min(columns.size(), values.size());
    for (qsizetype i = 0; i < n; ++i)
        parts.append(columnEquals(columns[i], values[i], params));
    // With no pair to compare, the result is the constant "1", which matches every row.
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

// Parentheses keep an OR inside a part, such as rangeCondition's "<= ? OR ... IS NULL", from
// binding across the AND; with no kept parts the result is empty.
QString joinAnd(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept.append(QLatin1Char('(') + p + QLatin1Char(')'));
    return kept.join(QStringLiteral(" AND "));
}

} // namespace platform::db
