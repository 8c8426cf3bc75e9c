// Table: FindKey, FindNearest, Locate, Lookup and ranges.
#include "platform/db/FieldStorage.h"
#include "platform/db/Table.h"

namespace platform::db {

// Converts each given value to the stored form of the matching active-index field in index order,
// so values[0] goes with orderColumns_[0]. Fewer values than index fields give a partial key. A
// table with no key, or more values than index fields, is rejected through fail. A value that
// cannot convert raises EFieldError naming the field and its kind.
QVariantList Table::storedKeyValues(const QVariantList& values, const char* operation) const {
    if (orderColumns_.isEmpty())
        fail(QStringLiteral("%1 needs an index, and the table has no key").arg(QLatin1String(operation)),
             QStringLiteral("Set IndexName or IndexFieldNames first."));
    // Example: with a two-field index, three values stop here, while one value keys on the first
    // field only.
    if (values.size() > orderColumns_.size())
        fail(QStringLiteral("%1 was given %2 values, but the active index has only %3 fields (%4)")
                 .arg(QLatin1String(operation))
                 .arg(values.size())
                 .arg(orderColumns_.size())
                 .arg(indexFields().join(u';')),
             QStringLiteral("Pass at most one value per index field."));
    QVariantList stored;
    for (int i = 0; i < values.size(); ++i) {
        const int column = orderColumns_[i];
        const auto s = storedFromValue(kinds_[column], values[i]);
        if (!s)
            throw EFieldError(
                QStringLiteral("Table \"%1\": %2 value \"%3\" is not valid for the field \"%4\" (%5). "
                               "Pass a value of the field's type.")
                    .arg(displayName(), QLatin1String(operation), values[i].toString(), columns_[column],
                         kindName(kinds_[column])));
        // A post cuts a text to the field's size: so does a search, or the longer text would find nothing.
        stored.append(fitToSize(columnDefs_[column], *s));
    }
    return stored;
}

// Loads the first row matching condition and clears both end flags. afterScroll runs only after
// the row is in place, so handlers see the new row.
bool Table::seek(const QString& condition, const QVariantList& params) {
    if (!fetchOne(condition, params, false))
        return false; // the cursor stays on its row: fetchOne loads nothing when it finds nothing
    eof_ = bof_ = false;
    afterScroll();
    return true;
}

// Exact match on the leading index fields. A blank value becomes an IS NULL test and binds no
// parameter, so only non-null values are bound, in key order. Returns false with the cursor
// unmoved when no row matches.
bool Table::FindKey(const QVariantList& values) {
    checkActive("find a key");
    checkBrowseMode();
    const QVariantList key = storedKeyValues(values, "FindKey");
    // The statement text depends only on how many values are given and which are blank: built once.
    quint64 shape = quint64(key.size());
    for (int i = 0; i < key.size() && i < 48; ++i)
        if (key[i].isNull())
            shape |= quint64(1) << (i + 8);
    QVariantList p;
    // The base filter's parameters go into p first because its test comes first in the statement
    // text.
    const QString base = baseWhere(p);
    // The first use of a shape creates an empty entry, which the isEmpty test then fills. The
    // cached text holds no values, so the parameters from keyEquals are thrown away here and bound
    // anew on each call.
    QString& sql = sqlMemo_[shape];
    if (sql.isEmpty()) {
        QVariantList ignored;
        sql = selectSql_ + QStringLiteral(" WHERE ") + joinAnd({base, keyEquals(order_, key, ignored)}) +
              orderBy(false) + QStringLiteral(" LIMIT 1");
    }
    for (const QVariant& v : key)
        if (!v.isNull())
            p.append(v);
    if (!fetchSql(sql, p))
        return false; // the cursor stays on its row: nothing is loaded when nothing is found
    eof_ = bof_ = false;
    afterScroll();
    return true;
}

// Moves to the first row whose key is at or after the given values within the base filter, or to
// the last row when there is none. For keys 10, 20 and 30, searching 15 lands on 20 and searching
// 35 lands on 30.
void Table::FindNearest(const QVariantList& values) {
    checkActive("find the nearest key");
    checkBrowseMode();
    const QVariantList key = storedKeyValues(values, "FindNearest");
    QVariantList p;
    const QString base = baseWhere(p);
    if (!seek(joinAnd({base, keyCondition(order_, key, KeyCompare::AtOrAfter, p)}), p))
        Last();
}

// Builds one AND-joined test per field and appends each non-blank value's stored form to params in
// field order, while blank values become IS NULL and bind nothing. The case and partial options
// apply only to text kinds; other kinds always compare with =. An empty field list or unequal
// counts stop through fail.
QString Table::matchCondition(const QStringList& fields, const QVariantList& values, LocateOptions options,
                              QVariantList& params) const {
    if (fields.isEmpty() || fields.size() != values.size())
        fail(QStringLiteral("a search was given %1 fields and %2 values")
                 .arg(fields.size())
                 .arg(values.size()),
             QStringLiteral("Pass one value for each field."));
    QStringList parts;
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = FieldByName(fields[i]);
        if (f.column() < 0)
            fail(QStringLiteral("cannot search on the field \"%1\", which the table file does not store")
                     .arg(f.FieldName()),
                 QStringLiteral("Search on a stored field."));
        const QString col = quoteSqlIdentifier(columns_[f.column()]);
        const QVariant& v = values[i];
        if (isBlank(v)) {
            parts.append(col + QStringLiteral(" IS NULL"));
            continue;
        }
        const auto stored = storedFromValue(f.kind(), v);
        if (!stored)
            throw EFieldError(
                QStringLiteral("Table \"%1\": \"%2\" is not a valid value for the field \"%3\" (%4). "
                               "Search with a value of the field's type.")
                    .arg(displayName(), v.toString(), f.FieldName(), kindName(f.kind())));
        // Cut to the field's size as a post would store it, so a search text longer than the field
        // still matches the cut text that is stored.
        params.append(fitToSize(columnDefs_[f.column()], *stored));
        const bool text = isTextKind(f.kind());
        const bool ci = text && options.testFlag(LocateOption::CaseInsensitive);
        const bool partial = text && options.testFlag(LocateOption::PartialKey);
        // With both options, the column and the value are folded before the prefix test, so "abc"
        // matches a stored "ABCDEF".
        if (ci && partial)
            parts.append(QStringLiteral("vx_startswith(vx_fold(%1), vx_fold(?))").arg(col));
        else if (ci)
            parts.append(QStringLiteral("vx_fold(%1) = vx_fold(?)").arg(col));
        else if (partial)
            parts.append(QStringLiteral("vx_startswith(%1, ?)").arg(col));
        else
            parts.append(col + QStringLiteral(" = ?"));
    }
    return parts.join(QStringLiteral(" AND "));
}

// Like seek, leaves the cursor where it was and returns false when no row matches.
bool Table::Locate(const QString& fields, const QVariantList& values, LocateOptions options) {
    checkActive("locate a row");
    checkBrowseMode();
    QVariantList p;
    const QString base = baseWhere(p);
    const QString match = matchCondition(splitFieldList(fields), values, options, p);
    return seek(joinAnd({base, match}), p);
}

bool Table::Locate(const QString& field, const QVariant& value, LocateOptions options) {
    return Locate(field, QVariantList{value}, options);
}

// Reads the result fields of the first matching row, in the active order, through its own
// statement, so the cursor never moves. The match is always exact and case-sensitive. Returns a
// null QVariant when nothing matches, a single value for one result field and a QVariantList for
// several, each converted from stored form by its field's kind.
QVariant Table::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields) {
    checkActive("look up a row");
    QVariantList p;
    const QString base = baseWhere(p);
    const QString match = matchCondition(splitFieldList(keyFields), keyValues, {}, p);
    QList<const Field*> results;
    QStringList select;
    for (const QString& name : splitFieldList(resultFields)) {
        const Field& f = FieldByName(name);
        if (f.column() < 0)
            fail(QStringLiteral("Lookup cannot return the field \"%1\", which the table file does not store")
                     .arg(f.FieldName()),
                 QStringLiteral("Ask for stored fields."));
        results.append(&f);
        select.append(quoteSqlIdentifier(columns_[f.column()]));
    }
    if (results.isEmpty())
        fail(QStringLiteral("Lookup was given no result field"),
             QStringLiteral("Name the fields to return."));
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3%4 LIMIT 1")
            .arg(select.join(QStringLiteral(", ")), quoteSqlIdentifier(connection_.tableName()),
                 joinAnd({base, match}), orderBy(false));
    Statement st = connection_.prepare(sql);
    st.bindAll(p);
    if (!st.next())
        return QVariant();
    if (results.size() == 1)
        return nativeFromStored(results[0]->kind(), st.value(0));
    QVariantList out;
    for (int i = 0; i < results.size(); ++i)
        out.append(nativeFromStored(results[i]->kind(), st.value(i)));
    return out;
}

void Table::SetRange(const QVariantList& start, const QVariantList& end) {
    checkActive("set a range");
    checkBrowseMode();
    // Both bounds are converted before the assignment, so a bad start or end leaves the earlier
    // range in place.
    range_ = Range{storedKeyValues(start, "SetRange"), storedKeyValues(end, "SetRange")};
    // The cached plan and the row count depend on the range, so both are dropped before moving to
    // the first row of the new range.
    invalidatePlan();
    count_.reset();
    First();
}

void Table::CancelRange() {
    checkActive("cancel a range");
    checkBrowseMode();
    // Dropping the range changes the query plan and the row count just as setting one does, so the
    // same reset and move to the first row follow.
    range_.reset();
    invalidatePlan();
    count_.reset();
    First();
}

} // namespace platform::db
