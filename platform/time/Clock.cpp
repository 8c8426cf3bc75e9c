#include "platform/time/Clock.h"
#include "platform/time/ClockState.h"

#include <QElapsedTimer>
#include <algorithm>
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

} // namespace

void addSkippedMs(qint64 ms) {
    if (ms <= 0)
        return;
    auto& t = timeLine();
    std::lock_guard g(t.lock);
    t.skippedMs += ms;
}

QDateTime now() {
    auto& t = timeLine();
    std::lock_guard g(t.lock);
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
    t.virtualAtChange = t.virtualMsLocked() - double(t.skippedMs);
    t.realNsAtChange = t.real.nsecsElapsed();
    t.scale = scale;
}

qint64 scaledMs(qint64 ms) {
    if (ms <= 0)
        return 0;
    return std::max<qint64>(1, std::llround(double(ms) * timeScale()));
}

ScopedTimeScale::ScopedTimeScale(double scale) : previous_(timeScale()) {
    setTimeScale(scale);
}
ScopedTimeScale::~ScopedTimeScale() {
    setTimeScale(previous_);
}

FixedClock::FixedClock(const QDateTime& at, Mode mode) : at_(at), mode_(mode), tickAtSet_(tickMs()) {
    if (!at.isValid())
        throwInvalidFixedTime();
    auto& t = timeLine();
    std::lock_guard g(t.lock);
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
    at_ = at_.addMSecs(ms);
}

QDateTime FixedClock::current(qint64 tick) const {
    return mode_ == Mode::Running ? at_.addMSecs(tick - tickAtSet_) : at_;
}

} // namespace platform::time
