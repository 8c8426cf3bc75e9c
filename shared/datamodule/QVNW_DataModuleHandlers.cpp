// Event handlers of the main data module's tables.

#include "shared/datamodule/PerformanceVariableDefaults.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"

#include "platform/db/RestructureTransaction.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/TableFile.h"

namespace qvnw {

using platform::db::DataSetState;
using platform::db::EDatabaseError;
using platform::db::Table;

void TDM_QVNWTables::TablesAfterPost(Table& dataSet) {
    dataSet.FlushBuffers();
}

namespace {

// Brings a cursor to browse state as a change of its filter would: a changed edit is posted, else dropped.
// A post its BeforePost refuses stops the work, with the edit kept for the user to mend.
void checkBrowseMode(Table& table) {
    if (!table.Active() || table.State() == DataSetState::Browse)
        return;
    if (!table.Modified())
        table.Cancel();
    else if (!table.Post())
        throw EDatabaseError(QStringLiteral("The pending change to %1 was refused, so nothing was deleted. "
                                            "Correct or cancel the change and try again.")
                                 .arg(table.TableName()));
}

} // namespace

void TDM_QVNWTables::TBL_MeanBeforeDelete(Table& dataSet) {
    const QVariant key = dataSet.FieldByName(QStringLiteral("MeasureKey")).Value();
    const qint64 rowid = dataSet.GetBookmark().rowid;
    const QString meanPath = dataSet.filePath();
    const QString measPath = TBL_Measure.filePath();
    const bool hasCylinderTable =
        platform::db::tableFileExists(TBL_Measure.databaseFolder(), TBL_Measure.TableName());
    checkBrowseMode(TBL_Measure);
    const platform::db::SavedCursorState restore(TBL_Measure, platform::db::SavedCursorState::Row::Keep);
    try {
        // Cylinder rows and the mean row go in one transaction: a failure part-way deletes nothing. The
        // cursor's own delete that follows finds its row gone already.
        platform::db::MultiTableTransaction transaction(meanPath, hasCylinderTable ? QStringList{measPath}
                                                                                   : QStringList{});
        if (hasCylinderTable)
            transaction.connection().execute(
                QStringLiteral("DELETE FROM %1 WHERE \"MeasureKey\" = ?").arg(transaction.table(measPath)),
                {key});
        transaction.connection().execute(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(transaction.table(meanPath)), {rowid});
        transaction.commit();
    } catch (const std::exception& e) {
        throw EDatabaseError(QStringLiteral("Could not delete the data set %1: %2 Nothing was deleted. Close "
                                            "the programs that use the data tables and try again.")
                                 .arg(key.toString(), QString::fromUtf8(e.what())));
    }
    if (TBL_Measure.Active()) {
        TBL_Measure.Refresh();
        TBL_Measure.First();
    }
}

void TDM_QVNWTables::TBL_PerformanceVariablesAfterOpen(Table& dataSet) {
    const QString field = QStringLiteral("VarName");
    for (const char* name : kDefaultPerformanceVarNames) {
        const QString varName = QLatin1String(name);
        if (dataSet.Locate(field, varName))
            continue;
        platform::db::appendAndPost(dataSet, [&] { dataSet.FieldByName(field).setAsString(varName); });
    }
    dataSet.First();
}

void TDM_QVNWTables::TBL_AnalyzeRangeSetupNewRecord(Table& dataSet) {
    if (!rangeDialog_)
        return;
    const QString engineName =
        rangeDialog_->selectedEngineName ? rangeDialog_->selectedEngineName() : QString();
    if (!TBL_Engines.Active())
        return;
    const QVariant id = TBL_Engines.Lookup(QStringLiteral("Name"), {engineName}, QStringLiteral("IDNumber"));
    if (!id.isValid() || id.isNull())
        return;
    dataSet.FieldByName(QStringLiteral("EngineNo")).setValue(id);
    if (rangeDialog_->enableOk)
        rangeDialog_->enableOk();
}

void TDM_QVNWTables::TBL_AnalyzeRangeSetupAfterEdit(Table&) {
    if (rangeDialog_ && rangeDialog_->enableOk)
        rangeDialog_->enableOk();
}

} // namespace qvnw
