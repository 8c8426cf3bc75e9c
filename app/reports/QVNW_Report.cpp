/*
 * Runs the report dialog, a window over ReportDialogModel. Each button calls the model and then
 * refresh, which redraws the list, printer line, description, button states and status bar from
 * the model. The model is given a wizard runner so that it can show the Report Wizard with this
 * dialog as parent. runReportDialog fills CompositeSources from the executable's version resource
 * and opens the dialog modally.
 */
#include "app/reports/QVNW_Report.h"

#include "app/reports/QVNW_ReportWizard.h"
#include "base/versioninfo/VersionInfo.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_Report.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>

namespace qvnw {

TFRM_Report::TFRM_Report(TDM_QVNW& dm, bool dataSetOpen, CompositeSources sources, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_Report>()), model_(dm, dataSetOpen, std::move(sources)) {
    ui->setupUi(this);
    // Without this runner the model's New and Edit do nothing, because the model has no other way
    // to show the wizard.
    model_.setWizardRunner([this](ReportWizardModel& wizard) { runReportWizard(wizard, this); });
    // Wraps each action so that refresh always follows it; the action is captured by value into
    // the slot.
    const auto act = [this](QPushButton* button, std::function<void()> action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            action();
            refresh();
        });
    };
    act(ui->BTN_Preview, [this] { model_.preview(); });
    act(ui->BTN_Print, [this] { model_.print(); });
    act(ui->BTN_Export_PDF, [this] { model_.createPdf(); });
    act(ui->BTN_EditReport, [this] { model_.editReport(); });
    act(ui->BTN_NewReport, [this] { model_.newReport(); });
    act(ui->BTN_DeleteReport, [this] { model_.deleteReport(); });
    act(ui->BTN_PrinterSetup, [this] { printerSetup(); });
    act(ui->BTN_Help, [] {
        platform::ui::ShowMessage(
            QStringLiteral("Help system is not yet implemented, please refer to User's Manual"));
    });
    connect(ui->BTN_Done, &QPushButton::clicked, this, &QDialog::accept);
    // The buttons follow every change of the current row, by mouse or keyboard.
    connect(ui->OvcDbColumnList_Reports, &QListWidget::currentRowChanged, this, [this](int row) {
        // Skips -1 (no row) and the row the model already stands on; a needless select would move
        // the cursor back to First and step again.
        if (row >= 0 && row != model_.current()) {
            model_.select(row);
            refresh();
        }
    });
    refresh();
}

TFRM_Report::~TFRM_Report() = default;

void TFRM_Report::refresh() {
    const QStringList names = model_.names();
    QListWidget* list = ui->OvcDbColumnList_Reports;
    // The list is rebuilt only when the names differ. The count is compared first, so item(i) is
    // always in range during the text loop.
    if (list->count() != names.size() || [&] {
            for (int i = 0; i < names.size(); ++i)
                if (list->item(i)->text() != names[i])
                    return true;
            return false;
        }()) {
        QSignalBlocker block(list);
        list->clear();
        list->addItems(names);
    }
    {
        // Blocked so that setting the model's row does not come back through currentRowChanged
        // into select.
        QSignalBlocker block(list);
        list->setCurrentRow(model_.current());
    }
    ui->StaticText_Printer->setText(model_.printerText());
    ui->DBMemo_ReportDescription->setPlainText(model_.description());
    ui->BTN_Preview->setEnabled(model_.previewEnabled());
    ui->BTN_Print->setEnabled(model_.printEnabled());
    ui->BTN_PrinterSetup->setEnabled(model_.setupEnabled());
    ui->BTN_Export_PDF->setEnabled(model_.pdfEnabled());
    ui->BTN_DeleteReport->setEnabled(model_.deleteEnabled());
    ui->BTN_EditReport->setEnabled(model_.editEnabled());
    ui->BTN_EditReport->setText(model_.editCaption());
    // The message is shown again only when it has changed.
    if (ui->StatusBar_Report->currentMessage() != model_.statusText())
        ui->StatusBar_Report->showMessage(model_.statusText());
}

void TFRM_Report::printerSetup() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Only an accepted dialog passes a name on, and the model ignores an empty one.
    if (platform::ui::execModal(dialog) == platform::ui::mrOk)
        model_.printerChosen(printer.printerName());
}

void runReportDialog(TDM_QVNW& dm, QWidget* parent, bool showMean, bool showReference) {
    CompositeSources sources;
    sources.showMean = showMean;
    sources.showReference = showReference;
    TVersionInfo version;
    GetVersionInfo(QCoreApplication::applicationFilePath(), version);
    sources.version = version.FileVersion;
    // Falls back to the application's organisation name when the version resource gives no
    // company.
    sources.organisation =
        version.CompanyName.isEmpty() ? QCoreApplication::organizationName() : version.CompanyName;
    // A data set counts as open only when OpenMeasureKey is positive.
    TFRM_Report dialog(dm, dm.OpenMeasureKey > 0, std::move(sources), parent);
    platform::ui::execModal(dialog);
}

} // namespace qvnw
