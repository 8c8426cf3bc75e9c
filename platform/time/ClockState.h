#pragma once
// Internal to the time layer: what skipped pauses tell the clock.

#include <QtGlobal>

namespace platform::time {

// Moves tickMs() (and running fixed clocks) on by the time a skipped pause stood for.
void addSkippedMs(qint64 ms);

} // namespace platform::time
