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
    if (enabled_)
        run();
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
    enabled_ = true;
    run();
}

void Timer::start(qint64 ms) {
    setInterval(ms);
    start();
}

void Timer::stop() {
    enabled_ = false;
    timer_->stop();
}

bool Timer::isActive() const {
    return timer_->isActive();
}

bool Timer::isEnabled() const {
    return enabled_;
}

void Timer::setEnabled(bool enabled) {
    if (enabled)
        start();
    else
        stop();
}

void Timer::run() {
    // An interval of 0 never fires, as with the system's timers; the scale is read anew at every (re)start.
    if (interval_ == 0)
        timer_->stop();
    else
        timer_->start(qtInterval(interval_));
}

void Timer::fire() {
    if (timer_->isSingleShot())
        enabled_ = false;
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
