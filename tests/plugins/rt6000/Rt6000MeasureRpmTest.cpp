// The engine-speed step against the simulated boxes: the question below 40 rpm, the pulse check, the
// supplies and the engine boxes' channels.

#include "common/CorvelInterface.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;

// The question the step asks when the portable datalogger reports 35.5 rpm, below the 40 rpm
// minimum. Its parts are joined by \r, and both slow-engine tests compare the prompt text and the
// row message to this whole string.
const QString kSlowQuestion =
    "The rpm measured by the datalogger is 35.5\rThe minimum rpm for the system to "
    "function correctly is 40 rpm.\r\rIf the engine is running faster than 40 rpm, the "
    "rpm pulses are not properly detected by the datalogger.\rIn that case click Yes "
    "for further error messages\r\rIs the engine running faster than 40 rpm ?";

// Each test configures a plant, starts the simulated boxes and runs the preparation through
// prepared(), then calls MeasureRPM and checks the rows, the sent sentences and the status
// display.
class MeasureRpmTest : public RunFixture {
protected:
    // Prepares a run on the plant and the scenario; the test then measures the speed.
    void prepared(const Plant& plant, const ventrix::sim::Scenario& s) {
        // The order matters: the tables are written first, then the boxes are started on that
        // plant, and only then is the run prepared.
        configure(plant);
        start(s);
        // A failed ASSERT here returns only from this helper, not from the calling test, so a
        // failed preparation still lets the test body run on with a fatal failure recorded.
        ASSERT_TRUE(prepare()) << rowMessages().join('\n').toStdString();
        // Dropping the preparation's rows means that every rows.size() check in a test counts only
        // what MeasureRPM wrote.
        rows.clear();
    }
    // The off-line reminder of the plant's one channel, which every read of the engine box gives.
    static bool isReminder(const RunRow& row) { return row.message.startsWith("The signal: \"PScav\""); }
    // Returns a copy of the rows without the PScav off-line reminder. Every read of the engine box
    // adds that reminder, so a passing step still leaves one row that a test may want to ignore.
    std::vector<RunRow> rowsBesidesReminders() const {
        std::vector<RunRow> out;
        for (const RunRow& r : rows)
            if (!isReminder(r))
                out.push_back(r);
        return out;
    }
};

// Answering No to the slow-engine question makes the step return false and sets UserAbort. The
// question itself is logged as the one row, with criticality 0.
TEST_F(MeasureRpmTest, SlowEngineAsksAndNoEndsTheRun) {
    ventrix::sim::Scenario s = scenario();
    s.portable.rpm = 35.5;
    prepared(Plant{}, s);
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("", mrNo);
    EXPECT_FALSE(MeasureRPM(1, 2));
    ASSERT_EQ(responder.prompts().size(), 1u);
    EXPECT_EQ(responder.prompts()[0].text, kSlowQuestion);
    EXPECT_EQ(responder.prompts()[0].type, platform::ui::DialogType::Error);
    EXPECT_EQ(responder.prompts()[0].buttons,
              (platform::ui::Buttons{platform::ui::Button::Yes, platform::ui::Button::No,
                                     platform::ui::Button::Help}));
    // Exactly one row: the step stops at the question, before the engine box is read, so no
    // off-line reminder appears.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].routine, "DataLogger_MeasureRPM-Check RPM pulses");
    EXPECT_EQ(rows[0].message, kSlowQuestion);
    EXPECT_EQ(rows[0].criticality, 0);
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    EXPECT_EQ(statusDisplay()->light(Light::RPM), LightState::Red);
    EXPECT_TRUE(statusDisplay()->inFront());        // back in front after the question
    EXPECT_TRUE(sim->received("ANA").size() == 1u); // only the preparation's: no supply check
}

// With Yes the step goes on with the default pulse angles, which pass the pulse check, and the
// measured 35.5 is written to the log.
TEST_F(MeasureRpmTest, SlowEngineAnsweredYesGoesOnToThePulseCheck) {
    ventrix::sim::Scenario s = scenario();
    s.portable.rpm = 35.5;
    prepared(Plant{}, s);
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("Is the engine running faster than 40 rpm ?", mrYes);
    EXPECT_TRUE(MeasureRPM(1, 2)) << rowMessages().join('\n').toStdString();
    // The engine box is read on this path, so the reminder row is there; any other row would mean
    // a failed check.
    EXPECT_TRUE(rowsBesidesReminders().empty());
    EXPECT_EQ(statusDisplay()->light(Light::RPM), LightState::Green);
    EXPECT_EQ(statusDisplay()->light(Light::ScavAir), LightState::Green);
    EXPECT_TRUE(statusDisplay()->log().contains("   RPM = 35.5"));
}

// The default scenario reports 100.0 rpm, above the 40 rpm minimum, so no question is asked.
TEST_F(MeasureRpmTest, HappyStepReadsSpeedSuppliesAndEngineBox) {
    prepared(Plant{}, scenario());
    EXPECT_TRUE(MeasureRPM(1, 2)) << rowMessages().join('\n').toStdString();
    // The engine box has no on-line channel: it is not asked.
    EXPECT_EQ(sentCommands().mid(6), (QStringList{"RPM", "ANA", "LED", "LED", "LED", "LED", "LED"}));
    EXPECT_FALSE(DM_Datalogger()->Comm.UserAbort);
    QStringList log = statusDisplay()->log();
    EXPECT_TRUE(log.contains("Running RPM-test on engine #1:"));
    EXPECT_TRUE(log.contains("   RPM = 100.0"));
    // The channel is off-line: the reminder comes with every measurement, with the value 0 as the box is
    // not read.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(
        rows[0].message,
        "The signal: \"PScav\" for engine: \"ME1\" is set Off-line.\rPlease verify that Off-line value is "
        "correct. ");
    // Criticality 2 here, against 1 for the rows that end the step and 0 for the slow-engine and
    // pulse-check rows.
    EXPECT_EQ(rows[0].criticality, 2);
    EXPECT_EQ(rows[0].names, QStringList{"PScav"});
    EXPECT_EQ(rows[0].values, QStringList{"0"});
}

// Engine 9 is not in the engine tables. The step fails with a criticality 1 row and sets
// UserAbort.
TEST_F(MeasureRpmTest, UnknownEngineEndsTheStepWithARow) {
    prepared(Plant{}, scenario());
    EXPECT_FALSE(MeasureRPM(9, 2));
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "DataLogger_MeasureRPM");
    EXPECT_EQ(rows[0].message, "The engine no. \"9\" or its engine type is not in the engine tables any "
                               "more; the engine speed cannot be checked. Check the engine in the system "
                               "set-up.");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
    // The lookup fails before any speed request is sent to the box.
    EXPECT_TRUE(sim->received("RPM").empty());
}

// VarConfig.DB decides whether a channel is read, whatever the channel's row still says.
TEST_F(MeasureRpmTest, VarConfigDecidesWhetherAChannelIsOnLine) {
    // The two state fields of this channel row disagree.
    Plant plant;
    plant.channels = {{"Ana0", "PScav", "Off-Line", "On-Line"}};
    prepared(plant, scenario());
    EXPECT_TRUE(MeasureRPM(1, 2)) << rowMessages().join('\n').toStdString();
    // No body containing "AB,ANA" was sent and the off-line reminder is the only row, so the
    // off-line state decides.
    EXPECT_TRUE(sentBodies().filter("AB,ANA").isEmpty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(isReminder(rows[0])) << rows[0].message.toStdString();
}

// 58 gaps of 6 degrees plus 3 and 9 count as 58 normal, 1 index and 1 abnormal, as the value-only
// pulse tests show, so the check fails.
TEST_F(MeasureRpmTest, PulseAnglesFailWithTheDiagnostic) {
    ventrix::sim::Scenario s = scenario();
    QStringList angles;
    for (int i = 0; i < 58; ++i)
        angles << "6";
    angles << "3"
           << "9";
    s.portable.angles = angles;
    prepared(Plant{}, s);
    ventrix::test::ScriptedResponder responder;
    // The diagnostic box is answered with OK; the step fails however it is answered.
    responder.expectMessage("Error in rpm measuring chain.", mrOk);
    EXPECT_FALSE(MeasureRPM(1, 2));
    ASSERT_EQ(responder.prompts().size(), 1u);
    EXPECT_EQ(
        responder.prompts()[0].text,
        "Error in rpm measuring chain.\rRefer to section \"Error in rpm measuring chain\" in manual.\r\r"
        "    No. of normal pulse angles: Expected 59, Found 58\r"
        "    No. of index pulse angles: Expected 2, Found 1\r"
        "    No. of abnormal pulse angles: Expected 0, Found 1\r"
        "\r\rMeasurement will be aborted");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].routine, "DataLogger_MeasureRPM-Check RPM pulses");
    // The row keeps the raw angles, each followed by \r\n.
    EXPECT_EQ(rows[0].message, "Angles: " + angles.join("\r\n") + "\r\n");
    EXPECT_EQ(rows[0].criticality, 0);
    // The portable datalogger's lights blink while the box is up, then LED 1 shows it ready again.
    const QStringList leds = sentBodies().filter("AC,LED");
    // mid(1) skips the preparation's "AC,LED,1,ON".
    EXPECT_EQ(leds.mid(1),
              (QStringList{"AC,LED,3,PLS", "AC,LED,2,PLS", "AC,LED,3,OFF", "AC,LED,2,OFF", "AC,LED,1,ON"}));
    EXPECT_EQ(statusDisplay()->light(Light::RPM), LightState::Red);
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
}

// With 0 pulses per revolution, the configuration row names the field and points to the "Engine
// setup". Only those two fragments of the message are checked.
TEST_F(MeasureRpmTest, ZeroPulsesPerRevolutionFailsWithAConfigurationRow) {
    Plant plant;
    plant.pulsesPerRev = 0;
    prepared(plant, scenario());
    EXPECT_FALSE(MeasureRPM(1, 2));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(rows[0].message.contains("RpmPulsesPerRev")) << rows[0].message.toStdString();
    EXPECT_TRUE(rows[0].message.contains("\"Engine setup\"")) << rows[0].message.toStdString();
    EXPECT_TRUE(DM_Datalogger()->Comm.UserAbort);
}

TEST_F(MeasureRpmTest, SupplyOutsideItsLimitFailsTheStep) {
    ventrix::sim::Scenario s = scenario();
    s.portable.analog = {{0.2, 0.1, 0.5, 2.5, 0, 2.2727, 0.4545, 0}};
    prepared(Plant{}, s);
    EXPECT_FALSE(MeasureRPM(1, 2));
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(rows[0].routine, "DataLogger_MeasureRPM");
    EXPECT_EQ(rows[0].message,
              "Value on Analog channel 3 (24V channel).\ris outside limit. The value is 27.5\rThe "
              "deviation limit is 10%.\rPlease quit and check protable datalogger and restart "
              "program");
    EXPECT_EQ(rows[0].criticality, 1);
    // Two ANA requests: one from the preparation and one from this supply check.
    EXPECT_TRUE(sim->received("ANA").size() == 2u); // no engine box read after the failure
}

// This test builds the data module itself. It adds a 4-20 mA TBL_Analog row for box 1234, channel
// 0, range 0 to 4 bar, so that PScav is on-line and its box is read.
TEST_F(MeasureRpmTest, OnLineChannelThatNeverConvertsIsSetOffLine) {
    Plant plant;
    plant.channels = {{"Ana0", "PScav", "On-Line"}};
    ventrix::sim::Scenario s = scenario();
    // 0.1 V over 250 ohm is 0.4 mA: far below a 4-20 mA signal.
    s.engineBoxes.front().analog = {{0.1, 2.0, 3.0, 4.0, 5.0, 100.0}};
    configure(plant);
    {
        // This cursor's scope ends at the closing brace, after the row is posted and before
        // CorvelCreateDM.
        TDM_Datalogger boxes;
        platform::db::appendAndPost(boxes.TBL_Analog, [&] {
            set(boxes.TBL_Analog, "SerialNo", 1234);
            set(boxes.TBL_Analog, "Channel", 0);
            set(boxes.TBL_Analog, "Type", "4-20mA");
            set(boxes.TBL_Analog, "MinRange", 0.0);
            set(boxes.TBL_Analog, "MaxRange", 4.0);
            set(boxes.TBL_Analog, "RangeUnit", "bar");
            set(boxes.TBL_Analog, "Error", 0.5);
        });
    }
    // The main data module created here is freed by the CorvelFreeDM at the end of this test.
    ASSERT_TRUE(CorvelCreateDM(2));
    start(s);
    ASSERT_TRUE(prepare());
    rows.clear();
    EXPECT_TRUE(MeasureRPM(1, 2)) << rowMessages().join('\n').toStdString();
    // Two attempts (the box's one retry), the second one reported.
    EXPECT_EQ(sentBodies().filter("AB,ANA,1234").size(), 2);
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(
        rows[0].message,
        "An error occured when converting analog signals from engine datalogger\r on engine: \"ME1\" please "
        "check sensors for signal: \"PScav\", or set the variable Off-line\rIf not, the system will set "
        "variable offline and use the default off-line value during measurement.");
    EXPECT_EQ(rows[0].criticality, 2);
    EXPECT_EQ(rows[0].names, QStringList{"PScav"});
    // The row carries the raw 0.1 V input, not a converted pressure.
    EXPECT_EQ(rows[0].values, QStringList{"0.1"});
    // Both the variable and the channel are now off-line, and the step still succeeds.
    EXPECT_EQ(varType("PScav"), "Off-Line");
    EXPECT_EQ(channelVarType("Ana0"), "Off-Line");
    EXPECT_FALSE(DM_Datalogger()->Comm.UserAbort);
    CorvelFreeDM();
}

} // namespace
} // namespace rt6000::test
