#pragma once
// The control of the run's status window: at most one, owned by the plug-in, from the preparation of a
// measurement to its finish (or the data module's end).

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_StatusWindow.h"

#include <QString>

namespace rt40 {

TRt40Status* statusDisplay();
TFRM_Datalogger* statusWindow();
void openStatusWindow(const QString& engineName, bool fuel);
void closeStatusWindow();
// The Abort button (and a close of the window while the run is active): Yes sets the abort flag.
void UserAbortClick();

// The status window goes behind while a box is up, and comes back however the box ends.
class WindowBehind {
public:
    WindowBehind() { front(false); }
    ~WindowBehind() { front(true); }
    WindowBehind(const WindowBehind&) = delete;
    WindowBehind& operator=(const WindowBehind&) = delete;

private:
    static void front(bool f);
};

} // namespace rt40
