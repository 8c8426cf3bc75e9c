/*
 * Runs a dialog that lists report template files from a DynamicReportEditModel built on the data
 * folder. The list's current row is passed to the model, and Edit and New hand the model this
 * dialog as parent, then rebuild the list.
 */
#include "app/reports/QVNW_DynamicReportEdit.h"

#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_DynamicReportEdit.h"

namespace qvnw {

TFRM_DynamicReportEdit::TFRM_DynamicReportEdit(const QString& dataFolder, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_DynamicReportEdit>()), model_(dataFolder) {
    ui->setupUi(this);
    connect(ui->ShellList_Reports, &QListWidget::currentRowChanged, this,
            [this](int row) { model_.select(row); });
    connect(ui->BTN_Edit, &QPushButton::clicked, this, [this] {
        model_.edit(this);
        refresh();
    });
    connect(ui->BTN_New, &QPushButton::clicked, this, [this] {
        model_.newTemplate(this);
        refresh();
    });
    connect(ui->BTN_OK, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

TFRM_DynamicReportEdit::~TFRM_DynamicReportEdit() = default;

void TFRM_DynamicReportEdit::refresh() {
    // Blocked so that clear, addItems and setCurrentRow do not send passing rows, such as -1 after
    // clear, on to model_.select.
    const QSignalBlocker block(ui->ShellList_Reports);
    ui->ShellList_Reports->clear();
    ui->ShellList_Reports->addItems(model_.files());
    ui->ShellList_Reports->setCurrentRow(model_.current());
}

void runDynamicReportEdit(TDM_QVNW& dm, QWidget* parent, TemplateDesignerOpener opener) {
    // The dialog lives on the stack, so it is destroyed as soon as execModal returns.
    TFRM_DynamicReportEdit list(dm.DataFolder, parent);
    list.setDesignerOpener(std::move(opener));
    platform::ui::execModal(list);
}

} // namespace qvnw
