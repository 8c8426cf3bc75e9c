// The sensor test against the simulated boxes on a pseudo-terminal: a run on each page shows what the
// simulator's scenario holds, the loggings come once a second, Pause stops the traffic, Stop closes the port
// once, a Stop during the preparation ends it cleanly, a lost line ends the run, and an engine whose name
// has an apostrophe works.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestWindow.h"
#include "tests/plugins/rt6000/Rt6000SensorTestFixture.h"

#include "common/CorvelInterface.h"
#include "platform/desktop/Printers.h"
#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace rt6000::test {
namespace {

TEST_F(SensorTestRun, PortablePageShowsTheBoxsReadingsOnceASecond) {
    configure();
    ventrix::sim::Scenario s = scenario();
    // C0 1.0 then 2.0, C1 0.5, C2 0.4, supplies 24 V, 5 V, -5 V after scaling.
    s.portable.analog = {portableRead(1.0, 0.5), portableRead(2.0, 0.5)};
    start(s);
    // The pace is measured below: on a slower scale than the fixture's a loaded machine's delays stay small
    // against the second between loggings (250 real ms).
    const platform::time::ScopedTimeScale paced(0.25);
    ST t;
    t.showPage(ST::PortableDatalogger);
    ASSERT_TRUE(t.startEnabled());
    t.Start();
    ASSERT_EQ(t.state(), ST::Running) << rowMessages().join('\n').toStdString();
    // Start runs the first logging before it returns, so the count is already 1.
    EXPECT_EQ(t.logCount(), 1) << "a logging runs at once";
    EXPECT_EQ(t.programVersion(), "1.02") << "the preparation shows the box's version";
    ASSERT_TRUE(waitForLoggings(t, 7));
    t.Pause();
    const SensorChannel& c0 = t.portableChannels()[0];
    // The readings alternate between the scenario's two reads, newest first. The preparation read the
    // first one, so the loggings begin with 2.0.
    EXPECT_FLOAT_EQ(c0.Readings[0] + c0.Readings[1], 3.0f);
    EXPECT_TRUE(c0.hasStatistics());
    // The n-th value is 2.0 for odd n, 1.0 for even n; the mean is that of the values from the sixth on.
    double sum = 0;
    for (int n = 6; n <= c0.Count; ++n)
        sum += n % 2 ? 2.0 : 1.0;
    // Example: with Count 7 the mean covers values 6 and 7, that is 1.0 and 2.0, giving 1.5 over
    // two values; the first five values never enter it.
    EXPECT_NEAR(c0.Mean, sum / (c0.Count - 5), 1e-6);
    // The supply channels show their scaled values in column 8, while C1 shows 0.50 in column 1.
    EXPECT_EQ(analogCell(t.portableChannels()[3], 8), "24.00");
    EXPECT_EQ(analogCell(t.portableChannels()[4], 8), "5.00");
    EXPECT_EQ(analogCell(t.portableChannels()[5], 8), "-5.00");
    EXPECT_EQ(analogCell(t.portableChannels()[1], 1), "0.50");
    // 1000 ms from the end of one logging (its STS exchange) to the next ANA, on the scaled time line: never
    // less, and, a pause after the sentence and a poll of the reply later, not much more as a rule (a busy
    // machine may stretch one gap).
    const auto ana = sim->received("ANA");
    const auto sts = sim->received("STS");
    ASSERT_GE(ana.size(), 7u);
    std::vector<qint64> gaps;
    // Each STS k is paired with the ANA that follows it at index k + 1; starting at k = 2 leaves
    // out the earliest pairs, and the bounds stop at whichever list runs out first.
    for (size_t k = 2; k + 1 < ana.size() && k < sts.size(); ++k) {
        gaps.push_back(ana[k + 1].tickMs - sts[k].tickMs);
        EXPECT_GE(gaps.back(), 1000) << k;
    }
    ASSERT_GE(gaps.size(), 4u);
    // Only the median gap is held to 1700 ms, so one gap stretched by a busy machine cannot fail
    // the test, while every gap must still reach 1000 ms.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_LE(gaps[gaps.size() / 2], 1700);
    stopAndSettle(t);
}

TEST_F(SensorTestRun, EngineBoxPageConnectsOnlyItsBoxAndShowsItsInputs) {
    Plant plant;
    // The plant names only Ana1 and Pulse0, so the first column heading reads "(empty)", while
    // columns 1 and 5 carry those channel names.
    plant.channels = {{"Ana1", "TExh", "Off-Line"}, {"Pulse0", "TcSpeed", "Off-Line"}};
    configure(plant);
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().analog = {{1.5, 2.5, 3.5, 4.5, 0.25, 1200}};
    start(s);
    ST t;
    ASSERT_EQ(t.page(), ST::EngineDatalogger);
    // The page opens on the engine datalogger and picks box 1234 without being asked, because the
    // engine has only that box.
    ASSERT_EQ(t.engineBox(), "1234") << "the engine's one box is chosen";
    EXPECT_EQ(t.engineBoxColumns()[0].heading, "1234 (empty)");
    EXPECT_EQ(t.engineBoxColumns()[1].heading, "1234 Ana1 ()");
    EXPECT_EQ(t.engineBoxColumns()[5].heading, "1234 Pulse0 ()");
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 2)) << rowMessages().join('\n').toStdString();
    t.Pause();
    EXPECT_EQ(analogCell(t.engineBoxChannels()[0], 1), "1.50");
    EXPECT_EQ(analogCell(t.engineBoxChannels()[4], 1), "0.25");
    EXPECT_EQ(analogCell(t.engineBoxChannels()[5], 1), "1200.00");
    // A single box: no status, set-up or analog command to the portable datalogger.
    for (const char* command : {"AC,STS", "AC,CNF", "AC,ANA"})
        EXPECT_EQ(countOf(command), 0) << command;
    // Each logging on this page sends the box-addressed analog sentence, so two loggings give at
    // least two.
    EXPECT_GE(countOf("AB,ANA,1234"), 2);
    stopAndSettle(t);
}

TEST_F(SensorTestRun, RpmPageComparesTheFlywheelWithItsNominalAngles) {
    configure();
    ventrix::sim::Scenario s = scenario();
    // 60 pulses, the index in the middle: 3, 3 and 59 x 6 degrees; gap 10 comes 1.5 degrees wide.
    QStringList angles{"3", "3"};
    for (int j = 2; j <= 60; ++j)
        angles << (j == 10 ? "7.5" : "6");
    s.portable.angles = angles;
    start(s);
    ST t;
    ASSERT_TRUE(runOn(t, ST::RpmSensor, 3));
    t.Pause();
    const SpeedTest& speed = t.speedTest();
    // 61 angles, the two index halves and 59 whole gaps, give 61 expected and 61 found entries.
    EXPECT_EQ(speed.expected, 61);
    EXPECT_EQ(speed.found, 61);
    EXPECT_EQ(t.rpmText(), "100.0");
    // The light turns red because gap 10 exceeds the limit in every logging, as TimesHigh equal to
    // the number of loggings shows.
    EXPECT_TRUE(t.speedLightRed());
    EXPECT_EQ(speed.entries[10].TimesHigh, speed.loggings);
    EXPECT_EQ(speed.entries[11].TimesHigh, 0);
    // Grid row 10 is numbered "11" and lists nominal 6.00, actual 7.50, deviation 1.50, the same
    // again as mean and mean deviation, then times high and times low.
    EXPECT_EQ(t.speedGrid()[10], (QStringList{"11", "6.00", "7.50", "1.50", "7.50", "1.50",
                                              QString::number(speed.loggings), "0"}));
    // The chart: 60 bars, the one of gap 10 red.
    const platform::chart::Series* bars = nullptr;
    for (const auto& series : t.pulseChart().series())
        if (series.name == "Series_Rpm_PulseDev_OK")
            bars = &series;
    ASSERT_NE(bars, nullptr);
    // The chart has 60 bars for 61 entries, so gap 10 is bar index 9: it is red and its neighbour
    // at index 8 is not.
    ASSERT_EQ(bars->points.size(), 60u);
    EXPECT_EQ(bars->points[9].colour, QColor(Qt::red));
    EXPECT_NE(bars->points[8].colour, QColor(Qt::red));
    stopAndSettle(t);
}

TEST_F(SensorTestRun, CylinderPageSamplesOneCycleWithItsPeakAtTwelveDegrees) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.connectAfterTests = 0;
    start(s);
    ST t;
    ASSERT_TRUE(runOn(t, ST::CylFuelSensors, 2));
    t.Pause();
    // 100 rpm two-stroke: 1024 points 586 us apart, the cylinder input alone ("Measure Fuel" unticked).
    EXPECT_GE(countOf("AC,TST,0,0,1024,586"), 2);
    EXPECT_EQ(t.cylPointsText(), "1024");
    EXPECT_EQ(t.cylIntervalText(), "586");
    EXPECT_EQ(t.cylRpmText(), "100.0");
    ASSERT_EQ(t.cylinderChart().series().size(), 1u);
    const platform::chart::Series& cyl = t.cylinderChart().series().front();
    EXPECT_EQ(cyl.name, "Cylinder");
    ASSERT_EQ(cyl.points.size(), 1024u);
    const auto peak = std::max_element(cyl.points.begin(), cyl.points.end(),
                                       [](const auto& a, const auto& b) { return a.y < b.y; });
    // The highest sample lies exactly at 12 degrees on the x axis.
    EXPECT_DOUBLE_EQ(peak->x, 12.0);
    // The simulator's waveform: its base 0.3 V and a 2 V swing above it.
    EXPECT_NEAR(peak->y, 2.3, 0.01);
    stopAndSettle(t);
}

struct PotCase {
    // The firmware version the simulated box reports, which decides how the stored value is sent.
    const char* version;
    const char* sentence; // what the box is sent for the stored value 100
};

class SensorTestPotmeter : public SensorTestRun, public ::testing::WithParamInterface<PotCase> {};

TEST_P(SensorTestPotmeter, OscilloscopeSendsThePotmeterTheBoxTakesAndDrawsItsPulses) {
    const PotCase c = GetParam();
    configure(); // RpmPotMeter 100
    ventrix::sim::Scenario s = scenario();
    s.portable.programVersion = c.version;
    start(s);
    {
        ST t;
        t.showPage(ST::RpmPulses);
        t.Start();
        ASSERT_TRUE(waitForLoggings(t, 1));
        // The stored value 100 goes to the box only after the value changes, so the first logging
        // sends no POT.
        EXPECT_EQ(countOf("AC,POT"), 0) << "the stored value is sent only after a change";
        // 4096 samples at 100 rpm: 146 us each, one revolution.
        EXPECT_GE(countOf("AC,TST,4,4,4096,146"), 1);
        // SET stores the slider's value; the next logging sends it. 80 first, then 100 again.
        t.moveSlider(80);
        t.setPotmeter();
        ASSERT_TRUE(waitFor([&] { return countOf("AC,POT") >= 1; }));
        t.moveSlider(100);
        EXPECT_TRUE(t.setPotmeterEnabled());
        t.setPotmeter();
        EXPECT_FALSE(t.setPotmeterEnabled());
        // Exactly one sentence carries the value for 100, in the form this version takes, so
        // repeated SETs do not send it twice.
        ASSERT_TRUE(waitFor([&] { return countOf(c.sentence) == 1; }));
        const int logged = t.logCount();
        ASSERT_TRUE(waitForLoggings(t, logged + 1));
        t.Pause();
        // The fourth comma-separated field of the sentence, 155 or 100, is what the simulator
        // holds as potmeter 0.
        EXPECT_EQ(sim->potmeter(0), QString(c.sentence).section(',', 3).toInt());
        // The box works with 100 either way: its pulses stand 0.2 + 2 x 100 / 255 V high, drawn as (V - 1.25)
        // x 4.
        const double height = 0.2 + 2.0 * 100 / 255;
        EXPECT_NEAR(sim->pickUpAmplitude(), height, 1e-12);
        const platform::chart::Series& rpm = t.oscilloscopeChart().series().front();
        EXPECT_EQ(rpm.name, "RPM");
        ASSERT_EQ(rpm.points.size(), 4096u);
        const auto top = std::max_element(rpm.points.begin(), rpm.points.end(),
                                          [](const auto& a, const auto& b) { return a.y < b.y; });
        EXPECT_NEAR(top->y, height * 4, 4e-4);
        // The first of the 4096 samples lies at 0 degrees, so the last lies at 4095 x 360 / 4096,
        // about 359.91 degrees.
        EXPECT_DOUBLE_EQ(rpm.points.back().x, 4095 * 360.0 / 4096);
        EXPECT_EQ(t.oscilloscopeChart().series().size(), 3u) << "the trigger and recommended levels";
        stopAndSettle(t);
    }
    // After the run the engine keeps RpmPotMeter 100, the last value set; the 80 set in between is
    // not left behind.
    platform::db::Table& e = mainDataModule()->TBL_Engines;
    e.Refresh();
    ASSERT_TRUE(e.FindKey({1}));
    EXPECT_EQ(e.FieldByName("RpmPotMeter").AsInteger(), 100);
}

// Boxes before 1.02 turn the other way: 255 - 100.
INSTANTIATE_TEST_SUITE_P(Versions, SensorTestPotmeter,
                         ::testing::Values(PotCase{"1.01", "AC,POT,0,155"}, PotCase{"1.02", "AC,POT,0,100"}),
                         [](const auto& info) { return info.index == 0 ? "Before102" : "From102"; });

TEST_F(SensorTestRun, OscilloscopeAsksForTheSpeedOnceAndHalvesThePoints) {
    startWithoutSpeed();
    ST t;
    int asked = 0;
    t.askManualRpm = [&] {
        ++asked;
        return std::optional<int>(1500);
    };
    ASSERT_TRUE(runOn(t, ST::RpmPulses, 3));
    t.Pause();
    // The speed typed in the first logging is kept, so later loggings do not ask again.
    EXPECT_EQ(asked, 1) << "the typed speed serves the later loggings";
    // 4096 samples at 1500 rpm would be 9.8 us: 2048 at 19.5, sent as 20 us; the edit keeps 2048.
    EXPECT_GE(countOf("AC,TST,4,4,2048,20"), 3);
    EXPECT_EQ(t.oscilloscopePointsText(), "2048");
    EXPECT_EQ(t.oscIntervalText(), "20");
    stopAndSettle(t);
}

// Only the window asks for the speed the datalogger cannot measure (through TFrm_SetManuallyRPM); without it
// nobody is asked, which counts as Cancel: the logging samples nothing and the run goes on.
TEST_F(SensorTestRun, OnlyTheWindowAsksForTheSpeed) {
    startWithoutSpeed();
    {
        ventrix::test::ScriptedResponder responder; // a dialog would be a prompt it does not expect
        ST t;
        ASSERT_TRUE(runOn(t, ST::CylFuelSensors, 2));
        stopAndSettle(t);
        EXPECT_TRUE(responder.prompts().empty());
    }
    // Without the window, no speed means no sampling sentence was ever sent.
    EXPECT_EQ(countOf("AC,TST"), 0);
    TFRM_DataloggerSensorTest window;
    ventrix::test::ScriptedResponder responder;
    // The window answers the speed prompt with 100 typed and OK.
    responder.expectModal("TFrm_SetManuallyRPM", [](QDialog& d) {
        d.findChild<QLineEdit*>("Txt_RPM")->setText("100");
        return platform::ui::mrOk;
    });
    window.test().showPage(ST::CylFuelSensors);
    window.test().Start(); // its first logging runs at once
    window.test().Pause();
    // This confirms the scripted dialog was really shown.
    responder.verifyAllUsed();
    // 100 rpm again gives 1024 points at 586 us, as on the cylinder page.
    EXPECT_EQ(countOf("AC,TST,0,0,1024,586"), 1) << "sampled at the typed speed";
    stopAndSettle(window.test());
}

TEST_F(SensorTestRun, PauseStopsTheTrafficAndStopClosesThePortOnce) {
    configure();
    start(scenario());
    TFRM_DataloggerSensorTest window;
    ST& t = window.test();
    ASSERT_TRUE(runOn(t, ST::PortableDatalogger, 2));
    t.Pause();
    EXPECT_EQ(t.statusText(), "Paused");
    // The number of sentences received up to the pause; it must not grow during the three seconds
    // that follow.
    const size_t before = sim->received().size();
    platform::time::pause(3000);
    EXPECT_EQ(sim->received().size(), before) << "no sentence while paused";
    // Pause keeps the port open, so Start can go on without a new preparation.
    EXPECT_TRUE(DM_Datalogger()->Comm.isOpen());
    t.Start();
    EXPECT_EQ(t.state(), ST::Running);
    ASSERT_TRUE(waitFor([&] { return sim->received().size() > before; }));
    const qint64 stopped = platform::time::tickMs();
    t.Stop();
    ASSERT_TRUE(waitFor([&] { return t.state() == ST::Stopped; }));
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    ASSERT_TRUE(waitFor([&] { return t.startEnabled(); }));
    // Start is enabled again only at least 2000 ms after Stop was pressed.
    EXPECT_GE(platform::time::tickMs() - stopped, 2000);
    EXPECT_EQ(t.statusText(), "Stopped");
    EXPECT_EQ(commLog().count("Communication closed"), 1) << commLog().toStdString();
    // One DOF comes from the preparation and one from the finish; Pause and restart add none.
    EXPECT_EQ(countOf("AB,DOF"), 2) << "the preparation's and the finish's";
    // The plant's portable datalogger has no fuel or temperature sensor (sensitivity 0, multiplied by):
    // nothing to say.
    EXPECT_EQ(rowMessages(), QStringList{}) << rowMessages().join('\n').toStdString();
}

TEST_F(SensorTestRun, StartOnTheCommunicationPageOnlySaysSo) {
    configure();
    start(scenario());
    ST t;
    t.showPage(ST::Communication);
    ventrix::test::ScriptedResponder responder;
    // Start on the Communication page shows only this message: the state stays Stopped and no
    // sentence is sent.
    responder.expectMessage("Please select a sensortest page, and then press start");
    t.Start();
    EXPECT_EQ(t.state(), ST::Stopped);
    EXPECT_TRUE(sim->received().empty());
    EXPECT_TRUE(t.startEnabled());
}

TEST_F(SensorTestRun, StopWhileThePreparationWaitsForTheBoxEndsItOnce) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().donStatus = {3}; // never ready
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    // whenWaiting runs the block while Start's preparation waits for the box that never gets
    // ready; only Stop is enabled then.
    whenWaiting([&] {
        EXPECT_EQ(t.state(), ST::Busy);
        EXPECT_FALSE(t.startEnabled());
        EXPECT_FALSE(t.pauseEnabled());
        EXPECT_TRUE(t.stopEnabled());
        t.Stop();
        EXPECT_FALSE(t.stopEnabled()) << "asked once";
        // Stop inside the preparation does not close the port itself; the port closes once Start
        // returns.
        EXPECT_TRUE(DM_Datalogger()->Comm.isOpen()) << "no finish inside the preparation";
    });
    t.Start();
    EXPECT_EQ(t.state(), ST::Stopped);
    EXPECT_EQ(t.logCount(), 0);
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    // The amplifier delay indicator is hidden again after the preparation ends this way.
    EXPECT_FALSE(t.amplifierDelayVisible());
    const size_t sentences = sim->received().size();
    platform::time::pause(3000);
    EXPECT_EQ(sim->received().size(), sentences) << "nothing after the finish";
    // The preparation never reached the portable datalogger's analog read.
    EXPECT_EQ(countOf("AC,ANA"), 0);
    EXPECT_EQ(commLog().count("Communication closed"), 1);
    ASSERT_TRUE(waitFor([&] { return t.startEnabled(); }));
    EXPECT_EQ(t.statusText(), "Stopped");
}

TEST_F(SensorTestRun, LineLostDuringARunEndsItWithARow) {
    configure();
    ventrix::sim::Scenario s = scenario();
    // The simulator hangs up on the fourth ANA sentence.
    s.faults.push_back({"ANA", 4, ventrix::sim::FaultKind::HangUp, 0, {}});
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    t.Start();
    ASSERT_TRUE(waitFor([&] { return t.state() == ST::Stopped; }));
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    // The lost line ends the run with exactly one row, and no logging follows it.
    const QStringList lost = rowMessages().filter("was lost");
    EXPECT_EQ(lost.size(), 1) << rowMessages().join('\n').toStdString();
    const int loggings = t.logCount();
    platform::time::pause(3000);
    EXPECT_EQ(t.logCount(), loggings);
}

TEST_F(SensorTestRun, EngineWithAnApostropheInItsName) {
    configure();
    {
        // The engine and each of its channel rows are renamed in the copy of the main data module,
        // so that the channels still belong to the engine.
        qvnw::TDM_QVNW setup(qvnw::DataModuleVariant::DataloggerCopy);
        setup.setPrivateFolder(setup.defaultPrivateFolder());
        setup.activateDeclared(setup.TBL_Engines, true);
        setup.activateDeclared(setup.TBL_EngineChannels, true);
        ASSERT_TRUE(setup.TBL_Engines.FindKey({1}));
        platform::db::editAndPost(setup.TBL_Engines, [&] { set(setup.TBL_Engines, "Name", "O'Brien 1"); });
        for (setup.TBL_EngineChannels.First(); !setup.TBL_EngineChannels.Eof();
             setup.TBL_EngineChannels.Next())
            platform::db::editAndPost(setup.TBL_EngineChannels,
                                      [&] { set(setup.TBL_EngineChannels, "EngineName", "O'Brien 1"); });
        // The copy is closed before the run starts, so that the sensor test reads the renamed
        // rows.
        setup.DM_QVNWDestroy();
    }
    start(scenario());
    ST t;
    EXPECT_EQ(t.engineNames(), QStringList{"O'Brien 1"});
    EXPECT_EQ(t.engineBoxes(), QStringList{"1234"});
    ASSERT_EQ(t.engineBox(), "1234");
    // With the plant's default channels, column 0 carries Ana0.
    EXPECT_EQ(t.engineBoxColumns()[0].heading, "1234 Ana0 ()");
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 2)) << rowMessages().join('\n').toStdString();
    stopAndSettle(t);
    // No lookup by the name with an apostrophe fails during the run.
    EXPECT_EQ(rowMessages().filter("Could not find"), QStringList{});
    EXPECT_GE(countOf("AB,ANA,1234"), 2);
}

TEST_F(SensorTestRun, FailedStatusKeepsTheStoredProgramVersion) {
    configure();
    {
        TDM_Datalogger boxes;
        ASSERT_TRUE(boxes.TBL_CBoxes.FindKey({1001}));
        platform::db::editAndPost(boxes.TBL_CBoxes, [&] { set(boxes.TBL_CBoxes, "ProgramVersion", "0.99"); });
    }
    ventrix::sim::Scenario s = scenario();
    // The preparation's status is the first; the first logging's fails (silent on both attempts).
    s.faults.push_back({"STS", 2, ventrix::sim::FaultKind::Silence, 0, {}});
    s.faults.push_back({"STS", 3, ventrix::sim::FaultKind::Silence, 0, {}});
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    t.Start();
    platform::db::Table& boxes = DM_Datalogger()->TBL_CBoxes;
    boxes.Refresh();
    ASSERT_TRUE(boxes.FindKey({1001}));
    // Right after Start, with the first logging's status failed, the stored version is still 0.99.
    EXPECT_EQ(boxes.FieldByName("ProgramVersion").AsString(), "0.99");
    ASSERT_TRUE(waitForLoggings(t, 2));
    boxes.Refresh();
    ASSERT_TRUE(boxes.FindKey({1001}));
    // The second logging's status reply stores the box's version 1.02.
    EXPECT_EQ(boxes.FieldByName("ProgramVersion").AsString(), "1.02");
    stopAndSettle(t);
}

TEST_F(SensorTestRun, AFaultInsideALoggingIsLoggedAndTheRunGoesOn) {
    startWithoutSpeed();
    ST t;
    int asked = 0;
    // The first call throws, and later calls answer 100.
    t.askManualRpm = [&]() -> std::optional<int> {
        if (++asked == 1)
            throw std::runtime_error("the speed dialog failed");
        return 100;
    };
    ASSERT_TRUE(runOn(t, ST::CylFuelSensors, 3));
    EXPECT_EQ(t.state(), ST::Running);
    // The exception becomes one row carrying its text, and the run stays Running.
    EXPECT_EQ(rowMessages().filter("the speed dialog failed").size(), 1);
    EXPECT_GE(countOf("AC,TST,0,0,1024,586"), 1) << "the later loggings sample with the typed speed";
    stopAndSettle(t);
}

TEST_F(SensorTestRun, AConversionFailureIsOneRowPerRun) {
    Plant plant;
    // One channel, Pulse0 counting "Speed", is On-Line.
    plant.channels = {{"Pulse0", "Speed", "On-Line"}};
    configure(plant);
    ASSERT_TRUE(CorvelCreateDM(2));
    start(scenario());
    ST t;
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 4)) << rowMessages().join('\n').toStdString();
    stopAndSettle(t);
    // No channel of the box has its AnalogConfig.DB or CounterConfig.DB row: each conversion fails every
    // second, and each channel says so once.
    QStringList channels;
    for (const RunRow& r : rows)
        if (r.routine == "RunEngineBoxAnalogTest")
            channels << r.message;
    // At least four loggings, yet six rows in all: one per channel of the box.
    EXPECT_EQ(channels.size(), 6) << channels.join('\n').toStdString();
    channels.removeDuplicates();
    // The six rows are distinct, so no channel is reported twice.
    EXPECT_EQ(channels.size(), 6) << "one row per channel";
    CorvelFreeDM();
}

TEST_F(SensorTestRun, ShaftPowerTestLoadsOnlyABareDriverName) {
    configure();
    start(scenario());
    struct Case {
        const char* driver;
        const char* message;
    } cases[] = {{"", "has no shaft power input driver"},
                 {"None", "has no shaft power input driver"},
                 {"../QVNShaft_QXV.dll", "Unable to load Shaft Power Input DLL"},
                 {"QVNShaft_Missing.dll", "Unable to load Shaft Power Input DLL"}};
    for (const Case& c : cases) {
        platform::db::Table& e = mainDataModule()->TBL_Engines;
        ASSERT_TRUE(e.FindKey({1}));
        // The engine row is rewritten before each new sensor test, so each case reads its own
        // driver.
        platform::db::editAndPost(e, [&] { e.FieldByName("ShaftPowerInputDriver").setAsString(c.driver); });
        ST t;
        // Each case gets its own responder, which expects only that case's message.
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage(c.message);
        t.TestShaftPower();
    }
}

} // namespace
} // namespace rt6000::test

namespace rt6000::test {
namespace {

TEST_F(SensorTestReports, SensorTestReportPrintsTheRunsValues) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.analog = {portableRead(1.0, 0.5)};
    QStringList angles{"3", "3"};
    for (int j = 2; j <= 60; ++j)
        angles << (j == 10 ? "7.5" : "6");
    s.portable.angles = angles;
    start(s);
    const QString pdf = root_.filePath("sensortest.pdf");
    printTo(pdf);
    ST t;
    ASSERT_TRUE(runOn(t, ST::PortableDatalogger, 7));
    t.showPage(ST::RpmSensor);
    const int before = t.logCount();
    // Waits for at least two speed loggings and at least two loggings since the page changed.
    ASSERT_TRUE(waitFor([&] { return t.speedTest().loggings >= 2 && t.logCount() > before + 1; }));
    t.Pause();
    ASSERT_TRUE(t.printEnabled());
    const int loggings = t.logCount();
    t.Print();
    int pages = 0;
    const QList<QStringList> lines = words(pdf, &pages);
    // The 61 detail lines do not fit on one page.
    EXPECT_EQ(pages, 2) << "61 detail lines go over two pages";
    auto has = [&](const QStringList& w) { return lines.contains(w); };
    EXPECT_TRUE(has({"Ventrix", "-", "Sensor", "test"}));
    EXPECT_TRUE(has({"Vessel:", "MV", "Tester"}));
    EXPECT_TRUE(has({"Engine:", "ME1"}));
    EXPECT_TRUE(has({"Number", "of", "loggings:", QString::number(loggings), "Average", "Rpm:", "100.0"}));
    EXPECT_TRUE(has({"Datalogger", "prog.", "version:", "1.02"}));
    // C0 1.0 V and C1 0.5 V steady; the supplies at 2.18, 2.27 and 0.45 V as read.
    EXPECT_TRUE(has({"Mean", "1.0", "0.5", "2.2", "2.3", "0.5"})) << "C0, C1, C3, C5, C6";
    EXPECT_TRUE(has({"St.", "dev.", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    // Both channels show the fixed comment for a run without a simulator.
    for (const char* channel : {"(1)", "(2)"})
        EXPECT_TRUE(has({"Comment", channel, "No", "oscillating", "simulator", "connected", "during", "this",
                         "sensor", "test"}));
    EXPECT_TRUE(has({"Rpm", "sensor", "Deviation", "limit:", "1.00", "degrees"}));
    const QString times = QString::number(t.speedTest().loggings);
    // Row 11, gap 10, is high in every speed logging and never low.
    EXPECT_TRUE(has({"11", "6.00", "7.50", "1.50", times, "0"}));
    EXPECT_TRUE(has({"1", "3.00", "3.00", "0.00", "0", "0"}));
    EXPECT_TRUE(has({"61", "6.00", "6.00", "0.00", "0", "0"}));
    stopAndSettle(t);
}

TEST_F(SensorTestReports, OscilloscopeChartReportAsPdfOnLandscapeLetter) {
    configure();
    start(scenario());
    ST t;
    ASSERT_TRUE(runOn(t, ST::RpmPulses, 2));
    t.Pause();
    ASSERT_TRUE(t.pdfEnabled());
    const QString pdf = root_.filePath("oscilloscope.pdf");
    ventrix::test::ScriptedResponder responder;
    // The save prompt is answered with the path of the PDF file.
    responder.expectFile(platform::ui::PromptKind::SaveFile, "", pdf);
    t.exportPdf();
    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QList<QStringList> lines = words(pdf);
    auto has = [&](const QStringList& w) { return lines.contains(w); };
    EXPECT_TRUE(
        has({"RPM", "Potmeter", "value:", "100", "Number", "of", "pulses", "pr.", "revolution:", "60"}))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("RPM Pulses"));
    EXPECT_TRUE(pages[0].contains(QRegularExpression("ME1\\s+TypeA"))) << pages[0].toStdString();
    const QMap<QString, QString> info = ventrix::test::pdfInfo(pdf);
    // 792 x 612 points is 11 x 8.5 inches at 72 points an inch, so the page is landscape Letter.
    EXPECT_TRUE(info.value("Page size").contains("792 x 612")) << info.value("Page size").toStdString();
    stopAndSettle(t);
}

} // namespace
} // namespace rt6000::test

namespace rt6000::test {
namespace {

// Runs action on the main thread once the simulator has received n sentences of the command.
class SensorTestTiming : public SensorTestRun {
protected:
    void whenReceived(const QByteArray& command, size_t n, std::function<void()> action) {
        // The timer polls every 5 ms and stops before running action, so action runs once; the
        // timer is owned by the poll member, which keeps it alive.
        poll = std::make_unique<platform::time::Timer>([this, command, n, action] {
            if (sim->received(command).size() < n)
                return;
            poll->stop();
            action();
        });
        poll->start(5);
    }
};

TEST_F(SensorTestTiming, PauseDuringALoggingLeavesTheStatisticsRight) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.analog = {portableRead(1.0, 0.5)};
    // The second logging's status comes late; Pause is pressed while it waits, so that logging counts but
    // gives its channels no value.
    s.faults.push_back({"STS", 3, ventrix::sim::FaultKind::Late, 2000, {}});
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    // Pause is pressed as soon as the simulator has the third STS, while its late reply is still
    // pending.
    whenReceived("STS", 3, [&] { t.Pause(); });
    t.Start();
    ASSERT_TRUE(waitFor([&] { return t.state() == ST::Paused && t.startEnabled(); }));
    // Two loggings are counted, but C0 has only one value: the paused logging gave none.
    EXPECT_EQ(t.logCount(), 2);
    EXPECT_EQ(t.portableChannels()[0].Count, 1);
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 8));
    t.Pause();
    const SensorChannel& c0 = t.portableChannels()[0];
    // After resuming, every logging but the paused one gives C0 a value.
    EXPECT_EQ(c0.Count, t.logCount() - 1);
    // A steady 1.0 V: the mean is 1.00 whatever the number of values, when it divides by the right one.
    EXPECT_EQ(analogCell(c0, 6), "1.00");
    EXPECT_EQ(analogCell(c0, 7), "0.00");
    stopAndSettle(t);
}

TEST_F(SensorTestTiming, StopWhileALoggingWaitsClosesThePortAfterIt) {
    configure();
    ventrix::sim::Scenario s = scenario();
    // The first logging's status reply comes 2000 ms late.
    s.faults.push_back({"STS", 2, ventrix::sim::FaultKind::Late, 2000, {}});
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    bool openAtStop = false;
    whenReceived("STS", 2, [&] {
        t.Stop();
        // At the moment of Stop the port is still open, and Start and Pause are both disabled.
        openAtStop = DM_Datalogger()->Comm.isOpen();
        EXPECT_FALSE(t.startEnabled());
        EXPECT_FALSE(t.pauseEnabled());
    });
    t.Start();
    ASSERT_TRUE(waitFor([&] { return t.state() == ST::Stopped; }));
    EXPECT_TRUE(openAtStop) << "the finish waits for the logging";
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    // The waiting logging still completes before the port closes once.
    EXPECT_EQ(t.logCount(), 1);
    EXPECT_EQ(commLog().count("Communication closed"), 1);
    EXPECT_EQ(countOf("AB,DOF"), 2);
}

TEST_F(SensorTestTiming, HiddenBypassLeavesTheEngineBoxesOutUntilTheWindowCloses) {
    configure();
    start(scenario());
    {
        TFRM_DataloggerSensorTest window;
        auto* panel = window.findChild<QWidget*>("Panel1");
        auto* bypass = window.findChild<QCheckBox*>("CheckBox_Disable_Engine_Datalogger");
        ASSERT_TRUE(panel && bypass);
        EXPECT_FALSE(bypass->isEnabled());
        // Shift-click on the panel leaves the bypass disabled.
        QTest::mouseClick(panel, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_FALSE(bypass->isEnabled()) << "only Ctrl alone";
        {
            ventrix::test::ScriptedResponder responder;
            responder.expectMessage("This allows use of sensortest without connecting the Engine Datalogger");
            // Ctrl-click shows this message and enables the bypass box.
            QTest::mouseClick(panel, Qt::LeftButton, Qt::ControlModifier);
        }
        ASSERT_TRUE(bypass->isEnabled());
        bypass->click();
        ST& t = window.test();
        EXPECT_TRUE(t.bypassTicked());
        t.showPage(ST::PortableDatalogger);
        t.Start();
        ASSERT_TRUE(waitForLoggings(t, 1));
        // With the bypass ticked neither DON nor DOF is sent, so the engine boxes count as ready
        // without being asked.
        EXPECT_EQ(countOf("AB,DON"), 0) << "the engine boxes count as ready unasked";
        EXPECT_EQ(countOf("AB,DOF"), 0);
        // Closing the window stops the run.
        window.close();
        ASSERT_TRUE(waitFor([&] { return t.state() == ST::Stopped; }));
    }
    TFRM_DataloggerSensorTest again;
    auto* bypass = again.findChild<QCheckBox*>("CheckBox_Disable_Engine_Datalogger");
    // A new window starts with the bypass disabled and unticked, and the run state's flag is
    // cleared.
    EXPECT_FALSE(bypass->isEnabled());
    EXPECT_FALSE(bypass->isChecked());
    EXPECT_FALSE(runState().engineBoxesDisabled);
}

} // namespace
} // namespace rt6000::test

namespace rt6000::test {
namespace {

TEST_F(SensorTestRun, OscillatingSimulatorIsJudgedOnceTheAmplifierHasSettled) {
    configure();
    ventrix::sim::Scenario s = scenario();
    // The simulator plugged in for the sensors: C0 between 0.1 and 1.36 V (1.26 V apart, within 1.25 +-
    // 0.0125), C1 between 0.5 and 2.42 V (1.92 V apart, exactly as expected for fuel), in turn.
    s.portable.analog = {portableRead(1.36, 2.42), portableRead(0.1, 0.5)};
    start(s);
    ST t;
    t.showPage(ST::PortableDatalogger);
    t.Start();
    // After Start the amplifier delay shows and the simulator box stays disabled until its steps
    // are done.
    EXPECT_TRUE(t.amplifierDelayVisible());
    EXPECT_FALSE(t.simulatorEnabled());
    ASSERT_TRUE(waitFor([&] { return t.simulatorEnabled(); }));
    EXPECT_FALSE(t.amplifierDelayVisible());
    EXPECT_EQ(t.amplifierProgress(), ST::kAmplifierSteps);
    t.SimulatorClicked(true);
    // As soon as the box is ticked, the comment reads "not enough data".
    EXPECT_EQ(t.portableChannels()[0].Comment, notEnoughDataComment());
    // Both channels need more than 12 low and 12 high readings before the comment is judged.
    ASSERT_TRUE(waitFor(
        [&] { return t.portableChannels()[1].LowCount > 12 && t.portableChannels()[1].HighCount > 12; }));
    t.Pause();
    for (int c = 0; c < 2; ++c) {
        const SensorChannel& ch = t.portableChannels()[size_t(c)];
        EXPECT_EQ(ch.OutsideCount, 0) << c;
        // No reading fell outside either swing, so each comment ends with "System OK".
        EXPECT_TRUE(ch.Comment.endsWith("  - System OK")) << ch.Comment.toStdString();
    }
    EXPECT_TRUE(t.portableChannels()[0].Comment.contains("Measured:  1.26V"));
    EXPECT_TRUE(t.portableChannels()[1].Comment.contains("Measured:  1.92V"));
    stopAndSettle(t);
    EXPECT_FALSE(t.simulatorChecked()) << "Stop unticks the simulator box";
}

TEST_F(SensorTestReports, CommunicationPagePrintsTheSerialLog) {
    configure();
    start(scenario());
    const QString pdf = root_.filePath("communication.pdf");
    printTo(pdf);
    ST t;
    ASSERT_TRUE(runOn(t, ST::PortableDatalogger, 2));
    t.Pause();
    // The communication log records the TX sentence of each status request.
    EXPECT_FALSE(t.communication().filter(" TX: $AC,STS*").isEmpty())
        << t.communication().join('\n').toStdString();
    t.showPage(ST::Communication);
    t.Print();
    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_TRUE(pages[0].contains("Communication:"));
    // Printing on the Communication page prints the log, the RX replies included.
    EXPECT_TRUE(pages[0].contains("RX: $CA,ANA,")) << pages[0].toStdString();
    stopAndSettle(t);
}

} // namespace
} // namespace rt6000::test
