#pragma once
// The run's state beside the link's flags and the control of the status window: opening and closing it for a
// run, the status reports, and its buttons (the user's Abort, the printed log).

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusWindow.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace rt6000 {

// What a run keeps besides the link's flags.
struct RunState {
    uint8_t mode = 0;
    bool singleBBox = false;
    bool engineBoxesDisabled = false;
    // The user answered Yes to the abort question, and a step has ended because of it.
    bool userAborted = false;
    bool abortEndedStep = false;
    // The sensor test shows the portable datalogger's program version as its preparation reads it.
    std::function<void(const QString&)> sensorTestVersion;
};
RunState& runState();

// Runs a measurement step and notes whether the user's Abort ended it (the finish says so).
bool noteUserAbort(const std::function<bool()>& step);
// Whether the user's Abort ended a step of this run.
bool abortEndedRun();

// Datalogger_ShowStatus: nothing without a status window.
void ShowStatus(const QString& Caption, const QString& Message);

// The model of the status window while one exists, else null.
TDataloggerStatus* statusDisplay();
// The window itself while one is shown (not where no window can be made), else null.
TFRM_Datalogger* statusWindow();
// A new status window for a run on the engine (any earlier one goes first), shown where windows can be.
void openStatusWindow(const QString& engineName, bool fuel);
// Closes and frees the status window (the end of a run, the data module freed).
void closeStatusWindow();
// UserAbortClick: the window goes behind the main window and the user is asked; Yes sets UserAbort.
void UserAbortClick();
// BTN_PrintLogClick.
void PrintLogClick();
// The sensor test's "Disable DL": the engine boxes of a mode-1 preparation count as ready unasked.
void setEngineBoxesDisabled(bool disabled);

} // namespace rt6000
