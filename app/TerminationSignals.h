#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its main window (a measurement run is aborted and
// finished first), so the program still frees its plug-ins and tables in order when the desktop session
// ends. A box that is open then closes with its cancel answer and no other box is shown, so a signal also
// ends a start that waits on a box.

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace qvnw {

class TerminationSignals {
public:
    // Installs the handlers for the object's lifetime. onSignal runs in the event loop that runs next (a
    // modal box's too), never inside the signal handler, after the prompts have ended
    // (platform::ui::endPrompts). A second signal before the program has ended ends it at once, as if no
    // handler were installed.
    explicit TerminationSignals(std::function<void()> onSignal);
    // Puts the handlers back that were installed before.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True from the moment a signal arrived, before any event loop has seen it.
    static bool requested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
    bool installed_ = false;
};

} // namespace qvnw
