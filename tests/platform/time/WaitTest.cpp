/*
 * Checks the waiting helpers under a time scale. waitUntil checks a condition until it holds or a
 * scaled time-out passes, and ScopedTimeoutFloor sets a floor of real time for that time-out.
 * pause lets queued events run while time passes, and sleep blocks without running them.
 * PauseObserver records each request from the thread it watches, with its kind and unscaled
 * length, and in Skip mode moves tickMs forward without waiting. EventCounter tells whether a wait
 * delivered the events posted to it.
 */
#include "platform/time/Wait.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"

#include "tests/support/QtPrinters.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>
#include <thread>

namespace platform::time {
namespace {

using Requests = std::vector<WaitRequest>;

// Counts events posted to it, to tell whether a wait let events run.
class EventCounter : public QObject {
public:
    // Number of User events delivered so far; it stays at 0 while nothing processes the queue.
    int count = 0;
    bool event(QEvent* e) override {
        // Only the User type sent by post() is counted and consumed; every other event goes on to
        // QObject as usual.
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
    // Queues one User event for this object, delivered only when an event loop or sendPostedEvents
    // processes the queue.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

TEST(WaitUntil, NinetySecondTimeOutUnderScaleFinishesFast) {
    ScopedTimeScale scale(0.01);
    ScopedTimeoutFloor none(0); // the scaled time alone
    PauseObserver observer;
    QElapsedTimer real;
    real.start();
    // 90000 ms at 0.01 is 900 ms of real time, which keeps the run under the 2000 ms bound below.
    const bool result = waitUntil([] { return false; }, 90000, 100);
    EXPECT_FALSE(result);
    EXPECT_LT(real.elapsed(), 2000);
    // The observer records the nominal 90000, not the scaled 900, under the WaitUntil kind.
    EXPECT_EQ(observer.requests(), (Requests{{WaitKind::WaitUntil, 90000}}));
}

TEST(WaitUntil, TimeOutTakesAboutTheScaledTime) {
    ScopedTimeScale scale(0.01);
    ScopedTimeoutFloor none(0); // the scaled time alone
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(waitUntil([] { return false; }, 5000, 100));
    EXPECT_GE(real.elapsed(), 45); // 50 ms scaled; a little slack for timer granularity
}

// The floor of real time holds for a wait's time-out too; a condition that comes true ends the wait at once.
TEST(WaitUntil, TimeOutLastsTheFloorOfRealTime) {
    ScopedTimeScale scale(0.01);
    ScopedTimeoutFloor floor(250);
    QElapsedTimer real;
    real.start();
    EXPECT_FALSE(waitUntil([] { return false; }, 5000, 100)); // 50 + 250 x 0.99 ms
    // 297 is the rounded-down sum from the wait above, so a wait that stopped at the bare 50 ms
    // would fail here.
    EXPECT_GE(real.elapsed(), 297);
    real.restart();
    int calls = 0;
    EXPECT_TRUE(waitUntil([&] { return ++calls > 2; }, 5000, 100));
    // Three checks mean that the wait ended on the first true result instead of sitting out the
    // floor.
    EXPECT_EQ(calls, 3);
}

TEST(WaitUntil, ReturnsAtOnceWhenTheConditionHolds) {
    int calls = 0;
    QElapsedTimer real;
    real.start();
    // No scale is set here, so the 60000 ms time-out would be a full minute; the time bound shows
    // that the first true check returns at once.
    EXPECT_TRUE(waitUntil([&] { return ++calls > 0; }, 60000));
    EXPECT_EQ(calls, 1);
    EXPECT_LT(real.elapsed(), 2000);
}

TEST(WaitUntil, ATimerFiringDuringTheWaitEndsIt) {
    ScopedTimeScale scale(0.01);
    bool fired = false;
    Timer timer([&] { fired = true; });
    timer.setSingleShot(true);
    timer.start(5000);
    QElapsedTimer real;
    real.start();
    // The timer fires after 50 ms of real time, well before the 900 ms time-out. The early end
    // shows that waitUntil runs events between its checks.
    EXPECT_TRUE(waitUntil([&] { return fired; }, 90000, 100));
    EXPECT_LT(real.elapsed(), 2000);
}

TEST(WaitUntil, ZeroTimeOutChecksOnce) {
    int calls = 0;
    // With no time allowed the condition is still checked once, and its false result makes the
    // wait return false.
    EXPECT_FALSE(waitUntil([&] { return ++calls > 5; }, 0));
    EXPECT_EQ(calls, 1);
}

TEST(WaitUntil, RequiresACondition) {
    // An empty std::function condition is refused with TimeError.
    EXPECT_THROW(waitUntil({}, 100), TimeError);
}

TEST(Pause, LetsEventsRun) {
    ScopedTimeScale scale(0.01);
    EventCounter counter;
    counter.post();
    // 1000 ms at 0.01 is 10 ms of real time, during which the posted event is delivered.
    pause(1000);
    EXPECT_EQ(counter.count, 1);
}

TEST(Pause, ZeroAndNegativeStillLetEventsRunAndCountAsZero) {
    PauseObserver observer;
    EventCounter counter;
    counter.post();
    // A negative length still processes the posted event before it returns.
    pause(-20);
    EXPECT_EQ(counter.count, 1);
    counter.post();
    pause(0);
    EXPECT_EQ(counter.count, 2);
    // Both calls are recorded as 0, so -20 is clamped rather than stored as given.
    EXPECT_EQ(observer.durations(), (std::vector<qint64>{0, 0}));
}

TEST(Pause, WaitsTheScaledTime) {
    ScopedTimeScale scale(0.1);
    QElapsedTimer real;
    real.start();
    // 500 ms at 0.1 is 50 ms of real time; 45 leaves slack for timer granularity.
    pause(500);
    EXPECT_GE(real.elapsed(), 45);
}

TEST(Sleep, BlocksWithoutLettingEventsRun) {
    ScopedTimeScale scale(0.01);
    EventCounter counter;
    counter.post();
    // sleep blocks for 10 ms of real time without touching the event queue, so the event is still
    // pending afterwards.
    sleep(1000);
    EXPECT_EQ(counter.count, 0);
    // Delivering the queued events by hand proves that the event was waiting, not lost.
    QCoreApplication::sendPostedEvents(&counter);
    EXPECT_EQ(counter.count, 1);
}

TEST(PauseObserver, RecordsEveryRequestInOrderUnscaled) {
    ScopedTimeScale scale(0.01);
    PauseObserver observer;
    pause(5000);
    sleep(900);
    // A true condition ends the wait at once, yet the request is recorded with its full 10000.
    waitUntil([] { return true; }, 10000);
    pause(1000);
    EXPECT_EQ(observer.requests(), (Requests{{WaitKind::Pause, 5000},
                                             {WaitKind::Sleep, 900},
                                             {WaitKind::WaitUntil, 10000},
                                             {WaitKind::Pause, 1000}}));
    // durations(kind) keeps only the lengths of that kind, in call order.
    EXPECT_EQ(observer.durations(WaitKind::Pause), (std::vector<qint64>{5000, 1000}));
    EXPECT_EQ(observer.durations(WaitKind::Sleep), (std::vector<qint64>{900}));
    observer.clear();
    EXPECT_TRUE(observer.requests().empty());
}

TEST(PauseObserver, NestedObserversBothRecord) {
    PauseObserver outer;
    {
        // The inner observer skips the pause, while the outer one stays in Record mode and still
        // sees the same request.
        PauseObserver inner(PauseObserver::Mode::Skip);
        pause(5000);
        EXPECT_EQ(inner.durations(), (std::vector<qint64>{5000}));
    }
    EXPECT_EQ(outer.durations(), (std::vector<qint64>{5000}));
    EXPECT_EQ(outer.mode(), PauseObserver::Mode::Record);
}

TEST(PauseObserver, SkipReturnsAtOnceButMovesTheTickAndRunsEvents) {
    PauseObserver observer(PauseObserver::Mode::Skip);
    EventCounter counter;
    counter.post();
    QElapsedTimer real;
    real.start();
    const qint64 tick = tickMs();
    pause(60000);
    sleep(60000);
    EXPECT_LT(real.elapsed(), 2000);
    // Each skipped wait moves tickMs forward by its nominal length: 60000 + 60000 = 120000, though
    // almost no real time passed.
    EXPECT_GE(tickMs() - tick, 120000);
    // Skipping still processes the posted event.
    EXPECT_EQ(counter.count, 1);
}

TEST(PauseObserver, SkipMakesAWaitTimeOutOrSucceedAtOnce) {
    PauseObserver observer(PauseObserver::Mode::Skip);
    QElapsedTimer real;
    real.start();
    // In Skip mode a false condition times out at once and a true one succeeds at once, both
    // within the real-time bound.
    EXPECT_FALSE(waitUntil([] { return false; }, 600000));
    EXPECT_TRUE(waitUntil([] { return true; }, 600000));
    EXPECT_LT(real.elapsed(), 2000);
}

TEST(PauseObserver, SwitchingModeTakesEffectForLaterPauses) {
    PauseObserver observer;
    // A mode switched on a live observer applies from the next pause on.
    observer.setMode(PauseObserver::Mode::Skip);
    QElapsedTimer real;
    real.start();
    pause(60000);
    EXPECT_LT(real.elapsed(), 2000);
    EXPECT_EQ(observer.mode(), PauseObserver::Mode::Skip);
}

TEST(PauseObserver, IgnoresOtherThreads) {
    ScopedTimeScale scale(0.01);
    PauseObserver observer(PauseObserver::Mode::Skip);
    qint64 workerMs = -1;
    std::thread worker([&] {
        QElapsedTimer real;
        real.start();
        sleep(3000); // 30 ms real: not skipped, since the observer watches the main thread
        workerMs = real.elapsed();
    });
    worker.join();
    EXPECT_GE(workerMs, 25);
    // Requests made on the worker thread are not recorded by this observer.
    EXPECT_TRUE(observer.requests().empty());
}

TEST(Pause, WorksOnAThreadOfItsOwn) {
    ScopedTimeScale scale(0.01);
    qint64 workerMs = -1;
    std::thread worker([&] {
        QElapsedTimer real;
        real.start();
        // The scale set on the main thread applies here too: 2000 ms is about 20 ms of real time,
        // far below the unscaled 2000.
        pause(2000);
        workerMs = real.elapsed();
    });
    worker.join();
    EXPECT_GE(workerMs, 15);
    EXPECT_LT(workerMs, 2000);
}

} // namespace
} // namespace platform::time
