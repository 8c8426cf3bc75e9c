// The main window's Measure menu: "&Measure engine" around the measurement dialog and the measurement
// sequence, the run that keeps the window from closing under it, and ending the program during a run.

#include "app/main/QVNW_MainMeasure.h"

#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/measure/QVNW_Measure.h"
#include "app/measure/QVNW_MeasureSelect.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/os/Termination.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QScopedValueRollback>
#include <utility>

namespace qvnw {

using namespace mainwindow;

bool RunMeasureEngine(qvnw::TDM_QVNW& dm, qvnw::QVNW_Measure& measure, TFRM_QVNMain& main) {
    try {
        MeasureChoice choice;
        {
            TFRM_MeasureSelect dialog(dm, &main);
            if (platform::ui::execModal(dialog) != platform::ui::mrOk)
                return false;
            choice = dialog.choice();
        }
        // The set open until now is closed first: its comment is stored with it, and a failed run cannot
        // bring it back while the tables stand on the engine just measured.
        if (!main.ACT_CloseExecute())
            return false;
        if (dm.TBL_Engines.FieldByName(QStringLiteral("TDCOffsets")).AsString().trimmed().isEmpty()) {
            platform::ui::MessageDlg(
                QStringLiteral(
                    "No Top Dead Center offsets found for this engine.\n\r\n\rTDC calibration has not "
                    "been done or calibration data is lost.\n\r\n\rCorrect position of pressure "
                    "curves cannot be determined, so\n\rcalculated pmi, power, ignition point etc. "
                    "will be wrong\n\r\n\r\n\rMeasurement is aborted."),
                platform::ui::DialogType::Error, platform::ui::Buttons::OK);
            return false;
        }
        main.setEnabled(false);
        return measure.MeasureCylData(choice.First, choice.Last, false, choice.WithFuel);
    } catch (const std::exception& e) {
        corvel::logError(kUnit, QStringLiteral("ACT_MeasureEngineExecute"),
                         QStringLiteral("Cannot measure engine") + QString::fromUtf8(e.what()), 0);
        return false;
    }
}

void TFRM_QVNMain::sayNoDatalogger(const QString& cannot) {
    platform::ui::MessageDlg(
        QStringLiteral("No datalogger plug-in is bound, so %1.\r\rCheck the datalogger type in system set-up "
                       "and that its plug-in lies in the program folder, then start Ventrix again.")
            .arg(cannot),
        platform::ui::DialogType::Error, platform::ui::Buttons::OK);
}

void TFRM_QVNMain::ACT_MeasureEngineExecute() {
    if (!tdcCheck())
        return;
    if (!measureEngine_ || !dataloggerBound_) {
        sayNoDatalogger(QStringLiteral("the engine cannot be measured"));
        return;
    }
    runMeasurement(QStringLiteral("ACT_MeasureEngineExecute"), [this] { measureEngine_(*this); });
    if (dm_ && dm_->OpenMeasureKey != 0)
        refreshReferenceData();
    setEnabled(true);
    activateWindow();
    // A run that failed or was cancelled leaves no set open: the set open before was closed first.
    if (dm_ && dm_->OpenMeasureKey > 0)
        showOpenedDataSet();
    UpdateStatusBar();
    applyActionStates();
}

void TFRM_QVNMain::runMeasurement(const QString& routine, const std::function<void()>& run) {
    {
        const QScopedValueRollback<bool> running(runActive_, true);
        try {
            run();
        } catch (const std::exception& e) {
            corvel::logError(kUnit, routine,
                             QStringLiteral("Cannot measure engine") + QString::fromUtf8(e.what()),
                             corvel::errBeep);
        }
    }
    if (std::exchange(closeAfterRun_, false))
        endProgram();
}

void TFRM_QVNMain::endProgram() {
    // Every device wait ends at its next poll, a run's or that of a plug-in's own window.
    platform::os::requestRunAbort();
    if (runActive_) {
        closeAfterRun_ = true;
        return;
    }
    if (!close())
        platform::os::clearRunAbortRequest(); // its close refused, the program goes on and may measure
}

} // namespace qvnw
