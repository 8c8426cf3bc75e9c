// The main window's Administration menu: the extended menus and their password, "&TDC calibration", and the
// TDC-adjust state it leads to (the tool window's TDC page for the cylinder being adjusted, its
// recalculation after the offset changed and the current view drawn again for it). The windows its other
// items open come from the layers above (setActionHandler) or from Corvel.

#include "app/Password.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/measure/QVNW_Recalc.h"
#include "app/measure/QVNW_TDCCalibrate.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/TDCAdjustModel.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QLabel>

namespace qvnw {

using platform::db::Table;
using namespace mainwindow;

bool TFRM_QVNMain::SetExtendedMenus(bool value) {
    if (value)
        value = ShowPasswordDialog(ExtendedMenusPassword::configured(), this);
    if (dm_)
        dm_->ExtendedMenus = value;
    applyActionStates();
    return value;
}

void TFRM_QVNMain::ACT_ExtendedMenusExecute() {
    if (!tdcCheck()) {
        applyActionStates(); // the item stays checked
        return;
    }
    SetExtendedMenus(false);
}

bool TFRM_QVNMain::isExtendedMenusChord(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    return key == Qt::Key_F9 && (held == (Qt::ShiftModifier | Qt::AltModifier) ||
                                 held == (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
}

bool TFRM_QVNMain::anyTDCCalibrationSet() const {
    Table& mean = dm_->TBL_Mean;
    if (!mean.Active())
        return false;
    platform::db::SavedCursorState saved(mean);
    mean.setFilter(QStringLiteral("MeasureKey < 0"));
    mean.setFiltered(true);
    return !mean.IsEmpty();
}

void TFRM_QVNMain::ACT_TDCCalibrationExecute() {
    using namespace platform::ui;
    if (!dm_ || !tdcCheck())
        return;
    SaveComments();
    qvnw::TDM_QVNW& dm = *dm_;
    // Measuring needs a mode that measures and a bound plug-in; otherwise only an existing calibration can
    // be adjusted.
    const bool canMeasure = qvnw::isMeasuringMode(dm.ProgramMode) && dataloggerBound_ && measureCylData_;
    if (!canMeasure && !anyTDCCalibrationSet()) {
        const QString why = !qvnw::isMeasuringMode(dm.ProgramMode)
                                ? QStringLiteral("this program mode does not measure")
                                : QStringLiteral("no datalogger plug-in is bound");
        MessageDlg(
            QStringLiteral("TDC calibration cannot measure here: %1.\r\rNo engine has a TDC calibration "
                           "whose offsets could be adjusted instead. Calibrate on a Ventrix that measures "
                           "(Normal or Pro mode with its datalogger) first.")
                .arg(why),
            DialogType::Information, Buttons::OK);
        return;
    }
    const std::optional<TDCCalibrationChoice> choice = runTDCCalibrate(dm, this, canMeasure);
    if (!choice)
        return;
    dm.CurrentCylinder = 1;
    if (choice->adjustExisting) {
        enterTDCAdjust(false);
        return;
    }
    int cylinders = 1;
    switch (choice->cylindersModeItemIndex) {
    case 0:
        cylinders = dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger();
        break;
    case 1:
        break;
    default:
        ShowMessage(QStringLiteral("This Cylinder Measuring Mode is undefined"));
    }
    if (!ACT_CloseExecute())
        return;
    // The run lets events through: nothing of this window may open or change a data set meanwhile.
    setEnabled(false);
    bool measured = false;
    runMeasurement(QStringLiteral("ACT_TDCCalibrationExecute"),
                   [&] { measured = measureCylData_(1, cylinders, true, false); });
    setEnabled(true);
    activateWindow();
    if (measured)
        enterTDCAdjust(true);
    UpdateStatusBar();
    applyActionStates();
}

void TFRM_QVNMain::enterTDCAdjust(bool saveOffsetEnabled) {
    // A calibration opens on the cylinder's crank-angle curve, whatever view was shown before.
    currentView_ = MainView::None;
    if (toolBox_)
        toolBox_->setSaveOffsetEnabled(saveOffsetEnabled);
    ShowTDCAdjust(true);
}

void TFRM_QVNMain::ShowTDCAdjust(bool Enter) {
    if (!dm_)
        return;
    TDM_QVNW& dm = *dm_;
    if (Enter) {
        if (toolBox_) {
            // A calibration of cylinder 1 alone has one row, whatever its Cylinders text says.
            const int rows = dm.TBL_Measure.Active() ? dm.TBL_Measure.RecordCount() : 0;
            const int cylinders =
                hasRow(dm.TBL_EngineTypes)
                    ? dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger()
                    : 0;
            toolBox_->setTDCCylinderButtons(qvnw::tdcCylinderButtons(rows, dm.CurrentCylinder, cylinders));
            const int line = dm.CurrentCylinder - 1;
            const QStringList stored =
                hasRow(dm.TBL_Engines)
                    ? dm.TBL_Engines.FieldByName(QStringLiteral("TDCOffsets")).AsString().split(u'\n')
                    : QStringList();
            const bool storedLine = line >= 0 && line < stored.size() && !stored[line].trimmed().isEmpty();
            // Without a stored offset the engine lacks what the list holds: it is pending.
            if (!storedLine)
                toolBox_->setSaveOffsetEnabled(true);
            toolBox_->showTDCOffsets(storedLine ? stored[line].trimmed() : QStringLiteral("0"),
                                     dm.TDCOffsetList.value(line));
            toolBox_->setTDCAdjustPageActive(true);
        }
        if (hasRow(dm.TBL_EngineTypes)) {
            QString id;
            dm.CylNoCrankToCylDisplayID(dm.CurrentCylinder, id);
            viewTitle_->setText(QStringLiteral("Adjust TDC offset - Cylinder ") + id);
            viewTitle_->show();
        }
    } else {
        try {
            if (tdcRecalculation_)
                tdcRecalculation_(dm, dm.CurrentCylinder);
            else
                RecalculateTDCCylinder(dm, dm.CurrentCylinder);
        } catch (const std::exception& e) {
            const auto* p = dynamic_cast<const platform::Exception*>(&e);
            const QString text =
                QStringLiteral("Cylinder %1 could not be recalculated with the adjusted offset: %2")
                    .arg(dm.CurrentCylinder)
                    .arg(p ? p->message() : QString::fromUtf8(e.what()));
            corvel::logError(kUnit, QStringLiteral("ShowTDCAdjust"), text, corvel::errLogOnly);
            platform::ui::MessageDlg(text, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        }
    }
    const bool drawable =
        dm.OpenMeasureKey != 0 && dm.TBL_Measure.Active() && dm.TBL_Measure.RecordCount() > 0;
    if (drawable) {
        switch (qvnw::tdcRedrawOf(currentView_)) {
        case TDCRedraw::PressureAngle:
            ACT_ViewPressureAngleExecute();
            break;
        case TDCRedraw::Numeric:
            ACT_ViewNumericExecute();
            break;
        case TDCRedraw::Balance:
            ACT_ViewBalanceExecute();
            break;
        case TDCRedraw::PressureVolume:
            ACT_ViewPressureVolumeExecute();
            break;
        case TDCRedraw::Nothing:
            break;
        case TDCRedraw::Undefined:
            platform::ui::ShowMessage(QStringLiteral("This view is undefined for TDC adjustment"));
            ACT_ViewPressureAngleExecute();
            break;
        }
    }
    UpdateStatusBar();
    applyActionStates();
}

} // namespace qvnw
