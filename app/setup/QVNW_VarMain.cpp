/*
 * Shows VarListModel's table in a read-only grid and opens TFRM_VarsEdit modally for Add and Edit.
 * Each model call from a button goes through run(), which shows any failure and then refreshes the
 * grid whatever happened. runVariableMaintenance shows the list modally and, only after the list
 * has been destroyed, tells a fresh VarListModel that maintenance has closed.
 */
#include "app/setup/QVNW_VarMain.h"

#include "app/setup/QVNW_VarEdit.h"
#include "app/setup/report/MaintenanceReport.h"
#include "common/CorvelInterface.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_VarMain.h"

#include <new>

namespace qvnw {

namespace ui_ = platform::ui;

TFRM_Vars::TFRM_Vars(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Vars>()), dm_(dm), model_(dm) {
    ui->setupUi(this);
    // The grid model is parented to the dialog, so Qt deletes it together with the dialog.
    grid_ = new platform::db::TableModel(model_.table(), this);
    grid_->setReadOnly(true);
    ui->DBGrid->setModel(grid_);
    grid_->followSelection(ui->DBGrid->selectionModel());
    ui->DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->DBGrid, &QAbstractItemView::doubleClicked, this,
            [this] { openDetails(QString::fromLatin1(kEditVariableHeader)); });
    connect(ui->Cmd_Add, &QPushButton::clicked, this, [this] {
        QString header;
        // add() supplies the header for the details. An empty header, including the one left when
        // add() threw, opens nothing.
        run([&] { header = model_.add(); });
        if (!header.isEmpty())
            openDetails(header);
    });
    connect(ui->Cmd_Edit, &QPushButton::clicked, this,
            [this] { openDetails(QString::fromLatin1(kEditVariableHeader)); });
    connect(ui->Cmd_Delete, &QPushButton::clicked, this, [this] { run([this] { model_.deleteCurrent(); }); });
    connect(ui->Cmd_Print, &QPushButton::clicked, this, [this] {
        // The grid is disabled while the preview runs. Only bad_alloc is caught and logged here;
        // afterwards run() moves the table to its first row and refreshes the grid.
        ui->DBGrid->setEnabled(false);
        try {
            previewVariables(dm_, this);
        } catch (const std::bad_alloc& e) {
            corvel::logError(QStringLiteral("VarMain"), QStringLiteral("Cmd_PrintClick"),
                             QString::fromUtf8(e.what()), 3);
        }
        run([this] { model_.table().First(); });
        ui->DBGrid->setEnabled(true);
    });
    connect(ui->Cmd_Close, &QPushButton::clicked, this, &QDialog::accept);
}

TFRM_Vars::~TFRM_Vars() = default;

void TFRM_Vars::run(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ui_::MessageDlg(platform::db::failureText(e), ui_::DialogType::Error, ui_::Buttons::OK);
    }
    grid_->refresh();
}

void TFRM_Vars::openDetails(const QString& header) {
    // Edit on an empty table does nothing, while any other header (Add's) opens the details even
    // then. The details live inside run(), so a failure in building or showing them is reported
    // and the grid is refreshed.
    if (header == QLatin1String(kEditVariableHeader) && model_.table().IsEmpty())
        return;
    run([&] {
        TFRM_VarsEdit details(dm_, header, this);
        ui_::execModal(details);
    });
}

void runVariableMaintenance(TDM_QVNW& dm, QWidget* parent) {
    {
        TFRM_Vars list(dm, parent);
        ui_::execModal(list);
    }
    VarListModel(dm).closed();
}

} // namespace qvnw
