#pragma once
// Internal to the time layer: what skipped pauses tell the clock.

#include <QtGlobal>

namespace platform::time {

// Moves tickMs() (and running fixed clocks) on by the time a skipped pause stood for.
void addSkippedMs(qint64 ms);

// The real monotonic clock the time line runs on, and the milliseconds skipped pauses stood for so far.
struct RealTime {
    qint64 ns;
    qint64 skippedMs;
};
RealTime realTime();

} // namespace platform::time
