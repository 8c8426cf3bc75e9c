/*
 * Two process-wide flags live in lock-free atomics: the termination request, which a signal
 * handler notes and long work polls, and the request that every run abort, which AbortFlag reads.
 * Each flag is set, read and cleared on its own.
 */
#include "platform/os/Termination.h"

#include <atomic>

namespace platform::os {

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> requested{false};
std::atomic<bool> runAbort{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

bool noteTerminationRequest() noexcept {
    // exchange returns the value before the store, so the first call returns false and every later
    // one returns true.
    return requested.exchange(true, std::memory_order_relaxed);
}

bool terminationRequested() noexcept {
    return requested.load(std::memory_order_relaxed);
}

void clearTerminationRequest() noexcept {
    requested.store(false, std::memory_order_relaxed);
}

void requestRunAbort() noexcept {
    runAbort.store(true, std::memory_order_relaxed);
}

bool runAbortRequested() noexcept {
    return runAbort.load(std::memory_order_relaxed);
}

void clearRunAbortRequest() noexcept {
    runAbort.store(false, std::memory_order_relaxed);
}

} // namespace platform::os
