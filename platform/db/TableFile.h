#pragma once
// Table files: one SQLite database per table, named as the system names the table. The file format is
// described in platform/db/README.md.
//
// Connections are shared: every user of one file in this process gets the same SQLite connection
// (ref-counted), so prepared statements are cached once per file and cursors see each other's rows.

#include "platform/db/DbErrors.h"
#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <any>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

// "ShipList" -> "ShipList.DB"; a name with an extension stays as it is.
QString tableFileName(const QString& tableName);
// The SQL table inside the file: the file name without folder and extension ("MeanData.DB" -> "MeanData").
QString tableBaseName(const QString& tableName);
// The path of the existing table file in folder (letter case ignored), or the path a new file gets.
QString resolveTablePath(const QString& folder, const QString& tableName);
// True when the table file exists in folder (letter case ignored).
bool tableFileExists(const QString& folder, const QString& tableName);
// One spelling per file (the canonical path when it exists): the key of per-file registries.
QString tableFileKey(const QString& path);
// What the entry at path is when it exists but is no regular file ("a named pipe", "a folder", ...), else
// empty. A table file is always a regular file: reading a named pipe or a device would wait forever.
QString notARegularFile(const QString& path);

// Names of the metadata tables a table file keeps beside its data table.
inline constexpr const char* kFieldsMetaTable = "_vx_fields";
inline constexpr const char* kIndexesMetaTable = "_vx_indexes";

class Connection;
struct StatementEntry;

// A prepared statement in use. A cached statement goes back to its connection's cache (reset, bindings
// cleared) when this object ends, so no statement stays open between calls.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    // Parameters are 1-based as in SQLite. Invalid/null QVariant binds NULL; bool binds 0/1; QString binds
    // UTF-8 text; QByteArray binds a blob; integers and doubles bind as such.
    Statement& bind(int index, const QVariant& value);
    Statement& bindAll(const QVariantList& values, int firstIndex = 1);

    // Steps once: true while a row is there. Raises EDatabaseError on failure.
    bool next();
    // Steps to the end (for statements that return no rows).
    void run();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // INTEGER -> qlonglong, REAL -> double, TEXT -> QString, BLOB -> QByteArray, NULL -> QVariant().
    QVariant value(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Connection;
    Statement(std::shared_ptr<void> owner, std::shared_ptr<StatementEntry> entry);
    void release() noexcept;
    [[noreturn]] void fail(int rc) const;

    std::shared_ptr<void> owner_; // keeps the connection alive while the statement is in use
    std::shared_ptr<StatementEntry> entry_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A handle on the shared SQLite connection of one table file, opened with journal mode DELETE,
// synchronous=FULL and a busy timeout. Copies share the connection; the last one closes it.
class Connection {
public:
    enum class OpenMode { Existing, CreateIfMissing };

    Connection() = default;
    // Opens the file at path (use resolveTablePath for a table name). Raises EDatabaseError when the file
    // is missing (Existing) or cannot be opened.
    static Connection open(const QString& path, OpenMode mode = OpenMode::Existing);

    bool isOpen() const { return shared_ != nullptr; }
    QString path() const;
    // tableFileKey of the file, found when the connection opened.
    QString fileKey() const;
    // The SQL table of the file (the file's base name).
    QString tableName() const;

    // A statement from the connection's cache (prepared once per SQL text). Raises EDatabaseError with
    // the SQL and SQLite's message when it cannot be prepared.
    Statement prepare(const QString& sql);
    // Runs one statement with parameters to its end; returns the number of changed rows.
    int execute(const QString& sql, const QVariantList& params = {});
    // Runs SQL text that may hold several statements, without parameters.
    void execScript(const QString& sql);
    qint64 lastInsertRowId() const;
    // Rows changed through this connection since it opened: every writer in this process.
    qint64 totalChanges() const;

    // Attaches another database file under schema (for changes spanning table files).
    void attach(const QString& filePath, const QString& schema);
    void detach(const QString& schema);

    bool inTransaction() const;
    // Drops every cached statement (after the schema changed).
    void clearStatementCache();
    // Number of Connection handles on this file in this process.
    long useCount() const { return shared_.use_count(); }

    // A value derived from the file's structure (its TableDef) under a key, kept for the next reader while
    // the file's schema and the rows of its structure tables are unchanged; nullptr when there is none or it
    // is stale. Reading a structure costs more than opening a cursor
    // otherwise does. checked false skips the look at the file, right after a checked call found the kept
    // values fresh.
    const std::any* structureMemo(const QString& key, bool checked = true);
    void setStructureMemo(const QString& key, std::any value);
    // The kept value to change in place (what later readers should see too), unchecked; nullptr: none.
    std::any* structureMemoToUpdate(const QString& key);
    // Drops every kept value (the metadata tables were written).
    void forgetStructureMemo();
    // How often forgetStructureMemo ran: a transaction that ends with the count it began with wrote no
    // structure through this connection, so what was kept meanwhile holds after a rollback too.
    quint64 structureMemoDrops() const;

    sqlite3* handle() const;

    // True when this process holds a connection on the file.
    static bool isFileOpen(const QString& path);
    // How long a statement waits for another program's lock before it fails (connections opened later).
    static void setBusyTimeout(int milliseconds);
    // The same wait for this connection only, now (a connection keeps the time-out it was opened with).
    void setOwnBusyTimeout(int milliseconds);
    static int busyTimeout();

    struct Shared; // the connection itself, defined in TableFile.cpp

private:
    std::shared_ptr<Shared> shared_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when it ends without commit(). Nested use joins the outer one.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& connection_;
    bool owner_ = false;
    bool done_ = false;
};

// Reads that belong together, under one shared lock of the file: BEGIN ... COMMIT around them, unless the
// connection is inside a transaction already. Nothing may be written meanwhile.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    Connection& connection_;
    bool owner_ = false;
};

// Raises EDatabaseError built from a SQLite result code and the connection's message.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const QString& what);

// The rules of every connection on table files (the engine's, a query's, a check's, a copy's), set right
// after it opens: text in double quotes is a name, never a string, so a column that is gone is an error
// instead of the text of its own name; and the schema a file brings is not trusted (trusted_schema off), so
// nothing stored in a file may call a function or virtual table that is not marked harmless. False when
// the SQLite library could not take a rule: the connection must not be used then.
bool applyConnectionRules(sqlite3* db);

// Binding and reading values on any prepared statement, also one of a connection of its own (a query's).
// Parameters are 1-based. Invalid/null QVariant binds NULL; bool binds 0/1; integers and doubles bind as
// such; QByteArray binds a blob; anything else binds its UTF-8 text. Returns SQLite's result code.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
// INTEGER -> qlonglong, REAL -> double, TEXT -> QString, BLOB -> QByteArray, NULL -> QVariant().
QVariant columnValue(sqlite3_stmt* stmt, int column);

} // namespace platform::db
