#include "shared/tableactivation/TableActivation.h"

#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/os/Termination.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "shared/schema/SchemaRegistry.h"
#include "shared/tableutility/TableUtility.h"

#include <sqlite3.h>

namespace tableactivation {

using namespace platform::db;

TableDef declarationToCreate(const QString& tableName, const QStringList& primaryKey,
                             const std::optional<IndexDef>& secondary) {
    const TableDef* declared = schema::declaredTable(tableName);
    if (!declared)
        throw EDatabaseError(
            QStringLiteral("The table %1 does not exist and cannot be created: its structure "
                           "is not declared. Restore the table file from a backup.")
                .arg(tableName));
    TableDef def = *declared;
    def.name = tableFileName(tableName);
    if (!primaryKey.isEmpty() && def.primaryKey.isEmpty())
        def.primaryKey = primaryKey;
    if (secondary && !def.index(secondary->name))
        def.indexes << *secondary;
    return def;
}

bool addMissingIndexes(const QString& folder, const QString& tableName, const QStringList& primaryKey,
                       const std::optional<IndexDef>& secondary) {
    const TableDef def = readTableDef(folder, tableName);
    bool added = false;
    if (!primaryKey.isEmpty() && def.primaryKey.isEmpty()) {
        IndexDef primary;
        primary.fields = primaryKey;
        primary.primary = primary.unique = true;
        addIndex(folder, tableName, primary);
        added = true;
    }
    if (secondary && !def.index(secondary->name)) {
        addIndex(folder, tableName, *secondary);
        added = true;
    }
    return added;
}

OpenFailure classifyOpenFailure(const std::exception& error) {
    const auto* db = dynamic_cast<const EDatabaseError*>(&error);
    switch (db ? db->sqliteCode() & 0xff : 0) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpenFailure::Busy;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_AUTH:
        return OpenFailure::Access;
    default:
        return OpenFailure::Damaged;
    }
}

namespace {

// A locked table is tried again after this pause before it is reported.
constexpr int kBusyRetryPauseMs = 1000;

// Besides the log rows, a table that stays closed although it was rebuilt is told to the user: which
// table, why, what the rebuild kept and where the old file is.
void reportAfterRebuild(Table& table, const QString& reason, const NotActivatedReport& report) {
    report(table, reason);
    if (!platform::os::terminationRequested()) // the program is ending: the log rows say it
        platform::ui::MessageDlg(tableutility::notOpenedMessage(table.filePath(), reason),
                                 platform::ui::DialogType::Error, platform::ui::Buttons::OK);
}

} // namespace

bool activationStep(Table& table, bool& rebuilt, const std::function<void()>& step,
                    const NotActivatedReport& report) {
    OpenFailure failure;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        failure = classifyOpenFailure(e);
        if (failure == OpenFailure::Damaged && rebuilt) {
            reportAfterRebuild(table, QString::fromUtf8(e.what()), report);
            return false;
        }
        if (failure == OpenFailure::Access) {
            report(table, QString::fromUtf8(e.what()));
            return false;
        }
    }
    try {
        if (failure == OpenFailure::Busy) {
            // Locked by another user: wait once and try again; a rebuild would not help.
            platform::time::pause(kBusyRetryPauseMs);
        } else {
            // Damaged: one rebuild with the window shown, then the step again.
            rebuilt = true;
            table.Close();
            tableutility::RebuildTable(table.filePath(), false);
        }
        step();
        return true;
    } catch (const std::exception& e) {
        if (failure == OpenFailure::Damaged)
            reportAfterRebuild(table, QString::fromUtf8(e.what()), report);
        else
            report(table, QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tableactivation
