// The main window's TDC-adjust state: the tool window's TDC page for the cylinder being adjusted, its
// recalculation after the offset changed and the current view drawn again for it.

#include "app/QVNW_Main.h"
#include "app/measure/QVNW_Recalc.h"
#include "app/views/QVNW_ToolBox.h"
#include "app/views/TDCAdjustModel.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QLabel>

namespace qvnw {

namespace {

// True only for an active table with at least one row; the field reads below are guarded by it.
bool hasRows(platform::db::Table& table) {
    return table.Active() && !table.IsEmpty();
}

} // namespace

// The save-offset state is set first, and ShowTDCAdjust may still turn it on when the cylinder has
// no stored offset.
void TFRM_QVNMain::enterTDCAdjust(bool saveOffsetEnabled) {
    // A calibration opens on the cylinder's crank-angle curve, whatever view was shown before.
    currentView_ = MainView::None;
    if (toolBox_)
        toolBox_->setSaveOffsetEnabled(saveOffsetEnabled);
    ShowTDCAdjust(true);
}

// Entering prepares the tool window's TDC page and the view title; leaving recalculates the
// current cylinder, through tdcRecalculation_ when one is set and RecalculateTDCCylinder
// otherwise. In both cases the current view is then drawn again, and the status bar and action
// states are refreshed.
void TFRM_QVNMain::ShowTDCAdjust(bool Enter) {
    if (!dm_)
        return;
    TDM_QVNW& dm = *dm_;
    if (Enter) {
        if (toolBox_) {
            // A calibration of cylinder 1 alone has one row, whatever its Cylinders text says.
            const int rows = dm.TBL_Measure.Active() ? dm.TBL_Measure.RecordCount() : 0;
            const int cylinders =
                hasRows(dm.TBL_EngineTypes)
                    ? dm.TBL_EngineTypes.FieldByName(QStringLiteral("NoOfCylinders")).AsInteger()
                    : 0;
            toolBox_->setTDCCylinderButtons(qvnw::tdcCylinderButtons(rows, dm.CurrentCylinder, cylinders));
            const int line = dm.CurrentCylinder - 1;
            const QStringList stored =
                hasRows(dm.TBL_Engines)
                    ? dm.TBL_Engines.FieldByName(QStringLiteral("TDCOffsets")).AsString().split(u'\n')
                    : QStringList();
            const bool storedLine = line >= 0 && line < stored.size() && !stored[line].trimmed().isEmpty();
            // Without a stored offset the engine lacks what the list holds: it is pending.
            if (!storedLine)
                toolBox_->setSaveOffsetEnabled(true);
            // The stored offset text, or "0" when there is none, is shown beside the offset list's
            // entry for the same line.
            toolBox_->showTDCOffsets(storedLine ? stored[line].trimmed() : QStringLiteral("0"),
                                     dm.TDCOffsetList.value(line));
            toolBox_->setTDCAdjustPageActive(true);
        }
        // The view title is set only when an engine type row exists.
        if (hasRows(dm.TBL_EngineTypes)) {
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
            // Platform exceptions give their own message and others their what() text; the text is
            // logged, then shown in an error dialog, and the view is still redrawn below.
            const auto* p = dynamic_cast<const platform::Exception*>(&e);
            const QString text =
                QStringLiteral("Cylinder %1 could not be recalculated with the adjusted offset: %2")
                    .arg(dm.CurrentCylinder)
                    .arg(p ? p->message() : QString::fromUtf8(e.what()));
            corvel::logError(QStringLiteral("FRM_QVNMain"), QStringLiteral("ShowTDCAdjust"), text,
                             corvel::errLogOnly);
            platform::ui::MessageDlg(text, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        }
    }
    // Redrawing needs an open set with measure rows; which view is drawn depends on the view shown
    // before, None included.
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
        // The user is told, and the crank-angle view is drawn instead.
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
