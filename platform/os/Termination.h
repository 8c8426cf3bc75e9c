#pragma once
// A request to end the program, noted by the termination-signal handler. Long work that runs without the
// event loop (a table rebuild) polls it and stops, so the program can end promptly.
//
// Beside it, the request that every device run stop: the program is about to end while a run is in
// progress. The plug-ins read it through their abort flag, so a run ends at its next wait exactly as the
// status window's Abort ends it, and finishes (lights and boxes off) before the program goes.

namespace platform::os {

// Notes the request; true when one was noted already. Async-signal-safe: a signal handler may call it.
bool noteTerminationRequest() noexcept;
// True once a request was noted.
bool terminationRequested() noexcept;
// Forgets the request (tests).
void clearTerminationRequest() noexcept;

// Asks every device run of the process to stop. Async-signal-safe.
void requestRunAbort() noexcept;
bool runAbortRequested() noexcept;
// Forgets the request (tests).
void clearRunAbortRequest() noexcept;

// A run's abort flag: set by the run's own Abort or fault, and set as well while the process asks every
// run to stop. Clearing it (a new run) does not clear the process's request.
class AbortFlag {
public:
    AbortFlag& operator=(bool set) noexcept {
        set_ = set;
        return *this;
    }
    operator bool() const noexcept { return set_ || runAbortRequested(); }

private:
    bool set_ = false;
};

} // namespace platform::os
