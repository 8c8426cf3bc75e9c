/*
 * Connects the import form to its ImportDataModel. The constructor installs two callbacks through
 * which the model reports status text and progress while it works. Each button handler calls into
 * the model, and then refresh copies the model's ship name, last-import text and source back into
 * the labels. runImportData opens the form only when a data folder is set, naming the ship whose
 * folder it is, and shows the form modally.
 */
#include "app/office/QVNW_ImportData.h"

#include "app/office/OfficeVessels.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_ImportData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

TFRM_ImportData::TFRM_ImportData(qvnw::TDM_QVNW& dm, const QString& shipName, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ImportData>()), model_(dm, shipName) {
    ui->setupUi(this);
    model_.onStatus = [this](const QString& text) {
        ui->LBL_Status->setText(text);
        // Import runs inside the click handler and holds up the event loop until it returns, so
        // processEvents is what lets each new status text be painted.
        QApplication::processEvents();
    };
    model_.onProgress = [this](int percent) { ui->ProgressBar->setValue(percent); };
    connect(ui->BTN_Import, &QPushButton::clicked, this, &TFRM_ImportData::BTN_ImportClick);
    connect(ui->BTN_Browse, &QPushButton::clicked, this, &TFRM_ImportData::BTN_BrowseClick);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    refresh();
}

TFRM_ImportData::~TFRM_ImportData() = default;

void TFRM_ImportData::refresh() {
    ui->LBL_ShipName->setText(model_.shipName());
    ui->LBL_LastImport->setText(model_.lastImportText());
    ui->LBL_Source->setText(
        QFontMetrics(ui->LBL_Source->font()).elidedText(model_.source(), Qt::ElideMiddle, 320));
}

void TFRM_ImportData::BTN_ImportClick() {
    // The wait cursor lasts until the handler returns. Hiding Browse and disabling Import during
    // the run stops a second import or a source change from starting. The title and controls are
    // put back once Import returns.
    const platform::ui::WaitCursor wait;
    ui->BTN_Browse->hide();
    ui->BTN_Import->setEnabled(false);
    ui->Group_Source->setTitle(QStringLiteral("Current task:"));
    model_.Import();
    ui->Group_Source->setTitle(QStringLiteral("Source file:"));
    ui->BTN_Browse->show();
    ui->BTN_Import->setEnabled(true);
    ui->ProgressBar->setValue(0);
    refresh();
}

void TFRM_ImportData::BTN_BrowseClick() {
    model_.Browse();
    refresh();
}

void runImportData(qvnw::TDM_QVNW& dm, QWidget* parent) {
    // An empty DataFolder means no ship is selected, so the form is never opened.
    if (dm.DataFolder.isEmpty()) {
        platform::ui::MessageDlg(
            QStringLiteral("No ship is selected. Select the ship whose data you import first."),
            platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return;
    }
    // The selected vessel's row is the one whose folder is the data folder.
    const QString shipName = qvnw::office::currentShipName(dm);
    TFRM_ImportData form(dm, shipName, parent);
    platform::ui::execModal(form);
}
