/*
 * Builds the load-range setup dialog around RangeSetupModel. A tab bar inserted above the grid
 * lists the model's engines. Switching tabs asks the model to show that engine, then rereads the
 * grid, the MCR text and the engine-type text. The grid edits the data module's
 * TBL_AnalyzeRangeSetup directly, with column titles taken from the model. Model failures are
 * logged and shown, and the grid is refreshed either way.
 */
#include "app/trend/QVNW_TrendandAnalyzeSetup.h"

#include "app/trend/TrendForms.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "ui_QVNW_TrendandAnalyzeSetup.h"

#include <QHeaderView>
#include <QTabBar>

namespace qvnw {

TFRM_TrendandAnalyzeSetup::TFRM_TrendandAnalyzeSetup(TDM_QVNW& dm, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFRM_TrendandAnalyzeSetup>()), model_(dm) {
    ui->setupUi(this);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("TabControl_TrendandAnalyzeSetup"));
    // Index 1 puts the tab bar second in the main layout, after the first item the form places
    // there.
    ui->MainLayout->insertWidget(1, tabs_);
    for (const QString& name : model_.engineNames())
        tabs_->addTab(name);
    // QStringList::value returns an empty string past the end, so fewer than four titles leave
    // blank headers rather than failing.
    const QStringList titles = model_.columnTitles();
    grid_ = new platform::db::TableModel(dm.TBL_AnalyzeRangeSetup,
                                         {{QStringLiteral("Condition"), titles.value(0)},
                                          {QStringLiteral("Power"), titles.value(1)},
                                          {QStringLiteral("FromRPM"), titles.value(2)},
                                          {QStringLiteral("ToRPM"), titles.value(3)}},
                                         this);
    ui->DBGrid_AnalyzeRangeSetup->setModel(grid_);
    ui->DBGrid_AnalyzeRangeSetup->verticalHeader()->hide();
    grid_->followSelection(ui->DBGrid_AnalyzeRangeSetup->selectionModel());
    showGridErrors(grid_, this);
    // OK is only ever enabled here, through the model's handler; this file never disables it
    // again.
    model_.setOkEnabledHandler([this] { ui->Cmd_OK->setEnabled(true); });
    connect(tabs_, &QTabBar::currentChanged, this, &TFRM_TrendandAnalyzeSetup::showEngine);
    connect(ui->BTN_AutoGenerate, &QPushButton::clicked, this, &TFRM_TrendandAnalyzeSetup::autoFill);
    connect(ui->Cmd_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Cmd_Help, &QPushButton::clicked, this, [] {
        if (platform::ui::HelpHandler help = platform::ui::helpHandler())
            help(HelpContext);
    });
    // Tabs added before the connection emit no signal that reaches showEngine, so the first engine
    // is shown by this call; with no engines the index is -1.
    showEngine(tabs_->currentIndex());
}

TFRM_TrendandAnalyzeSetup::~TFRM_TrendandAnalyzeSetup() = default;

// Both logs the failure with a beep under the name of the event it came from and tells the user.
void TFRM_TrendandAnalyzeSetup::showError(const char* routine, const std::exception& e) {
    corvel::logError(QStringLiteral("FRM_TrendandAnalyzeSetup"), QLatin1String(routine),
                     QString::fromUtf8(e.what()), corvel::errBeep);
    platform::ui::MessageDlg(
        QStringLiteral("The load ranges could not be changed: %1\rClose the other programs "
                       "that use the tables and try again.")
            .arg(QString::fromUtf8(e.what())),
        platform::ui::DialogType::Error, platform::ui::Buttons::OK);
}

void TFRM_TrendandAnalyzeSetup::showEngine(int index) {
    try {
        model_.showEngine(index);
    } catch (const std::exception& e) {
        showError("TabControl_TrendandAnalyzeSetupChange", e);
    }
    // The refresh also runs after a failure, so the grid and texts show what the model now holds.
    grid_->refresh();
    ui->DBText_MCR->setText(model_.mcrText());
    ui->DBText_EngineType->setText(model_.engineTypeName());
}

void TFRM_TrendandAnalyzeSetup::autoFill() {
    try {
        // The question is handed over as a callback, so the model decides whether to ask; it
        // returns true only for Yes.
        model_.autoFill([] {
            return platform::ui::MessageDlg(
                       QStringLiteral(
                           "Do you want to overwrite your current settings\rusing the default settings?"),
                       platform::ui::DialogType::Warning,
                       platform::ui::Buttons::YesNo) == platform::ui::mrYes;
        });
    } catch (const std::exception& e) {
        showError("BTN_AutoGenerateClick", e);
    }
    grid_->refresh();
}

} // namespace qvnw
