#include "platform/time/Timer.h"
#include "platform/time/Clock.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace platform::time {

namespace {
int qtInterval(qint64 ms) {
    return int(std::min<qint64>(scaledMs(ms), INT_MAX));
}
} // namespace

Timer::Timer(std::function<void()> onTimer)
    : timer_(std::make_unique<QTimer>()), onTimer_(std::move(onTimer)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(qtInterval(interval_));
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { fire(); });
}

Timer::~Timer() {
    if (!destroyedDuringFire_)
        return;
    // Destroyed from inside its own callback: the QTimer is still emitting, so it goes later.
    *destroyedDuringFire_ = true;
    timer_->stop();
    timer_->disconnect();
    timer_.release()->deleteLater();
}

void Timer::setCallback(std::function<void()> onTimer) {
    onTimer_ = std::move(onTimer);
}

void Timer::setInterval(qint64 ms) {
    if (ms < 0)
        throw TimeError(
            QStringLiteral("A timer interval cannot be negative (%1 ms); give 0 or more.").arg(ms));
    interval_ = ms;
    timer_->setInterval(qtInterval(ms)); // QTimer restarts an active timer itself
}

qint64 Timer::interval() const {
    return interval_;
}
void Timer::setSingleShot(bool singleShot) {
    timer_->setSingleShot(singleShot);
}
bool Timer::isSingleShot() const {
    return timer_->isSingleShot();
}

void Timer::start() {
    timer_->setInterval(qtInterval(interval_)); // the scale may have changed since setInterval
    timer_->start();
}

void Timer::start(qint64 ms) {
    setInterval(ms);
    start();
}

void Timer::stop() {
    timer_->stop();
}
bool Timer::isActive() const {
    return timer_->isActive();
}

void Timer::setEnabled(bool enabled) {
    if (enabled)
        start();
    else
        stop();
}

void Timer::fire() {
    if (!onTimer_)
        return;
    // The callback may replace itself or destroy this Timer: run a copy and notice the destruction.
    bool destroyed = false;
    destroyedDuringFire_ = &destroyed;
    const auto callback = onTimer_;
    callback();
    if (!destroyed)
        destroyedDuringFire_ = nullptr;
}

void Timer::singleShot(qint64 ms, QObject* context, std::function<void()> callback) {
    if (!context)
        throw TimeError(QStringLiteral("Timer::singleShot needs a context object that owns the callback."));
    QTimer::singleShot(qtInterval(ms), Qt::PreciseTimer, context, std::move(callback));
}

} // namespace platform::time
