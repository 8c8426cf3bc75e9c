#include "platform/time/Clock.h"
#include "platform/time/Wait.h"

#include "tests/support/QtPrinters.h"
#include <chrono>
#include <cmath>

#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace platform::time {
namespace {

const QDateTime kNoon(QDate(2024, 2, 29), QTime(12, 0, 0));

TEST(TimeScale, DefaultsToRealTime) {
    EXPECT_DOUBLE_EQ(timeScale(), 1.0);
}

TEST(TimeScale, ScopedScaleIsRestoredNested) {
    {
        ScopedTimeScale outer(0.5);
        EXPECT_DOUBLE_EQ(timeScale(), 0.5);
        {
            ScopedTimeScale inner(0.01);
            EXPECT_DOUBLE_EQ(timeScale(), 0.01);
        }
        EXPECT_DOUBLE_EQ(timeScale(), 0.5);
    }
    EXPECT_DOUBLE_EQ(timeScale(), 1.0);
}

TEST(TimeScale, RejectsScalesOutsideTheRangeAndKeepsTheOldOne) {
    ScopedTimeScale scale(0.02);
    for (double bad : {0.0, -1.0, 1000.5, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(setTimeScale(bad), TimeError);
        EXPECT_DOUBLE_EQ(timeScale(), 0.02);
    }
}

TEST(TimeScale, ScaledIntervals) {
    struct Case {
        qint64 ms;
        qint64 real;
    };
    ScopedTimeScale scale(0.01);
    for (const Case& c :
         {Case{0, 0}, Case{-5, 0}, Case{1, 1}, Case{49, 1}, Case{150, 2}, Case{1000, 10}, Case{90000, 900}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(scaledMs(c.ms), c.real);
    }
}

TEST(TimeScale, RealTimeLeavesIntervalsAlone) {
    EXPECT_EQ(scaledMs(1), 1);
    EXPECT_EQ(scaledMs(5000), 5000);
}

TEST(TickMs, RunsFasterUnderASmallScaleAndNeverBackwards) {
    ScopedTimeScale scale(0.01);
    const qint64 before = tickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const qint64 scaledTick = tickMs();
    EXPECT_GE(scaledTick - before, 2000); // 20 real ms are at least 2000 scaled ms
    setTimeScale(1.0);
    EXPECT_GE(tickMs(), scaledTick);
}

TEST(Deadline, ExpiresOnTheScaledTimeLine) {
    ScopedTimeScale scale(0.01);
    Deadline deadline(5000);
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_GT(deadline.remainingMs(), 0);
    EXPECT_LE(deadline.remainingMs(), 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // 6 scaled seconds
    EXPECT_TRUE(deadline.hasExpired());
    EXPECT_EQ(deadline.remainingMs(), 0);
}

TEST(Deadline, SkippedPausesCountAndNegativeTimeOutsHavePassed) {
    PauseObserver skip(PauseObserver::Mode::Skip);
    Deadline deadline(60000);
    pause(30000);
    EXPECT_FALSE(deadline.hasExpired());
    pause(30000);
    EXPECT_TRUE(deadline.hasExpired());
    EXPECT_TRUE(Deadline(-5).hasExpired());
}

TEST(Now, IsTheWallClockWithoutAFixedClock) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime n = now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, n);
    EXPECT_LE(n, after);
    EXPECT_EQ(today(), n.date());
}

TEST(FixedClock, FrozenHoldsTheGivenMoment) {
    FixedClock clock(kNoon);
    EXPECT_EQ(now(), kNoon);
    EXPECT_EQ(today(), QDate(2024, 2, 29));
    pause(20);
    EXPECT_EQ(now(), kNoon);
}

TEST(FixedClock, AdvanceAndSetMoveIt) {
    FixedClock clock(kNoon);
    clock.advance(12 * 3600 * 1000);
    EXPECT_EQ(now(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    clock.set(kNoon.addYears(1));
    EXPECT_EQ(today(), QDate(2025, 2, 28));
}

TEST(FixedClock, NestedClocksRestoreTheOuterOneThenTheWallClock) {
    {
        FixedClock outer(kNoon);
        {
            FixedClock inner(kNoon.addDays(10));
            EXPECT_EQ(today(), QDate(2024, 3, 10));
        }
        EXPECT_EQ(now(), kNoon);
    }
    EXPECT_LE(qAbs(now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(FixedClock, RejectsAnInvalidMoment) {
    EXPECT_THROW(FixedClock{QDateTime()}, TimeError);
    FixedClock clock(kNoon);
    EXPECT_THROW(clock.set(QDateTime()), TimeError);
    EXPECT_EQ(now(), kNoon);
}

TEST(FixedClock, RunningFollowsTheTimeScale) {
    ScopedTimeScale scale(0.01);
    FixedClock clock(kNoon, FixedClock::Mode::Running);
    pause(3000); // about 30 real ms
    const qint64 moved = kNoon.msecsTo(now());
    EXPECT_GE(moved, 3000);
    EXPECT_LT(moved, 120000); // generous: only the direction and the order of magnitude matter
}

TEST(FixedClock, RunningMovesOnBySkippedPauses) {
    FixedClock clock(kNoon, FixedClock::Mode::Running);
    PauseObserver skip(PauseObserver::Mode::Skip);
    pause(5000);
    const qint64 moved = kNoon.msecsTo(now());
    EXPECT_GE(moved, 5000);
    EXPECT_LT(moved, 6000);
}

} // namespace
} // namespace platform::time
