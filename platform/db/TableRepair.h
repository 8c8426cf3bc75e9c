#pragma once
// Verifying and rebuilding table files: the work behind the table-repair window.
//
// verifyTable maps SQLite's integrity check and a check of our metadata onto the verification levels;
// rebuildTable copies every readable row into a fresh file with the declared structure and indexes and
// replaces the damaged file atomically, keeping a backup and the rows that break the primary key in the
// private folder.

#include "platform/db/FieldDef.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace platform::db {

struct VerifyResult {
    // 0 sound, 1 structure problems a rebuild repairs (metadata, missing index, rows breaking the key),
    // 2 damaged indexes (every row readable), 3 damaged rows or no data table (a rebuild keeps what can be
    // read), 4 cannot be rebuilt (not a table file, unreadable); -1 when the check could not run (busy).
    int level = 0;
    // Another program holds the table locked: nothing is known about damage; try again later.
    bool busy = false;
    QStringList problems; // one line per problem, for the user and the error log
};

// Verifies the table file at path. busyWaitMs: how long to wait for another program's lock.
VerifyResult verifyTable(const QString& path, int busyWaitMs = 2000);
// The message shown for a verification level.
QString verifyLevelMessage(int level);

// The progress bars of a rebuild, by the phase codes the engine reports.
enum class RebuildPhase { Header = 0, Indexes = 1, Data = 2, Rebuild = 8 };
using RebuildProgress = std::function<void(RebuildPhase phase, int percent)>;

// Names of the tables a rebuild leaves in the private folder.
inline constexpr const char* kBackupTableName = "Backup.Db";
inline constexpr const char* kKeyViolationTableName = "KEYVIOL.DB";

struct RebuildResult {
    qint64 kept = 0;  // rows in the rebuilt table
    qint64 moved = 0; // rows that broke the primary key (or a unique index), now in the key-violation table
    qint64 lost = 0;  // rows the file counted that could not be read
    bool lossUnknown = false; // rows could not be read and the file could not say how many there were
    QString backupPath;       // the old file, as it was
    QString keyViolationPath; // empty when no row was moved
    QStringList problems;     // what the rebuild met, one line each
};

// Rebuilds the table file at path. structure: the declared structure, used when the file's metadata is
// gone or unreadable. busyWaitMs: how long to wait for another program's lock. The table must not be open in
// this process. Raises EDatabaseError when the file cannot be rebuilt (not a table file, no structure known,
// locked by another program, disk errors); the file is then as it was.
RebuildResult rebuildTable(const QString& path, const QString& privateFolder,
                           const RebuildProgress& progress = {},
                           const std::optional<TableDef>& structure = std::nullopt, int busyWaitMs = 2000);

} // namespace platform::db
