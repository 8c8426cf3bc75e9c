// Program start: one instance per user, the program folder, the title, the main data module, the main
// window, the tool window and the recalculation window. The data module is created first and destroyed
// last.

#include "app/GuardedApplication.h"
#include "app/QVNW_ScriptedRun.h"
#include "app/TerminationSignals.h"
#include "app/errlog/QVNW_ErrLog.h"
#include "app/main/QVNW_Main.h"
#include "app/main/QVNW_MainMeasure.h"
#include "app/measure/QVNW_Measure.h"
#include "app/measure/QVNW_MeasureSelect.h"
#include "app/measure/QVNW_Recalc.h"
#include "app/measure/QVNW_UnfinishedRuns.h"
#include "app/office/QVNW_ExportData.h"
#include "app/office/QVNW_ImportData.h"
#include "app/office/QVNW_OfficeConfigVessels.h"
#include "app/office/QVNW_OfficeSelectShip.h"
#include "app/options/PrinterSetup.h"
#include "app/options/QVNW_UserConfig.h"
#include "app/reports/QVNW_DynamicReportEdit.h"
#include "app/reports/QVNW_Report.h"
#include "app/reports/QVNW_Report_TandA.h"
#include "app/reports/ReportTemplateEditor.h"
#include "app/setup/QVNW_SystemSetup.h"
#include "app/setup/QVNW_UnitMain.h"
#include "app/setup/QVNW_VarMain.h"
#include "app/trend/QVNW_PerformanceVariablesConfig.h"
#include "app/trend/QVNW_TrendandAnalyzeSetup.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/QVNW_ViewInternalData.h"
#include "base/tableutility/TableUtility.h"
#include "base/versioninfo/VersionInfo.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/os/Folders.h"
#include "platform/os/FreedMemory.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/datamodule/QVNW_DataModuleInstance.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "shared/datamodule/RebuildLossNote.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {

// A start that fails ends with a message, a row in the error log (the fallback log while Corvel's module
// does not exist) and exit code 1. Where nobody could answer a box, the message goes to stderr only.
int failStart(const QString& message) {
    std::fprintf(stderr, "Ventrix could not start: %s\n", qPrintable(platform::ui::displayText(message)));
    corvel::logError(QStringLiteral("QVN"), QStringLiteral("DM_QVNWCreate"), message, corvel::errLogOnly);
    if (!platform::ui::nobodyCanAnswer())
        platform::ui::ShowMessage(QStringLiteral("Ventrix could not start.\r\r") + message);
    return 1;
}

// A box nobody saw is told in the error log (the fallback log and stderr while ErrLog.DB is not open).
void logUnshownPrompt(const QString& line) {
    corvel::logError(QStringLiteral("QVN"), QStringLiteral("UnshownPrompt"), line, corvel::errLogOnly);
}

// The main window's datalogger and measurement hooks on the process's plug-in binding.
void connectMeasurement(qvnw::TFRM_QVNMain& window, qvnw::TDM_QVNW& dm) {
    window.setDataloggerLoader([](const QString& dataloggerType) {
        qvnw::LoadDataloggerDLL(dataloggerType, true);
        return qvnw::dataloggerInterface().isLoaded();
    });
    window.setDataloggerFreer([] { qvnw::FreeDataloggerDLL(true); });
    window.setMeasureEngine([&dm](qvnw::TFRM_QVNMain& main) {
        qvnw::QVNW_Measure measure(dm);
        qvnw::RunMeasureEngine(dm, measure, main);
    });
    window.setSensorTest([] { qvnw::dataloggerInterface().entryPoints().Datalogger_RunSensorTest(); });
    window.setActionHandler(qvnw::MainAction::RecalculateData, [&dm, &window] {
        qvnw::TFRM_Recalc recalc(dm, &window);
        platform::ui::execModal(recalc);
    });
    window.setActionHandler(qvnw::MainAction::ViewInternalData, [&dm, &window] {
        qvnw::runViewInternalData(dm, &window, qvnw::pluginCylinderFilter());
    });
    window.setActionHandler(qvnw::MainAction::SystemSetup, [&dm, &window] {
        qvnw::TFRM_SystemSetup setup(dm, &window);
        platform::ui::execModal(setup);
    });
    window.setActionHandler(qvnw::MainAction::PerformanceVariableSetup, [&dm, &window] {
        qvnw::TFRM_PerformanceVariablesConfig form(dm, &window);
        platform::ui::execModal(form);
    });
    window.setActionHandler(qvnw::MainAction::TrendAnalysisRangeSetup, [&dm, &window] {
        qvnw::TFRM_TrendandAnalyzeSetup form(dm, &window);
        platform::ui::execModal(form);
    });
    window.setActionHandler(qvnw::MainAction::Variables,
                            [&dm, &window] { qvnw::runVariableMaintenance(dm, &window); });
    window.setActionHandler(qvnw::MainAction::Units, [&dm, &window] {
        qvnw::TFrm_Units units(dm, &window);
        platform::ui::execModal(units);
    });
    window.setMeasureCylData([&dm](int first, int last, bool tdcMode, bool withFuel) {
        qvnw::QVNW_Measure measure(dm);
        return measure.MeasureCylData(first, last, tdcMode, withFuel);
    });
}

} // namespace

int main(int argc, char** argv) {
    platform::os::keepFreedMemory();
    qvnw::GuardedApplication application(argc, argv);
    qvnw::nameApplication();
    platform::ui::setHintHidePause(5000);
    platform::ui::setUnshownLog(logUnshownPrompt);
    // This program's own table utility reports rebuilds into Corvel's error log.
    static corvel::CorvelErrorSink errorLog;
    ventrix::tableutility::setErrorSink(&errorLog);
    ventrix::tableutility::setLossNote(qvnw::rebuildLossNote);

    // Installed before the lock is taken, so a signal never meets the default action once another
    // start can see this one, and before the slow creation steps: a signal that arrives meanwhile ends any
    // box that waits and the start itself; one that arrives later ends the program through the window (a
    // measurement run is aborted and finished first).
    QPointer<qvnw::TFRM_QVNMain> window;
    const qvnw::TerminationSignals terminationSignals([&window] {
        // Before the window exists the request stays in TerminationSignals::requested for the start.
        if (window)
            window->endProgram();
    });

    std::optional<platform::os::SingleInstance> instance;
    try {
        instance.emplace(platform::os::SingleInstance::startLockFolder(platform::ui::nobodyCanAnswer()));
        if (!instance->tryAcquire()) {
            // Another Ventrix of this user runs: end at once, without a window, but say why.
            std::fprintf(stderr, "Ventrix already runs for this user; this start ends. Use the Ventrix "
                                 "window that is open, or close it and start Ventrix again.\n");
            return 0;
        }
    } catch (const platform::os::SingleInstanceError& e) {
        std::fprintf(stderr, "Ventrix: %s\n", e.what());
        return 1;
    }

    platform::os::setProgramFolder(QCoreApplication::applicationDirPath());

    // The test seams: a script of actions and answers instead of a user, and the time scale
    // (QVNW_ScriptedRun.h).
    std::unique_ptr<qvnw::ScriptedRun> scripted;
    try {
        scripted = qvnw::ScriptedRun::fromEnvironment();
        qvnw::applyTimeScaleFromEnvironment();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Ventrix: %s\n", e.what());
        return qvnw::kScriptFailedExitCode;
    }
    // The script answers (and counts) the boxes of the start too, not only those of its actions.
    std::optional<platform::ui::ScopedResponder> scriptAnswers;
    if (scripted)
        scriptAnswers.emplace(*scripted);

    auto dataModule = std::make_unique<qvnw::TDM_QVNW>();
    qvnw::DataModuleInstance globalInstance(*dataModule);
    try {
        dataModule->DM_QVNWCreate();
    } catch (const platform::Exception& e) {
        return failStart(e.message());
    } catch (const std::exception& e) {
        return failStart(QString::fromUtf8(e.what()));
    }
    if (qvnw::TerminationSignals::requested()) {
        // Told to end during the start: no window is shown; the tables close as at a normal end.
        dataModule->DM_QVNWDestroy();
        return 0;
    }

    int result = 0;
    {
        qvnw::TFRM_QVNMain mainWindow(*dataModule);
        window = &mainWindow;
        // No window may outlive the main one and keep the program (and the user's lock) alive: exit, not
        // quit, which would give every other window a say first.
        QObject::connect(&mainWindow, &qvnw::TFRM_QVNMain::closed, &application,
                         [] { QCoreApplication::exit(0); });
        connectMeasurement(mainWindow, *dataModule);
        mainWindow.setActionHandler(qvnw::MainAction::ExportData,
                                    [&] { runExportData(*dataModule, &mainWindow); });
        mainWindow.setActionHandler(qvnw::MainAction::ImportData,
                                    [&] { runImportData(*dataModule, &mainWindow); });
        mainWindow.setActionHandler(qvnw::MainAction::PrintReport, [&] {
            qvnw::TFRM_ToolBox* toolBox = mainWindow.toolBox();
            const qvnw::CylinderChooser shown = toolBox ? toolBox->chooser() : qvnw::CylinderChooser();
            qvnw::runReportDialog(*dataModule, &mainWindow, shown.engineMean, shown.reference);
        });
        // The engines' templates, and their designer on the vessel's report data.
        mainWindow.setActionHandler(qvnw::MainAction::DynamicVariables, [&] {
            qvnw::runDynamicReportEdit(*dataModule, &mainWindow, [&](QWidget* parent, const QString& path) {
                return qvnw::EditReportTemplate(parent, *dataModule, path);
            });
        });
        mainWindow.setTrendReport([&](const qvnw::TrendAnalysisModel& trend) {
            qvnw::TVersionInfo version;
            qvnw::GetVersionInfo(QCoreApplication::applicationFilePath(), version);
            return qvnw::TandAReportPages(*dataModule, trend, version.FileVersion);
        });
        mainWindow.setActionHandler(qvnw::MainAction::ErrorLog,
                                    [&] { qvnw::runErrLogViewer(*dataModule, &mainWindow); });
        mainWindow.setActionHandler(qvnw::MainAction::Options,
                                    [&] { qvnw::runOptions(*dataModule, &mainWindow); });
        mainWindow.setActionHandler(qvnw::MainAction::PrinterSetup,
                                    [&] { qvnw::runPrinterSetup(&mainWindow); });
        mainWindow.setActionHandler(qvnw::MainAction::ConfigureShips,
                                    [&] { qvnw::runConfigureShips(*dataModule, mainWindow); });
        mainWindow.setOfficeShipSelection(
            [&](qvnw::TFRM_QVNMain& main) { qvnw::runSelectShip(*dataModule, main); });
        mainWindow.FormCreate();
        // A run that a kill or a power loss ended leaves a data set that must not be taken for a measurement.
        if (!dataModule->isOfficeMode())
            qvnw::RemoveUnfinishedDataSets(*dataModule);
        qvnw::TFRM_ToolBox toolBox(&mainWindow);
        mainWindow.setToolBox(&toolBox);
        qvnw::ShowMainWindowForMode(mainWindow, dataModule->isOfficeMode());
        if (qvnw::TerminationSignals::requested())
            QTimer::singleShot(0, &mainWindow, &QWidget::close);
        if (scripted)
            QTimer::singleShot(0, &mainWindow, [&] { scripted->run(mainWindow); });
        result = application.exec();
    }
    // The plug-in goes while the tables and the application it uses still exist.
    qvnw::FreeDataloggerDLL(true);
    dataModule->DM_QVNWDestroy();
    return result;
}
