// The real QVN, offscreen, opens the RT6000 sensor test from "&Sensor test" on the demo vessel and runs it on
// the portable datalogger's page against the simulator: the window shows the simulator's supplies scaled to
// volts, Stop ends the run with the boxes off, and Done returns to the main window.

#include "tests/app/QVNRt6000Env.h"

namespace qvnw::test {
namespace {

TEST_F(QVNRt6000EndToEnd, SensorTestOnThePortablePageShowsTheSimulatorsValues) {
    writeVessel();
    startSimulator(scenario());
    // The scenario's supplies read 2.1818, 2.2727 and 0.4545 V: 24.00, 5.00 and -5.00 V from the sixth
    // logging on.
    const QvnRun run = runQvn(R"({"actions": ["ACT_SensorTest"],
        "prompts": [{"kind": "window", "contains": "FRM_DataloggerSensorTest", "select": "Portable datalogger",
                     "click": ["BTN_Start"]},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "-5.00",
                     "click": ["BTN_Stop"]},
                    {"kind": "window", "contains": "FRM_DataloggerSensorTest", "after": "Stopped",
                     "click": ["BTN_Done"]}]})");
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

} // namespace
} // namespace qvnw::test
