/*
 * Runs one rewritten query on a private in-memory SQLite connection. runQuerySql builds a Runner,
 * whose run opens the connection, attaches each table file under its schema, prepares and checks
 * the single statement, binds the values, steps through every row, and only then describes the
 * columns. Cells are gathered row by row into one flat list before the columns are described,
 * because the kind of a computed column comes from its first non-null value. Field kinds read from
 * each file's metadata table are cached per schema for the one call. The connection and statement
 * are released by their unique_ptr deleters on every path, thrown errors included.
 */
#include "platform/db/QueryRun.h"

#include "platform/db/Filter.h"
#include "platform/db/TableFile.h"
#include "platform/os/TestKillPoint.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <sqlite3.h>

namespace platform::db {

namespace {

// How long SQLite keeps retrying, in milliseconds, when an attached file is locked by another
// connection before a step fails as busy.
constexpr int kBusyTimeoutMs = 10000;

// Deleters for the handles below, so the connection is closed and each statement finalized when
// its handle leaves scope, also when an exception unwinds.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Holds references to the caller's SQL text and folder, so it must not outlive them; runQuerySql
// only uses it as a temporary within the call.
class Runner {
public:
    Runner(const QString& originalSql, const QString& folder) : originalSql_(originalSql), folder_(folder) {}

    // The order matters: attach before prepare, so that the schema-qualified table names resolve,
    // and check the result columns before binding or stepping.
    QueryResult run(const RewrittenSql& rewritten, const QVariantList& values, bool wantRows) {
        open();
        for (const SqlTableFile& file : rewritten.files)
            attach(file);
        StmtHandle st = prepare(rewritten);
        const int count = sqlite3_column_count(st.get());
        // Thrown before any step, so a statement without result columns, such as an UPDATE, never
        // runs when rows are wanted.
        if (wantRows && count == 0)
            throw EQueryError(QStringLiteral("The query returns no rows; run it with ExecSQL: %1")
                                  .arg(originalSql_.simplified().left(300)));
        // SQLite numbers its parameters from 1, so values[0] goes to the first "?".
        for (int i = 0; i < values.size(); ++i)
            bind(st.get(), i + 1, values[i]);
        QueryResult out;
        // Reached only for statements that may write, after binding and before the first step.
        if (!sqlite3_stmt_readonly(st.get()))
            platform::os::testKillPoint();
        int rc;
        // A text that repeats the one above it (a set's date on each of its cylinders' rows) shares it.
        std::vector<QString> lastTexts(std::size_t(count > 0 ? count : 0));
        // Each SQLITE_ROW appends count cells; any other code ends the loop, and only SQLITE_DONE
        // counts as success.
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            for (int c = 0; c < count; ++c)
                out.cells.push_back(cellValue(st.get(), c, lastTexts[std::size_t(c)]));
            ++out.rowCount;
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(db_.get(), rc, what());
        // Done after the rows are read, because columnKind looks at the stored cells for computed
        // columns.
        out.columns = columns(st.get(), out);
        // A read-only statement reports 0 rather than asking the connection for a change count.
        out.changes = sqlite3_stmt_readonly(st.get()) ? 0 : sqlite3_changes(db_.get());
        return out;
    }

private:
    QString what() const {
        return QStringLiteral("Query on \"%1\" failed (%2)")
            .arg(folder_, originalSql_.simplified().left(300));
    }

    void open() {
        sqlite3* raw = nullptr;
        // The connection lives for one call on one thread: no mutex on each step and each cell read.
        const int rc = sqlite3_open_v2(
            ":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Taken into the handle before rc is checked, so a connection that SQLite hands back along
        // with an error is still closed by DbCloser.
        db_.reset(raw);
        if (rc != SQLITE_OK)
            throwSqliteError(raw, rc, what());
        sqlite3_extended_result_codes(raw, 1);
        // A refusal from applyConnectionRules carries no SQLite code of its own, so it is reported
        // as SQLITE_MISUSE.
        if (!applyConnectionRules(raw))
            throwSqliteError(raw, SQLITE_MISUSE, what());
        sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    }

    void exec(const QString& sql) {
        const int rc = sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwSqliteError(db_.get(), rc, what());
    }

    void attach(const SqlTableFile& file) {
        sqlite3_stmt* raw = nullptr;
        // The path is bound as a parameter; the schema name from SqlTableFile is written into the
        // text.
        const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(file.schema).toUtf8();
        int rc = sqlite3_prepare_v2(db_.get(), sql.constData(), -1, &raw, nullptr);
        StmtHandle st(raw);
        if (rc == SQLITE_OK)
            bind(raw, 1, file.path);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(raw);
        // ATTACH ends with SQLITE_DONE; a failed prepare or step throws with the file's path in
        // the message.
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            throwSqliteError(db_.get(), rc,
                             QStringLiteral("Cannot open table file \"%1\" for a query").arg(file.path));
        // The same rules as every other use of a table file: one file when closed, durable at once.
        exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE; PRAGMA %1.synchronous=FULL;").arg(file.schema));
    }

    StmtHandle prepare(const RewrittenSql& rewritten) {
        const QByteArray utf8 = rewritten.sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), utf8.constData(), int(utf8.size()), &raw, &tail);
        StmtHandle st(raw);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_.get()));
            const QString missing = QStringLiteral("no such table: ");
            // SQLite reports a missing table as "no such table: main.Foo"; the "main." prefix is
            // cut, and the message names Foo and the file name that tableFileName gives for it.
            if (message.startsWith(missing)) {
                QString table = message.mid(missing.size());
                if (table.startsWith(QStringLiteral("main.")))
                    table = table.mid(5);
                throw EQueryError(
                    QStringLiteral("Table \"%1\" not found: the database folder \"%2\" holds no "
                                   "table file \"%3\". Check the table name and the database of "
                                   "the query (%4).")
                        .arg(table, folder_, tableFileName(table), originalSql_.simplified().left(300)));
            }
            throw EQueryError(QStringLiteral("Invalid query on \"%1\": %2. Correct the SQL: %3")
                                  .arg(folder_, message, originalSql_.simplified().left(300)));
        }
        // prepare gives SQLITE_OK with no statement when the text holds only blanks or comments.
        if (!raw)
            throw EQueryError(QStringLiteral("The query holds no SQL statement. Set its SQL first."));
        // tail is the text after the first statement. For "SELECT 1; SELECT 2" it is " SELECT 2",
        // which is still non-empty after semicolons and blanks are removed, so the query is
        // refused.
        if (!QString::fromUtf8(tail).remove(u';').trimmed().isEmpty())
            throw EQueryError(
                QStringLiteral("A query runs one SQL statement; run the others as queries of their "
                               "own: %1")
                    .arg(originalSql_.simplified().left(300)));
        return st;
    }

    // lastText is this column's text from the row above, and it starts null. An equal text returns
    // a QVariant built from that same QString, so repeated values share one string.
    static QVariant cellValue(sqlite3_stmt* st, int c, QString& lastText) {
        if (sqlite3_column_type(st, c) != SQLITE_TEXT)
            return columnValue(st, c);
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const QUtf8StringView text(p, sqlite3_column_bytes(st, c));
        // Compares the UTF-8 bytes with the previous string directly, so a new QString is only
        // built when the text differs.
        if (lastText.isNull() || !QAnyStringView::equal(text, lastText))
            lastText = text.toString();
        return QVariant(lastText);
    }

    void bind(sqlite3_stmt* st, int index, const QVariant& v) {
        const int rc = bindValue(st, index, v);
        if (rc != SQLITE_OK)
            throwSqliteError(db_.get(), rc, what());
    }

    QList<QueryColumn> columns(sqlite3_stmt* st, const QueryResult& result) {
        QList<QueryColumn> out;
        QStringList names;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            names << QString::fromUtf8(sqlite3_column_name(st, c));
            out.append({QString(), columnKind(st, c, result)});
        }
        names = uniqueColumnNames(names);
        for (int c = 0; c < out.size(); ++c)
            out[c].name = names[c];
        return out;
    }

    // The order is: the kind in the file's metadata, then the declared SQL type, and for
    // expressions (which have no origin column) the kind of the first non-null value.
    FieldKind columnKind(sqlite3_stmt* st, int c, const QueryResult& result) {
        const char* schema = sqlite3_column_database_name(st, c);
        const char* origin = sqlite3_column_origin_name(st, c);
        if (schema && origin) {
            if (const std::optional<FieldKind> k =
                    declaredKinds(QString::fromUtf8(schema)).value(QString::fromUtf8(origin).toLower()))
                return *k;
            if (const char* declared = sqlite3_column_decltype(st, c))
                return kindFromSqlType(QString::fromUtf8(declared)).kind;
        }
        const int count = sqlite3_column_count(st);
        for (int r = 0; r < result.rowCount; ++r) { // an expression: the kind of its first value
            // The cells are row-major: with 3 columns, row 2, column 1 is cell 2*3+1 = 7.
            const QVariant& v = result.cells[std::size_t(r) * std::size_t(count) + std::size_t(c)];
            if (v.isValid())
                return kindOfValue(v);
        }
        // No rows, or only nulls in this column, gives Alpha.
        return FieldKind::Alpha;
    }

    // The kinds the table file declares for its columns (lower-case names); empty without metadata.
    const QHash<QString, std::optional<FieldKind>>& declaredKinds(const QString& schema) {
        // Cached per schema, so the metadata table is read at most once per call for each attached
        // file.
        auto it = kinds_.find(schema);
        if (it != kinds_.end())
            return *it;
        // Inserted before querying, so even a failed read leaves an empty entry and later columns
        // do not query again.
        QHash<QString, std::optional<FieldKind>>& kinds = kinds_[schema];
        sqlite3_stmt* raw = nullptr;
        const QByteArray sql = QStringLiteral("SELECT name, kind FROM %1.%2")
                                   .arg(quoteSqlIdentifier(schema), kFieldsMetaTable)
                                   .toUtf8();
        if (sqlite3_prepare_v2(db_.get(), sql.constData(), -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return kinds; // a file without metadata: the declared SQL types serve
        }
        StmtHandle st(raw);
        while (sqlite3_step(raw) == SQLITE_ROW)
            kinds.insert(columnValue(raw, 0).toString().toLower(),
                         kindFromName(columnValue(raw, 1).toString()));
        return kinds;
    }

    // Only the three non-text storage types get a kind of their own; text, and any other variant,
    // falls through to Memo.
    static FieldKind kindOfValue(const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::LongLong:
            return FieldKind::Long;
        case QMetaType::Double:
            return FieldKind::Number;
        case QMetaType::QByteArray:
            return FieldKind::Blob;
        default:
            return FieldKind::Memo;
        }
    }

    // References, not copies: valid only while runQuerySql's arguments live.
    const QString& originalSql_;
    const QString& folder_;
    DbHandle db_;
    QHash<QString, QHash<QString, std::optional<FieldKind>>> kinds_;
};

} // namespace

QueryResult runQuerySql(const RewrittenSql& rewritten, const QVariantList& values, bool wantRows,
                        const QString& originalSql, const QString& folder) {
    return Runner(originalSql, folder).run(rewritten, values, wantRows);
}

// Suffixes are always built on the original name, and a taken suffix moves on to the next number.
// For example, "A", "a", "A" gives "A", "a_1", "A_2", because "A_1" collides with "a_1" when
// letter case is ignored.
QStringList uniqueColumnNames(const QStringList& names) {
    QStringList out;
    QSet<QString> used;
    for (const QString& name : names) {
        QString unique = name;
        for (int n = 1; used.contains(unique.toLower()); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        used.insert(unique.toLower());
        out << unique;
    }
    return out;
}

} // namespace platform::db
