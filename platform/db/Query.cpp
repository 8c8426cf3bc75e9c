/*
 * Implements Query, which turns SQL text into parameters, binds their values, runs the statement
 * against the tables of a database folder and keeps the whole result in memory for moving through
 * its rows. setSQL scans the tokenized text and makes unbound parameters. run resolves the folder,
 * refuses CREATE and DROP, matches each parameter use to a parameter and hands the SQL, rewritten
 * for the folder, to runQuerySql. An opened query is registered with its session, so that a
 * closing session closes it. Close unregisters the query and clears its rows; setting the SQL or
 * the database, and every new run, call Close first.
 */
#include "platform/db/Query.h"

#include "platform/db/FieldStorage.h"

#include "platform/db/QueryRun.h"
#include "platform/db/QuerySql.h"

#include <QFileInfo>

namespace platform::db {

// The stored text forms come from the FieldStorage helpers, so a bound date or time compares with
// a column in the form the column holds.
void QueryParam::setValue(const QVariant& value) {
    // Dates and times go in as the text the tables keep.
    switch (value.typeId()) {
    case QMetaType::QDate:
        value_ = dateToStored(value.toDate());
        break;
    case QMetaType::QTime:
        value_ = timeToStored(value.toTime());
        break;
    case QMetaType::QDateTime:
        value_ = timestampToStored(value.toDateTime());
        break;
    case QMetaType::Bool:
        value_ = qlonglong(value.toBool() ? 1 : 0);
        break;
    default:
        value_ = value;
    }
    // Any value marks the parameter as bound, an invalid QVariant included; run checks only this
    // flag.
    bound_ = true;
}

void QueryParam::Clear() {
    // Binds a blank: isBound becomes true with an invalid value, unlike a fresh parameter, which
    // run refuses.
    value_ = QVariant();
    bound_ = true;
}

namespace {

// A table made by a query would land in the query's own connection and vanish with it.
void refuseSchemaStatements(const QList<SqlToken>& tokens) {
    // Only the statement's first meaningful token decides: spaces and comments are skipped, and
    // the loop returns at the first other token.
    for (const SqlToken& t : tokens) {
        if (t.kind == SqlToken::Space || t.kind == SqlToken::Comment)
            continue;
        if (t.kind == SqlToken::Word && (t.name.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0 ||
                                         t.name.compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0))
            throw EQueryError(
                QStringLiteral("%1 statements do not run as queries: tables and indexes are created "
                               "and removed through the table engine.")
                    .arg(t.name.toUpper()));
        return;
    }
}

} // namespace

Query::Query(Session& session, QString databaseName)
    : session_(session), databaseName_(std::move(databaseName)) {}

Query::~Query() {
    Close();
}

void Query::setDatabaseName(const QString& name) {
    Close();
    databaseName_ = name;
}

void Query::setSQL(const QString& sql) {
    Close();
    QList<QueryParam> params;
    // Positional uses have empty names and always add a new parameter, so "? ?" gives two. A named
    // use adds a parameter only the first time its name appears, with letter case ignored: ":A ?
    // :a" gives A and one positional parameter.
    for (const SqlParamUse& use : sqlParamUses(tokenizeSql(sql))) {
        const bool known =
            !use.name.isEmpty() && std::any_of(params.begin(), params.end(), [&](const QueryParam& p) {
                return p.name().compare(use.name, Qt::CaseInsensitive) == 0;
            });
        if (!known)
            params.append(QueryParam(use.name));
    }
    // The new parameters replace the old ones, so every value bound before is dropped.
    sql_ = sql;
    params_ = params;
}

void Query::setSQL(const QStringList& lines) {
    setSQL(lines.join(u'\n'));
}

QueryParam& Query::Params(int index) {
    if (index < 0 || index >= params_.size())
        throw EQueryError(
            QStringLiteral("The query has no parameter %1; it has %2.").arg(index).arg(params_.size()));
    return params_[index];
}

QueryParam& Query::ParamByName(const QString& name) {
    for (QueryParam& p : params_)
        if (!p.name().isEmpty() && p.name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    throw EQueryError(QStringLiteral("The query has no parameter \"%1\". Check its SQL: %2")
                          .arg(name, sql_.simplified().left(300)));
}

void Query::setParams(const QVariantList& values) {
    // A value past ParamCount raises through Params; when fewer values are given, the remaining
    // parameters keep their bindings.
    for (int i = 0; i < values.size(); ++i)
        Params(i).setValue(values[i]);
}

QString Query::folder() const {
    // The session turns the alias or folder into a path, which must be an existing directory.
    const QString folder = session_.resolveDatabasePath(databaseName_);
    if (!QFileInfo(folder).isDir())
        throw EQueryError(
            QStringLiteral("The database folder \"%1\" of the query (database \"%2\") does not exist. "
                           "Check the alias or the folder.")
                .arg(folder, databaseName_));
    return folder;
}

void Query::run(bool wantRows) {
    // Closing first means a failed run leaves the query closed, with no rows from an earlier
    // result.
    Close();
    rowsAffected_ = 0;
    if (sql_.trimmed().isEmpty())
        throw EQueryError(QStringLiteral("The query has no SQL. Set its SQL first."));
    const QString dir = folder();
    const QList<SqlToken> tokens = tokenizeSql(sql_);
    refuseSchemaStatements(tokens);
    QVariantList values;
    for (const SqlParamUse& use : sqlParamUses(tokens)) {
        int index = -1;
        // A named use takes the first parameter with that name, letter case ignored. A positional
        // use at position n takes the n-th unnamed parameter, counting only unnamed ones. Example:
        // with parameters [?, A, ?], the second "?" of "? :A ?" gets the third parameter.
        for (int i = 0, positional = 0; i < params_.size() && index < 0; ++i) {
            const QString& name = params_[i].name();
            if (use.name.isEmpty() ? name.isEmpty() && positional++ == use.position
                                   : name.compare(use.name, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0 || !params_[index].isBound())
            throw EQueryError(
                QStringLiteral("No value for the parameter %1 of the query. Set it before running "
                               "the query: %2")
                    .arg(use.name.isEmpty() ? QStringLiteral("number %1 (\"?\")").arg(use.position + 1)
                                            : QStringLiteral("\"%1\"").arg(use.name),
                         sql_.simplified().left(300)));
        // Values are collected once per use in the text, so a name used twice is passed twice.
        values << params_[index].value();
    }
    QueryResult result = runQuerySql(rewriteSqlForFolder(tokens, dir), values, wantRows, sql_, dir);
    rowsAffected_ = result.changes;
    // ExecSQL keeps only the change count; the query stays closed and unregistered.
    if (!wantRows)
        return;
    columns_ = std::move(result.columns);
    cells_ = std::move(result.cells);
    rowCount_ = result.rowCount;
    active_ = true;
    // Registering lets the session call sessionClosing on this query; registered_ makes Close
    // unregister it only once.
    session_.addClient(this);
    registered_ = true;
    // On an empty result both Eof and Bof stay true.
    First();
}

void Query::Open() {
    run(true);
}

int Query::ExecSQL() {
    run(false);
    return rowsAffected_;
}

void Query::Close() {
    // Close can run any number of times; removeClient is called only while the query is
    // registered.
    if (registered_)
        session_.removeClient(this);
    registered_ = false;
    active_ = false;
    columns_.clear();
    cells_.clear();
    rowCount_ = 0;
    row_ = 0;
    eof_ = bof_ = true;
}

void Query::First() {
    row_ = 0;
    bof_ = true;
    eof_ = rowCount_ == 0;
}

void Query::Last() {
    // Last sets Eof at once, so a "while not Eof" loop started here does not run. With 3 rows,
    // row_ becomes 2.
    row_ = qMax(0, RecordCount() - 1);
    eof_ = true;
    bof_ = rowCount_ == 0;
}

void Query::Next() {
    // On the last row Next leaves row_ where it is and sets Eof; a move forward clears Bof.
    if (row_ + 1 < RecordCount()) {
        ++row_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::Prior() {
    // On the first row Prior leaves row_ where it is and sets Bof; a move back clears Eof.
    if (row_ > 0) {
        --row_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

QStringList Query::fieldNames() const {
    QStringList out;
    for (const QueryColumn& c : columns_)
        out << c.name;
    return out;
}

void Query::mustBeOpen(const char* what) const {
    if (!active_)
        throw EQueryError(
            QStringLiteral("%1: the query is not open. Open it first.").arg(QLatin1String(what)));
}

QueryField Query::Fields(int index) const {
    mustBeOpen("Fields");
    if (index < 0 || index >= columns_.size())
        throw EQueryError(
            QStringLiteral("The query result has no field %1; it has %2.").arg(index).arg(columns_.size()));
    return QueryField(*this, index);
}

std::optional<QueryField> Query::FindField(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return QueryField(*this, i);
    return std::nullopt;
}

QueryField Query::FieldByName(const QString& name) const {
    mustBeOpen("FieldByName");
    if (std::optional<QueryField> f = FindField(name))
        return *f;
    throw EQueryError(QStringLiteral("Field \"%1\" not found in the query result (fields: %2).")
                          .arg(name, fieldNames().join(QStringLiteral(", "))));
}

const QVariant& Query::cell(int column) const {
    static const QVariant blank;
    // Past the last row, which is always the case for an empty or closed result, an invalid shared
    // value is returned and reads as a blank.
    if (row_ >= rowCount_)
        return blank;
    // Cells are stored row by row. Example: with 4 columns, row 2, column 1 is cell 9.
    return cells_[std::size_t(row_) * std::size_t(columns_.size()) + std::size_t(column)];
}

} // namespace platform::db
