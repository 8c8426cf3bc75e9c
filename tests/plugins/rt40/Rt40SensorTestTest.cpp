// The sensor test's run against the simulated datalogger: loggings on the timer, pause, stop and closing,
// and a logging the datalogger fails.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTest.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestWindow.h"
#include "tests/plugins/rt40/Rt40RunFixture.h"

#include "platform/time/Wait.h"

#include <gtest/gtest.h>

namespace rt40::test {
namespace {

using ventrix::sim::Rt40FaultKind;

class Rt40SensorTestTest : public RunFixture {
protected:
    bool waitForLoggings(const TRt40SensorTest& t, int n) {
        return platform::time::waitUntil([&] { return t.data().LogCount >= n; }, 60000);
    }
};

TEST_F(Rt40SensorTestTest, LoggingsShowTheWordsAndPrintComesAfterTheThird) {
    configure();
    start();
    TRt40SensorTest t;
    EXPECT_TRUE(t.startEnabled());
    t.setDelay(250);
    t.Start();
    EXPECT_EQ(t.state(), TRt40SensorTest::Running);
    EXPECT_EQ(t.data().LogCount, 1) << "a logging runs at once";
    EXPECT_FALSE(t.startEnabled());
    EXPECT_FALSE(t.engineListEnabled());
    EXPECT_NEAR(t.data().LastRpm, 240.0 / (2949128 * 8.138e-7), 1e-9);
    EXPECT_FLOAT_EQ(t.data().channels[2].Physical, 2.5f); // (1400 / 100 - 4 mA) x 0.25 bar/mA
    EXPECT_NEAR(t.data().rpm[0].Actual, 3.0, 0.01);
    EXPECT_NEAR(t.data().rpm[1].Actual, 9.0, 0.01);
    EXPECT_TRUE(t.communication().contains("   Checksum OK!"));
    ASSERT_TRUE(waitForLoggings(t, 2));
    t.Pause();
    EXPECT_FALSE(t.printEnabled()) << "two loggings are not enough for a report";
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 3));
    t.Pause();
    EXPECT_TRUE(t.printEnabled());
    EXPECT_EQ(t.statusText(), "Paused");
    EXPECT_EQ(sim->commandTexts().mid(0, 2), (QStringList{"ACK00", "ACK01"}));
    t.Stop();
    EXPECT_EQ(t.state(), TRt40SensorTest::Stopped);
    EXPECT_FALSE(DM_Datalogger()->Link.isOpen()) << "stopping closes the port";
    for (const RunRow& r : rows)
        EXPECT_GE(r.criticality, 3) << r.message.toStdString();
}

TEST_F(Rt40SensorTestTest, ClosingThePausedWindowClosesThePort) {
    configure();
    start();
    TFRM_DataloggerSensorTest window;
    window.test().Start();
    window.test().Pause();
    EXPECT_TRUE(DM_Datalogger()->Link.isOpen());
    window.close();
    EXPECT_EQ(window.test().state(), TRt40SensorTest::Stopped);
    EXPECT_FALSE(DM_Datalogger()->Link.isOpen());
}

TEST_F(Rt40SensorTestTest, FailedLoggingStopsTheTestWithoutAnalysingOldWords) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QStringLiteral("S4"), 2, Rt40FaultKind::HangUp, 0, {}});
    start(s);
    TRt40SensorTest t;
    t.Start();
    ASSERT_EQ(t.data().LogCount, 1);
    ASSERT_TRUE(platform::time::waitUntil([&] { return t.state() == TRt40SensorTest::Stopped; }, 60000));
    EXPECT_EQ(t.data().LogCount, 1) << "the first logging's words are not counted again";
    EXPECT_TRUE(t.startEnabled());
    EXPECT_EQ(rowMessages().filter("The serial line to the datalogger failed").size(), 1);
}

TEST_F(Rt40SensorTestTest, ShaftPowerTestOnlyWithADriver) {
    configure();
    start();
    for (const char* driver : {"", "None", "  "}) {
        platform::db::Table& e = mainDataModule()->TBL_Engines;
        ASSERT_TRUE(e.FindKey({1}));
        platform::db::editAndPost(e, [&] { e.FieldByName("ShaftPowerInputDriver").setAsString(driver); });
        TRt40SensorTest t;
        EXPECT_FALSE(t.shaftPowerEnabled()) << driver;
    }
}

} // namespace
} // namespace rt40::test
