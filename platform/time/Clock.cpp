/*
 * Keeps one process-wide time line behind a mutex: virtual milliseconds run as real time divided
 * by the scale, plus the time skipped pauses stood for, and tickMs, now and every Deadline read
 * it. setTimeScale rebases the line so virtual time stays continuous across a change. FixedClock
 * objects stack on the line: the newest answers now() and its destructor restores the one before,
 * so they must end in reverse order of creation. Below scale 1 a floor of real time for time-outs
 * comes from timeoutRealMs and is enforced by Deadline beside the time line.
 */
#include "platform/time/Clock.h"
#include "platform/time/ClockState.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace platform::time {

namespace {

// The scaled time line: virtual ms = virtual ms at the last scale change + real ms since then / scale,
// plus the time skipped pauses stood for.
struct TimeLine {
    std::mutex lock;
    QElapsedTimer real;
    double scale = 1.0;
    double virtualAtChange = 0.0;
    qint64 realNsAtChange = 0;
    qint64 skippedMs = 0;
    FixedClock* fixed = nullptr;

    TimeLine() { real.start(); }

    // For example, after a change at virtual 500 ms with scale 0.5, 100 real ms later read 500 +
    // 100 / 0.5 = 700, plus skippedMs.
    double virtualMsLocked() const {
        return virtualAtChange + double(real.nsecsElapsed() - realNsAtChange) / 1e6 / scale +
               double(skippedMs);
    }
};

TimeLine& timeLine() {
    static TimeLine line;
    return line;
}

[[noreturn]] void throwInvalidFixedTime() {
    throw TimeError(QStringLiteral("A fixed clock was given an invalid date and time; give it a valid one."));
}

std::atomic<qint64>& timeoutFloor() {
    static std::atomic<qint64> floor{kDefaultTimeoutFloorMs};
    return floor;
}

} // namespace

RealTime realTime() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    // Real nanoseconds and the skipped total are read under one lock, so a Deadline gets both from
    // the same moment.
    return {t.real.nsecsElapsed(), t.skippedMs};
}

void addSkippedMs(qint64 ms) {
    // Zero and negative amounts are ignored, so the skipped total never goes backwards.
    if (ms <= 0)
        return;
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    t.skippedMs += ms;
}

QDateTime now() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    // A fixed clock gets the virtual tick rounded down; without one the system's current time is
    // returned, unscaled.
    return t.fixed ? t.fixed->current(qint64(std::floor(t.virtualMsLocked()))) : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

qint64 tickMs() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    return qint64(std::floor(t.virtualMsLocked()));
}

double timeScale() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    return t.scale;
}

void setTimeScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0.0 || scale > 1000.0)
        throw TimeError(
            QStringLiteral("Invalid time scale %1: it must be above 0 and at most 1000 (1 is real time).")
                .arg(scale));
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    // skippedMs is taken out because virtualMsLocked adds it back on every read; without this a
    // change of scale would count skipped time twice.
    t.virtualAtChange = t.virtualMsLocked() - double(t.skippedMs);
    // Rebasing keeps virtual time continuous: right after the change it reads the same value, and
    // only its speed differs.
    t.realNsAtChange = t.real.nsecsElapsed();
    t.scale = scale;
}

qint64 scaledMs(qint64 ms) {
    if (ms <= 0)
        return 0;
    // Multiplies by the scale and never returns below 1 for a positive input: 5 ms at scale 0.01
    // gives 0.05, rounded to 0, raised to 1.
    return std::max<qint64>(1, std::llround(double(ms) * timeScale()));
}

// The previous scale is read before the new one is set and restored by the destructor, so nested
// scopes unwind correctly only in reverse order.
ScopedTimeScale::ScopedTimeScale(double scale) : previous_(timeScale()) {
    setTimeScale(scale);
}
ScopedTimeScale::~ScopedTimeScale() {
    setTimeScale(previous_);
}

qint64 timeoutFloorMs() {
    return timeoutFloor().load();
}

void setTimeoutFloorMs(qint64 ms) {
    if (ms < 0)
        throw TimeError(
            QStringLiteral("Invalid floor of real time for time-outs %1 ms: give 0 (none) or more.").arg(ms));
    timeoutFloor() = ms;
}

ScopedTimeoutFloor::ScopedTimeoutFloor(qint64 ms) : previous_(timeoutFloorMs()) {
    setTimeoutFloorMs(ms);
}
ScopedTimeoutFloor::~ScopedTimeoutFloor() {
    setTimeoutFloorMs(previous_);
}

double timeoutRealMs(qint64 ms) {
    if (ms <= 0)
        return 0.0;
    const double scale = timeScale();
    const double scaled = double(ms) * scale;
    if (scale >= 1.0)
        return scaled;
    // With scale 0.1 and floor 200: 1000 ms gives 100 + 200 * 0.9 = 280 real ms, and 50 ms gives 5
    // + 50 * 0.9 = 50, so time-outs up to the floor keep their full real length.
    return scaled + double(std::min(ms, timeoutFloorMs())) * (1.0 - scale);
}

qint64 timeoutOnTimeLineMs(qint64 ms) {
    // The real length expressed on the time line, rounded up: with scale 0.5 and floor 200, 1000
    // ms gives 500 + 100 = 600 real ms, that is 1200 on the line.
    return ms <= 0 ? 0 : qint64(std::ceil(timeoutRealMs(ms) / timeScale()));
}

Deadline::Deadline(qint64 ms) {
    ms = std::max<qint64>(ms, 0);
    const RealTime real = realTime();
    // The end on the time line is set as usual; realMs_ adds a second condition beside it.
    end_ = tickMs() + ms;
    // Only a scale below 1 with a floor adds real time; otherwise it is the time line alone, as it always
    // was.
    realMs_ = timeScale() < 1.0 && timeoutFloorMs() > 0 ? timeoutRealMs(ms) : 0.0;
    realStartNs_ = real.ns;
    skippedAtStart_ = real.skippedMs;
}

Deadline Deadline::scaledOnly(qint64 ms) {
    Deadline d(ms);
    // Dropping the real-time part makes this deadline follow the time line alone, even below scale
    // 1 with a floor set.
    d.realMs_ = 0.0;
    return d;
}

double Deadline::realLeftMs() const {
    if (realMs_ <= 0.0)
        return 0.0;
    const RealTime real = realTime();
    // Skipped time counts as passed real time, so a skipped pause also uses up the real-time part.
    const double passed = double(real.ns - realStartNs_) / 1e6 + double(real.skippedMs - skippedAtStart_);
    return std::max(0.0, realMs_ - passed);
}

bool Deadline::hasExpired() const {
    // Expired only when the end on the time line and the real-time part have both been reached.
    return tickMs() >= end_ && realLeftMs() <= 0.0;
}

qint64 Deadline::remainingMs() const {
    const qint64 line = std::max<qint64>(0, end_ - tickMs());
    const double realLeft = realLeftMs();
    if (realLeft <= 0.0)
        return line;
    // The real time left is converted to time-line ms, rounded up, and the larger of the two
    // remaining values is returned.
    return std::max(line, qint64(std::ceil(realLeft / timeScale())));
}

// tickAtSet_ is taken in the initializer, before the lock, because tickMs locks the same
// non-recursive mutex; set does the same.
FixedClock::FixedClock(const QDateTime& at, Mode mode) : at_(at), mode_(mode), tickAtSet_(tickMs()) {
    if (!at.isValid())
        throwInvalidFixedTime();
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    // Pushes this clock on top; previous_ lets the destructor restore the clock that was current
    // before.
    previous_ = t.fixed;
    t.fixed = this;
}

FixedClock::~FixedClock() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    t.fixed = previous_;
}

void FixedClock::set(const QDateTime& at) {
    if (!at.isValid())
        throwInvalidFixedTime();
    const qint64 tick = tickMs();
    std::lock_guard g(timeLine().lock);
    at_ = at;
    tickAtSet_ = tick;
}

void FixedClock::advance(qint64 ms) {
    std::lock_guard g(timeLine().lock);
    // Moves the fixed point; in Running mode the time shown moves by the same amount, since ticks
    // since set are added on top.
    at_ = at_.addMSecs(ms);
}

QDateTime FixedClock::current(qint64 tick) const {
    // In Running mode the time counts on from at_ by virtual ms since the last set: set at tick
    // 1000 and read at tick 1500 gives at_ plus 500 ms. Otherwise at_ stays put.
    return mode_ == Mode::Running ? at_.addMSecs(tick - tickAtSet_) : at_;
}

} // namespace platform::time
