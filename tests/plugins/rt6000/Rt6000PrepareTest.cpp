// The preparation of a run against the simulated boxes: what is sent in which order, the engine boxes'
// readiness, the count-down, the portable datalogger's identification, and how Abort ends the waits.

#include "common/CorvelConstants.h"
#include "common/CorvelErrorFallback.h"
#include "platform/time/Timer.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

using ventrix::sim::ReceivedSentence;

class PrepareTest : public RunFixture {};

TEST_F(PrepareTest, HappyPathSendsTheSentencesInOrderAndIsReady) {
    configure();
    start(scenario());
    EXPECT_TRUE(prepare());
    EXPECT_EQ(sentBodies(), (QStringList{"AB,DOF,00000", "AB,DON,1234", "AC,STS", "AC,LED,1,ON",
                                         "AC,CNF,2,100,60,50,1", "AC,ANA"}));
    const std::vector<ReceivedSentence> dof = sim->received("DOF");
    const std::vector<ReceivedSentence> don = sim->received("DON");
    ASSERT_EQ(dof.size(), 1u);
    ASSERT_EQ(don.size(), 1u);
    // The engine boxes get half a second to switch off and the connect its own second.
    EXPECT_GE(don.front().tickMs - dof.front().tickMs, 1000);
    EXPECT_TRUE(sim->framingFaults().isEmpty()) << sim->framingFaults().join('\n').toStdString();
    EXPECT_TRUE(rows.empty()) << rowMessages().join('\n').toStdString();
    EXPECT_FALSE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 7);
    EXPECT_DOUBLE_EQ(DM_Datalogger()->Comm.CBoxVersion, 1.02);

    ASSERT_NE(statusDisplay(), nullptr);
    EXPECT_EQ(statusDisplay()->engineName(), "ME1");
    EXPECT_EQ(statusDisplay()->light(Light::EngineInterfaceComm), LightState::Green);
    EXPECT_EQ(statusDisplay()->light(Light::DataloggerComm), LightState::Green);
    const QStringList log = statusDisplay()->log();
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[0].endsWith(" : Loading Datalogger RT6000 version ")) << log[0].toStdString();
    EXPECT_EQ(log[1], "Datalogger driver prepared \r  ");
    EXPECT_EQ(log[2], "Enabling datalogger");
}

TEST_F(PrepareTest, EngineBoxIsAskedUntilItReportsReady) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().donStatus = {3, 3, 7};
    start(s);
    EXPECT_TRUE(prepare());
    EXPECT_EQ(sim->received("DON").size(), 3u);
    EXPECT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 7);
}

TEST_F(PrepareTest, CountDownRunsOnlyInAMeasurementRun) {
    struct Case {
        uint8_t mode;
        int countDownLines;
    };
    for (const Case c : {Case{0, 20}, Case{1, 0}}) {
        SCOPED_TRACE(int(c.mode));
        Plant plant;
        plant.waitTimeBetweenCyl = 12;
        configure(plant);
        start(scenario());
        EXPECT_TRUE(prepare(c.mode));
        const qint64 waited = sim->received("STS").front().tickMs - sim->received("DON").front().tickMs;
        if (c.mode == 0) {
            QStringList expected;
            for (int n = 20; n >= 1; --n)
                expected << QStringLiteral("Waiting %1 sec. for datalogger to stabilize.").arg(n);
            EXPECT_EQ(statusDisplay()->log().filter("Waiting "), expected);
            EXPECT_GE(waited, 20000);
        } else {
            EXPECT_EQ(statusDisplay(), nullptr); // no status window outside a measurement run
            EXPECT_LT(waited, 10000);
        }
        freeDatamodule(true);
        sim.reset();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
    }
}

TEST_F(PrepareTest, UnknownPortableDataloggerAbortsWithItsRow) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.serial = "4711";
    start(s);
    EXPECT_FALSE(prepare());
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].unit, "QVNW_RT6000");
    EXPECT_EQ(rows[0].routine, "DataLogger_PrepareMeasurement");
    EXPECT_EQ(rows[0].message, "Datalogger error:\rCould not find datalogger with serial number 4711\rPlease "
                               "check configuration for portable datalogger.");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_EQ(sentCommands(), (QStringList{"DOF", "DON", "STS"})); // no set-up for a box it does not know
    EXPECT_EQ(statusDisplay()->light(Light::DataloggerComm), LightState::Red);
}

TEST_F(PrepareTest, SingleBoxConnectsOnlyThatBox) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().donStatus = {3};
    start(s);
    EXPECT_TRUE(prepare(1, true, 1234)); // a valid reply is enough, ready or not
    EXPECT_EQ(sentBodies(), (QStringList{"AB,DOF,00000", "AB,DON,1234"}));
}

TEST_F(PrepareTest, PreparationForgetsTheLastRunsEngineBoxStatus) {
    configure();
    start(scenario());
    ASSERT_TRUE(prepare());
    ASSERT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 7);
    DM_Datalogger()->Comm.CloseCommunication();
    // The next run fails before it opens the port: nothing of it may count the engine box as connected.
    EXPECT_FALSE(PrepareMeasurement(99, 0, false, false, 0, 2));
    EXPECT_EQ(DM_Datalogger()->Comm.LastBBoxStatus, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "Could not find engine no. \"99\" in DM_QVNW.TBL_Engines");
}

TEST_F(PrepareTest, EngineWithoutEngineBoxFailsBeforeTheLineOpens) {
    Plant plant;
    plant.channels.clear();
    configure(plant);
    start(scenario());
    EXPECT_FALSE(prepare());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "Could not find any B-boxes. for engine \"ME1\" please check configuration.");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(sim->received().empty());
}

// A missing device is tried MaxRetries times, each attempt in the log, but the user sees one box, not one
// per attempt (--real-port without the device showed the same box three times).
TEST_F(PrepareTest, AMissingDeviceIsOneBoxHoweverOftenItIsTried) {
    configure();
    start(scenario());
    const QString missing = QStringLiteral("/dev/ventrix-no-such-tty");
    platform::os::Registry(QStringLiteral("SerialPorts")).writeString(QStringLiteral("COM1"), missing);
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    EXPECT_FALSE(PrepareMeasurement(1, 0, false, false, 0, 3));
    responder.verifyAllUsed();
    QList<corvel::ErrLogRow> opens = corvel::readFallbackRows();
    opens.removeIf([](const corvel::ErrLogRow& r) { return r.functionName != "OpenCommunication"; });
    ASSERT_EQ(opens.size(), 3);
    for (qsizetype i = 0; i < opens.size(); ++i) {
        EXPECT_TRUE(opens[i].message.startsWith("Cannot open COM port (COM1) System error: ")) << i;
        EXPECT_TRUE(opens[i].message.contains(missing)) << i;
        EXPECT_EQ(opens[i].criticality, i + 1 == opens.size() ? corvel::errSimpleBox : corvel::errLogOnly)
            << i;
    }
    EXPECT_TRUE(sim->received().empty());
}

// Each endless wait of the preparation ends within one poll of Abort.
TEST_F(PrepareTest, AbortEndsTheEndlessWaits) {
    struct Case {
        const char* name;
        std::function<void(ventrix::sim::Scenario&, Plant&)> setUp;
        const char* waitingOn; // the command repeated while the abort comes
    };
    const Case cases[] = {
        {"engine box never ready",
         [](ventrix::sim::Scenario& s, Plant&) { s.engineBoxes.front().donStatus = {3}; }, "DON"},
        {"portable datalogger without serial",
         [](ventrix::sim::Scenario& s, Plant&) { s.portable.serial = ""; }, "STS"},
        {"count-down", [](ventrix::sim::Scenario&, Plant& p) { p.waitTimeBetweenCyl = 100; }, "DON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ventrix::sim::Scenario s = scenario();
        Plant plant;
        c.setUp(s, plant);
        configure(plant);
        start(s);
        // The user answers the abort question with Yes a while into the wait.
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage("Are you sure that you want to abort the measurement ?", platform::ui::mrYes);
        platform::time::Timer abort([] { UserAbortClick(); });
        abort.setSingleShot(true);
        abort.start(20000);
        const qint64 started = platform::time::tickMs();
        EXPECT_FALSE(prepare());
        const qint64 ended = platform::time::tickMs();
        EXPECT_LT(ended - started, 20000 + 12000); // the abort came at 20 s; one wait or pause more at most
        EXPECT_FALSE(sim->received(c.waitingOn).empty());
        EXPECT_TRUE(sim->received("CNF").empty());
        responder.verifyAllUsed();
        freeDatamodule(true);
        sim.reset();
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
    }
}

} // namespace
} // namespace rt6000::test
