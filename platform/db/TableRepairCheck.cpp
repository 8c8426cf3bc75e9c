/*
 * Gives verify and rebuild a cautious first look at a table file and a shared reading of SQLite's
 * errors. readFileHeader and lookAtFile check the first 100 bytes against SQLite's header
 * themselves before SQLite opens the file, so a pipe or foreign file is turned away early.
 * lookAtFile then opens the file once, reads its table list and maps the result code to a
 * FileState. The schema helpers query sqlite_master through a Connection. isDamage and isBusy
 * compare only the primary result code.
 */
#include "platform/db/TableRepairCheck.h"

#include "platform/db/FieldStorage.h"
#include "platform/db/Filter.h"
#include "platform/os/Termination.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace platform::db::repair {

namespace {

// Compared together with its terminating NUL: 15 characters plus NUL make SQLite's 16-byte magic.
constexpr char kSqliteMagic[] = "SQLite format 3";

FileLook look(FileState state, const QString& detail) {
    return FileLook{state, detail};
}

// Reads count bytes at offset as one big-endian number; bytes 0x10 0x00 give 4096.
quint32 bigEndian(const QByteArray& bytes, int offset, int count) {
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

bool isHeader(const QByteArray& header) {
    // Shorter than 100 bytes means no full header, so such a file is never taken as SQLite.
    return header.size() >= 100 && header.startsWith(QByteArray(kSqliteMagic, 16));
}

// Offsets follow SQLite's file format: page size at 16, change counter at 24, page count at 28,
// schema cookie at 40, text encoding at 56 and the version-valid-for number at 92.
FileHeader parseHeader(const QByteArray& header) {
    FileHeader h;
    // Two bytes cannot hold 65536, so the format stores it as 1.
    h.pageSize = bigEndian(header, 16, 2) == 1 ? 65536 : int(bigEndian(header, 16, 2));
    // The page count is valid when the change counter beside it matches.
    if (bigEndian(header, 24, 4) == bigEndian(header, 92, 4))
        h.declaredSize = qint64(h.pageSize) * bigEndian(header, 28, 4);
    // When the two counters differ, declaredSize stays 0.
    h.schemaCookie = bigEndian(header, 40, 4);
    h.textEncoding = int(bigEndian(header, 56, 4));
    return h;
}

} // namespace

std::optional<FileHeader> readFileHeader(const QString& path) {
    if (!QFileInfo::exists(path) || !notARegularFile(path).isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(100);
    if (!isHeader(header))
        return std::nullopt;
    return parseHeader(header);
}

FileLook lookAtFile(const QString& path, int busyWaitMs) {
    if (!QFileInfo::exists(path))
        return look(FileState::Unreadable, QStringLiteral("the file does not exist"));
    // Opening a named pipe would wait for a writer for ever.
    if (const QString kind = notARegularFile(path); !kind.isEmpty())
        return look(FileState::NotADatabase, QStringLiteral("it is %1, not a regular file").arg(kind));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return look(FileState::Unreadable,
                    QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    const QByteArray header = file.read(100);
    file.close();
    // An empty file is an empty SQLite database; anything else must start with SQLite's header.
    if (!header.isEmpty() && !isHeader(header))
        return look(FileState::NotADatabase,
                    QStringLiteral("the file is not a table file (no SQLite header)"));

    sqlite3* db = nullptr;
    // A read-only connection could not roll back a hot journal, so a writable file is opened
    // read-write.
    const int flags = QFileInfo(path).isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // A connection that fails its rules is reported as SQLITE_MISUSE and ends as Unreadable.
    if (rc == SQLITE_OK && !applyConnectionRules(db))
        rc = SQLITE_MISUSE;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyWaitMs);
        // writable_schema lets SQLite read a file shorter than its header says (a cut-off copy).
        rc = sqlite3_exec(
            db, "PRAGMA writable_schema=ON; PRAGMA cell_size_check=ON; SELECT count(*) FROM sqlite_master",
            nullptr, nullptr, nullptr);
    }
    // The message is taken before closing. db stays null only when SQLite could not allocate a
    // connection, so the code's own text is used then.
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    // Extended codes are cut to their primary code: SQLITE_BUSY_RECOVERY (261) & 0xff gives 5,
    // SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_OK: {
        FileLook readable = look(FileState::Readable, {});
        // An empty file has no header to read, so its declared size is 0.
        readable.declaredSize = header.isEmpty() ? 0 : parseHeader(header).declaredSize;
        return readable;
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return look(FileState::Busy,
                    QStringLiteral("another program holds the table locked (%1)").arg(message));
    case SQLITE_NOTADB:
        return look(FileState::NotADatabase,
                    QStringLiteral("the file is not a table file (%1)").arg(message));
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return look(FileState::Damaged,
                    QStringLiteral("the file's list of tables is damaged (%1)").arg(message));
    default:
        return look(FileState::Unreadable, QStringLiteral("the file cannot be read (%1)").arg(message));
    }
}

bool hasTable(Connection& connection, const QString& name) {
    Statement st = connection.prepare(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    st.bind(1, name);
    // Any matching row means the table exists.
    return st.next();
}

namespace {

// An object's name as a message shows it: control characters would break the message's lines, and a name
// may be as long as an attacker likes.
QString shownName(const QString& name) {
    // A name of 70 characters shows as its first 64 plus "...", in quotes. Control characters show
    // as '?'.
    constexpr int kShownLength = 64;
    QString shown;
    for (const QChar c : name)
        shown += c.category() == QChar::Other_Control ? u'?' : c;
    if (shown.size() > kShownLength)
        shown = shown.left(kShownLength) + QStringLiteral("...");
    return u'"' + shown + u'"';
}

} // namespace

// Returns texts in the order of sqlite_master's rows. Virtual tables are tested first, so one
// named like the data table is still foreign. Indexes pass only when they are on the data table.
// Triggers and views never pass, whatever table they are on. Unknown types are listed with their
// type quoted.
QStringList foreignSchemaObjects(Connection& connection) {
    const QString data = connection.tableName();
    const auto same = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const auto isOwnTable = [&](const QString& name) {
        return same(name, data) || same(name, QString::fromLatin1(kFieldsMetaTable)) ||
               same(name, QString::fromLatin1(kIndexesMetaTable));
    };
    QStringList foreign;
    Statement st = connection.prepare(
        QStringLiteral("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid"));
    while (st.next()) {
        const QString type = st.text(0);
        const QString name = st.text(1);
        const QString on = st.text(2);
        const bool isVirtual =
            st.text(3).simplified().startsWith(QStringLiteral("CREATE VIRTUAL"), Qt::CaseInsensitive);
        if (type == u"table" && isVirtual)
            foreign.append(QStringLiteral("the virtual table ") + shownName(name));
        else if (type == u"table" && !isOwnTable(name))
            foreign.append(QStringLiteral("the table ") + shownName(name));
        else if (type == u"index" && !same(on, data))
            foreign.append(QStringLiteral("the index %1 on %2").arg(shownName(name), shownName(on)));
        else if (type == u"view")
            foreign.append(QStringLiteral("the view ") + shownName(name));
        else if (type == u"trigger")
            foreign.append(QStringLiteral("the trigger %1 on %2").arg(shownName(name), shownName(on)));
        else if (type != u"table" && type != u"index")
            foreign.append(QStringLiteral("the %1 %2").arg(shownName(type), shownName(name)));
    }
    return foreign;
}

// Each field adds two aggregate columns: the misfit count at 2i and the smallest misfitting value
// as text at 2i+1.
QStringList valuesThatDoNotFit(Connection& connection, const TableDef& def) {
    QStringList columns;
    for (const FieldDef& f : def.fields) {
        const QString column = quoteSqlIdentifier(f.name);
        const QString misfit = storedMisfitSql(f, column);
        columns.append(
            QStringLiteral("sum(%1), min(CASE WHEN %1 THEN CAST(%2 AS TEXT) END)").arg(misfit, column));
    }
    QStringList problems;
    // With no fields the SELECT would list nothing and be invalid SQL.
    if (columns.isEmpty())
        return problems;
    // NOT INDEXED makes SQLite read the values from the table's rows rather than from an index's
    // copy of them.
    Statement st = connection.prepare(
        QStringLiteral("SELECT %1 FROM %2 NOT INDEXED")
            .arg(columns.join(QStringLiteral(", ")), quoteSqlIdentifier(connection.tableName())));
    if (!st.next())
        return problems;
    for (int i = 0; i < def.fields.size(); ++i) {
        const qint64 count = st.int64(2 * i);
        if (count == 0)
            continue;
        problems.append(
            QStringLiteral("Field \"%2\" (%3): %1 stored value(s) do not fit it (for example "
                           "\"%4\"); they read as blank, cut or as another value.")
                .arg(count)
                .arg(def.fields[i].name, kindAndSizeName(def.fields[i]), st.text(2 * i + 1).left(40)));
    }
    return problems;
}

// The handler runs about every 1000 virtual-machine instructions. Returning 1 makes SQLite stop
// the statement.
InterruptOnTermination::InterruptOnTermination(sqlite3* db) : db_(db) {
    sqlite3_progress_handler(
        db_, 1000, [](void*) { return platform::os::terminationRequested() ? 1 : 0; }, nullptr);
}

InterruptOnTermination::~InterruptOnTermination() {
    // Removes the handler, so statements after this object is gone run to the end.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

// Read errors (SQLITE_IOERR) count as damage, so callers treat them like corrupt pages.
bool isDamage(const EDatabaseError& e) {
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

bool isBusy(const EDatabaseError& e) {
    const int code = e.sqliteCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

} // namespace platform::db::repair
