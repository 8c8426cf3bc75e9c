/*
 * Shows UnitsConfig in a read-only grid that follows the current selection. Add, Edit and a
 * double-click open the unit-details dialog modally, each with its own header constant. Delete
 * removes the current unit, and Print previews the units report. The grid is refreshed after each
 * of these.
 */
#include "app/setup/QVNW_UnitMain.h"

#include "app/setup/QVNW_UnitEdit.h"
#include "app/setup/report/MaintenanceReport.h"
#include "common/CorvelInterface.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_UnitMain.h"

#include <new>

namespace qvnw {

namespace ui_ = platform::ui;

TFrm_Units::TFrm_Units(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrm_Units>()), dm_(dm) {
    ui->setupUi(this);
    grid_ = new platform::db::TableModel(dm.TBL_UnitsConfig, this);
    grid_->setReadOnly(true);
    ui->DBGrid->setModel(grid_);
    grid_->followSelection(ui->DBGrid->selectionModel());
    ui->DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->DBGrid, &QAbstractItemView::doubleClicked, this,
            [this] { openDetails(QString::fromLatin1(kEditUnitHeader)); });
    connect(ui->Cmd_Add, &QPushButton::clicked, this,
            [this] { openDetails(QString::fromLatin1(kAddUnitHeader)); });
    connect(ui->Cmd_Edit, &QPushButton::clicked, this,
            [this] { openDetails(QString::fromLatin1(kEditUnitHeader)); });
    connect(ui->Cmd_Delete, &QPushButton::clicked, this, [this] {
        deleteCurrentUnit(dm_.TBL_UnitsConfig);
        grid_->refresh();
    });
    connect(ui->Cmd_Print, &QPushButton::clicked, this, [this] {
        // The grid is disabled during the preview and re-enabled afterwards, even on failure.
        // After a successful preview the cursor returns to the first row.
        ui->DBGrid->setEnabled(false);
        try {
            previewUnits(dm_, this);
            dm_.TBL_UnitsConfig.First();
        } catch (const std::exception& e) {
            ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
        }
        ui->DBGrid->setEnabled(true);
    });
    connect(ui->Cmd_Close, &QPushButton::clicked, this, &QDialog::accept);
}

TFrm_Units::~TFrm_Units() = default;

// Runs the details dialog modally. An allocation failure is logged and any other failure is shown.
// The grid is refreshed in every case, so it reflects whatever the dialog saved.
void TFrm_Units::openDetails(const QString& header) {
    try {
        TFrm_UnitEdit details(dm_, header, this);
        ui_::execModal(details);
    } catch (const std::bad_alloc& e) {
        corvel::logError(QStringLiteral("UnitMain"), QStringLiteral("Cmd_EditClick"),
                         QString::fromUtf8(e.what()), 3);
    } catch (const std::exception& e) {
        ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
    }
    grid_->refresh();
}

} // namespace qvnw
