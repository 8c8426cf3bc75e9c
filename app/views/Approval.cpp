/*
 * Sets the Approved flag of one data set with SQL UPDATEs on the MeanData and MeasData files
 * inside a single MultiTableTransaction. The data module's cursors are refreshed only after that
 * scope closes.
 */
#include "app/views/Approval.h"

#include "platform/db/DbErrors.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/Table.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

void SetDataSetApproved(TDM_QVNW& dm, int32_t measureKey, bool approved) {
    const QString meanPath = dm.TBL_Mean.filePath();
    const QString measPath = dm.TBL_Measure.filePath();
    const QString update = QStringLiteral("UPDATE %1 SET \"Approved\" = ? WHERE \"MeasureKey\" = ?");
    // Approved is written as 1 or 0, and the same two parameters serve both statements.
    const QVariantList params{qlonglong(approved ? 1 : 0), measureKey};
    {
        platform::db::MultiTableTransaction transaction(meanPath, {measPath});
        // When the mean file changes no row, the exception leaves before the MeasData update and
        // before commit.
        if (transaction.connection().execute(update.arg(transaction.table(meanPath)), params) == 0)
            throw platform::db::EDatabaseError(
                QStringLiteral("The data set %1 is no longer in MeanData.DB.").arg(measureKey));
        transaction.connection().execute(update.arg(transaction.table(measPath)), params);
        transaction.commit();
    }
    dm.TBL_Mean.Refresh();
    dm.TBL_Measure.Refresh();
}

} // namespace qvnw
