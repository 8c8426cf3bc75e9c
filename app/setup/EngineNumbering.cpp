/*
 * Keeps engine numbers and names consistent between Engines.DB and the tables that refer to an
 * engine. The multi-table changes (delete, swap, rename) open one EngineTransaction over
 * Engines.DB and each dependent table whose file exists, run their SQL on its connection and
 * commit. Only after that do they move the data module's cursors to the new contents. A failure
 * inside that work is rethrown as an EDatabaseError built by failed(). renameEnginesType,
 * dataSetCount and otherEngineNamed instead open their own connection on a single file.
 */
#include "app/setup/EngineNumbering.h"

#include "base/schema/TableNames.h"
#include "platform/db/DbErrors.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/db/TableFile.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QHash>
#include <QList>
#include <utility>

namespace qvnw::setup {

using platform::db::Connection;
using platform::db::EDatabaseError;
using platform::db::MultiTableTransaction;
using platform::db::Table;

namespace {

namespace names = ventrix::schema;

// True when the table's file is present in its database folder; a table with no file has nothing
// to count.
bool hasFile(const Table& table) {
    return platform::db::tableFileExists(table.databaseFolder(), table.TableName());
}

// The tables besides Engines.DB that name an engine by its number: its data sets, its load ranges, its
// trend and XY-plot definitions and the marks of its unfinished measurements.
const char* const kNumberedTables[] = {names::kMeanDataTable, names::kAnalyzeRangeSetupTable,
                                       names::kTrendConfigTable, names::kXYPlotTable,
                                       names::kMeasureRunsTable};

// The paths of the named tables that exist in the data folder.
QStringList existingTables(const QString& folder, std::initializer_list<const char*> tables) {
    // Tables with no file are left out, so the transaction opens only files that exist.
    QStringList paths;
    for (const char* table : tables)
        if (platform::db::tableFileExists(folder, QLatin1String(table)))
            paths << platform::db::resolveTablePath(folder, QLatin1String(table));
    return paths;
}

// One transaction over Engines.DB and every table that names an engine, where it exists.
class EngineTransaction {
public:
    // The members are initialised in declaration order: folder_, then engines_, then others_, and
    // transaction_ last. others_ needs folder_, and transaction_ needs both paths, so moving the
    // declarations would hand them empty values. MeasData and EngineChannels are in the
    // transaction but not in kNumberedTables. Their rows are reached by MeasureKey and by engine
    // name, not by EngineNo.
    explicit EngineTransaction(TDM_QVNW& dm)
        : folder_(dm.TBL_Engines.databaseFolder()), engines_(dm.TBL_Engines.filePath()),
          others_(existingTables(folder_, {names::kMeanDataTable, names::kMeasDataTable,
                                           names::kAnalyzeRangeSetupTable, names::kTrendConfigTable,
                                           names::kXYPlotTable, names::kMeasureRunsTable,
                                           names::kEngineChannelsTable})),
          transaction_(engines_, others_) {}

    Connection& sql() { return transaction_.connection(); }
    QString engines() const { return transaction_.table(engines_); }
    // The SQL table of one of the tables, or empty when the data folder has no such file.
    QString table(const char* name) const {
        // Paths are matched by base name with letter case ignored, so the caller's table name
        // finds its file however the path is spelled.
        for (const QString& path : others_)
            if (platform::db::tableBaseName(path).compare(platform::db::tableBaseName(QLatin1String(name)),
                                                          Qt::CaseInsensitive) == 0)
                return transaction_.table(path);
        return {};
    }

    // Gives engine numbers by the map old -> new, through negative numbers so no two rows ever share one,
    // in Engines.DB and in every table that names an engine by its number.
    void renumber(const QList<std::pair<int, int>>& moves) {
        // Engines.DB holds the number in IDNumber; every other numbered table holds it in
        // EngineNo.
        QList<std::pair<QString, QString>> columns{{engines(), QStringLiteral("\"IDNumber\"")}};
        for (const char* name : kNumberedTables)
            if (const QString t = table(name); !t.isEmpty())
                columns.append({t, QStringLiteral("\"EngineNo\"")});
        for (const auto& [t, column] : columns) {
            // Each move first writes the negated target. For a swap of 2 and 3: rows with 2 become
            // -3, then rows with 3 become -2. The rows already at -3 no longer match 3, so they
            // are not moved twice. Updating straight to 3 would let the second move turn them back
            // into 2.
            for (const auto& [from, to] : moves)
                sql().execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(t, column),
                              {-to, from});
            // Second pass per table: -3 and -2 become 3 and 2 once all moves of that table are
            // done.
            sql().execute(QStringLiteral("UPDATE %1 SET %2 = -%2 WHERE %2 < 0").arg(t, column));
        }
    }

    void commit() { transaction_.commit(); }

private:
    QString folder_, engines_;
    QStringList others_;
    MultiTableTransaction transaction_;
};

// Puts the cursors on the files' new contents; Engines.DB on the engine now numbered engineNo, else the last.
void reread(TDM_QVNW& dm, int engineNo) {
    // Each active dependent table is re-read and put on its first row, since rows may have been
    // deleted or renumbered.
    for (Table* table : {&dm.TBL_Mean, &dm.TBL_Measure, &dm.TBL_AnalyzeRangeSetup, &dm.TBL_TrendConfig,
                         &dm.TBL_XYPlotConfig, &dm.TBL_EngineChannels})
        if (table->Active()) {
            table->Refresh();
            table->First();
        }
    Table& engines = dm.TBL_Engines;
    engines.Refresh();
    // After a delete, the engine now carrying the deleted number has taken its place. When the
    // last engine was deleted, no row has that number and the cursor goes to the last engine.
    if (!engines.FindKey({engineNo}))
        engines.Last();
}

// Used only in the catch blocks, which are reached before commit() has returned.
EDatabaseError failed(const QString& what, const std::exception& e) {
    return EDatabaseError(QStringLiteral("%1: %2 Nothing was changed. Close the programs that use the engine "
                                         "and data tables and try again.")
                              .arg(what, QString::fromUtf8(e.what())));
}

} // namespace

void renameEnginesType(TDM_QVNW& dm, const QString& from, const QString& to) {
    Table& engines = dm.TBL_Engines;
    try {
        // A single UPDATE on Engines.DB, outside EngineTransaction; no other table names an engine
        // by its type.
        Connection connection = Connection::open(engines.filePath());
        connection.execute(QStringLiteral("UPDATE \"%1\" SET \"EngineType\" = ? WHERE \"EngineType\" = ?")
                               .arg(connection.tableName()),
                           {to, from});
    } catch (const std::exception& e) {
        throw EDatabaseError(
            QStringLiteral("The engines of type \"%1\" could not be given its new name \"%2\": %3 "
                           "Choose the type again on each of its engines.")
                .arg(from, to, QString::fromUtf8(e.what())));
    }
    // In Browse the cursor is re-read and returned to its engine by number (0 when the table is
    // empty). Otherwise an edit or insert is pending, and its buffer is updated instead of
    // refreshing under it.
    if (engines.State() == platform::db::DataSetState::Browse) {
        const int current =
            engines.IsEmpty() ? 0 : engines.FieldByName(QStringLiteral("IDNumber")).AsInteger();
        engines.Refresh();
        engines.FindKey({current});
    } else if (engines.FieldByName(QStringLiteral("EngineType")).AsString() == from) {
        // The pending edit would otherwise write the old name back.
        engines.FieldByName(QStringLiteral("EngineType")).setAsString(to);
    }
}

int dataSetCount(TDM_QVNW& dm, int engineNo) {
    // With no MeanData file the engine has no data sets, so the count is 0.
    if (!hasFile(dm.TBL_Mean))
        return 0;
    Connection connection = Connection::open(dm.TBL_Mean.filePath());
    platform::db::Statement count = connection.prepare(
        QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"EngineNo\" = ?").arg(connection.tableName()));
    count.bind(1, engineNo);
    return count.next() ? int(count.int64(0)) : 0;
}

void deleteEngineWithDataSets(TDM_QVNW& dm, int engineNo) {
    Table& engines = dm.TBL_Engines;
    // A pending edit is dropped, not posted, because its engine may be the one being deleted.
    if (engines.State() != platform::db::DataSetState::Browse)
        engines.Cancel();
    try {
        EngineTransaction t(dm);
        const QString mean = t.table(names::kMeanDataTable);
        const QString meas = t.table(names::kMeasDataTable);
        // The MeasData rows must go first: they are found through the engine's MeanData rows,
        // which the next loop deletes.
        if (!meas.isEmpty() && !mean.isEmpty())
            t.sql().execute(
                QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" IN (SELECT \"MeasureKey\" FROM "
                               "%2 WHERE \"EngineNo\" = ?)")
                    .arg(meas, mean),
                {engineNo});
        // The rows that name it go with it: by number, and its channels by its name.
        for (const char* name : kNumberedTables)
            if (const QString table = t.table(name); !table.isEmpty())
                t.sql().execute(QStringLiteral("DELETE FROM %1 WHERE \"EngineNo\" = ?").arg(table),
                                {engineNo});
        // The channels are deleted before the engine row, because the subquery reads the engine's
        // Name from Engines.DB.
        if (const QString channels = t.table(names::kEngineChannelsTable); !channels.isEmpty())
            t.sql().execute(QStringLiteral("DELETE FROM %1 WHERE \"EngineName\" IN (SELECT \"Name\" FROM %2 "
                                           "WHERE \"IDNumber\" = ?)")
                                .arg(channels, t.engines()),
                            {engineNo});
        t.sql().execute(QStringLiteral("DELETE FROM %1 WHERE \"IDNumber\" = ?").arg(t.engines()), {engineNo});

        QList<std::pair<int, int>> moves;
        {
            platform::db::Statement rest = t.sql().prepare(
                QStringLiteral("SELECT \"IDNumber\" FROM %1 ORDER BY \"IDNumber\"").arg(t.engines()));
            // The remaining numbers are read in ascending order and compared with 1, 2, 3, and so
            // on. Deleting 2 out of 1, 2, 3, 4 leaves 1, 3, 4, which gives the moves 3→2 and 4→3.
            for (int next = 1; rest.next(); ++next)
                if (const int number = int(rest.int64(0)); number != next)
                    moves.append({number, next});
        }
        t.renumber(moves);
        t.commit();
    } catch (const std::exception& e) {
        throw failed(QStringLiteral("Could not delete engine %1").arg(engineNo), e);
    }
    // reread(dm, 2) in that example puts the cursor on the former engine 3.
    reread(dm, engineNo);
}

void renameEngine(TDM_QVNW& dm, int engineNo, const QString& from, const QString& to) {
    try {
        EngineTransaction t(dm);
        // The engine row is matched by number, while its channels are matched by the old name,
        // which they still hold.
        t.sql().execute(QStringLiteral("UPDATE %1 SET \"Name\" = ? WHERE \"IDNumber\" = ?").arg(t.engines()),
                        {to, engineNo});
        if (const QString channels = t.table(names::kEngineChannelsTable); !channels.isEmpty())
            t.sql().execute(
                QStringLiteral("UPDATE %1 SET \"EngineName\" = ? WHERE \"EngineName\" = ?").arg(channels),
                {to, from});
        t.commit();
    } catch (const std::exception& e) {
        throw failed(QStringLiteral("Could not rename engine \"%1\" to \"%2\"").arg(from, to), e);
    }
    // The engine cursor is left alone so its pending edit survives; only the channel table is
    // re-read.
    if (dm.TBL_EngineChannels.Active())
        dm.TBL_EngineChannels.Refresh();
}

bool otherEngineNamed(TDM_QVNW& dm, int engineNo, const QString& name) {
    Connection connection = Connection::open(dm.TBL_Engines.filePath());
    // "IS NOT" also compares correctly when either side is NULL, where "<>" would yield NULL and
    // drop the row. The name is folded on both sides, so the comparison ignores letter case.
    platform::db::Statement st = connection.prepare(
        QStringLiteral("SELECT 1 FROM \"%1\" WHERE vx_fold(\"Name\") = vx_fold(?) AND \"IDNumber\" IS NOT ?")
            .arg(connection.tableName()));
    st.bindAll({name, engineNo});
    return st.next();
}

void swapEngineNumbers(TDM_QVNW& dm, int a, int b) {
    Table& engines = dm.TBL_Engines;
    // A pending edit is posted first, so it is stored before its engine's number changes. If the
    // post fails, it raises before any renumbering.
    if (engines.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(engines);
    try {
        EngineTransaction t(dm);
        t.renumber({{a, b}, {b, a}});
        t.commit();
    } catch (const std::exception& e) {
        throw failed(QStringLiteral("Could not exchange engines %1 and %2").arg(a).arg(b), e);
    }
    // The engine that had number a now has number b. Swapping 1 and 3 leaves the cursor on the
    // former engine 1, now 3.
    reread(dm, b);
}

int nextEngineNumber(TDM_QVNW& dm) {
    Table& engines = dm.TBL_Engines;
    // keep is held until the function returns, spanning the Last and FindKey moves below.
    const platform::db::SavedCursorState keep(engines);
    if (engines.RecordCount() == 0)
        return 1;
    engines.Last();
    // One past the last engine's number, stepped on while FindKey finds it taken. With a last
    // engine of 5 and no 6, the result is 6.
    int number = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger() + 1;
    while (engines.FindKey({number}))
        ++number;
    return number;
}

} // namespace qvnw::setup
