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

// The floor of real time under every time-out (a Deadline, a waitUntil): under a time scale below 1 a
// time-out of ms lasts ms x scale + min(ms, floor) x (1 - scale) milliseconds of real time. So it never
// lasts less than min(ms, floor) real milliseconds, however small the scale, and a device, a simulator or
// another thread on a loaded machine still has the time to answer that a scaled time-out of a few
// milliseconds would not give it. Two time-outs of the floor or longer still lie as far apart as the scale
// makes them, so a simulator's answer meant to come before or after a time-out does so when it waits the
// same way (timeoutOnTimeLineMs). A time-out never lasts longer than at scale 1, where nothing changes;
// pauses, sleeps and timers keep their scaled length. Pauses a PauseObserver skipped count as real time.
// 0: no floor.
inline constexpr qint64 kDefaultTimeoutFloorMs = 1000;
qint64 timeoutFloorMs();
// Throws TimeError for a negative floor.
void setTimeoutFloorMs(qint64 ms);
// The real milliseconds a time-out of ms lasts under the current scale and floor.
double timeoutRealMs(qint64 ms);
// The same as milliseconds of the scaled time line, for a thread that times with tickMs() (a simulator's
// answer meant to come before or after a time-out of the PC).
qint64 timeoutOnTimeLineMs(qint64 ms);

// For a test that measures a time-out itself (how long it takes, or that a late answer misses it).
class ScopedTimeoutFloor {
public:
    explicit ScopedTimeoutFloor(qint64 ms);
    ~ScopedTimeoutFloor();
    ScopedTimeoutFloor(const ScopedTimeoutFloor&) = delete;
    ScopedTimeoutFloor& operator=(const ScopedTimeoutFloor&) = delete;

private:
    qint64 previous_;
};

// A time-out on the scaled time line, for loops that poll on their own (serial replies and the like), that
// lasts the real time above.
class Deadline {
public:
    explicit Deadline(qint64 ms);
    // The end of a pause of ms on the scaled time line alone, without the floor (pauseUntil).
    static Deadline scaledOnly(qint64 ms);
    bool hasExpired() const;
    // Scaled milliseconds until it expires: the longer of what the time line and the real time still need.
    qint64 remainingMs() const;

private:
    // Real milliseconds (skipped pauses included) still to pass; 0 when they have.
    double realLeftMs() const;

    qint64 end_;
    double realMs_; // timeoutRealMs of the time-out
    qint64 realStartNs_;
    qint64 skippedAtStart_;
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
