/*
 * Deletes units from a units table and drives one details session on the data module's
 * UnitsConfig.DB. The widget calls activate() when the details show, changed() and navigated() to
 * switch OK on and off, and ok() or cancel() to finish; the model is in adding mode when the
 * header equals kAddUnitHeader.
 */
#include "app/setup/UnitMaintenance.h"

#include "app/setup/VarMaintenance.h"
#include "common/CorvelInterface.h"
#include "platform/db/DbErrors.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::DataSetState;
using platform::db::Table;
namespace ui = platform::ui;

// The name is read only from a non-empty table. Answering No leaves the table alone; any failure,
// the empty table included, is logged with a fixed text instead of the exception's.
void deleteCurrentUnit(Table& units) {
    const QString name =
        units.IsEmpty() ? QString() : units.FieldByName(QStringLiteral("UnitName")).AsString();
    if (ui::MessageDlg(QStringLiteral("Are you sure you want to delete the unit : ") + name,
                       ui::DialogType::Confirmation, ui::Buttons::YesNo) != ui::mrYes)
        return;
    try {
        if (units.IsEmpty())
            throw platform::db::EDatabaseError(QStringLiteral("The table is empty."));
        platform::db::deleteOrRaise(units);
    } catch (const std::exception&) {
        corvel::logError(QStringLiteral("QVNW_Units"), QStringLiteral("Cmd_DeleteClick"),
                         QStringLiteral("There is no unit to delete!"), 1);
    }
}

UnitEditModel::UnitEditModel(TDM_QVNW& dm, const QString& header) : dm_(dm), header_(header) {}

Table& UnitEditModel::table() const {
    return dm_.TBL_UnitsConfig;
}

void UnitEditModel::activate() {
    Table& units = table();
    okEnabled_ = false;
    internalUnits_ = fieldOfEveryRow(units, QStringLiteral("UnitName"));
    // appended_ stops a second activation of the same details from appending another row.
    if (adding() && !appended_) {
        units.Append();
        appended_ = true;
    }
}

bool UnitEditModel::ok() {
    Table& units = table();
    if (units.State() == DataSetState::Browse)
        return true;
    try {
        platform::db::postOrRaise(units);
    } catch (const platform::db::EKeyViolation&) {
        ui::MessageDlg(
            QStringLiteral("The unit name you are trying to add already exists. The 'Add' operation "
                           "is cancled."),
            ui::DialogType::Warning, ui::Buttons::OK);
        if (units.State() != DataSetState::Browse)
            units.Cancel();
    }
    return true;
}

void UnitEditModel::cancel() {
    Table& units = table();
    if (units.State() != DataSetState::Browse)
        units.Cancel();
}

} // namespace qvnw
