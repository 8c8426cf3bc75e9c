// The main window's File menu: the office's ship selection, opening and closing a data set with its
// comments, printing the report, and the sensor test. The windows the File menu's other items open come
// from the layers above (setActionHandler).

#include "app/QVNW_OpenDataSet.h"
#include "app/main/MainWindowCommon.h"
#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "platform/db/Table.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QTextEdit>

namespace qvnw {

using platform::db::Table;
using namespace mainwindow;

// Hands over to the office ship selection when a handler is set; without one the user is told that
// SelectShip is not available.
void TFRM_QVNMain::selectShip() {
    if (officeShipSelection_)
        ACT_OfficeSelectShipExecute();
    else
        showNotAvailable(MainAction::SelectShip);
}

void TFRM_QVNMain::ACT_OfficeSelectShipExecute() {
    if (officeShipSelection_)
        officeShipSelection_(*this);
}

void TFRM_QVNMain::ACT_OpenExecute() {
    using namespace platform::ui;
    if (!dm_)
        return;
    // In the Trend view the user must confirm first; anything but OK returns before the check, the
    // comment save and the open.
    if (currentView_ == qvnw::MainView::Trend &&
        MessageDlg(
            QStringLiteral(
                "In order to enter Open data set, the View tred window must be closed now.\rContinue ?"),
            DialogType::Confirmation, Buttons::OKCancel.withHelp(), kContentsHelpContext) != mrOk)
        return;
    if (!tdcCheck())
        return;
    // The edited comment of the set open now is stored before another set can be opened.
    SaveComments();
    if (runOpenDataSet(*dm_, this)) {
        // Only after a successful open are these reset: the T&A selection count, the comments
        // loaded for the new set, the reference data, and the view (set to None so the opened set
        // is shown afresh).
        tandASelectedCount_ = 0;
        UpdateStatusBar();
        loadComments();
        refreshReferenceData();
        currentView_ = qvnw::MainView::None;
        if (dm_->OpenMeasureKey != 0)
            showOpenedDataSet();
    }
    // Whether the open succeeded or was cancelled, an OpenMeasureKey of 0 leads to a full close,
    // so the comment editor, the view and the tool window match the state with no set open.
    if (dm_->OpenMeasureKey == 0)
        ACT_CloseExecute();
    showProgramName();
    applyActionStates();
}

// Returns false only when tdcCheck refuses. Callers that close before measuring, such as
// RunMeasureEngine and the TDC calibration, stop on false.
bool TFRM_QVNMain::ACT_CloseExecute() {
    if (!tdcCheck())
        return false;
    SaveComments();
    // The editor is emptied and marked unmodified, so a later SaveComments finds nothing to write
    // for the closed set.
    commentEditor_->clear();
    commentEditor_->document()->setModified(false);
    tandASelectedCount_ = 0;
    if (dm_)
        dm_->OpenMeasureKey = 0;
    showEmptyView();
    UpdateStatusBar();
    if (toolBox_) {
        toolBox_->setClosePermission(true);
        toolBox_->close();
    }
    return true;
}

void TFRM_QVNMain::ACT_PrintReportExecute() {
    using namespace platform::ui;
    // Printing goes on with an open set (key > 0) or with extended menus on. For example, key 0
    // with ExtendedMenus false gives the warning and the empty view.
    const bool open = dm_ && dm_->OpenMeasureKey > 0;
    if (!open && !(dm_ && dm_->ExtendedMenus)) {
        MessageDlg(QStringLiteral("No data to print!"), DialogType::Warning, Buttons::OK.withHelp(),
                   kContentsHelpContext);
        showEmptyView();
        return;
    }
    SaveComments();
    // The PrintReport handler set by the layers above does the printing; with none, the action
    // reports it is not available.
    if (const auto& handler = handlers_[static_cast<std::size_t>(MainAction::PrintReport)])
        handler();
    else
        showNotAvailable(MainAction::PrintReport);
}

void TFRM_QVNMain::SaveComments() {
    // Nothing is written unless a set is open, TBL_Mean has a current row and the editor was
    // modified since the last load or save.
    if (!dm_ || dm_->OpenMeasureKey == 0 || !hasRow(dm_->TBL_Mean) ||
        !commentEditor_->document()->isModified())
        return;
    Table& mean = dm_->TBL_Mean;
    // An empty comment is stored as "[None]", which shows as empty again.
    const QString text = commentEditor_->document()->isEmpty()
                             ? QStringLiteral("[None]")
                             : platform::richtext::writeRtfText(*commentEditor_->document());
    platform::db::editAndPost(mean, [&] { mean.FieldByName(QStringLiteral("Comments")).setAsString(text); });
    // Cleared so that a second call without new edits writes nothing.
    commentEditor_->document()->setModified(false);
}

void TFRM_QVNMain::loadComments() {
    commentEditor_->clear();
    if (!dm_ || !hasRow(dm_->TBL_Mean))
        return;
    const QString stored = dm_->TBL_Mean.FieldByName(QStringLiteral("Comments")).AsString();
    // The stored text is reduced to plain text and trimmed before comparing, so "[None]" stored as
    // RTF or with spaces still loads as an empty comment.
    if (platform::richtext::plainText(stored).trimmed() == QLatin1String("[None]"))
        commentEditor_->clear();
    else if (platform::richtext::isRtf(stored))
        platform::richtext::readRtf(stored, *commentEditor_->document());
    else
        commentEditor_->setPlainText(stored);
    // Reset so the loaded text counts as unchanged and SaveComments stores only the user's edits.
    commentEditor_->document()->setModified(false);
}

void TFRM_QVNMain::ACT_SensorTestExecute() {
    if (!tdcCheck())
        return;
    // The test needs both the handler and a bound datalogger plug-in; without either, the user
    // gets the no-datalogger message.
    if (!sensorTest_ || !dataloggerBound_) {
        sayNoDatalogger(QStringLiteral("the sensors cannot be tested"));
        return;
    }
    sensorTest_();
    UpdateStatusBar();
    applyActionStates();
}

} // namespace qvnw
