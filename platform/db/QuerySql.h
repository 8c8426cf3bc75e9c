#pragma once
// The SQL text of a query taken apart: tokens (string literals and quoted names kept whole), the
// parameters it uses, and the table names that stand for table files of the query's folder.

#include "platform/db/DbErrors.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::db {

struct SqlToken {
    enum Kind { Space, Comment, String, QuotedName, Word, Number, Param, Punct };
    Kind kind = Punct;
    QString raw;  // as written
    QString name; // QuotedName: without quotes; Word: as written; Param: without its ":", "@" or "$"
    int pos = 0;  // 1-based position in the SQL text
};

// Throws EQueryError for an unterminated string literal or quoted name.
QList<SqlToken> tokenizeSql(const QString& sql);

// One use of a parameter, in order: a named one (":MeasureKey") or a positional "?".
struct SqlParamUse {
    QString name;      // empty for "?"
    int position = -1; // 0-based among the "?" uses; -1 for named ones
};
// Throws EQueryError for numbered parameters ("?1"), which the queries of the system never use.
QList<SqlParamUse> sqlParamUses(const QList<SqlToken>& tokens);

// A table file the query uses, attached to its connection under schema.
struct SqlTableFile {
    QString path;     // the existing file
    QString schema;   // "vxq0", "vxq1", ...
    QString sqlTable; // the table inside the file
};

struct RewrittenSql {
    QString sql;               // table names replaced, parameters all written as "?"
    QList<SqlTableFile> files; // distinct files, in order of first use
};

// Replaces every table name ("MeanData", "MeanData.DB", "measdata", quoted or not) that names a table
// file of folder by its attached schema and table, and every parameter by "?" (bound in the order of
// sqlParamUses). Nothing else of the text changes.
RewrittenSql rewriteSqlForFolder(const QList<SqlToken>& tokens, const QString& folder);

} // namespace platform::db
