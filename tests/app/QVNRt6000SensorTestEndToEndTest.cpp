// The real QVN, offscreen, opens the RT6000 sensor test from "&Sensor test" on the demo vessel and runs it on
// the portable datalogger's page against the simulator: the window shows the simulator's supplies scaled to
// volts, Stop ends the run with the boxes off, and Done returns to the main window; a reading no sensor gives
// is no value and the run goes on.

#include "tests/app/QVNRt6000Env.h"

namespace qvnw::test {
namespace {

TEST_F(QVNRt6000EndToEnd, SensorTestOnThePortablePageShowsTheSimulatorsValues) {
    writeVessel();
    startSimulator(scenario());
    // Done follows Stop in one step: the finish may already say "Stopped" when Stop returns, so a step
    // waiting for a new "Stopped" could wait for ever.
    // The scenario's supplies read 2.1818, 2.2727 and 0.4545 V: 24.00, 5.00 and -5.00 V from the sixth
    // logging on.
    const QvnRun run = runQvn(R"({"actions": ["ACT_SensorTest"],
        "prompts": [{"kind": "window", "contains": "FRM_DataloggerSensorTest", "select": "Portable datalogger",
                     "click": ["BTN_Start"]},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "-5.00",
                     "click": ["BTN_Stop", "BTN_Done"]}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_GE(sim_->received("ANA").size(), 6u);
    EXPECT_GE(sim_->received("STS").size(), 6u);
    EXPECT_EQ(sim_->received("DCN").size(), 0u);
    EXPECT_EQ(sim_->received("MSR").size(), 0u) << "a sensor test measures nothing";
    // The run wrote the box's program version and ended with the engine boxes off.
    EXPECT_EQ(sql("C-Boxes.DB", "SELECT ProgramVersion FROM \"C-Boxes\""), QStringList{"1.02"});
    const std::vector<ventrix::sim::ReceivedSentence> all = sim_->received();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(all.back().sentence.startsWith("$AB,DOF,00000")) << all.back().sentence.constData();
    EXPECT_EQ(sim_->framingFaults(), QStringList{});
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{}) << "no data set";
    // Whatever the run says, it says once.
    QStringList rows = errLog();
    const qsizetype count = rows.size();
    rows.removeDuplicates();
    EXPECT_EQ(rows.size(), count) << errLog().join('\n').toStdString();
}

// A damaged reply carries a reading no sensor gives: 1e20 V on the cylinder-pressure input in the second
// logging, a gap of 1e39 degrees in the first speed-pulse reply. Each counts as no value with one row; the
// other channels and the later loggings go on (the -5 V supply comes to its sixth value and shows its volts,
// two more speed-pulse replies follow), and the demo vessel's temperature input, of sensitivity 0, says
// nothing.
TEST_F(QVNRt6000EndToEnd, SensorTestTakesAReadingNoSensorGivesAsNoValueAndGoesOn) {
    writeVessel();
    ventrix::sim::Scenario s = scenario();
    using ventrix::sim::FaultKind;
    // The preparation reads ANA first; the scenario's own reading but for C0.
    s.faults.push_back({"ANA", 3, FaultKind::Fields, 0, "1e20,0.1,0.5,2.1818,0,2.2727,0.4545,0"});
    QStringList gaps{"3", "3"};
    for (int j = 2; j <= 60; ++j)
        gaps << (j == 3 ? "1e39" : "6");
    s.faults.push_back({"RPM", 1, FaultKind::Fields, 0, ("105.0," + gaps.join(',')).toLatin1()});
    startSimulator(s);
    const QvnRun run = runQvn(R"({"actions": ["ACT_SensorTest"],
        "prompts": [{"kind": "window", "contains": "FRM_DataloggerSensorTest", "select": "Portable datalogger",
                     "click": ["BTN_Start"]},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "-5.00",
                     "select": "Rpm sensor"},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "RX: $CA,RPM,"},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "RX: $CA,RPM,"},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "RX: $CA,RPM,",
                     "click": ["BTN_Stop", "BTN_Done"]}]})");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << errLog().join('\n').toStdString();
    EXPECT_GE(sim_->received("ANA").size(), 7u);
    EXPECT_GE(sim_->received("RPM").size(), 3u);
    const QStringList rows = errLog();
    const auto count = [&](const char* text) { return rows.filter(QString::fromLatin1(text)).size(); };
    EXPECT_EQ(count("Input C0 (cylinder pressure) of the portable datalogger read 1e+20"), 1)
        << rows.join('\n').toStdString();
    EXPECT_EQ(count("outside 0 to 360 degrees"), 1) << rows.join('\n').toStdString();
    EXPECT_EQ(count("overflow"), 0) << rows.join('\n').toStdString();
    EXPECT_EQ(count("sensitivity"), 0) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(sql("C-Boxes.DB", "SELECT ProgramVersion FROM \"C-Boxes\""), QStringList{"1.02"});
}

} // namespace
} // namespace qvnw::test
