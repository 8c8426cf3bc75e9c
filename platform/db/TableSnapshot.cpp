/*
 * Copies a table file's committed content to another path through SQLite's online backup. open
 * wraps each handle so that it is closed on every exit, throws included, and applies the
 * connection rules and a busy timeout. snapshotTableFile checks the header and opens the source
 * read-only. It then deletes and recreates the destination and steps the backup until it is done,
 * retrying busy or locked steps for up to busyWaitMs.
 */
#include "platform/db/TableSnapshot.h"

#include "platform/db/DbErrors.h"
#include "platform/db/TableFile.h"

#include <QFile>
#include <memory>
#include <sqlite3.h>

namespace platform::db {

namespace {

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, Closer>;

// sqlite3_open_v2 can hand back a handle even when it fails, so the handle is wrapped before the
// check and gets closed by the throw; the message uses that handle's error text when there is one,
// else the text for the code.
SqliteHandle open(const QString& path, int flags, int busyWaitMs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError(
            QStringLiteral("The table \"%1\" cannot be opened: %2")
                .arg(path, QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc))),
            rc);
    if (!applyConnectionRules(raw))
        throw EDatabaseError(QStringLiteral("The table \"%1\" cannot be opened safely: the SQLite library is "
                                            "too old.")
                                 .arg(path));
    sqlite3_busy_timeout(raw, busyWaitMs);
    return db;
}

} // namespace

bool isTableFile(const QString& path) {
    QFile file(path);
    // Compares the first 16 bytes with SQLite's header, so a file that cannot be opened or is
    // shorter than 16 bytes gives false.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

void snapshotTableFile(const QString& source, const QString& destination, int busyWaitMs) {
    if (!isTableFile(source))
        throw EDatabaseError(QStringLiteral("\"%1\" is not a table file.").arg(source));
    SqliteHandle from = open(source, SQLITE_OPEN_READONLY, busyWaitMs);
    // Any existing destination is deleted, so the open below creates a fresh file.
    QFile::remove(destination);
    SqliteHandle to = open(destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyWaitMs);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw EDatabaseError(QStringLiteral("\"%1\" cannot be copied: %2")
                                 .arg(source, QString::fromUtf8(sqlite3_errmsg(to.get()))));
    int rc = SQLITE_OK;
    int waited = 0;
    // A step of -1 asks for all pages at once. SQLITE_OK means more remains, while BUSY or LOCKED
    // sleep about 20 ms and retry until the slept time reaches busyWaitMs, about 250 retries at
    // the default of 5000. Any other code ends the loop.
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            waited += sqlite3_sleep(20);
    } while (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waited < busyWaitMs));
    // Finished before the result is checked, so the backup object is released on failure as well.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw EDatabaseError(
            QStringLiteral("\"%1\" cannot be copied: %2").arg(source, QString::fromUtf8(sqlite3_errstr(rc))),
            rc);
    // The copy is one file like every table: no journal mode of its own to leave behind.
    sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

} // namespace platform::db
