#pragma once
// SQL conditions that compare a row's key with key values in the order of an index, blanks included:
// a blank (NULL) sorts before every value, as in the original tables. Values are bound as parameters.

#include <QList>
#include <QString>
#include <QVariantList>

namespace platform::db {

struct KeyColumn {
    QString sql; // quoted column name or "rowid"
    bool descending = false;
    bool caseInsensitive = false;
};

enum class KeyCompare { After, AtOrAfter, Before, AtOrBefore };

// The row's key compared with values (a prefix of the columns when fewer values are given) in index
// order: "After" is later in the index. Appends the parameters it uses.
QString keyCondition(const QList<KeyColumn>& columns, const QVariantList& values, KeyCompare compare,
                     QVariantList& params);
// Rows whose key lies between start and end (both included, either may be a prefix or empty for no
// bound). The first column is also bounded on its own, in a form SQLite can seek and stop on in an index,
// so a range costs what its rows cost whatever the size of the table.
QString rangeCondition(const QList<KeyColumn>& columns, const QVariantList& start, const QVariantList& end,
                       QVariantList& params);
// Every given value equals its column (NULL matches blank).
QString keyEquals(const QList<KeyColumn>& columns, const QVariantList& values, QVariantList& params);

// Single-column pieces.
QString columnEquals(const KeyColumn& column, const QVariant& value, QVariantList& params);
// The column's value lies after value in index order (strictly).
QString columnAfter(const KeyColumn& column, const QVariant& value, bool backwards, QVariantList& params);

// "column <op> ?" with the column's collation; value must not be blank.
QString columnCompare(const KeyColumn& column, const char* op, const QVariant& value, QVariantList& params);

// "a AND b" skipping empty parts; each part in parentheses.
QString joinAnd(const QStringList& parts);

} // namespace platform::db
