#pragma once
// SIGTERM, SIGINT and SIGHUP close the main window the way the user would, so the program
// still frees its plug-ins and tables in order when the desktop session ends.

#include <functional>

namespace app {

// Installs the handlers; onSignal runs in the event loop, never inside the signal handler.
void closeOnTerminationSignals(std::function<void()> onSignal);

} // namespace app
