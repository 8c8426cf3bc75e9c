/*
 * Runs one engine measurement from the main window. The selection dialog gives the cylinder range
 * and the fuel choice, the open data set is closed, and the engine's TDC offsets are checked; only
 * then does the measurement run. Every refusal returns false.
 */
#include "app/QVNW_MainMeasure.h"

#include "app/QVNW_Main.h"
#include "app/measure/QVNW_Measure.h"
#include "app/measure/QVNW_MeasureSelect.h"
#include "common/CorvelInterface.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

bool RunMeasureEngine(qvnw::TDM_QVNW& dm, qvnw::QVNW_Measure& measure, TFRM_QVNMain& main) {
    try {
        MeasureChoice choice;
        {
            // The block destroys the dialog before the close and the run, keeping only the choice
            // copied out of it.
            TFRM_MeasureSelect dialog(dm, &main);
            if (platform::ui::execModal(dialog) != platform::ui::mrOk)
                return false;
            choice = dialog.choice();
        }
        // The set open until now is closed first: its comment is stored with it, and a failed run cannot
        // bring it back while the tables stand on the engine just measured.
        if (!main.ACT_CloseExecute())
            return false;
        // Offsets that are empty or only blanks stop the run with an error box before any data is
        // measured.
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
        // The window is disabled here, and this function does not enable it again.
        main.setEnabled(false);
        return measure.MeasureCylData(choice.First, choice.Last, false, choice.WithFuel);
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("FRM_QVNMain"), QStringLiteral("ACT_MeasureEngineExecute"),
                         QStringLiteral("Cannot measure engine") + QString::fromUtf8(e.what()), 0);
        return false;
    }
}

} // namespace qvnw
