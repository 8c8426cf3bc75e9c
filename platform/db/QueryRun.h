#pragma once
// Runs the rewritten SQL of a query on a connection of its own: the table files it names are attached,
// the parameters bound, the result read whole, and the connection closed again.

#include "platform/db/Query.h"
#include "platform/db/QuerySql.h"

namespace platform::db {

// The rows one after the other in one list of cells: no list per row.
struct QueryResult {
    QList<QueryColumn> columns;
    QueryCells cells; // row r, column c at r * columns.size() + c
    int rowCount = 0;
    int changes = 0;
};

// values are bound to the "?" of rewritten.sql in order; wantRows refuses a statement without result
// columns before it runs. originalSql and folder name the query in messages.
QueryResult runQuerySql(const RewrittenSql& rewritten, const QVariantList& values, bool wantRows,
                        const QString& originalSql, const QString& folder);

// "MeasureKey", "MeasureKey" -> "MeasureKey", "MeasureKey_1"; letter case ignored when comparing.
QStringList uniqueColumnNames(const QStringList& names);

} // namespace platform::db
