/*
 * Keeps a table of measurement runs that began but did not finish, and removes the data sets those
 * runs left behind. mark records a run, creating the table on first use. clear drops a run, and
 * all and keys read the runs back in key order. RemoveUnfinishedDataSets reads every recorded run.
 * For each, in one transaction over the mean table, the cylinder table and the runs table, it
 * deletes the run's row and the data set rows that belong to it. It then tells the user each
 * outcome and refreshes both open tables.
 */
#include "app/measure/QVNW_UnfinishedRuns.h"

#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/FieldStorage.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <exception>

namespace qvnw {

namespace {

const QString kUnit = QStringLiteral("QVNW_Measure");
const QString kRoutine = QStringLiteral("RemoveUnfinishedDataSets");

QString runsTableName() {
    return QString::fromLatin1(ventrix::schema::kMeasureRunsTable);
}

QString whenText(const QDateTime& when) {
    // A fixed format for the time shown in the messages.
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The engine's name for the row that tells the user, or its number when it has none.
QString engineText(TDM_QVNW& dm, int32_t engineNo) {
    // The lookup runs only on an active Engines table. An empty name falls back to the number:
    // engine 7 without a name gives "no. 7".
    QString name;
    if (dm.TBL_Engines.Active())
        name =
            dm.TBL_Engines.Lookup(QStringLiteral("IDNumber"), {engineNo}, QStringLiteral("Name")).toString();
    return name.isEmpty() ? QStringLiteral("no. %1").arg(engineNo)
                          : QStringLiteral("\"%1\" (no. %2)").arg(name).arg(engineNo);
}

// Deletes the run's row and, when its data set is the one the run began (same key and engine), the data
// set's rows of both tables, all in one transaction. True when rows of a data set went.
bool removeRun(const QString& meanPath, const QString& measPath, const QString& runsPath,
               const UnfinishedRun& run) {
    // Opens the mean table together with the other two, so that every delete below commits
    // together or not at all.
    platform::db::MultiTableTransaction transaction(meanPath, {measPath, runsPath});
    platform::db::Connection& c = transaction.connection();
    const QString mean = transaction.table(meanPath);
    const QString meas = transaction.table(measPath);
    platform::db::Statement owner =
        c.prepare(QStringLiteral("SELECT \"EngineNo\" FROM %1 WHERE \"MeasureKey\" = ?").arg(mean));
    owner.bindAll({run.key});
    // The mean row counts as the run's only when its EngineNo matches, so a data set of another
    // engine under the same key is kept.
    const bool meanRowIsTheRuns = owner.next() && !owner.isNull(0) && owner.int64(0) == run.engineNo;
    // The second query runs only when the first did not match, to tell "another engine's set"
    // apart from "no mean row at all".
    const bool meanRowExists = meanRowIsTheRuns || [&] {
        platform::db::Statement any =
            c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE \"MeasureKey\" = ?").arg(mean));
        any.bindAll({run.key});
        return any.next();
    }();
    int removed = 0;
    if (meanRowIsTheRuns)
        removed += c.execute(QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(mean), {run.key});
    // Cylinder rows without their mean row are what is left of the run as well.
    if (meanRowIsTheRuns || !meanRowExists)
        removed += c.execute(QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(meas), {run.key});
    // The run's row is deleted in every case, so the run is not processed again.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(transaction.table(runsPath)),
              {run.key});
    transaction.commit();
    // Sums the deleted mean and cylinder rows. The result is false when only the run's row went,
    // for example when the key now belongs to another engine's set.
    return removed > 0;
}

} // namespace

UnfinishedRuns::UnfinishedRuns(QString dataFolder) : folder_(std::move(dataFolder)) {}

QString UnfinishedRuns::tablePath() const {
    return platform::db::resolveTablePath(folder_, runsTableName());
}

void UnfinishedRuns::mark(const UnfinishedRun& run) {
    if (!platform::db::tableExists(folder_, runsTableName()))
        platform::db::createTable(folder_, ventrix::schema::measureRunsTable());
    platform::db::Connection c = platform::db::Connection::open(tablePath());
    // INSERT OR REPLACE means marking the same key again overwrites its row instead of adding a
    // second one.
    c.execute(QStringLiteral("INSERT OR REPLACE INTO \"%1\" (\"MeasureKey\", \"EngineNo\", \"Cylinders\", "
                             "\"MeasureDate\", \"MeasureTime\") VALUES (?, ?, ?, ?, ?)")
                  .arg(c.tableName()),
              {run.key, run.engineNo, run.cylinders, platform::db::dateToStored(run.measured.date()),
               platform::db::timeToStored(run.measured.time())});
}

void UnfinishedRuns::clear(int32_t key) {
    // Without the table no run was ever marked, so there is nothing to clear.
    if (!platform::db::tableExists(folder_, runsTableName()))
        return;
    platform::db::Connection c = platform::db::Connection::open(tablePath());
    c.execute(QStringLiteral("DELETE FROM \"%1\" WHERE \"MeasureKey\" = ?").arg(c.tableName()), {key});
}

QList<UnfinishedRun> UnfinishedRuns::all() const {
    QList<UnfinishedRun> runs;
    if (!platform::db::tableExists(folder_, runsTableName()))
        return runs;
    platform::db::Connection c = platform::db::Connection::open(tablePath());
    platform::db::Statement st =
        c.prepare(QStringLiteral("SELECT \"MeasureKey\", \"EngineNo\", \"Cylinders\", \"MeasureDate\", "
                                 "\"MeasureTime\" FROM \"%1\" ORDER BY \"MeasureKey\"")
                      .arg(c.tableName()));
    while (st.next()) {
        UnfinishedRun run;
        // The key is read as 64-bit and narrowed to the 32-bit key type.
        run.key = int32_t(st.int64(0));
        run.engineNo = int32_t(st.int64(1));
        run.cylinders = st.text(2);
        // Date and time are stored in separate fields and joined here into one QDateTime.
        run.measured =
            QDateTime(platform::db::nativeFromStored(platform::db::FieldKind::Date, st.value(3)).toDate(),
                      platform::db::nativeFromStored(platform::db::FieldKind::Time, st.value(4)).toTime());
        runs.append(run);
    }
    return runs;
}

QSet<int32_t> UnfinishedRuns::keys() const {
    QSet<int32_t> keys;
    // Built from all(), so every call reads the whole table.
    for (const UnfinishedRun& run : all())
        keys.insert(run.key);
    return keys;
}

QList<int32_t> RemoveUnfinishedDataSets(TDM_QVNW& dm) {
    QList<int32_t> removed;
    const UnfinishedRuns runs(dm.DataFolder);
    QList<UnfinishedRun> unfinished;
    // When the list cannot be read, the failure is reported and nothing is removed, since no data
    // set can be matched without it.
    try {
        unfinished = runs.all();
    } catch (const std::exception& e) {
        corvel::logError(kUnit, kRoutine,
                         QStringLiteral("The measurement runs that did not finish could not be read from %1: "
                                        "%2. Data sets of such runs may be incomplete; check the newest data "
                                        "sets before you use them.")
                             .arg(runs.tablePath(), QString::fromUtf8(e.what())),
                         corvel::errSimpleBox);
        return removed;
    }
    // When there are no runs, or either data table is closed, the run rows stay for a later start.
    if (unfinished.isEmpty() || !dm.TBL_Mean.Active() || !dm.TBL_Measure.Active())
        return removed;
    for (const UnfinishedRun& run : unfinished) {
        const QString which = QStringLiteral("data set %1 of engine %2 (cylinders %3, measured %4)")
                                  .arg(run.key)
                                  .arg(engineText(dm, run.engineNo), run.cylinders, whenText(run.measured));
        try {
            // A run whose removal deleted no data set rows is skipped without a message, though
            // its run row is gone.
            if (!removeRun(dm.TBL_Mean.filePath(), dm.TBL_Measure.filePath(), runs.tablePath(), run))
                continue;
            removed.append(run.key);
            corvel::logError(
                kUnit, kRoutine,
                QStringLiteral("The measurement of %1 did not finish: the program was ended or the "
                               "computer stopped during it. Its incomplete data set was deleted; "
                               "measure the engine again.")
                    .arg(which),
                corvel::errSimpleBox);
        } catch (const std::exception& e) {
            // A failure for one run is reported and the loop goes on with the next run.
            corvel::logError(
                kUnit, kRoutine,
                QStringLiteral("The measurement of %1 did not finish, and its incomplete data set "
                               "could not be deleted: %2. Do not use this data set; the next "
                               "start tries again.")
                    .arg(which, QString::fromUtf8(e.what())),
                corvel::errSimpleBox);
        }
    }
    // The deletes went through a separate connection, so the open tables are refreshed to drop the
    // removed rows.
    dm.TBL_Mean.Refresh();
    dm.TBL_Measure.Refresh();
    return removed;
}

} // namespace qvnw
