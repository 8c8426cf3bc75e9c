#include "app/views/QVNW_ToolBox.h"

#include "app/measure/QVNW_TDCCalibrate.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

namespace {
// The check belongs to the TDC calibration's unit, as its rows say.
const QString kTDCUnit = QStringLiteral("QVNW_TDCCalibrate");
} // namespace

TFRM_ToolBox::TFRM_ToolBox(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("FRM_ToolBox");
    setWindowTitle("Tools");
    // A narrow strip: the controls it will carry are laid out for this width.
    setMinimumWidth(118);
    setMaximumWidth(139);
}

void TFRM_ToolBox::saveOffset() {
    if (!dm_)
        throw platform::Exception(QStringLiteral("The tool window has no data module to store them in."));
    SaveTDCOffsets(*dm_);
    saveOffsetEnabled_ = false;
    // The recalculation comes with its window; until then the user is told what the save did not do.
    platform::ui::MessageDlg(
        QStringLiteral("The TDC offsets of engine \"%1\" were saved.\r\rIts data sets were not recalculated "
                       "with them: recalculation is not available in this version yet.")
            .arg(dm_->TBL_Engines.FieldByName(QStringLiteral("Name")).AsString()),
        platform::ui::DialogType::Information, platform::ui::Buttons::OK);
}

bool CheckTDCOffsetSaved(TFRM_ToolBox& toolBox) {
    using namespace platform::ui;
    if (!toolBox.isTDCAdjustPageActive())
        return true;
    if (toolBox.isSaveOffsetEnabled()) {
        switch (MessageDlg(QStringLiteral("TDC offsets have changed\r\rSave changes ?"),
                           DialogType::Confirmation, Buttons::YesNoCancel.withHelp())) {
        case mrYes:
            try {
                toolBox.saveOffset();
            } catch (const std::exception& e) {
                // Nothing is left behind unsaved without the user knowing: the page stays for another try.
                const QString why = QString::fromUtf8(e.what());
                corvel::logError(kTDCUnit, QStringLiteral("CheckTDCOffsetSaved"),
                                 QStringLiteral("TDC offsets not saved: ") + why, corvel::errLogOnly);
                MessageDlg(
                    QStringLiteral("The TDC offsets could not be saved: %1\r\rThey are still shown. Save "
                                   "them again, or answer No to drop them.")
                        .arg(why),
                    DialogType::Error, Buttons::OK);
                return false;
            }
            break;
        case mrNo: // the changes are dropped
            break;
        case mrCancel:
            return false;
        default: {
            corvel::logError(kTDCUnit, QStringLiteral("CheckTDCOffsetSaved"),
                             QStringLiteral("Unknown response in routine"), corvel::errSimpleBox);
            return false;
        }
        }
    }
    toolBox.clearActivePage();
    return true;
}

} // namespace qvnw
