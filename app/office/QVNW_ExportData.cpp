/*
 * The export dialog, wired to an export model that does the work. Widgets only show the model's
 * state through refresh, and the check boxes are copied into the model by takeChoices just before
 * an export. runExportData loads the datalogger plugin for the vessel's type around the dialog and
 * gives the model a way to ask that plugin for its configuration files.
 */
#include "app/office/QVNW_ExportData.h"

#include "base/contracts/DataloggerContract.h"
#include "base/contracts/PluginContract.h"
#include "platform/desktop/Help.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "ui_QVNW_ExportData.h"

#include <QApplication>
#include <QFontMetrics>

using qvnw::office::ExportType;

TFRM_ExportData::TFRM_ExportData(qvnw::TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_ExportData>()), model_(dm) {
    ui->setupUi(this);
    // processEvents lets the status text repaint while Export runs inside the button's handler.
    model_.onStatus = [this](const QString& text) {
        ui->LBL_Status->setText(text);
        QApplication::processEvents();
    };
    model_.onProgress = [this](int percent) { ui->ProgressBar->setValue(percent); };
    // Each type change refreshes the widgets, since what may be included and what is enabled are
    // read from the model.
    connect(ui->RB_Backup, &QRadioButton::clicked, this, [this] {
        model_.setType(ExportType::Backup);
        refresh();
    });
    connect(ui->RB_Transfer, &QRadioButton::clicked, this, [this] {
        model_.setType(ExportType::Transfer);
        refresh();
    });
    connect(ui->BTN_Export, &QPushButton::clicked, this, &TFRM_ExportData::BTN_ExportClick);
    connect(ui->BTN_BrowseTarget, &QPushButton::clicked, this, &TFRM_ExportData::BTN_BrowseTargetClick);
    connect(ui->BTN_ChangeDate, &QPushButton::clicked, this, &TFRM_ExportData::BTN_ChangeDateClick);
    connect(ui->BTN_LastExportDateReset, &QPushButton::clicked, this,
            &TFRM_ExportData::BTN_LastExportDateResetClick);
    connect(ui->BTN_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BTN_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    refresh();
}

TFRM_ExportData::~TFRM_ExportData() = default;

// Runs one way, from model to widgets: the check boxes are overwritten with the model's includes
// each time.
void TFRM_ExportData::refresh() {
    const qvnw::office::ExportIncludes& inc = model_.includes;
    ui->CHK_ConfigFiles->setChecked(inc.configFiles);
    ui->CHK_DataFiles->setChecked(inc.dataFiles);
    ui->CHK_ErrorLog->setChecked(inc.errorLog);
    ui->CHK_LogFiles->setChecked(inc.logFiles);
    ui->Group_IncludeFiles->setEnabled(model_.includesEnabled());
    ui->BTN_Export->setEnabled(model_.exportEnabled());
    ui->LBL_TargetPath->setText(
        QFontMetrics(ui->LBL_TargetPath->font()).elidedText(model_.targetFolder(), Qt::ElideMiddle, 320));
    ui->LBL_LastIncrementalDate->setText(QStringLiteral("Last incremental export was done: ") +
                                         model_.lastIncrementalText());
    ui->BTN_LastExportDateReset->setEnabled(model_.resetEnabled());
}

// The only path from the check boxes into the model; BTN_ExportClick calls it before Export.
void TFRM_ExportData::takeChoices() {
    model_.includes.configFiles = ui->CHK_ConfigFiles->isChecked();
    model_.includes.dataFiles = ui->CHK_DataFiles->isChecked();
    model_.includes.errorLog = ui->CHK_ErrorLog->isChecked();
    model_.includes.logFiles = ui->CHK_LogFiles->isChecked();
}

// The choice widgets are hidden while Export runs, so type, includes and target cannot change
// mid-export. Afterwards they are shown again, the progress bar is reset and the widgets are
// refreshed.
void TFRM_ExportData::BTN_ExportClick() {
    takeChoices();
    const platform::ui::WaitCursor wait;
    for (QWidget* w :
         {static_cast<QWidget*>(ui->RadioGroup_ExportType), static_cast<QWidget*>(ui->Group_IncludeFiles),
          static_cast<QWidget*>(ui->BTN_BrowseTarget)})
        w->hide();
    ui->BTN_Export->setEnabled(false);
    ui->Group_TargetPath->setTitle(QStringLiteral("Current task:"));
    model_.Export();
    ui->Group_TargetPath->setTitle(QStringLiteral("Target path:"));
    for (QWidget* w :
         {static_cast<QWidget*>(ui->RadioGroup_ExportType), static_cast<QWidget*>(ui->Group_IncludeFiles),
          static_cast<QWidget*>(ui->BTN_BrowseTarget)})
        w->show();
    ui->ProgressBar->setValue(0);
    refresh();
}

void TFRM_ExportData::BTN_BrowseTargetClick() {
    const QString folder =
        platform::ui::SelectDirectory(QStringLiteral("Target path"), model_.targetFolder());
    if (!folder.isEmpty())
        model_.setTargetFolder(folder);
    refresh();
}

// The same button toggles. The first click asks ConfirmChangeDate and shows the editor, relabelled
// "Apply"; the second writes the edited date into the model, hides the editor and relabels it
// "Change".
void TFRM_ExportData::BTN_ChangeDateClick() {
    if (editingDate_) {
        editingDate_ = false;
        model_.setLastIncrementalExport(ui->DBEdit_IncrementalDate->dateTime());
        ui->BTN_ChangeDate->setText(QStringLiteral("Change"));
        ui->DBEdit_IncrementalDate->hide();
        refresh();
        return;
    }
    if (!model_.ConfirmChangeDate())
        return;
    editingDate_ = true;
    const QDateTime last = model_.lastIncrementalExport();
    // With no incremental export yet, editing starts from the present time.
    ui->DBEdit_IncrementalDate->setDateTime(last.isValid() ? last : QDateTime::currentDateTime());
    ui->DBEdit_IncrementalDate->show();
    ui->DBEdit_IncrementalDate->setFocus();
    ui->BTN_ChangeDate->setText(QStringLiteral("Apply"));
}

void TFRM_ExportData::BTN_LastExportDateResetClick() {
    model_.ResetLastExportDate();
    refresh();
}

// The plugin is reloaded for the DataloggerType in General, or for an empty type when General is
// closed. It is freed and loaded with one set of flags before the dialog and with the opposite
// flags after it.
void runExportData(qvnw::TDM_QVNW& dm, QWidget* parent) {
    const QString datalogger = dm.TBL_General.Active()
                                   ? dm.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString()
                                   : QString();
    qvnw::DataloggerBinding& binding = dm.dataloggerBinding();
    binding.FreeDataloggerDLL(true);
    binding.LoadDataloggerDLL(datalogger, false);
    {
        TFRM_ExportData form(dm, parent);
        // Returns an empty list when no plugin is loaded; otherwise the plugin fills tables
        // through a reference to the list.
        form.model().pluginConfigFiles = [] {
            QStringList tables;
            qvnw::DataloggerInterface& plugin = qvnw::dataloggerInterface();
            if (plugin.isLoaded()) {
                const TStringListRef list = ventrix::stringListRef(tables);
                plugin.entryPoints().Datalogger_GetConfigFiles(&list);
            }
            return tables;
        };
        // The enclosing block destroys the dialog and its model before the plugin is freed and
        // loaded again.
        platform::ui::execModal(form);
    }
    binding.FreeDataloggerDLL(false);
    binding.LoadDataloggerDLL(datalogger, true);
}
