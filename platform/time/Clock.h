#pragma once
// The system's clock and the process-wide time scale. Intervals (pauses, waits, timers, tickMs) follow the
// scale: at 0.01 a 90 s time-out passes in 0.9 s and tickMs() runs a hundred times as fast. now() is the
// wall clock unless a FixedClock is installed.

#include "platform/rtl/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

namespace platform::time {

class TimeError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

QDateTime now();
QDate today();

// Monotonic milliseconds on the scaled time line; also counts pauses a PauseObserver skipped.
qint64 tickMs();

double timeScale();
// Throws TimeError unless 0 < scale <= 1000.
void setTimeScale(double scale);
// The real milliseconds an interval takes under the current scale (a positive interval stays >= 1 ms).
qint64 scaledMs(qint64 ms);

class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale);
    ~ScopedTimeScale();
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double previous_;
};

// A time-out on the scaled time line, for loops that poll on their own (serial replies and the like).
class Deadline {
public:
    explicit Deadline(qint64 ms) : end_(tickMs() + (ms > 0 ? ms : 0)) {}
    bool hasExpired() const { return tickMs() >= end_; }
    qint64 remainingMs() const {
        const qint64 left = end_ - tickMs();
        return left > 0 ? left : 0;
    }

private:
    qint64 end_;
};

// Fixes now() and today() for its lifetime (nestable). Frozen stays where it is put; Running moves on with
// tickMs(), so it follows the time scale and skipped pauses.
class FixedClock {
public:
    enum class Mode { Frozen, Running };
    explicit FixedClock(const QDateTime& at, Mode mode = Mode::Frozen);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(const QDateTime& at);
    void advance(qint64 ms);

private:
    friend QDateTime now();
    QDateTime current(qint64 tick) const;

    QDateTime at_;
    Mode mode_;
    qint64 tickAtSet_;
    FixedClock* previous_;
};

} // namespace platform::time
