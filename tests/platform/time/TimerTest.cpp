/*
 * Checks the scaled Timer: starting and stopping, periodic and single-shot firing, interval
 * changes while running or stopped, the enabled flag, refusal of negative intervals, callbacks
 * that stop, replace or destroy their own timer or pump events, and the static singleShot bound to
 * a context object. Every test runs under a 0.01 time scale, so a 1000 ms interval fires after
 * about 10 ms of real time. Each test counts firings in the fixture's fired counter and lets the
 * event loop run through waitUntil and pause.
 */
#include "platform/time/Timer.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"

#include "tests/support/QtPrinters.h"
#include <QObject>

#include <gtest/gtest.h>
#include <memory>

namespace platform::time {
namespace {

// Timers run under a small scale so each test takes milliseconds; waits are generous on purpose.
class TimerTest : public ::testing::Test {
protected:
    // Lasts for the whole test, so every interval, pause and wait below passes at a hundredth of
    // its nominal length.
    ScopedTimeScale scale{0.01};
    int fired = 0;
    // Waits until the callback has run n times. The default 100000 ms time-out is about 1 s of
    // real time at this scale, far more than the 10 ms that a 1000 ms interval takes.
    bool firedAtLeast(int n, qint64 timeoutMs = 100000) {
        return waitUntil([&] { return fired >= n; }, timeoutMs, 10);
    }
};

TEST_F(TimerTest, StartsInactiveWithTheDefaultInterval) {
    Timer timer;
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_FALSE(timer.isSingleShot());
}

TEST_F(TimerTest, PeriodicFiresUntilStopped) {
    Timer timer([&] { ++fired; });
    timer.start(1000);
    EXPECT_TRUE(timer.isActive());
    // Three firings prove that the timer repeats; at 10 ms of real time per interval this takes
    // about 30 ms.
    ASSERT_TRUE(firedAtLeast(3));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    const int atStop = fired;
    // 5000 ms here is 50 ms of real time, about five intervals in which a timer still running
    // would have fired again.
    pause(5000);
    EXPECT_EQ(fired, atStop);
}

TEST_F(TimerTest, SingleShotFiresOnce) {
    Timer timer([&] { ++fired; });
    timer.setSingleShot(true);
    timer.start(1000);
    ASSERT_TRUE(firedAtLeast(1));
    // Leaves about five more intervals for a second firing, which must not come.
    pause(5000);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(TimerTest, IntervalIsKeptUnscaled) {
    Timer timer;
    // interval() reports the nominal 90000 ms, not the 900 ms of real time it lasts under the
    // scale, both before and after start.
    timer.setInterval(90000);
    EXPECT_EQ(timer.interval(), 90000);
    timer.start();
    EXPECT_EQ(timer.interval(), 90000);
}

TEST_F(TimerTest, ALongIntervalPassesInScaledTime) {
    Timer timer([&] { ++fired; });
    timer.setSingleShot(true);
    timer.start(60000); // a minute: 600 ms real
    EXPECT_TRUE(firedAtLeast(1, 300000));
}

TEST_F(TimerTest, ChangingTheIntervalWhileActiveRestartsWithTheNewOne) {
    Timer timer([&] { ++fired; });
    timer.setSingleShot(true);
    timer.start(600000); // ten minutes: 6 s real, far beyond the wait below
    // Changing the interval of an active timer restarts it with the new 1000 ms, which is 10 ms of
    // real time and ends well inside the 1 s wait.
    timer.setInterval(1000);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(firedAtLeast(1, 100000));
}

TEST_F(TimerTest, EnabledStartsAndStops) {
    Timer timer([&] { ++fired; });
    timer.setInterval(1000);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(firedAtLeast(1));
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(TimerTest, ZeroIntervalNeverFiresButStaysEnabled) {
    Timer timer([&] { ++fired; });
    timer.start(0);
    EXPECT_TRUE(timer.isEnabled());
    // A zero interval leaves the timer enabled but not active, so it waits for a positive
    // interval.
    EXPECT_FALSE(timer.isActive());
    pause(3000);
    EXPECT_EQ(fired, 0);
    timer.setInterval(1000); // enabled all along: a positive interval starts it
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(firedAtLeast(1));
}

TEST_F(TimerTest, ChangingTheIntervalOfAStoppedTimerDoesNotStartIt) {
    Timer timer([&] { ++fired; });
    timer.setInterval(1000);
    EXPECT_FALSE(timer.isActive());
    // setInterval does not enable a stopped timer, so 30 ms of real time, about three intervals,
    // pass without a firing.
    pause(3000);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, SingleShotIsDisabledOnceFired) {
    Timer timer([&] { ++fired; });
    timer.setSingleShot(true);
    timer.start(1000);
    ASSERT_TRUE(firedAtLeast(1));
    // A single shot that has fired clears its enabled flag, unlike the zero-interval case, where
    // the flag survives.
    EXPECT_FALSE(timer.isEnabled());
    timer.setInterval(500); // must not bring it back
    pause(3000);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, NegativeIntervalIsRefused) {
    Timer timer;
    timer.setInterval(500);
    // The refusal leaves the stored interval untouched, so a caller that catches TimeError still
    // has a usable timer.
    EXPECT_THROW(timer.setInterval(-1), TimeError);
    EXPECT_EQ(timer.interval(), 500);
}

TEST_F(TimerTest, WithoutCallbackFiringDoesNothing) {
    Timer timer;
    // With no callback the timer still runs and stays active; a firing simply has nothing to call.
    timer.start(100);
    pause(2000);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(TimerTest, CallbackMayStopItsOwnTimer) {
    Timer timer;
    timer.setCallback([&] {
        ++fired;
        // Stopping from inside the callback must end the periodic run after this single firing.
        timer.stop();
    });
    timer.start(1000);
    ASSERT_TRUE(firedAtLeast(1));
    pause(5000);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, CallbackMayReplaceItself) {
    int second = 0;
    Timer timer;
    timer.setCallback([&] {
        ++fired;
        // The callback swaps itself out, so later firings run the new one: second keeps rising
        // while fired stays at 1.
        timer.setCallback([&] { ++second; });
    });
    timer.start(1000);
    // Two firings of the replacement show that it took effect and that the timer kept running.
    ASSERT_TRUE(waitUntil([&] { return second >= 2; }, 100000));
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, CallbackMayDestroyItsOwnTimer) {
    auto timer = std::make_unique<Timer>();
    timer->setCallback([&] {
        ++fired;
        // Destroys the Timer while its own callback is running; the test expects the callback to
        // finish and no further firing to follow.
        timer.reset();
    });
    timer->start(1000);
    ASSERT_TRUE(firedAtLeast(1));
    pause(5000);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer, nullptr);
}

TEST_F(TimerTest, CallbackPumpingEventsIsNotReentered) {
    int depth = 0;
    int maxDepth = 0;
    Timer timer([&] {
        // depth counts nested entries. A maxDepth of 1 means that a firing which falls due while
        // pause pumps events inside the callback is not delivered into it.
        maxDepth = std::max(maxDepth, ++depth);
        ++fired;
        pause(5000); // several intervals pass while the callback runs
        --depth;
    });
    timer.start(1000);
    // A second firing shows that the timer keeps firing once the callback has returned.
    ASSERT_TRUE(firedAtLeast(2));
    timer.stop();
    EXPECT_EQ(maxDepth, 1);
}

TEST_F(TimerTest, SingleShotCallsBackOnce) {
    QObject context;
    // The static single shot fires once, about 10 ms of real time later, and needs no Timer object
    // held by the test.
    Timer::singleShot(1000, &context, [&] { ++fired; });
    ASSERT_TRUE(firedAtLeast(1));
    pause(3000);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, SingleShotIsDroppedWithItsContext) {
    auto context = std::make_unique<QObject>();
    Timer::singleShot(1000, context.get(), [&] { ++fired; });
    // Destroying the context before the 10 ms have passed drops the pending call.
    context.reset();
    pause(5000);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, SingleShotNeedsAContext) {
    // A null context is refused with TimeError.
    EXPECT_THROW(Timer::singleShot(10, nullptr, [] {}), TimeError);
}

} // namespace
} // namespace platform::time
