#include "platform/db/TableRepairCheck.h"

#include "platform/db/FieldStorage.h"
#include "platform/db/Filter.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace platform::db::repair {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";

FileLook look(FileState state, const QString& detail) {
    return FileLook{state, detail};
}

quint32 bigEndian(const QByteArray& bytes, int offset, int count) {
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

// Pages times page size, when the header's page count is valid (its change counter matches).
qint64 declaredSize(const QByteArray& header) {
    if (header.size() < 100 || bigEndian(header, 24, 4) != bigEndian(header, 92, 4))
        return 0;
    const quint32 pageSize = bigEndian(header, 16, 2) == 1 ? 65536 : bigEndian(header, 16, 2);
    return qint64(pageSize) * bigEndian(header, 28, 4);
}

} // namespace

FileLook lookAtFile(const QString& path, int busyWaitMs) {
    if (!QFileInfo::exists(path))
        return look(FileState::Unreadable, QStringLiteral("the file does not exist"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return look(FileState::Unreadable,
                    QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
    const QByteArray header = file.read(100);
    file.close();
    // An empty file is an empty SQLite database; anything else must start with SQLite's header.
    if (!header.isEmpty() && (header.size() < 100 || !header.startsWith(QByteArray(kSqliteMagic, 16))))
        return look(FileState::NotADatabase,
                    QStringLiteral("the file is not a table file (no SQLite header)"));

    sqlite3* db = nullptr;
    const int flags = QFileInfo(path).isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        refuseQuotedStrings(db);
        sqlite3_busy_timeout(db, busyWaitMs);
        // writable_schema lets SQLite read a file shorter than its header says (a cut-off copy).
        rc = sqlite3_exec(
            db, "PRAGMA writable_schema=ON; PRAGMA cell_size_check=ON; SELECT count(*) FROM sqlite_master",
            nullptr, nullptr, nullptr);
    }
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    switch (rc & 0xff) {
    case SQLITE_OK: {
        FileLook readable = look(FileState::Readable, {});
        readable.declaredSize = declaredSize(header);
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
    return st.next();
}

QStringList valuesThatDoNotFit(Connection& connection, const TableDef& def) {
    QStringList columns;
    for (const FieldDef& f : def.fields) {
        const QString column = quoteSqlIdentifier(f.name);
        const QString misfit = storedMisfitSql(f, column);
        columns.append(
            QStringLiteral("sum(%1), min(CASE WHEN %1 THEN CAST(%2 AS TEXT) END)").arg(misfit, column));
    }
    QStringList problems;
    if (columns.isEmpty())
        return problems;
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
