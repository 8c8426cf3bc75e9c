#pragma once
// A request to end the program, noted by the termination-signal handler. Long work that runs without the
// event loop (a table rebuild) polls it and stops, so the program can end promptly.

namespace platform::os {

// Notes the request; true when one was noted already. Async-signal-safe: a signal handler may call it.
bool noteTerminationRequest() noexcept;
// True once a request was noted.
bool terminationRequested() noexcept;
// Forgets the request (tests).
void clearTerminationRequest() noexcept;

} // namespace platform::os
