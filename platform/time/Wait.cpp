/*
 * Implements pause, sleep, waitUntil and pauseUntil on the scaled time line, together with the
 * registry through which PauseObservers record or skip them. Every wait first reports itself to
 * ObserverRegistry, which appends the request to each observer of the calling thread under one
 * process-wide mutex. If any of those observers is in Skip mode, the wait returns at once after
 * addSkippedMs moves the time line on by the requested length. Otherwise pause and the waits run
 * the thread's events for the scaled time in a local event loop, while sleep blocks. Observers
 * join the registry in their constructor and leave in their destructor, so an observer sees only
 * the waits made while it exists.
 */
#include "platform/time/Wait.h"
#include "platform/time/Clock.h"
#include "platform/time/ClockState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

namespace platform::time {

// A function-local static singleton whose one mutex guards the observer list and every observer's
// mode_ and requests_. This is why the PauseObserver accessors lock it as well.
class ObserverRegistry {
public:
    static ObserverRegistry& instance() {
        static ObserverRegistry registry;
        return registry;
    }

    std::mutex lock;
    std::vector<PauseObserver*> observers;

    // Records the request with every observer of the calling thread; true when one of them skips it.
    bool report(WaitKind kind, qint64 ms) {
        std::lock_guard g(lock);
        const Qt::HANDLE self = QThread::currentThreadId();
        bool skip = false;
        for (PauseObserver* o : observers) {
            if (o->thread_ != self)
                continue;
            o->requests_.push_back({kind, ms});
            // The skip flag is combined after the push_back, so every matching observer records
            // the request even once skip is already true.
            skip = skip || o->mode_ == PauseObserver::Mode::Skip;
        }
        return skip;
    }
};

namespace {

// Without a QCoreApplication there is no event dispatcher to drive, so this does nothing.
void runEventsOnce() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Lets events run for realMs; a thread without an application just sleeps.
void runEventsFor(qint64 realMs) {
    // With no application there are no events to run, so the thread blocks for the whole real
    // time.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        return;
    }
    // A zero-length wait still gives pending events one turn, instead of starting a timer.
    if (realMs <= 0) {
        runEventsOnce();
        return;
    }
    // A nested local loop, quit by a precise single-shot timer. The interval is clamped to INT_MAX
    // because QTimer takes an int.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(std::min<qint64>(realMs, INT_MAX)));
    loop.exec();
}

} // namespace

void pause(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    // A skipped pause moves the time line on by the unscaled ms, so tickMs and running fixed
    // clocks advance as if the pause had happened.
    if (ObserverRegistry::instance().report(WaitKind::Pause, ms)) {
        addSkippedMs(ms);
        runEventsOnce();
        return;
    }
    // At scale 0.01, pause(500) lets events run for 5 real milliseconds.
    runEventsFor(scaledMs(ms));
}

void sleep(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    if (ObserverRegistry::instance().report(WaitKind::Sleep, ms)) {
        addSkippedMs(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(scaledMs(ms)));
}

namespace {

// floored: a time-out with the floor of real time; else a pause of that length on the scaled time line.
bool waitFor(const char* name, const std::function<bool()>& condition, qint64 ms, qint64 pollMs,
             bool floored) {
    // The empty-condition check comes before the report, so a call without a condition is never
    // recorded.
    if (!condition)
        throw TimeError(QStringLiteral("%1 was called without a condition; pass the condition to wait for.")
                            .arg(QLatin1String(name)));
    ms = std::max<qint64>(0, ms);
    // A skipped wait lets events run once and then returns whatever the condition says, as if the
    // time-out had just passed.
    if (ObserverRegistry::instance().report(WaitKind::WaitUntil, ms)) {
        addSkippedMs(ms);
        runEventsOnce();
        return condition();
    }
    // A pollMs of 0 or less becomes 1, so each turn asks for at least one millisecond.
    const qint64 poll = std::max<qint64>(1, pollMs);
    const Deadline deadline = floored ? Deadline(ms) : Deadline::scaledOnly(ms);
    // The condition is tested before expiry on every turn. The turn that finds the deadline
    // expired has therefore just checked the condition one last time.
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        // Waits the shorter of the time left and the poll, in scaled milliseconds, then converts
        // to real time. With 3 ms left and a poll of 10, it waits scaledMs(3).
        runEventsFor(scaledMs(std::min(deadline.remainingMs(), poll)));
    }
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, qint64 timeoutMs, qint64 pollMs) {
    return waitFor("waitUntil", condition, timeoutMs, pollMs, true);
}

bool pauseUntil(const std::function<bool()>& condition, qint64 ms, qint64 pollMs) {
    return waitFor("pauseUntil", condition, ms, pollMs, false);
}

// The thread is captured here, so only waits made on the constructing thread reach this observer.
PauseObserver::PauseObserver(Mode mode) : mode_(mode), thread_(QThread::currentThreadId()) {
    auto& r = ObserverRegistry::instance();
    std::lock_guard g(r.lock);
    r.observers.push_back(this);
}

PauseObserver::~PauseObserver() {
    auto& r = ObserverRegistry::instance();
    std::lock_guard g(r.lock);
    std::erase(r.observers, this);
}

void PauseObserver::setMode(Mode mode) {
    std::lock_guard g(ObserverRegistry::instance().lock);
    mode_ = mode;
}

PauseObserver::Mode PauseObserver::mode() const {
    std::lock_guard g(ObserverRegistry::instance().lock);
    return mode_;
}

std::vector<WaitRequest> PauseObserver::requests() const {
    std::lock_guard g(ObserverRegistry::instance().lock);
    return requests_;
}

// requests() returns a copy taken under the lock; the filtering then runs without holding it.
std::vector<qint64> PauseObserver::durations(WaitKind kind) const {
    std::vector<qint64> out;
    for (const WaitRequest& r : requests())
        if (r.kind == kind)
            out.push_back(r.ms);
    return out;
}

void PauseObserver::clear() {
    std::lock_guard g(ObserverRegistry::instance().lock);
    requests_.clear();
}

} // namespace platform::time
