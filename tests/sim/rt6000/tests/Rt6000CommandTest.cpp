/*
 * Drives the simulator through the SimTest fixture: each test starts it with a scenario, mostly
 * smallPlant, sends framed sentences and checks the reply bodies, the sentences the simulator
 * recorded and the state the PC's commands left behind. A table-driven test gives each command
 * exactly one expected reply or silence. The other tests follow state across several commands:
 * connect status sequences, scripted analog rows, kept LED, potmeter and set-up values,
 * crank-angle lists, sampled waveforms, measurement timing, transfer sizes, the TEST button and
 * timed unsolicited sentences. Waits and time checks use platform::time::tickMs, the scaled time
 * line.
 */
#include "tests/sim/rt6000/tests/SimTestEnv.h"

#include <QStringList>

namespace ventrix::sim::test {

namespace {

// A small installation whose replies are easy to write down.
Scenario smallPlant() {
    Scenario s;
    // Box "1234" has the status list {7} and one analog row; "5678" has the status list {3, 3, 7},
    // which the connect test walks through. Engine-box analog values come back with three
    // decimals, as in "1.000,...,600.000".
    s.engineBoxes = {EngineBox{QStringLiteral("1234"), {7}, {{1.0, 2.0, 3.0, 4.0, 5.0, 600.0}}},
                     EngineBox{QStringLiteral("5678"), {3, 3, 7}, {{0.1, 0.2, 0.3, 0.4, 0.5, 6.0}}}};
    s.portable.serial = QStringLiteral("77");
    s.portable.programVersion = QStringLiteral("1.01");
    // The portable box's eight analog inputs come back with four decimals, as in "1.0000".
    s.portable.analog = {{1, 2, 3, 4, 5, 6, 7, 8}};
    // 95.5 shows up in both the "RPM" reply and the measurement's end sentence "CA,MSR,1,95.5".
    s.portable.rpm = 95.5;
    // Four pulses make 90-degree gaps, and the index at 50 % splits one of them. So "RPM" lists
    // five angles: 45.00, 45.00, 90.00, 90.00, 90.00.
    s.portable.pulsesPerRev = 4;
    s.portable.indexPulsePos = 50;
    // With -1 here, the "DisconnectTest" case reads "CA,DCN,0"; tests that want the sensors
    // mounted by the sentence counts set their own values.
    s.portable.connectAfterTests = -1;
    s.portable.disconnectAfterChecks = -1;
    return s;
}

struct CommandCase {
    const char* name;
    const char* sentence;
    // nullptr means the box must stay silent; the test then expects an empty reply.
    const char* reply; // the reply's body; nullptr: no reply at all
};

class Rt6000CommandTest : public SimTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Rt6000CommandTest, AnswersAsTheProtocolSays) {
    start(smallPlant());
    const CommandCase& c = GetParam();
    // A silent case waits only 300 ms, because nothing will ever come; a case with a reply may
    // wait up to 20000.
    const QByteArray reply = ask(c.sentence, c.reply ? 20000 : 300);
    EXPECT_EQ(reply, QByteArray(c.reply ? c.reply : ""));
    // Without a reply nothing says the box has read the sentence yet.
    ASSERT_TRUE(waitForSentences(1));
    ASSERT_EQ(sim_->received().size(), 1u);
    // The recorded sentence is the framed sentence minus its last two bytes, which is the line end
    // that ReceivedSentence leaves out.
    EXPECT_EQ(sim_->received().front().sentence, platform::serial::frameSentence(c.sentence).chopped(2));
    // The framing built by frameSentence must pass every one of the simulator's checks: address
    // pair, checksum and line end.
    EXPECT_TRUE(sim_->framingFaults().isEmpty()) << sim_->framingFaults().join("\n").toStdString();
}

// An unknown serial on an engine-box command gets no reply at all. An unknown command on a known
// serial gets "BA,ERR". A portable-box sentence with missing or malformed fields gets "CA,ERR".
INSTANTIATE_TEST_SUITE_P(
    Commands, Rt6000CommandTest,
    ::testing::Values(CommandCase{"AllOff", "AB,DOF,00000", nullptr},
                      CommandCase{"ConnectBySerial", "AB,DON,1234", "BA,DON,1234,7"},
                      CommandCase{"ConnectOtherBox", "AB,DON,5678", "BA,DON,5678,3"},
                      CommandCase{"ConnectUnknownSerial", "AB,DON,999", nullptr},
                      CommandCase{"EngineBoxAnalog", "AB,ANA,1234",
                                  "BA,ANA,1234,1.000,2.000,3.000,4.000,5.000,600.000"},
                      CommandCase{"EngineBoxAnalogUnknownSerial", "AB,ANA,4321", nullptr},
                      CommandCase{"EngineBoxUnknownCommand", "AB,XYZ,1234", "BA,ERR"},
                      CommandCase{"Status", "AC,STS", "CA,STS,77,1.01,0"},
                      CommandCase{"Setup", "AC,CNF,2,155,60,50,1", "CA,CNF"},
                      CommandCase{"SetupShort", "AC,CNF,2,155", "CA,ERR"},
                      CommandCase{"PortableAnalog", "AC,ANA",
                                  "CA,ANA,1.0000,2.0000,3.0000,4.0000,5.0000,6.0000,7.0000,8.0000"},
                      CommandCase{"SpeedAndAngles", "AC,RPM", "CA,RPM,95.5,45.00,45.00,90.00,90.00,90.00"},
                      CommandCase{"PulseCount", "AC,PLS", "CA,PLS,4,50"},
                      CommandCase{"DisconnectTest", "AC,DCN", "CA,DCN,0"},
                      CommandCase{"Potmeter", "AC,POT,1,155", "CA,POT,1,155"},
                      CommandCase{"PotmeterNotANumber", "AC,POT,1,x", "CA,ERR"},
                      CommandCase{"Led", "AC,LED,2,PLS", "CA,LED"},
                      CommandCase{"LedUnknownState", "AC,LED,2,BLINK", "CA,ERR"},
                      CommandCase{"SamplingOutsideTheSelections", "AC,TST,0,5,4,100", "CA,ERR"},
                      CommandCase{"SamplingWithoutPoints", "AC,TST,0,0,0,100", "CA,ERR"},
                      CommandCase{"MeasureWithoutPoints", "AC,MSR,10", "CA,ERR"},
                      CommandCase{"UnknownCommand", "AC,XYZ", "CA,ERR"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(SimTest, ConnectRepliesFollowTheStatusSequenceAndTheLastRepeats) {
    start(smallPlant());
    QList<QByteArray> statuses;
    for (int i = 0; i < 4; ++i)
        statuses << ask("AB,DON,5678").split(',').value(3);
    EXPECT_EQ(statuses, (QList<QByteArray>{"3", "3", "7", "7"}));
    EXPECT_TRUE(sim_->engineBoxOn(QStringLiteral("5678")));
    // Connecting one box by its serial leaves the other box off.
    EXPECT_FALSE(sim_->engineBoxOn(QStringLiteral("1234")));
    // "DOF" has no reply, so the next line waits until the fifth sentence is recorded before it
    // checks the state.
    EXPECT_EQ(ask("AB,DOF,00000", 200), QByteArray());
    ASSERT_TRUE(waitForSentences(5));
    EXPECT_FALSE(sim_->engineBoxOn(QStringLiteral("5678")));
}

TEST_F(SimTest, AnalogReadsFollowTheScriptInTurn) {
    Scenario s = smallPlant();
    // Three scripted rows are answered in turn, and the fourth read wraps back to the first row.
    s.engineBoxes[0].analog = {{1.0, 0, 0, 0, 0, 0}, {1.5, 0, 0, 0, 0, 0}, {1.2, 0, 0, 0, 0, 0}};
    start(s);
    QList<QByteArray> firstInputs;
    for (int i = 0; i < 4; ++i)
        firstInputs << ask("AB,ANA,1234").split(',').value(3);
    EXPECT_EQ(firstInputs, (QList<QByteArray>{"1.000", "1.500", "1.200", "1.000"}));
}

TEST_F(SimTest, SetupLedAndPotmeterAreKept) {
    start(smallPlant());
    // No "LED" has been sent yet, so the state reads "OFF".
    EXPECT_EQ(sim_->ledState(1), QStringLiteral("OFF"));
    EXPECT_EQ(ask("AC,LED,1,ON"), QByteArray("CA,LED"));
    EXPECT_EQ(ask("AC,POT,0,100"), QByteArray("CA,POT,0,100"));
    EXPECT_EQ(ask("AC,CNF,4,100,60,12.5,0"), QByteArray("CA,CNF"));
    EXPECT_EQ(sim_->ledState(1), QStringLiteral("ON"));
    EXPECT_EQ(sim_->potmeter(0), 100);
    // Only channel 0 was set; a channel that was never set reads as empty.
    EXPECT_EQ(sim_->potmeter(1), std::nullopt);
    ASSERT_TRUE(sim_->setup());
    // The set-up fields are kept as the text that was sent, so "12.5" stays "12.5".
    EXPECT_EQ(sim_->setup()->fields, QStringList({"4", "100", "60", "12.5", "0"}));
}

TEST_F(SimTest, AnglesAreOnePerPulseGapWithTheIndexSplittingOne) {
    Scenario s = smallPlant();
    s.portable.pulsesPerRev = 60;
    start(s);
    // mid(3) skips "CA", "RPM" and the speed, leaving only the angles.
    const QList<QByteArray> fields = ask("AC,RPM").split(',').mid(3);
    // 360 / 60 = 6-degree gaps. The index splits one gap into two of 3 degrees, which gives 61
    // angles: 59 of "6.00" and 2 of "3.00".
    ASSERT_EQ(fields.size(), 61);
    EXPECT_EQ(fields.count("6.00"), 59);
    EXPECT_EQ(fields.count("3.00"), 2);
}

TEST_F(SimTest, ScriptedAnglesKeepTheirEmptyFields) {
    Scenario s = smallPlant();
    // Scripted angles replace the computed ones and are sent as written, empty fields included.
    s.portable.angles = QStringList{"90", "", "90", "", "180"};
    start(s);
    EXPECT_EQ(ask("AC,RPM"), QByteArray("CA,RPM,95.5,90,,90,,180"));
}

// Splits a sampling reply into its channels.
std::vector<std::vector<double>> channelsOf(const QByteArray& reply, int channels) {
    // mid(4) skips "CA", "TST" and the two channel numbers. The samples come interleaved, so
    // sample i belongs to channel i % channels.
    const QList<QByteArray> fields = reply.split(',').mid(4);
    std::vector<std::vector<double>> out(static_cast<std::size_t>(channels));
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = false;
        out[std::size_t(i % channels)].push_back(fields[i].toDouble(&ok));
        EXPECT_TRUE(ok) << fields[i].constData();
    }
    return out;
}

// The difference between the largest and the smallest sample; a flat channel gives 0.
double swing(const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

TEST_F(SimTest, SamplingShowsPressureAndFuelPulsesOnlyWhileTheSensorsAreMounted) {
    Scenario s = smallPlant();
    // With 2 here, the first two "TST" passes see no sensors and the third sees both. The test
    // expects the cylinder channel to show a lowest value of 0.1 with a swing of 2.0, and the fuel
    // channel a swing of 1.5.
    s.portable.connectAfterTests = 2;
    s.portable.cylinder = {0.1, 2.0};
    s.portable.fuel = {0.05, 1.5};
    start(s);
    for (int pass = 1; pass <= 3; ++pass) {
        // Channels 0 and 1, 1024 points, scan value 586. The reply must echo the channels and
        // carry 1024 samples for each.
        const QByteArray reply = ask("AC,TST,0,1,1024,586");
        ASSERT_TRUE(reply.startsWith("CA,TST,0,1,")) << reply.left(40).constData();
        const auto ch = channelsOf(reply, 2);
        ASSERT_EQ(ch[0].size(), 1024u);
        ASSERT_EQ(ch[1].size(), 1024u);
        if (pass < 3) {
            // No sensor is mounted yet, so both channels are flat.
            EXPECT_NEAR(swing(ch[0]), 0.0, 1e-9) << pass;
            EXPECT_NEAR(swing(ch[1]), 0.0, 1e-9) << pass;
        } else {
            EXPECT_NEAR(swing(ch[0]), 2.0, 0.05);
            EXPECT_NEAR(swing(ch[1]), 1.5, 0.05);
            // A pressure curve: low at both ends of the cycle, its peak near the middle.
            const auto peak = std::max_element(ch[0].begin(), ch[0].end()) - ch[0].begin();
            EXPECT_GT(peak, 450);
            EXPECT_LT(peak, 600);
            EXPECT_NEAR(*std::min_element(ch[0].begin(), ch[0].end()), 0.1, 0.01);
        }
    }
    // The third pass mounted both sensors, and they stay mounted afterwards.
    EXPECT_TRUE(sim_->cylinderConnected());
    EXPECT_TRUE(sim_->fuelConnected());
}

TEST_F(SimTest, DisconnectTestCountsDownThenReportsTheSensorsOff) {
    Scenario s = smallPlant();
    // With 0, the first "TST" mounts both sensors. With 1, they come off after one "DCN" check:
    // the first check reads 3 and the second reads 0.
    s.portable.connectAfterTests = 0;
    s.portable.disconnectAfterChecks = 1;
    start(s);
    ASSERT_TRUE(ask("AC,TST,0,0,16,100").startsWith("CA,TST,0,0,"));
    EXPECT_EQ(ask("AC,DCN"), QByteArray("CA,DCN,3"));
    EXPECT_EQ(ask("AC,DCN"), QByteArray("CA,DCN,0"));
    sim_->setSensors(true, false);
    // The "DCN" value adds 2 for the cylinder sensor and 1 for the fuel sensor: both give 3,
    // cylinder alone 2, fuel alone 1, none 0.
    EXPECT_EQ(ask("AC,DCN"), QByteArray("CA,DCN,2"));
    sim_->setSensors(false, true);
    EXPECT_EQ(ask("AC,DCN"), QByteArray("CA,DCN,1"));
}

TEST_F(SimTest, OscilloscopeInputShowsTheSpeedPulsesAtThePotmetersHeight) {
    // 100 rpm, 60 pulses with the index in the middle of its gap: a pulse at 0, 3, 6, 12, ... degrees, each
    // standing for 45 % of a 6-degree gap (2.7 degrees) at 1.25 V + 0.2 V + 2 V x potmeter / 255.
    Scenario s = smallPlant();
    s.portable.programVersion = "1.01"; // reversed: 255 - 55 = 200
    s.portable.rpm = 100;
    s.portable.pulsesPerRev = 60;
    s.portable.indexPulsePos = 50;
    start(s);
    EXPECT_EQ(ask("AC,POT,0,55"), QByteArray("CA,POT,0,55"));
    // 0.2 + 2 × 200 / 255 ≈ 1.769 V, using the reversed potmeter value of 200.
    const double height = 0.2 + 2.0 * 200 / 255;
    EXPECT_NEAR(sim_->pickUpAmplitude(), height, 1e-12);
    // A sample every 700 us is 0.42 degrees: samples 0-6 (to 2.52) on the index pulse, 7 (2.94) off, 8-13
    // (3.36 to 5.46) on the index pulse's second half, 14 (5.88) off, 15-20 (6.3 to 8.4) on, 21-28 off, 29
    // (12.18) on.
    const QByteArray reply = ask("AC,TST,4,4,30,700");
    ASSERT_TRUE(reply.startsWith("CA,TST,4,4,"));
    const auto ch = channelsOf(reply, 1);
    ASSERT_EQ(ch[0].size(), 30u);
    for (int k = 0; k < 30; ++k) {
        const bool high = k <= 6 || (k >= 8 && k <= 13) || (k >= 15 && k <= 20) || k == 29;
        EXPECT_NEAR(ch[0][size_t(k)], 1.25 + (high ? height : 0.0), 1e-4) << "sample " << k;
    }
}

TEST_F(SimTest, MeasurementAnswersAtOnceAndReportsItsEndAfterItsDuration) {
    Scenario s = smallPlant();
    // tickMs is read before the sentence goes out, so the measured time can only be at least the
    // 15000 ms duration.
    s.portable.msrDurationMs = 15000;
    start(s);
    const qint64 sent = platform::time::tickMs();
    EXPECT_EQ(ask("AC,MSR,10,32"), QByteArray("CA,MSR,0"));
    const std::vector<QByteArray> done = packets(1, 60000);
    ASSERT_EQ(done.size(), 1u);
    // The end sentence comes unprompted and carries the speed, 95.5.
    EXPECT_EQ(bodyOf(done.front()), QByteArray("CA,MSR,1,95.5"));
    EXPECT_GE(platform::time::tickMs() - sent, 15000);
}

// The box averages the revolutions it measured into one working cycle: (points + 2) samples per pulse
// segment, one revolution for a two-stroke engine (also before any set-up), two for a four-stroke one.
TEST_F(SimTest, TransferIsOneWorkingCycleWhateverTheRevolutionsMeasured) {
    Scenario s = smallPlant();
    // A 10 ms measurement lets each case get its end sentence at once. All three cases share one
    // simulator and run in order, so the first case really comes before any set-up.
    s.portable.msrDurationMs = 10;
    start(s);
    struct Case {
        const char* setup; // the CNF sentence sent first, or nullptr
        int samples;
    };
    // 34 = 32 points + 2 samples per pulse segment. 4 segments come from smallPlant's four pulses
    // (also before any set-up) and from the "CNF" pulse field 4. A first "CNF" field of 4
    // (four-stroke) doubles the count.
    for (const Case& c : {Case{nullptr, 34 * 4}, Case{"AC,CNF,2,100,4,50,0", 34 * 4},
                          Case{"AC,CNF,4,100,4,50,0", 2 * 34 * 4}}) {
        SCOPED_TRACE(c.setup ? c.setup : "no set-up");
        if (c.setup) {
            ASSERT_EQ(ask(c.setup), QByteArray("CA,CNF"));
        }
        ASSERT_EQ(ask("AC,MSR,10,32"), QByteArray("CA,MSR,0"));
        ASSERT_EQ(packets(1, 20000).size(), 1u);
        const QList<QByteArray> cyl = ask("AC,DTC", 60000).split(',');
        const QList<QByteArray> fuel = ask("AC,DTF", 60000).split(',');
        EXPECT_EQ(cyl.value(1), QByteArray("DTC"));
        EXPECT_EQ(fuel.value(1), QByteArray("DTF"));
        // The two subtracted fields are "CA" and "DTC" (or "DTF").
        EXPECT_EQ(cyl.size() - 2, c.samples);
        EXPECT_EQ(fuel.size() - 2, c.samples);
    }
}

TEST_F(SimTest, TransferOfAHundredKilobytesArrivesWhole) {
    Scenario s = smallPlant();
    // 16000 samples set the transfer's length directly, so one reply must go over 100 kB.
    s.portable.transferSamples = 16000;
    start(s);
    // send does not wait for a reply; packets then collects the one long sentence.
    send("AC,DTC");
    const std::vector<QByteArray> replies = packets(1, 60000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_GT(replies.front().size(), 100 * 1000);
    const QList<QByteArray> fields = bodyOf(replies.front()).split(',');
    EXPECT_EQ(fields.size() - 2, 16000);
    bool allNumbers = true;
    for (const QByteArray& f : fields.mid(2)) {
        bool ok = false;
        f.toDouble(&ok);
        allNumbers = allNumbers && ok;
    }
    EXPECT_TRUE(allNumbers);
}

TEST_F(SimTest, TestButtonSendsTheBoxIdentityThenItsReading) {
    start(smallPlant());
    // 5 comes back as the last field of the "MID" sentence. The reading that follows starts with
    // the box's first analog row, 1.000.
    sim_->pressTestButton(QStringLiteral("1234"), 5);
    const std::vector<QByteArray> got = packets(2, 20000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(bodyOf(got[0]), QByteArray("BA,MID,1234,5"));
    EXPECT_TRUE(bodyOf(got[1]).startsWith("BA,ANA,1234,1.000,")) << got[1].constData();
}

TEST_F(SimTest, ScenarioSentencesComeAtTheirTime) {
    Scenario s = smallPlant();
    // Late enough that the PC has opened its port (which empties the line) before it comes.
    s.unsolicited = {TimedSentence{30000, "BA,MID,5678,1"}};
    const qint64 before = platform::time::tickMs();
    start(s);
    // The timeout of 300000 scaled ms leaves plenty of room beyond the sentence's 30000.
    const std::vector<QByteArray> got = packets(1, 300000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(bodyOf(got[0]), QByteArray("BA,MID,5678,1"));
    EXPECT_GE(platform::time::tickMs() - before, 30000);
}

} // namespace

} // namespace ventrix::sim::test
