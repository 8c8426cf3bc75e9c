#include "base/tableactivation/TableActivation.h"

#include "base/schema/SchemaRegistry.h"
#include "base/tableutility/TableUtility.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "platform/os/Termination.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace ventrix::tableactivation {

using namespace platform::db;

std::optional<IndexDef> secondaryIndex(const QString& name, const QString& fields, bool unique,
                                       bool descending, bool caseInsensitive) {
    if (name.isEmpty())
        return std::nullopt;
    IndexDef index;
    index.name = name;
    index.fields = splitFieldList(fields);
    index.unique = unique;
    index.descending = descending;
    index.caseInsensitive = caseInsensitive;
    return index;
}

TableDef declarationToCreate(const QString& tableName, const QStringList& primaryKey,
                             const std::optional<IndexDef>& secondary) {
    const TableDef* declared = ventrix::schema::declaredTable(tableName);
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
    // A new file gets the program's query indexes at once, without a restructure afterwards.
    for (const IndexDef& index : ventrix::schema::queryIndexes(tableName))
        if (!def.index(index.name))
            def.indexes << index;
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

QStringList addQueryIndexes(const QString& folder, const QString& tableName) {
    const QList<IndexDef> wanted = ventrix::schema::queryIndexes(tableName);
    if (wanted.isEmpty())
        return {};
    const TableDef def = readTableDef(folder, tableName);
    QStringList added;
    for (const IndexDef& index : wanted) {
        const bool fieldsThere =
            std::all_of(index.fields.begin(), index.fields.end(),
                        [&def](const QString& field) { return def.field(field) != nullptr; });
        if (def.index(index.name) || !fieldsThere)
            continue;
        addIndex(folder, tableName, index);
        added << index.name;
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
// How long one attempt waits for another program's lock: long enough for its commit, short enough that the
// retry above is what the user waits for, not the engine's long busy time-out.
constexpr int kAttemptBusyWaitMs = 200;

// The short busy wait for the connections one attempt opens or uses; the engine's own afterwards, also for
// the connection of a table the attempt opened.
class AttemptBusyWait {
public:
    explicit AttemptBusyWait(const QString& path) : path_(path), saved_(Connection::busyTimeout()) {
        Connection::setBusyTimeout(kAttemptBusyWaitMs);
        apply(kAttemptBusyWaitMs);
    }
    ~AttemptBusyWait() {
        Connection::setBusyTimeout(saved_);
        apply(saved_);
    }
    AttemptBusyWait(const AttemptBusyWait&) = delete;
    AttemptBusyWait& operator=(const AttemptBusyWait&) = delete;

private:
    void apply(int ms) const {
        if (Connection::isFileOpen(path_))
            Connection::open(path_).setOwnBusyTimeout(ms);
    }
    QString path_;
    int saved_;
};

void attempt(Table& table, const std::function<void()>& step) {
    AttemptBusyWait wait(table.filePath());
    step();
}

// Besides the log rows, a table that stays closed although it was rebuilt is told to the user: which
// table, why, what the rebuild kept and where the old file is.
void reportWithBox(Table& table, const QString& reason, const NotActivatedReport& report,
                   const QString& box) {
    report(table, reason);
    if (!platform::os::terminationRequested()) // the program is ending: the log rows say it
        platform::ui::MessageDlg(box, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
}

void reportAfterRebuild(Table& table, const QString& reason, const NotActivatedReport& report) {
    reportWithBox(table, reason, report, ventrix::tableutility::notOpenedMessage(table.filePath(), reason));
}

} // namespace

bool activationStep(Table& table, bool& rebuilt, const std::function<void()>& step,
                    const NotActivatedReport& report) {
    OpenFailure failure;
    try {
        attempt(table, step);
        return true;
    } catch (const std::exception& e) {
        failure = classifyOpenFailure(e);
        if (failure == OpenFailure::Damaged && rebuilt) {
            reportAfterRebuild(table, QString::fromUtf8(e.what()), report);
            return false;
        }
        if (failure == OpenFailure::Access) {
            // A folder or a FIFO in the file's place: no rebuild helps, and only the user can move it.
            if (!platform::db::notARegularFile(table.filePath()).isEmpty())
                reportWithBox(table, QString::fromUtf8(e.what()), report, QString::fromUtf8(e.what()));
            else
                report(table, QString::fromUtf8(e.what()));
            return false;
        }
    }
    try {
        if (failure == OpenFailure::Busy) {
            // Locked by another user: wait once and try again; a rebuild would not help.
            const platform::ui::Notice notice(
                QStringLiteral("%1 is in use by another program. Ventrix tries again in a moment.")
                    .arg(QFileInfo(table.TableName()).fileName()));
            platform::time::pause(kBusyRetryPauseMs);
        } else {
            // Damaged: one rebuild with the window shown, then the step again.
            rebuilt = true;
            table.Close();
            ventrix::tableutility::RebuildTable(table.filePath(), false);
        }
        attempt(table, step);
        return true;
    } catch (const std::exception& e) {
        if (failure == OpenFailure::Damaged)
            reportAfterRebuild(table, QString::fromUtf8(e.what()), report);
        else
            report(table, QString::fromUtf8(e.what()));
        return false;
    }
}

NotActivatedReport notActivatedReport(const QString& unit, ventrix::errorlog::ErrorSink* log) {
    return [unit, log](const Table& table, const QString& reason) {
        const QString routine = QStringLiteral("ActivateTable");
        const QString closed =
            QStringLiteral("Warning: \rCould not activate the %1 database table.").arg(table.TableName());
        for (const QString& message : {reason, closed}) {
            if (log)
                log->logError(unit, routine, message, ventrix::errorlog::errBeep);
            else
                ventrix::tableutility::writeRebuildError(unit, routine, message, ventrix::errorlog::errBeep);
        }
    };
}

namespace {

// A table without its query indexes only reads slower: a failure is a row of the log.
void addQueryIndexesLogged(Table& table, const QString& folder, const QString& name,
                           const ActivationOptions& options) {
    if (!tableFileExists(folder, name))
        return;
    try {
        AttemptBusyWait wait(table.filePath());
        addQueryIndexes(folder, name);
    } catch (const std::exception& e) {
        const QString message =
            QStringLiteral("An index of %1 could not be made: %2. The table is used without it, which only "
                           "reads slower; the next start tries again.")
                .arg(name, QString::fromUtf8(e.what()));
        if (options.log)
            options.log->logError(options.unit, QStringLiteral("ActivateTable"), message,
                                  ventrix::errorlog::errLogOnly);
        else
            ventrix::tableutility::writeRebuildError(options.unit, QStringLiteral("ActivateTable"), message,
                                                     ventrix::errorlog::errLogOnly);
    }
}

} // namespace

bool activateTable(Table& table, const QStringList& primaryKey, const std::optional<IndexDef>& secondary,
                   bool create, const ActivationOptions& options) {
    table.Close();
    const QString folder = table.databaseFolder();
    const QString name = QFileInfo(table.TableName()).fileName();
    const NotActivatedReport report = notActivatedReport(options.unit, options.log);

    bool created = false;
    // A blank file is what a creation cut off by a crash leaves: it holds nothing to keep.
    if (create && (!tableFileExists(folder, name) || tableFileIsBlank(folder, name))) {
        createTable(folder, declarationToCreate(name, primaryKey, secondary));
        created = true;
    }
    if (!options.reportMissingFile && !tableFileExists(folder, name))
        return false;
    const bool addColumns = options.addColumns && !created;
    bool rebuilt = false;
    const bool structured = activationStep(
        table, rebuilt,
        [&] {
            if (!tableFileExists(folder, name))
                return;
            if (addMissingIndexes(folder, name, primaryKey, secondary))
                ventrix::tableutility::RebuildTable(table.filePath(), true);
            if (addColumns && options.columnsInStructureStep)
                options.addColumns(table);
        },
        report);
    if (!structured)
        return false;
    if (addColumns && !options.columnsInStructureStep && tableFileExists(folder, name))
        options.addColumns(table);
    addQueryIndexesLogged(table, folder, name, options);
    return activationStep(
        table, rebuilt,
        [&] {
            // A missing file is not damaged: it is reported, never rebuilt.
            if (!tableFileExists(folder, name))
                throw EDatabaseError(
                    QStringLiteral("The table %1 does not exist in \"%2\". Check the database "
                                   "path, or restore the table from a backup.")
                        .arg(name, folder),
                    SQLITE_CANTOPEN);
            table.Open();
        },
        report);
}

} // namespace ventrix::tableactivation
