// Waiting for the sensors to be mounted and stable, waiting for them to come off, and the end of a run,
// against the simulated boxes.

#include "platform/os/Folders.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "tests/plugins/rt6000/Rt6000CylinderFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace rt6000::test {
namespace {

// Tests TestScanTime, CheckSensorConnection and FinishMeasurement against the simulated boxes.
// Each fixture test starts a run from a scenario and calls one routine. It then checks the
// sentences the simulator received, the bodies sent after preparation, the status display's log
// and lights, and the logged rows. Loops call endRun before the next startRun. Tests that would
// otherwise wait forever run the routine inside abortAfterSentences. For the scan time, one
// revolution at 100 rpm is 0.6 s, and 0.6 s / 1024 is 585.9 us, which rounds to 586. Four-stroke
// doubles this to 1172, and 60 rpm gives 976.6, which rounds to 977. Zero, negative, non-finite or
// tiny speeds give no value.
TEST(TestScanTimeTest, OneEngineCycleIn1024SamplesAndNoneWithoutASpeed) {
    EXPECT_EQ(TestScanTime(2, 100.0), 586); // 585.9 rounded
    EXPECT_EQ(TestScanTime(4, 100.0), 1172);
    EXPECT_EQ(TestScanTime(2, 60.0), 977);
    for (const double rpm : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e-9})
        EXPECT_EQ(TestScanTime(2, rpm), std::nullopt) << rpm;
}

// An empty subclass that gives these fixture tests their own suite name.
class SensorConnectionTest : public CylinderRunFixture {};

TEST_F(SensorConnectionTest, TestSamplingAsksForOneEngineCycle) {
    struct Case {
        int stroke;
        bool fuel;
        QByteArray sentence;
    };
    // Fuel changes the fourth field from 0 to 1, and stroke changes the last field to the scan
    // time TestScanTime gives for 100 rpm.
    for (const Case& c :
         {Case{2, false, "$AC,TST,0,0,1024,586*41"}, Case{4, false, "$AC,TST,0,0,1024,1172*7F"},
          Case{2, true, "$AC,TST,0,1,1024,586*40"}}) {
        SCOPED_TRACE(c.sentence.toStdString());
        startRun(mounted(), 1, 0, 0, c.stroke);
        EXPECT_TRUE(CheckSensorConnection(1, 1, 0, c.fuel));
        const std::vector<ventrix::sim::ReceivedSentence> tst = sim->received("TST");
        ASSERT_EQ(tst.size(), 1u);
        EXPECT_EQ(tst.front().sentence, c.sentence);
        // A normal connection logs no row.
        EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
        endRun();
    }
}

TEST_F(SensorConnectionTest, GoodPassesInARowConfirmAndABadOneStartsAgain) {
    // The second argument is the AcceptConnect count (2). Test results good, bad, good, good: the
    // bad one resets the count, so confirmation needs all four TST passes.
    startRun(mounted({1, 0, 1, 1}), 2);
    EXPECT_TRUE(CheckSensorConnection(1, 1, 0, false));
    EXPECT_EQ(bodiesAfterPreparation().filter("AC,TST").size(), 4);
    const QStringList bodies = bodiesAfterPreparation();
    ASSERT_FALSE(bodies.isEmpty());
    EXPECT_EQ(bodies.last(), "AC,LED,2,ON");
    EXPECT_EQ(sim->ledState(2), "ON");
    const QStringList log = statusDisplay()->log();
    // The countdown restarts at 2 after the bad pass: (2), (1) for the failed attempt, then (2),
    // (1) for the confirming one.
    EXPECT_EQ(log.filter("Receiving test measurement").join('|'),
              "   Receiving test measurement (2)|   Receiving test measurement (1)|"
              "   Receiving test measurement (2)|   Receiving test measurement (1)");
    EXPECT_EQ(statusDisplay()->light(Light::Measuring), LightState::Lit);
    EXPECT_EQ(statusDisplay()->light(Light::CylConnected), LightState::Lit);
    EXPECT_EQ(statusDisplay()->light(Light::CylStabilized), LightState::Green);
}

TEST_F(SensorConnectionTest, SettleCountsPerMode) {
    struct Case {
        uint8_t mode;
        int speedTests;
    };
    for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 1}}) {
        SCOPED_TRACE(int(c.mode));
        startRun(mounted(), 1, 2, 1);
        EXPECT_TRUE(CheckSensorConnection(1, 1, c.mode, false));
        const QStringList bodies = bodiesAfterPreparation();
        // Everything after switching on LED 2 is the settle phase, which holds only speed tests.
        const QStringList settle = bodies.mid(bodies.indexOf("AC,LED,2,ON") + 1);
        // Modes 0 and 1 settle over three RPM passes, mode 2 over one.
        EXPECT_EQ(settle, QStringList(c.speedTests, "AC,RPM"));
        EXPECT_EQ(statusDisplay()->log().filter("Waiting for stable conditions (").size(), c.speedTests);
        endRun();
    }
}

// AcceptConnect 0 is treated as 1, so there is a single TST pass plus a criticality-0 row that
// names the value.
TEST_F(SensorConnectionTest, AcceptConnectBelowOneCountsAsOneWithARow) {
    startRun(mounted(), 0);
    EXPECT_TRUE(CheckSensorConnection(1, 1, 0, false));
    EXPECT_EQ(sim->received("TST").size(), 1u);
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "DataLogger_CheckSensorConnection");
    EXPECT_TRUE(rows[0].message.contains("AcceptConnect is 0")) << rows[0].message.toStdString();
    EXPECT_EQ(rows[0].criticality, 0);
}

// A pass without a usable speed samples nothing (no scan time from it); Abort ends the wait.
TEST_F(SensorConnectionTest, NoSpeedSendsNoTestSamplingUntilAbort) {
    // Two ways to have no speed: the portable reports 0 rpm, or RPM answers an error.
    for (const bool standing : {true, false}) {
        SCOPED_TRACE(standing ? "0 rpm" : "speed test refused");
        ventrix::sim::Scenario s = mounted();
        if (standing)
            s.portable.rpm = 0;
        startRun(s);
        if (!standing)
            sim->addFault({"RPM", 0, ventrix::sim::FaultKind::Err, 0, {}});
        // The routine never returns on its own here, so abortAfterSentences ends it after the
        // second RPM, and it returns false.
        EXPECT_FALSE(abortAfterSentences("RPM", 2, [] { return CheckSensorConnection(1, 1, 0, false); }));
        EXPECT_GE(sim->received("RPM").size(), 2u); // at least two passes
        EXPECT_TRUE(sim->received("TST").empty());
        endRun();
    }
}

TEST_F(SensorConnectionTest, ZeroSensitivityNeverConnectsAndSaysSoOnce) {
    startRun(mounted());
    platform::db::Table& cbox = DM_Datalogger()->TBL_CBoxes;
    // Setting the CBox sensitivity to zero makes every test pass fail the connection check.
    platform::db::editAndPost(cbox, [&] { set(cbox, "CylSensorSensitivity", 0.0); });
    EXPECT_FALSE(abortAfterSentences("TST", 2, [] { return CheckSensorConnection(1, 1, 0, false); }));
    EXPECT_GE(sim->received("TST").size(), 2u);
    // The check repeats at least twice yet logs its row only once.
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].criticality, 0);
    EXPECT_TRUE(rows[0].message.contains("sensitivity")) << rows[0].message.toStdString();
    EXPECT_NE(statusDisplay()->light(Light::CylConnected), LightState::Lit);
}

TEST_F(SensorConnectionTest, DisconnectionIsPolledUntilBothSensorsAreOff) {
    ventrix::sim::Scenario s = scenario();
    // Mode 3 polls DCN. The codes 3 and 1 still mean connected, and 0 ends the loop.
    s.portable.disconnectCodes = {3, 1, 0};
    startRun(s);
    EXPECT_TRUE(CheckSensorConnection(1, 1, 3, false));
    const std::vector<ventrix::sim::ReceivedSentence> dcn = sim->received("DCN");
    ASSERT_EQ(dcn.size(), 3u);
    // Polls are at least a second apart on the simulator's clock.
    EXPECT_GE(dcn[1].tickMs - dcn[0].tickMs, 1000);
    EXPECT_GE(dcn[2].tickMs - dcn[1].tickMs, 1000);
    EXPECT_EQ(bodiesAfterPreparation(),
              (QStringList{"AC,DCN", "AC,DCN", "AC,DCN", "AC,LED,3,OFF", "AC,LED,2,OFF"}));
    EXPECT_EQ(
        statusDisplay()->log().filter("Sensor(s) are").join('|'),
        "   Sensor(s) are still connected|   Sensor(s) are still connected|   Sensor(s) are disconnected");
}

TEST_F(SensorConnectionTest, DisconnectionAbortedIsNoSuccess) {
    ventrix::sim::Scenario s = scenario();
    // Code 2 never becomes 0, so only the abort ends the poll.
    s.portable.disconnectCodes = {2};
    startRun(s);
    EXPECT_FALSE(abortAfterSentences("DCN", 1, [] { return CheckSensorConnection(1, 1, 3, false); }));
    EXPECT_GE(sim->received("DCN").size(), 1u);
    // An aborted disconnection switches no LED off.
    EXPECT_TRUE(sim->received("LED").size() == 1u); // only the preparation's
}

TEST_F(SensorConnectionTest, UnknownModeFailsWithItsRow) {
    startRun(mounted());
    // Mode 4 lies beyond the handled modes 0 to 3, so it fails before anything is sent.
    EXPECT_FALSE(CheckSensorConnection(1, 1, 4, false));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "Unknown mode value passed to \"TestMeasureCheck\"");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(bodiesAfterPreparation().isEmpty());
}

TEST_F(SensorConnectionTest, UnknownEngineFailsWithItsRow) {
    startRun(mounted());
    // Engine 9 is not in the engine tables, so the check fails with a criticality-1 row before
    // sending TST.
    EXPECT_FALSE(CheckSensorConnection(9, 1, 0, false));
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "DataLogger_CheckSensorConnection");
    EXPECT_EQ(rows[0].message, "The engine no. \"9\" or its engine type is not in the engine tables any "
                               "more. Check the engine in the system set-up.");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(sim->received("TST").empty());
}

// A failed step sets the abort flag: the run's next step returns false at once, sending nothing.
TEST_F(SensorConnectionTest, FailedCheckEndsTheRunAtItsNextStep) {
    startRun(mounted());
    EXPECT_FALSE(CheckSensorConnection(9, 1, 0, false));
    // The failed check sets UserAbort, which the next step reads.
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_FALSE(MeasureCylinder(1, 5, 1, false));
    EXPECT_TRUE(bodiesAfterPreparation().isEmpty());
    EXPECT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
}

TEST_F(SensorConnectionTest, FinishSwitchesOffWhatTheRunConnectedAndClosesTheWindow) {
    startRun(mounted());
    ASSERT_NE(statusDisplay(), nullptr);
    EXPECT_TRUE(FinishMeasurement());
    // Finish switches off LEDs 2 and 3 and sends DOF, then closes the link and the status window.
    EXPECT_EQ(bodiesAfterPreparation(), (QStringList{"AC,LED,2,OFF", "AC,LED,3,OFF", "AB,DOF,00000"}));
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    EXPECT_EQ(statusDisplay(), nullptr);
    EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
}

// After a hang-up nothing can be sent, but the finish still closes the link and its communication log.
TEST_F(SensorConnectionTest, FinishAfterTheLineWasLostClosesTheCommunication) {
    ventrix::sim::Scenario s = mounted();
    // The first DCN hangs up the line, closing the link before FinishMeasurement runs.
    s.faults.push_back({"DCN", 1, ventrix::sim::FaultKind::HangUp, 0, {}});
    startRun(s);
    bool cyl = false, fuel = false;
    EXPECT_FALSE(DM_Datalogger()->Comm.CBox_ReadDisconnectTest(cyl, fuel));
    ASSERT_FALSE(DM_Datalogger()->Comm.isOpen());
    // Clears the read failure's rows so the assertion below sees only what the finish logs.
    rows.clear();
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(statusDisplay(), nullptr);
    QFile log(platform::os::writableLogFolder() + QStringLiteral("RT6000CommLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // Even with no link left to send on, the finish writes the closing line to the communication
    // log.
    EXPECT_TRUE(lines.last().startsWith("Communication closed")) << lines.last().toStdString();
}

TEST_F(SensorConnectionTest, FinishWithoutAnOpenLinkSendsNothing) {
    // No startRun here, so the link is never opened. The status window is opened by hand so the
    // finish has one to close.
    configure();
    start(scenario());
    openStatusWindow("ME1", false);
    EXPECT_TRUE(FinishMeasurement());
    EXPECT_TRUE(sim->received().empty());
    EXPECT_EQ(statusDisplay(), nullptr);
}

} // namespace
} // namespace rt6000::test
