// The set-up's automatic detections against the simulator on a pseudo-terminal: the engine box's serial
// number from its TEST button, and the speed pulses and index position counted by the portable datalogger,
// with the serial faults that must end a detection with a message and a row, never a hang.

#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_EngineBoxID.h"
#include "tests/plugins/rt6000/Rt6000SetupFixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

using platform::ui::mrNo;
using platform::ui::mrYes;
using ventrix::sim::Fault;
using ventrix::sim::FaultKind;
using ventrix::test::ScriptedResponder;

constexpr char kSuccess[] = "Number of RPM pulses and Index position\rare successfully configured.";
constexpr char kTwoPulses[] =
    "Do you want to automatically configure index pulse pos. with 2 pulses cofiguration "
    "\"Net1\"";

Fault fault(const char* command, FaultKind kind, const char* text = "") {
    Fault f;
    f.command = QString::fromLatin1(command);
    f.kind = kind;
    f.text = text;
    return f;
}

class PulseCountTest : public SetupFixture {
protected:
    // The simulator's flywheel and its count, and the engine's settings before the detection.
    void start(int flywheelPulses, double indexPos, int enginePulses, std::vector<Fault> faults = {},
               std::optional<QStringList> angles = std::nullopt) {
        Plant plant;
        plant.pulsesPerRev = enginePulses;
        plant.indexPulsePos = 40;
        configure(plant);
        ventrix::sim::Scenario s = scenario();
        s.portable.pulsesPerRev = flywheelPulses;
        s.portable.indexPulsePos = indexPos;
        s.portable.angles = std::move(angles);
        s.faults = std::move(faults);
        RunFixture::start(std::move(s));
        open(SetupForm::EnginePage);
    }
    void SetUp() override { RunFixture::SetUp(); }

    QString engine() {
        platform::db::Table& e = dm().TBL_Engines;
        return e.FieldByName("RpmPulsesPerRev").AsString() + "|" +
               e.FieldByName("RpmIndexPulsePos").AsString();
    }
    QStringList setupRows() const {
        QStringList out;
        for (const RunRow& r : rows)
            if (r.unit == QLatin1String(kSetupUnit))
                out << QString::number(r.criticality) + " " + r.routine + ": " + r.message;
        return out;
    }
    int sent(const char* command) const { return int(sim->received(command).size()); }
};

TEST_F(PulseCountTest, CountAndIndexComeFromThePortableDatalogger) {
    start(60, 30, 50);
    ScriptedResponder responder;
    responder.expectMessage(kSuccess);
    setup->AutoPulseCount();
    responder.verifyAllUsed();
    EXPECT_EQ(engine(), "60|30");
    ASSERT_TRUE(sim->setup().has_value());
    // Stroke 2, potmeter 100, the new count and index, "DYN" measuring mode.
    EXPECT_EQ(sim->setup()->fields, (QStringList{"2", "100", "60", "30", "1"}));
    EXPECT_EQ(sent("PLS"), 1);
    EXPECT_EQ(sent("RPM"), 1);
    EXPECT_TRUE(setupRows().isEmpty()) << setupRows().join('\n').toStdString();
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    EXPECT_FALSE(setup->pulseCountRunning());
}

TEST_F(PulseCountTest, TwoPulsesSkipTheCountAndTakeTheIndexFromTheFirstAngle) {
    start(60, 30, 2, {}, QStringList{"45", "135", "180"});
    ScriptedResponder responder;
    responder.expectMessage(kSuccess);
    setup->AutoPulseCount();
    responder.verifyAllUsed();
    EXPECT_EQ(sent("PLS"), 0);
    EXPECT_EQ(sim->setup()->fields.value(3), "50") << "the set-up sent before the angles are known";
    EXPECT_EQ(engine(), "2|25") << "45 degrees of 180";
}

// A count the portable datalogger cannot give: a row, the question, and with No the engine stays as it was.
// A count or index position no flywheel of the engine can have is no count either: it is never posted and a
// row names what the box replied before the question. A count needs 4 pulses or more (fewer are set by hand)
// and at most 2048 div 3 = 682, so that each pulse gap keeps a sample to measure; the index position lies
// above 0 and at most 99 % of its gap. The detection finishes in every case (engine boxes off, port closed).
struct CountFault {
    const char* name;
    FaultKind kind;
    const char* fields;    // the reply's fields with FaultKind::Fields
    const char* rowSays;   // the link's row about the reply
    const char* setupSays; // the start of the detection's own row about the reply
};

class FailedCountTest : public PulseCountTest, public ::testing::WithParamInterface<CountFault> {};

TEST_P(FailedCountTest, AsksAndNoLeavesTheEngine) {
    const CountFault& f = GetParam();
    start(60, 30, 50, {fault("PLS", f.kind, f.fields)});
    ScriptedResponder responder;
    responder.expectMessage(kTwoPulses, mrNo);
    setup->AutoPulseCount();
    responder.verifyAllUsed();
    EXPECT_EQ(engine(), "50|40");
    EXPECT_EQ(sent("CNF"), 1) << "only the preparation's";
    EXPECT_EQ(sent("RPM"), 0);
    QStringList rows = setupRows();
    if (f.setupSays) {
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(
            rows.takeFirst().startsWith(QStringLiteral("3 BTN_BBoxAutoPulseCountClick: ") + f.setupSays))
            << setupRows().join('\n').toStdString();
    }
    EXPECT_EQ(rows, QStringList{"1 BTN_BBoxAutoPulseCountClick: Unable to read RPM pulses automatically.\r"
                                "Please check error log for details. Please note that\rless than 4 pulses "
                                "need to be set manually."});
    if (f.rowSays) {
        EXPECT_TRUE(rowMessages().join('\n').contains(f.rowSays)) << rowMessages().join('\n').toStdString();
    }
    EXPECT_EQ(sent("DOF"), 2) << "the preparation's and the finish's";
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
    EXPECT_FALSE(setup->pulseCountRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedCountTest,
    ::testing::Values(
        CountFault{"silence", FaultKind::Silence, "",
                   "Timeout - nothing received within 10 secon command: PLS", nullptr},
        CountFault{"foreignReply", FaultKind::WrongAddress, "", "Header error in received string", nullptr},
        CountFault{"notANumber", FaultKind::NonNumeric, "", nullptr, nullptr},
        CountFault{"NoPulses", FaultKind::Fields, "0,0", nullptr,
                   "The portable datalogger counted 0 speed pulses per revolution"},
        CountFault{
            "NegativeCount", FaultKind::Fields, "-5,50", nullptr,
            "The portable datalogger counted -5 speed pulses per revolution with the index pulse at 50 %"},
        CountFault{"ThreePulses", FaultKind::Fields, "3,50", nullptr,
                   "The portable datalogger counted 3 speed pulses"},
        CountFault{"MoreThanTheSamples", FaultKind::Fields, "5000,37.5", nullptr,
                   "The portable datalogger counted 5000 speed pulses per revolution with the index pulse at "
                   "37.5 %"},
        CountFault{"IndexAtAPulse", FaultKind::Fields, "60,0", nullptr,
                   "The portable datalogger counted 60 speed pulses"},
        CountFault{"IndexBeyondItsGap", FaultKind::Fields, "60,120", nullptr,
                   "The portable datalogger counted 60 speed pulses per revolution with the index pulse at "
                   "120 %"}),
    [](const ::testing::TestParamInfo<CountFault>& i) { return std::string(i.param.name); });

TEST_F(PulseCountTest, MostPulsesTheSamplesAllowAreTaken) {
    start(682, 50, 50, {fault("PLS", FaultKind::Fields, "682,99")},
          QStringList{"0.26", "0.27"} + QStringList(681, "0.53"));
    ScriptedResponder responder;
    responder.expectMessage(kSuccess);
    setup->AutoPulseCount();
    responder.verifyAllUsed();
    EXPECT_EQ(engine(), "682|99");
}

// Two pulses take the index position from the first angle: one that puts it beyond its gap is refused.
TEST_F(PulseCountTest, TwoPulsesWithAnAngleBeyondTheGapKeepTheEngine) {
    start(60, 30, 2, {}, QStringList{"200", "160", "180"});
    ScriptedResponder responder; // no success message
    setup->AutoPulseCount();
    EXPECT_EQ(engine(), "2|40");
    const QStringList r = setupRows();
    ASSERT_EQ(r.size(), 1) << r.join('\n').toStdString();
    EXPECT_TRUE(r[0].startsWith("1 BTN_BBoxAutoPulseCountClick: The first pulse angle 200 puts the index "
                                "pulse at 111.1 % of its gap"))
        << r[0].toStdString();
    EXPECT_EQ(sent("DOF"), 2);
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
}

TEST_F(PulseCountTest, YesSetsTwoPulsesAndTheCheckReportsWhatTheFlywheelHas) {
    start(60, 30, 50, {fault("PLS", FaultKind::Silence)});
    ScriptedResponder responder;
    responder.expectMessage(kTwoPulses, mrYes);
    setup->AutoPulseCount();
    responder.verifyAllUsed();
    // The flywheel still gives 61 gaps: the check finds 60 pulses, not 2, and the engine keeps its values.
    EXPECT_EQ(engine(), "50|40");
    EXPECT_EQ(sim->setup()->fields.value(2), "2") << "the set-up the check measured with";
    const QStringList r = setupRows();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1],
              "1 BTN_BBoxAutoPulseCountClick: There was a error when checking your new settings\rDatalogger "
              "found 2 pulses, but then testing\rthe new settings the datalogger found 60pulses.\rPlease run "
              "the test again.");
}

TEST_F(PulseCountTest, FailedCheckEndsWithoutTheSuccessMessage) {
    start(60, 30, 50, {fault("RPM", FaultKind::Silence)});
    ScriptedResponder responder; // no success message
    setup->AutoPulseCount();
    EXPECT_EQ(engine(), "50|40") << "a count the check did not confirm is not kept";
    EXPECT_EQ(setupRows(),
              (QStringList{
                  "0 BTN_BBoxAutoPulseCountClick: Unable to read RPM signal in routine: "
                  "\"CBox_RPMTestMeasurement\" ",
                  "1 BTN_BBoxAutoPulseCountClick: There was a error when checking your new "
                  "settings\rDatalogger found 60 pulses, but then testing\rthe new settings the datalogger "
                  "found -1pulses.\rPlease run the test again."}));
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
}

TEST_F(PulseCountTest, HangUpEndsTheDetectionWithoutQuestions) {
    start(60, 30, 50, {fault("PLS", FaultKind::HangUp)});
    ScriptedResponder responder; // neither the question nor the success message
    setup->AutoPulseCount();
    EXPECT_EQ(engine(), "50|40");
    EXPECT_EQ(sent("RPM"), 0);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().criticality, 1) << "the lost line is told in a box";
    EXPECT_FALSE(setup->pulseCountRunning());
}

TEST_F(PulseCountTest, SecondClickCancelsTheRunningDetection) {
    start(60, 30, 50, {fault("PLS", FaultKind::Silence)});
    bool captionWhileRunning = false;
    platform::time::Timer click([&] {
        if (sent("PLS") == 0 || !setup->pulseCountRunning())
            return;
        captionWhileRunning = setup->pulseCountCaption() == "Cancel";
        setup->AutoPulseCount();
    });
    click.start(2);
    ScriptedResponder responder; // no question: the user ended it
    setup->AutoPulseCount();
    click.stop();
    EXPECT_TRUE(captionWhileRunning);
    EXPECT_EQ(setup->pulseCountCaption(), "Auto");
    EXPECT_EQ(engine(), "50|40");
    EXPECT_EQ(sent("RPM"), 0);
    EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
}

class AutoSerialTest : public SetupFixture {};

TEST_F(AutoSerialTest, EngineBoxWithoutANetworkIsRefused) {
    platform::db::Table& b = dl().TBL_BBoxes;
    b.First();
    platform::db::editAndPost(b, [&] { set(b, "NetworkID", "Gone"); });
    open();
    ScriptedResponder responder;
    responder.expectMessage("Please select a NetworkID for this Datalogger");
    setup->AutoSerialNo();
    responder.verifyAllUsed();
}

TEST_F(AutoSerialTest, TestButtonGivesTheSerialNumberAndOkSavesIt) {
    platform::db::appendAndPost(dl().TBL_Analog, [&] {
        set(dl().TBL_Analog, "SerialNo", 1234);
        set(dl().TBL_Analog, "Channel", 0);
    });
    open();
    ScriptedResponder responder;
    responder.expectModal("FRM_EngineBoxID", [&](QDialog& dialog) {
        auto& form = static_cast<TFRM_EngineBoxID&>(dialog);
        whenWaiting([this] { sim->pressTestButton("4321"); });
        EXPECT_TRUE(platform::time::waitUntil([&] { return form.BTN_OK()->isEnabled(); }, 60000, 50));
        form.BTN_OK()->click();
        return platform::ui::mrNone;
    });
    setup->AutoSerialNo();
    responder.verifyAllUsed();
    ASSERT_TRUE(setup->OK());
    EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo"}), QStringList{"4321"});
    EXPECT_EQ(rowsOf(dl().TBL_Analog, {"SerialNo"}), QStringList{"1234"})
        << "the channel rows keep the old number";
}

} // namespace
} // namespace rt6000::test
