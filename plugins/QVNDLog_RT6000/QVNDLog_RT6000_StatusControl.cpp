// The run's state and the status window: opened and closed for a run, its reports and its buttons.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"

#include "base/contracts/DataloggerContract.h"
#include "base/versioninfo/VersionInfo.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "plugins/dataloggerkit/DataloggerStatus.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

namespace rt6000 {

using platform::ui::Button;
using platform::ui::DialogType;

namespace {

// The status window of the run and its model.
struct StatusWindowState {
    // Owns the model; the window is held by QPointer, so it reads as null once the widget is
    // destroyed.
    std::unique_ptr<TDataloggerStatus> status;
    QPointer<TFRM_Datalogger> window;
};

// A single instance, made on first use and kept until the program exits.
StatusWindowState& shown() {
    static StatusWindowState s;
    return s;
}

} // namespace

RunState& runState() {
    static RunState s;
    return s;
}

// A failed step after the user's Yes sets abortEndedStep; success, or failure without an abort,
// leaves it as it was, and nothing here clears it.
bool noteUserAbort(const std::function<bool()>& step) {
    const bool result = step();
    if (!result && runState().userAborted)
        runState().abortEndedStep = true;
    return result;
}

TDataloggerStatus* statusDisplay() {
    return shown().status.get();
}

TFRM_Datalogger* statusWindow() {
    return shown().window.data();
}

void openStatusWindow(const QString& engineName, bool fuel) {
    // Any earlier window and model are freed first, so at most one of each exists.
    closeStatusWindow();
    StatusWindowState& r = shown();
    r.status = std::make_unique<TDataloggerStatus>();
    r.status->start(engineName, fuel);
    // Where windows cannot be shown only the model exists: reports still collect in it and
    // statusWindow gives null.
    if (!platform::ui::canShowWindows())
        return;
    auto* window = new TFRM_Datalogger(*r.status);
    // Closing must not delete the window; closeStatusWindow disposes of it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->onAbort = [] { UserAbortClick(); };
    window->onPrintLog = [] { PrintLogClick(); };
    // Each change of the model repaints the window through refresh.
    r.status->onChange = [window] { window->refresh(); };
    r.window = window;
    window->show();
    window->refresh();
}

void closeStatusWindow() {
    StatusWindowState& r = shown();
    // onChange is cleared before the window goes, so a later model change cannot reach a destroyed
    // window.
    if (r.status)
        r.status->onChange = nullptr;
    ventrix::dataloggerkit::disposeStatusWindow(r.window.data());
    r.window = nullptr;
    // The model goes last because the window holds a reference to it.
    r.status.reset();
}

void setEngineBoxesDisabled(bool disabled) {
    runState().engineBoxesDisabled = disabled;
}

void ShowStatus(const QString& Caption, const QString& Message) {
    if (TDataloggerStatus* status = statusDisplay())
        status->ShowStatus(Caption, Message);
}

void UserAbortClick() {
    windowToFront(false);
    const platform::ui::ModalResult answer =
        platform::ui::MessageDlg(QString::fromLatin1(ventrix::kAbortMeasurementQuestion), DialogType::Warning,
                                 {Button::Yes, Button::No, Button::Help}, kStatusWindowHelpContext);
    // No, Help or closing the dialog leaves the run going.
    if (answer != platform::ui::mrYes)
        return;
    // Without the datalogger data module the answer has no effect and userAborted stays false.
    if (TDM_Datalogger* dl = DM_Datalogger()) {
        dl->Comm.UserAbort = true;
        runState().userAborted = true;
    }
}

bool abortEndedRun() {
    return runState().abortEndedStep;
}

void PrintLogClick() {
    TDataloggerStatus* status = statusDisplay();
    if (!status)
        return;
    MeasureLogReportData data;
    data.engine = status->engineName();
    data.lines = status->log();
    data.version = ventrix::dataloggerkit::programVersionOfHost();
    // The vessel name is filled only when the main data module exists and its General table is
    // open.
    if (qvnw::TDM_QVNW* dm = mainDataModule(); dm && dm->TBL_General.Active())
        data.vessel = dm->TBL_General.FieldByName(QStringLiteral("ShipName")).AsString();
    printMeasureLogReport(data);
}

} // namespace rt6000
