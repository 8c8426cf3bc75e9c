#include "platform/time/Clock.h"
#include "platform/time/Wait.h"

#include "tests/support/QtPrinters.h"
#include <QElapsedTimer>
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
    ScopedTimeoutFloor none(0); // the scaled time alone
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

// Under a small scale a time-out lasts its scaled time plus the floor (or its own length when that is
// shorter) times what the scale took off: never less than the floor of real time, never longer than at
// scale 1, and two long time-outs as far apart as the scale makes them. Hand-computed at 0.05 and 1000 ms.
TEST(TimeoutFloor, RealLengthOfATimeOut) {
    EXPECT_EQ(timeoutFloorMs(), kDefaultTimeoutFloorMs);
    ScopedTimeScale scale(0.05);
    ScopedTimeoutFloor floor(1000);
    struct Case {
        qint64 ms;
        double real;
        qint64 line;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{-5, 0, 0}, Case{100, 5 + 95, 2000}, Case{1000, 50 + 950, 20000},
          Case{10000, 500 + 950, 29000}, Case{15000, 750 + 950, 34000}, Case{20000, 1000 + 950, 39000}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_NEAR(timeoutRealMs(c.ms), c.real, 1e-9);
        EXPECT_EQ(timeoutOnTimeLineMs(c.ms), c.line);
    }
    // A reply 20 s late still comes 5 scaled seconds (250 real ms) after a 15 s time-out.
    EXPECT_NEAR(timeoutRealMs(20000) - timeoutRealMs(15000), 250, 1e-9);
    {
        ScopedTimeoutFloor none(0);
        EXPECT_NEAR(timeoutRealMs(10000), 500, 1e-9);
    }
    setTimeScale(1.0);
    EXPECT_EQ(timeoutRealMs(10000), 10000);
    EXPECT_EQ(timeoutOnTimeLineMs(10000), 10000);
    setTimeScale(2.0); // slow motion: longer than the floor anyway
    EXPECT_EQ(timeoutRealMs(300), 600);
}

TEST(Deadline, LastsItsRealTimeUnderASmallScale) {
    ScopedTimeScale scale(0.01);
    ScopedTimeoutFloor floor(200);
    QElapsedTimer real;
    real.start();
    Deadline deadline(5000); // 50 ms scaled, 50 + 198 = 248 ms with the floor
    Deadline shortOne(100);  // 1 ms scaled, 1 + 99 = 100 ms with the floor: never more than its own length
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (real.elapsed() < 200) { // a machine too slow for this check passes it by
        EXPECT_FALSE(deadline.hasExpired());
        // What is left is in scaled milliseconds: (248 - 60 or more) real ms at 0.01.
        EXPECT_GT(deadline.remainingMs(), 4000);
        EXPECT_LE(deadline.remainingMs(), 18800);
    }
    while (!deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(real.elapsed(), 247);
    EXPECT_EQ(deadline.remainingMs(), 0);
    EXPECT_TRUE(shortOne.hasExpired());
    // At real time the floor adds nothing.
    setTimeScale(1.0);
    EXPECT_LE(Deadline(30).remainingMs(), 30);
    EXPECT_LE(Deadline(5000).remainingMs(), 5000);
}

TEST(Deadline, SkippedPausesCountTowardsTheFloor) {
    ScopedTimeScale scale(0.01);
    ScopedTimeoutFloor floor(5000);
    PauseObserver skip(PauseObserver::Mode::Skip);
    QElapsedTimer real;
    real.start();
    Deadline deadline(60000);
    pause(60000);
    EXPECT_TRUE(deadline.hasExpired());
    EXPECT_LT(real.elapsed(), 2000);
}

TEST(Deadline, FloorIsZeroOrMore) {
    EXPECT_THROW(setTimeoutFloorMs(-1), TimeError);
    {
        ScopedTimeoutFloor none(0);
        EXPECT_EQ(timeoutFloorMs(), 0);
    }
    EXPECT_EQ(timeoutFloorMs(), kDefaultTimeoutFloorMs);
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
