#include "app/setup/EngineNumbering.h"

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

bool hasFile(const Table& table) {
    return platform::db::tableFileExists(table.databaseFolder(), table.TableName());
}

// One transaction over Engines.DB and, where they exist, MeanData.DB and MeasData.DB.
class EngineTransaction {
public:
    explicit EngineTransaction(TDM_QVNW& dm)
        : engines_(dm.TBL_Engines.filePath()),
          mean_(hasFile(dm.TBL_Mean) ? dm.TBL_Mean.filePath() : QString()),
          meas_(hasFile(dm.TBL_Measure) ? dm.TBL_Measure.filePath() : QString()),
          transaction_(engines_, others()) {}

    Connection& sql() { return transaction_.connection(); }
    QString engines() const { return transaction_.table(engines_); }
    bool hasDataSets() const { return !mean_.isEmpty(); }
    QString mean() const { return transaction_.table(mean_); }
    bool hasCylinders() const { return !meas_.isEmpty(); }
    QString meas() const { return transaction_.table(meas_); }

    // Gives engine numbers by the map old -> new, through negative numbers so no two rows ever share one.
    void renumber(const QList<std::pair<int, int>>& moves) {
        for (const auto& [from, to] : moves) {
            sql().execute(
                QStringLiteral("UPDATE %1 SET \"IDNumber\" = ? WHERE \"IDNumber\" = ?").arg(engines()),
                {-to, from});
            if (hasDataSets())
                sql().execute(
                    QStringLiteral("UPDATE %1 SET \"EngineNo\" = ? WHERE \"EngineNo\" = ?").arg(mean()),
                    {-to, from});
        }
        sql().execute(QStringLiteral("UPDATE %1 SET \"IDNumber\" = -\"IDNumber\" WHERE \"IDNumber\" < 0")
                          .arg(engines()));
        if (hasDataSets())
            sql().execute(QStringLiteral("UPDATE %1 SET \"EngineNo\" = -\"EngineNo\" WHERE \"EngineNo\" < 0")
                              .arg(mean()));
    }

    void commit() { transaction_.commit(); }

private:
    QStringList others() const {
        QStringList files;
        if (!mean_.isEmpty())
            files << mean_;
        if (!meas_.isEmpty())
            files << meas_;
        return files;
    }

    QString engines_, mean_, meas_;
    MultiTableTransaction transaction_;
};

// Puts the cursors on the files' new contents; Engines.DB on the engine now numbered engineNo, else the last.
void reread(TDM_QVNW& dm, int engineNo) {
    for (Table* table : {&dm.TBL_Mean, &dm.TBL_Measure})
        if (table->Active()) {
            table->Refresh();
            table->First();
        }
    Table& engines = dm.TBL_Engines;
    engines.Refresh();
    if (!engines.FindKey({engineNo}))
        engines.Last();
}

EDatabaseError failed(const QString& what, const std::exception& e) {
    return EDatabaseError(QStringLiteral("%1: %2 Nothing was changed. Close the programs that use the engine "
                                         "and data tables and try again.")
                              .arg(what, QString::fromUtf8(e.what())));
}

} // namespace

void renameEnginesType(TDM_QVNW& dm, const QString& from, const QString& to) {
    Table& engines = dm.TBL_Engines;
    try {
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
    if (engines.State() != platform::db::DataSetState::Browse)
        engines.Cancel();
    try {
        EngineTransaction t(dm);
        if (t.hasCylinders() && t.hasDataSets())
            t.sql().execute(
                QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" IN (SELECT \"MeasureKey\" FROM "
                               "%2 WHERE \"EngineNo\" = ?)")
                    .arg(t.meas(), t.mean()),
                {engineNo});
        if (t.hasDataSets())
            t.sql().execute(QStringLiteral("DELETE FROM %1 WHERE \"EngineNo\" = ?").arg(t.mean()),
                            {engineNo});
        t.sql().execute(QStringLiteral("DELETE FROM %1 WHERE \"IDNumber\" = ?").arg(t.engines()), {engineNo});

        QList<std::pair<int, int>> moves;
        {
            platform::db::Statement rest = t.sql().prepare(
                QStringLiteral("SELECT \"IDNumber\" FROM %1 ORDER BY \"IDNumber\"").arg(t.engines()));
            for (int next = 1; rest.next(); ++next)
                if (const int number = int(rest.int64(0)); number != next)
                    moves.append({number, next});
        }
        t.renumber(moves);
        t.commit();
    } catch (const std::exception& e) {
        throw failed(QStringLiteral("Could not delete engine %1").arg(engineNo), e);
    }
    reread(dm, engineNo);
}

void swapEngineNumbers(TDM_QVNW& dm, int a, int b) {
    Table& engines = dm.TBL_Engines;
    if (engines.State() != platform::db::DataSetState::Browse)
        platform::db::postOrRaise(engines);
    try {
        EngineTransaction t(dm);
        t.renumber({{a, b}, {b, a}});
        t.commit();
    } catch (const std::exception& e) {
        throw failed(QStringLiteral("Could not exchange engines %1 and %2").arg(a).arg(b), e);
    }
    reread(dm, b);
}

int nextEngineNumber(TDM_QVNW& dm) {
    Table& engines = dm.TBL_Engines;
    const platform::db::SavedCursorState keep(engines);
    if (engines.RecordCount() == 0)
        return 1;
    engines.Last();
    int number = engines.FieldByName(QStringLiteral("IDNumber")).AsInteger() + 1;
    while (engines.FindKey({number}))
        ++number;
    return number;
}

} // namespace qvnw::setup
