#pragma once
// Verifying and rebuilding table files: the work behind the table-repair window.
//
// verifyTable maps SQLite's integrity check and a check of our metadata onto the verification levels;
// rebuildTable copies every readable row into a fresh file with the declared structure and indexes and
// replaces the damaged file atomically, keeping a backup of the old file in the user's backup folder and the
// rows that break the primary key in the private folder.

#include "platform/db/FieldDef.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform::db {

struct VerifyResult {
    // 0 sound, 1 structure problems a rebuild repairs (metadata, missing index, rows breaking the key),
    // 2 damaged indexes (every row readable), 3 damaged rows or no data table (a rebuild keeps what can be
    // read), 4 cannot be rebuilt (not a table file, unreadable); -1 when the check could not run (busy, or
    // stopped by a termination request).
    int level = 0;
    // Another program holds the table locked: nothing is known about damage; try again later.
    bool busy = false;
    QStringList problems; // one line per problem, for the user and the error log
    // SQL objects the program never makes in a table file ("the trigger \"Wipe\" on \"MeanData\"", "the
    // view \"Ships\"", another table, a virtual table): a trigger or a view runs SQL of its own whenever the
    // table is written or read, so a table file from outside is taken only when this is empty. Each is also
    // a problem of level 1: a rebuild writes the declared table and indexes only.
    QStringList foreignObjects;
};

// Verifies the table file at path. busyWaitMs: how long to wait for another program's lock.
VerifyResult verifyTable(const QString& path, int busyWaitMs = 2000);
// The message shown for a verification level.
QString verifyLevelMessage(int level);

// The progress bars of a rebuild, by the phase codes the engine reports.
enum class RebuildPhase { Header = 0, Indexes = 1, Data = 2, Rebuild = 8 };
using RebuildProgress = std::function<void(RebuildPhase phase, int percent)>;

// The table a rebuild leaves in the private folder.
inline constexpr const char* kKeyViolationTableName = "KEYVIOL.DB";

// Where backups of table files go: "backups" in the user's state folder (it survives a reboot), created
// private, with a trailing "/". Raises platform::os::FolderError when it cannot be made.
QString tableBackupFolder();
// Copies the table file into folder (tableBackupFolder() when empty) under a folder of its own named by the
// table and the time ("MeanData-20240131-101502-123/MeanData.DB", "-2" added when that is taken), so the copy
// keeps the table's file name and opens as the table. Never overwrites a file. Returns the copy's path;
// raises EDatabaseError when it cannot be made.
QString keepTableBackup(const QString& path, const QString& folder = {},
                        const QDateTime& when = QDateTime::currentDateTime());

struct RebuildResult {
    qint64 kept = 0;  // rows in the rebuilt table
    qint64 moved = 0; // rows that broke the primary key (or a unique index), now in the key-violation table
    // Rows that could not be read whole (cut off, damaged, a key that disagrees with the primary index):
    // never kept, never made up. With lossUnknown it is the number known, and more may be gone.
    qint64 lost = 0;
    bool lossUnknown = false; // rows could not be read and the file could not say how many there were
    QString backupPath;       // the old file, as it was, under a name of its own
    QString keyViolationPath; // empty when no row was moved
    QStringList problems;     // what the rebuild met, one line each
};

// Rebuilds the table file at path. structure: the declared structure, used when the file's metadata is
// gone or unreadable. busyWaitMs: how long to wait for another program's lock. backupFolder: where the old
// file is kept (tableBackupFolder() when empty). The table must not be open in this process. Raises
// EDatabaseError when the file cannot be rebuilt (not a table file, no structure known, locked by another
// program, disk errors) and when a termination request (platform::os::terminationRequested) stops it (code
// SQLITE_INTERRUPT); the file is then as it was.
RebuildResult rebuildTable(const QString& path, const QString& privateFolder,
                           const RebuildProgress& progress = {},
                           const std::optional<TableDef>& structure = std::nullopt, int busyWaitMs = 2000,
                           const QString& backupFolder = {});

} // namespace platform::db
