/*
 * Opens SQLite table files and shares one connection per file among every caller that opens the
 * same file under any path spelling, through a weak registry keyed by the canonical path. Each
 * connection keeps a cache of prepared statements that Statement objects borrow and hand back
 * reset. It also keeps a memo of values derived from the file's structure, checked against the
 * schema version, the data version and a byte snapshot of the structure tables. ReadTransaction
 * and Transaction begin a transaction only when none is open, so nested uses join the outer one.
 * Errors are thrown as EDatabaseError with advice picked by SQLite result code.
 */
#include "platform/db/TableFile.h"

#include "platform/os/TestKillPoint.h"

#include "platform/os/Folders.h"

#include <QFileInfo>
#include <QGlobalStatic>
#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace platform::db {

namespace {

// Milliseconds each newly opened connection waits on a locked file before reporting busy; read
// once in open(), so a change reaches only connections opened afterwards.
std::atomic<int> busyTimeoutMs{10000};

// Unicode-aware case folding for case-insensitive searches (SQLite's NOCASE folds ASCII only).
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL argument folds to NULL rather than an empty string.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because the folded buffer is freed when this
    // function returns.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Text prefix test in characters, not bytes: vx_startswith(value, prefix).
void startsWithFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL on either side never matches, so the result is 0 rather than NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto* a = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int an = sqlite3_value_bytes(argv[0]);
    const auto* b = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int bn = sqlite3_value_bytes(argv[1]);
    // Comparing the UTF-8 bytes is enough: a byte prefix of well-formed UTF-8 ends on a character
    // boundary. Example: value "abc" (3 bytes) and prefix "ab" (2 bytes) give 1; a prefix longer
    // than the value gives 0 without reading past it.
    sqlite3_result_int(ctx, bn <= an && std::memcmp(a, b, size_t(bn)) == 0 ? 1 : 0);
}

QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt, column));
}

QByteArray columnBlob(sqlite3_stmt* stmt, int column) {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return QByteArray(p, sqlite3_column_bytes(stmt, column));
}

} // namespace

// One prepared statement, finalized when the last holder drops it; inUse is set while a Statement
// has it borrowed so prepare() will not hand it out twice.
struct StatementEntry {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
    QString sql;
    ~StatementEntry() {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

// State of one open file, shared by every Connection for it and kept alive by each live Statement
// through its owner.
struct Connection::Shared {
    sqlite3* db = nullptr;
    QString path;
    QString key;
    // Prepared statements keyed by their exact SQL text.
    QHash<QString, std::shared_ptr<StatementEntry>> cache;
    // Values derived from the structure, valid at this schema version and data version.
    QHash<QString, std::any> memo;
    // -1 means nothing has been memoized yet, so the first setStructureMemo always takes a
    // snapshot.
    qint64 memoSchema = -1;
    qint64 memoData = -1;
    QByteArray memoRows; // the structure tables' rows the kept values were derived from
    // Counts forgetStructureMemo calls, letting callers notice that values they hold were dropped.
    quint64 memoDrops = 0;
    ~Shared();
};

namespace {

// The open connections by file. A global: a table object that outlives it at process exit finds it
// destroyed and only closes its file.
struct ConnectionRegistry {
    // Recursive: a connection that fails to open is destroyed while open() still holds the lock.
    QRecursiveMutex mutex;
    // Weak entries: the registry never keeps a file open; an entry whose connection is gone reads
    // as expired.
    QHash<QString, std::weak_ptr<Connection::Shared>> map;
};
Q_GLOBAL_STATIC(ConnectionRegistry, connections)

} // namespace

// Statements are finalized before the handle closes, so sqlite3_close_v2 does not leave the handle
// pending on them.
Connection::Shared::~Shared() {
    cache.clear();
    if (db)
        sqlite3_close_v2(db);
    if (connections.isDestroyed())
        return;
    QMutexLocker lock(&connections->mutex);
    auto it = connections->map.find(key);
    // The entry is erased only if it is expired, because a later open() of the same file may
    // already have put a new, live connection under this key.
    if (it != connections->map.end() && it->expired())
        connections->map.erase(it);
}

void throwSqliteError(sqlite3* db, int rc, const QString& what) {
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString advice;
    // Masking keeps the primary code of an extended one, so for example SQLITE_IOERR_WRITE picks
    // the SQLITE_IOERR advice.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        advice = QStringLiteral("Another program holds the table locked; try again when it has finished.");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        advice = QStringLiteral("Check that the file exists and that you may read and write it.");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        advice = QStringLiteral("The table file is damaged; verify and rebuild the table.");
        break;
    case SQLITE_FULL:
    case SQLITE_IOERR:
        advice = QStringLiteral("Check the disk (free space, permissions) and try again.");
        break;
    default:
        advice = QStringLiteral("Check the table and try again.");
    }
    // Without a handle the code given is reported as is.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    // A column the statement names is not in the file: another program changed the table's structure.
    const QString missingColumn = QStringLiteral("no such column: ");
    // A temporary or in-memory database has an empty file name; it then gets the general message.
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    if (detail.startsWith(missingColumn) && file && *file)
        throw EDatabaseError(
            QStringLiteral(
                "%1: table \"%2\" has no column \"%3\" (another program may have renamed or dropped "
                "it). Close the table and open it again, or restructure it to have the column.")
                .arg(what, tableBaseName(QString::fromUtf8(file)), detail.mid(missingColumn.size())),
            code);
    throw EDatabaseError(QStringLiteral("%1: %2. %3").arg(what, detail, advice), code);
}

// Turns off double-quoted string literals in data and structure statements and stops trusting
// functions in the schema; false if the library refuses any of the three, which open() reports as
// too old.
bool applyConnectionRules(sqlite3* db) {
    return sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) == SQLITE_OK &&
           sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) == SQLITE_OK &&
           sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK;
}

// The key is the canonical path, or the absolute path when the file does not exist yet, so
// different spellings of one file share one connection.
QString tableFileKey(const QString& path) {
    // Resolving every folder of the path costs a look at each; the key of a file seen before is kept while
    // the path still leads to that same file.
    struct Known {
        dev_t device;
        ino_t inode;
        QString key;
    };
    static QMutex mutex;
    static QHash<QString, Known> known;
    struct stat info {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    if (exists) {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(path);
        // A remembered key counts only while the path still leads to the same device and inode; a
        // replaced or moved file gets resolved again.
        if (it != known.constEnd() && it->device == info.st_dev && it->inode == info.st_ino)
            return it->key;
    }
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    const QString key = canonical.isEmpty() ? file.absoluteFilePath() : canonical;
    // Missing files are not remembered, since their key would change once they are created.
    if (exists && !canonical.isEmpty()) {
        QMutexLocker lock(&mutex);
        // The whole map is dropped past 4096 paths to bound its size.
        if (known.size() > 4096)
            known.clear();
        known.insert(path, {info.st_dev, info.st_ino, key});
    }
    return key;
}

QString notARegularFile(const QString& path) {
    struct stat info {};
    // A missing path or a regular file gives an empty string, so callers treat only a non-empty
    // result as an error.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Only the last part of the path is checked for a dot. Example: "orders" becomes "orders.DB",
// "orders.dat" is kept, and "dir.x/orders" becomes "dir.x/orders.DB".
QString tableFileName(const QString& tableName) {
    const QString name = QFileInfo(tableName).fileName();
    if (name.contains(u'.'))
        return tableName;
    return tableName + QStringLiteral(".DB");
}

// Drops the folder and the last extension. Example: "/data/a.b.DB" gives "a.b"; a name without a
// dot is returned whole.
QString tableBaseName(const QString& tableName) {
    const QString name = QFileInfo(tableName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// An existing file matched in any letter case wins; otherwise the path is built with the spelling
// given, for creating the file.
QString resolveTablePath(const QString& folder, const QString& tableName) {
    const QString fileName = tableFileName(tableName);
    const QString found = platform::os::findFileCaseInsensitive(folder, fileName);
    if (!found.isEmpty())
        return found;
    return platform::os::joinPath(folder, fileName);
}

bool tableFileExists(const QString& folder, const QString& tableName) {
    return !platform::os::findFileCaseInsensitive(folder, tableFileName(tableName)).isEmpty();
}

// ---- Statement ----

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    // Both an invalid and a null QVariant bind SQL NULL.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Every integer type is bound as a 64-bit integer through toLongLong.
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    // Any other type, such as dates, is bound as its toString() text in UTF-8.
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Integers always come back as qlonglong and SQL NULL as an invalid QVariant.
QVariant columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return QVariant(columnText(stmt, column));
    case SQLITE_BLOB:
        return QVariant(columnBlob(stmt, column));
    default:
        return QVariant();
    }
}

Statement::Statement(std::shared_ptr<void> owner, std::shared_ptr<StatementEntry> entry)
    : owner_(std::move(owner)), entry_(std::move(entry)), stmt_(entry_->stmt) {
    // Marks the entry borrowed until release(); the owner keeps the connection, and so the handle,
    // alive for the statement's lifetime.
    entry_->inUse = true;
}

Statement::Statement(Statement&& other) noexcept
    : owner_(std::move(other.owner_)), entry_(std::move(other.entry_)), stmt_(other.stmt_) {
    // The moved-from object keeps no entry, so its release() does nothing.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    release();
}

void Statement::release() noexcept {
    if (!entry_)
        return;
    // Reset and cleared bindings leave the cached statement ready for the next prepare() of the
    // same SQL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    entry_->inUse = false;
    // The entry is dropped before the owner, so a statement not kept in the cache is finalized
    // while the connection is still open.
    entry_.reset();
    stmt_ = nullptr;
    owner_.reset();
}

void Statement::fail(int rc) const {
    // Only the first 200 characters of the SQL go into the message.
    throwSqliteError(sqlite3_db_handle(stmt_), rc,
                     QStringLiteral("Table engine statement failed (%1)").arg(entry_->sql.left(200)));
}

Statement& Statement::bind(int index, const QVariant& value) {
    const int rc = bindValue(stmt_, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values, int firstIndex) {
    for (int i = 0; i < values.size(); ++i)
        bind(firstIndex + i, values[i]);
    return *this;
}

bool Statement::next() {
    // A write that is about to start is a point the crash tests may end the process at.
    if (!sqlite3_stmt_busy(stmt_) && !sqlite3_stmt_readonly(stmt_))
        platform::os::testKillPoint();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::run() {
    // Steps until SQLITE_DONE, discarding any rows; errors throw from next().
    while (next()) {
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}
bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}
QString Statement::text(int column) const {
    return columnText(stmt_, column);
}
QByteArray Statement::blob(int column) const {
    return columnBlob(stmt_, column);
}

QVariant Statement::value(int column) const {
    return columnValue(stmt_, column);
}

// ---- Connection ----

Connection Connection::open(const QString& path, OpenMode mode) {
    // Resolved before taking the registry lock, since it may stat and resolve the path.
    const QString key = tableFileKey(path);
    QMutexLocker lock(&connections->mutex);
    // A live connection for the same file is returned as is, whatever mode this call asks for.
    if (auto existing = connections->map.value(key).lock()) {
        Connection c;
        c.shared_ = std::move(existing);
        return c;
    }
    // Existence is checked only in Existing mode; in create mode SQLite creates the file.
    if (mode == OpenMode::Existing && !QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("Table file \"%1\" does not exist. Check the data folder and the "
                                            "table name, or create the table first.")
                                 .arg(path));
    if (const QString kind = notARegularFile(path); !kind.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Table file \"%1\" is %2, not a regular file, and cannot be opened. "
                           "Remove or rename it so that the table can be created or restored.")
                .arg(path, kind),
            SQLITE_CANTOPEN);
    auto shared = std::make_shared<Shared>();
    shared->path = path;
    shared->key = key;
    // NOMUTEX means SQLite does not serialize this handle, so it must not be used from two threads
    // at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = path.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &shared->db, flags, nullptr);
    // sqlite3_open_v2 can allocate a handle even when it fails; it is closed here and cleared so
    // ~Shared does not close it again.
    if (rc != SQLITE_OK) {
        sqlite3* db = shared->db;
        try {
            throwSqliteError(db, rc, QStringLiteral("Cannot open table file \"%1\"").arg(path));
        } catch (...) {
            sqlite3_close_v2(db);
            shared->db = nullptr;
            throw;
        }
    }
    sqlite3_extended_result_codes(shared->db, 1);
    // Throwing here destroys the new Shared, which closes the handle and takes the registry lock
    // again, the reason that lock is recursive.
    if (!applyConnectionRules(shared->db))
        throw EDatabaseError(
            QStringLiteral("Table file \"%1\" cannot be opened safely: the SQLite library (%2) is too old. "
                           "Install SQLite 3.31 or later.")
                .arg(path, QString::fromLatin1(sqlite3_libversion())));
    sqlite3_busy_timeout(shared->db, busyTimeoutMs.load());
    // DELETE journal: a closed table is exactly one file. FULL sync: a post is on disk when it returns.
    // A page cache of up to 64 MiB (taken only as pages are read): rows a filter or an index finds lie
    // anywhere in the file, and with SQLite's 2 MiB each of them would be read from the file again once
    // the table outgrows it.
    char* err = nullptr;
    rc = sqlite3_exec(shared->db,
                      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536;",
                      nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throwSqliteError(shared->db, rc, QStringLiteral("Cannot prepare table file \"%1\"").arg(path));
    sqlite3_create_function(shared->db, "vx_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            foldFunction, nullptr, nullptr);
    sqlite3_create_function(shared->db, "vx_startswith", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            startsWithFunction, nullptr, nullptr);
    // Registered only after every step succeeded, so a half-opened connection is never found by
    // another open().
    connections->map.insert(key, shared);
    Connection c;
    c.shared_ = std::move(shared);
    return c;
}

void Connection::setBusyTimeout(int milliseconds) {
    // Negative values are clamped to 0; this one applies to connections opened later, while
    // setOwnBusyTimeout changes this connection's handle at once.
    busyTimeoutMs = std::max(0, milliseconds);
}
void Connection::setOwnBusyTimeout(int milliseconds) {
    if (shared_)
        sqlite3_busy_timeout(shared_->db, std::max(0, milliseconds));
}

int Connection::busyTimeout() {
    return busyTimeoutMs.load();
}

bool Connection::isFileOpen(const QString& path) {
    if (connections.isDestroyed())
        return false;
    QMutexLocker lock(&connections->mutex);
    // A file counts as open while any Connection or Statement still holds its shared state.
    return !connections->map.value(tableFileKey(path)).expired();
}

QString Connection::path() const {
    return shared_ ? shared_->path : QString();
}
QString Connection::fileKey() const {
    return shared_ ? shared_->key : QString();
}
QString Connection::tableName() const {
    return shared_ ? tableBaseName(shared_->path) : QString();
}
sqlite3* Connection::handle() const {
    return shared_ ? shared_->db : nullptr;
}

Statement Connection::prepare(const QString& sql) {
    if (!shared_)
        throw EDatabaseError(
            QStringLiteral("No table file is open for the statement. Open the table first."));
    // operator[] inserts an empty slot for new SQL; if preparing fails the slot stays empty and
    // the next call prepares again.
    auto& slot = shared_->cache[sql];
    std::shared_ptr<StatementEntry> entry = slot;
    // When the cached copy is borrowed, the fresh copy is not stored and is finalized once its
    // Statement lets go.
    if (!entry || entry->inUse) {
        // A statement already stepping (a handler running a nested query) gets a fresh copy.
        auto fresh = std::make_shared<StatementEntry>();
        fresh->sql = sql;
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(shared_->db, utf8.constData(), int(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &fresh->stmt, nullptr);
        if (rc != SQLITE_OK)
            throwSqliteError(
                shared_->db, rc,
                QStringLiteral("Cannot prepare a statement on \"%1\" (%2)").arg(path(), sql.left(200)));
        if (!entry)
            slot = fresh;
        entry = fresh;
    }
    return Statement(shared_, entry);
}

int Connection::execute(const QString& sql, const QVariantList& params) {
    Statement st = prepare(sql);
    st.bindAll(params);
    st.run();
    // sqlite3_changes reports the most recent INSERT, UPDATE or DELETE on the handle, so after any
    // other statement the count is left from an earlier one.
    return sqlite3_changes(shared_->db);
}

void Connection::execScript(const QString& sql) {
    if (!shared_)
        throw EDatabaseError(
            QStringLiteral("No table file is open for the statement. Open the table first."));
    if (!sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
        platform::os::testKillPoint();
    char* err = nullptr;
    const int rc = sqlite3_exec(shared_->db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throwSqliteError(shared_->db, rc,
                         QStringLiteral("Statement on \"%1\" failed (%2)").arg(path(), sql.left(200)));
}

qint64 Connection::totalChanges() const {
    return shared_ ? sqlite3_total_changes64(shared_->db) : 0;
}

qint64 Connection::lastInsertRowId() const {
    return shared_ ? sqlite3_last_insert_rowid(shared_->db) : 0;
}

void Connection::attach(const QString& filePath, const QString& schema) {
    // The file path is bound as a parameter; the schema name is quoted by doubling its double
    // quotes.
    execute(QStringLiteral("ATTACH DATABASE ? AS \"%1\"")
                .arg(QString(schema).replace(u'"', QStringLiteral("\"\""))),
            {filePath});
}

void Connection::detach(const QString& schema) {
    // Cached statements not in use are finalized first, since they may refer to the attached
    // schema.
    clearStatementCache();
    execute(
        QStringLiteral("DETACH DATABASE \"%1\"").arg(QString(schema).replace(u'"', QStringLiteral("\"\""))));
}

namespace {

// The file's schema version and the count of other connections' commits this connection has seen.
std::pair<qint64, qint64> versions(Connection& c) {
    // Two plain pragmas: their table-valued forms cost a virtual table each, and a table opens often.
    const auto read = [&c](const QString& pragma) -> qint64 {
        Statement st = c.prepare(pragma);
        return st.next() ? st.int64(0) : -1;
    };
    return {read(QStringLiteral("PRAGMA schema_version")), read(QStringLiteral("PRAGMA data_version"))};
}

// The rows of the file's structure tables, byte for byte: the part of its structure another program can
// change without changing the schema. A table that is not there adds nothing (only a schema change can
// add it).
QByteArray structureRows(Connection& c) {
    QByteArray rows;
    // Each existing table adds its rows, each row closed by '\n', then a '\0'; each column is its
    // type byte, then for non-NULL values the native-size byte count and the bytes.
    for (const char* table : {kFieldsMetaTable, kIndexesMetaTable}) {
        // With no column name this only checks that the table exists in the main schema.
        if (sqlite3_table_column_metadata(c.handle(), "main", table, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr) != SQLITE_OK)
            continue;
        Statement st = c.prepare(
            QStringLiteral("SELECT * FROM \"main\".\"%1\" ORDER BY rowid").arg(QLatin1String(table)));
        sqlite3_stmt* raw = st.handle();
        while (st.next()) {
            for (int column = 0, n = sqlite3_column_count(raw); column < n; ++column) {
                const int type = sqlite3_column_type(raw, column);
                rows.append(char(type));
                if (type == SQLITE_NULL)
                    continue;
                // Integers and reals as their text: exact, and the length below bounds each value.
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(raw, column));
                // Read after sqlite3_column_blob, the order in which the count matches the
                // converted bytes.
                const int size = sqlite3_column_bytes(raw, column);
                rows.append(reinterpret_cast<const char*>(&size), sizeof size);
                rows.append(bytes, size);
            }
            rows.append('\n');
        }
        rows.append('\0');
    }
    return rows;
}

} // namespace

const std::any* Connection::structureMemo(const QString& key, bool checked) {
    // An empty memo answers null without running any query.
    if (!shared_ || shared_->memo.isEmpty())
        return nullptr;
    // With checked false the versions are not read, so the caller must know the file has not
    // changed since the values were stored.
    if (checked) {
        const auto [schema, data] = versions(*this);
        if (schema != shared_->memoSchema) {
            shared_->memo.clear();
            return nullptr;
        }
        if (data != shared_->memoData) {
            // Another connection committed: mostly rows of the table, which leave its structure alone.
            if (structureRows(*this) != shared_->memoRows) {
                shared_->memo.clear();
                return nullptr;
            }
            shared_->memoData = data;
        }
    }
    const auto it = shared_->memo.constFind(key);
    // The pointer points into the memo and lasts only until the memo is next changed or cleared.
    return it == shared_->memo.constEnd() ? nullptr : &*it;
}

void Connection::setStructureMemo(const QString& key, std::any value) {
    if (!shared_)
        return;
    const auto [schema, data] = versions(*this);
    // Values stored at other versions are dropped and a new snapshot of the structure rows is
    // taken; at matching versions the value joins the existing ones.
    if (schema != shared_->memoSchema || data != shared_->memoData) {
        shared_->memo.clear();
        shared_->memoSchema = schema;
        shared_->memoData = data;
        shared_->memoRows = structureRows(*this);
    }
    shared_->memo.insert(key, std::move(value));
}

std::any* Connection::structureMemoToUpdate(const QString& key) {
    if (!shared_)
        return nullptr;
    // No version check: the caller updates a value it has just read with structureMemo.
    const auto it = shared_->memo.find(key);
    return it == shared_->memo.end() ? nullptr : &*it;
}

void Connection::forgetStructureMemo() {
    if (shared_) {
        shared_->memo.clear();
        ++shared_->memoDrops;
    }
}

quint64 Connection::structureMemoDrops() const {
    return shared_ ? shared_->memoDrops : 0;
}

bool Connection::inTransaction() const {
    // Autocommit off means an explicit transaction is open on the handle, whoever began it.
    return shared_ && sqlite3_get_autocommit(shared_->db) == 0;
}

void Connection::clearStatementCache() {
    if (!shared_)
        return;
    for (auto it = shared_->cache.begin(); it != shared_->cache.end();) {
        // Borrowed entries stay, keeping their slot while a Statement still uses them.
        if ((*it)->inUse)
            ++it;
        else
            it = shared_->cache.erase(it);
    }
}

// ---- ReadTransaction ----

ReadTransaction::ReadTransaction(Connection& connection) : connection_(connection) {
    // A deferred BEGIN; inside an open transaction the read joins it and leaves ending it to its
    // owner.
    if (!connection_.inTransaction()) {
        connection_.execute(QStringLiteral("BEGIN"));
        owner_ = true;
    }
}

ReadTransaction::~ReadTransaction() {
    // Commits only a transaction this object began and that is still open; a failure is logged,
    // since a destructor must not throw.
    if (owner_ && connection_.inTransaction()) {
        try {
            connection_.execute(QStringLiteral("COMMIT"));
        } catch (const std::exception& e) {
            qWarning("Ending a read of %s failed: %s", qPrintable(connection_.path()), e.what());
        }
    }
}

// ---- Transaction ----

Transaction::Transaction(Connection& connection) : connection_(connection) {
    if (!connection_.inTransaction()) {
        // IMMEDIATE takes the write lock at the start, so a busy file is reported here rather than
        // partway through the writes.
        connection_.execute(QStringLiteral("BEGIN IMMEDIATE"));
        owner_ = true;
    }
}

Transaction::~Transaction() {
    // Rolls back only a transaction this object began that was not committed, including one whose
    // COMMIT threw.
    if (owner_ && !done_ && connection_.inTransaction()) {
        try {
            // What was read of the structure inside may be undone with it.
            connection_.forgetStructureMemo();
            connection_.execute(QStringLiteral("ROLLBACK"));
        } catch (const std::exception&) {
            // The original error is already on its way; a failed rollback leaves SQLite to undo the journal.
        }
    }
}

void Transaction::commit() {
    // A nested Transaction that does not own the transaction only marks itself done; the outer
    // owner commits.
    if (owner_ && !done_) {
        platform::os::testKillPoint();
        connection_.execute(QStringLiteral("COMMIT"));
    }
    // Reached only if COMMIT succeeded or nothing was owned; a throwing COMMIT leaves done_ false
    // for the destructor's rollback.
    done_ = true;
}

} // namespace platform::db
