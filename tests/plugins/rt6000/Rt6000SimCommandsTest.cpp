// The command routines over the real serial layer, against the simulated boxes on a pseudo-terminal: what
// goes out on the line, what comes back, and how the link copes with a line that misbehaves.

#include "tests/plugins/rt6000/Rt6000SimLink.h"

#include "platform/os/Termination.h"

#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>

namespace rt6000::test {
namespace {

using ventrix::sim::EngineBox;
using ventrix::sim::Fault;
using ventrix::sim::FaultKind;
using ventrix::sim::Scenario;

// Replies that are easy to write down: no sensor mounts or comes off by itself.
Scenario plant() {
    Scenario s;
    s.engineBoxes = {EngineBox{QStringLiteral("1234"), {7}, {{1.5, 2.5, 3.5, 4.5, 5.5, 600.0}}}};
    s.portable.analog = {{0.2, 0.1, 0.5, 2.1818, 0.0, 2.2727, 0.4545, 0.0}};
    s.portable.rpm = 95.5;
    s.portable.pulsesPerRev = 4;
    s.portable.indexPulsePos = 50;
    s.portable.cylinder = {0.3, 2.0};
    s.portable.fuel = {0.2, 1.5};
    s.portable.connectAfterTests = -1;
    s.portable.disconnectAfterChecks = -1;
    return s;
}

Scenario plantWith(std::vector<Fault> faults) {
    Scenario s = plant();
    s.faults = std::move(faults);
    return s;
}

QString timeoutRow(int seconds, const char* command) {
    return QStringLiteral(" Timeout - nothing received within %1 secon command: %2")
        .arg(seconds)
        .arg(QLatin1String(command));
}

// ---- speed test ----

struct SpeedCase {
    const char* name;
    std::optional<QStringList> angles; // the box's scripted angle fields; none: the flywheel's
    QStringList expected;
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.name;
}

class SimSpeedTest : public SimLinkTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SimSpeedTest, SpeedAndTheNonEmptyAnglesInOrder) {
    const SpeedCase& c = GetParam();
    Scenario s = plant();
    s.portable.angles = c.angles;
    start(s);
    double rpm = 0;
    QStringList angles{QStringLiteral("stale")};
    EXPECT_TRUE(comm().CBox_RPMTestMeasurement(rpm, angles)) << rowText();
    EXPECT_DOUBLE_EQ(rpm, 95.5);
    EXPECT_EQ(angles, c.expected);
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("$AC,RPM*61")});
    EXPECT_TRUE(rows.empty()) << rowText();
}

INSTANTIATE_TEST_SUITE_P(
    Angles, SimSpeedTest,
    ::testing::Values(SpeedCase{"Flywheel", std::nullopt, {"45.00", "45.00", "90.00", "90.00", "90.00"}},
                      SpeedCase{
                          "EmptyFieldsLeftOut", QStringList{"6", "", "6.5", "", "5.5"}, {"6", "6.5", "5.5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- disconnect test ----

TEST_F(SimLinkTest, DisconnectTestFollowsTheSensorsOnTheBox) {
    const struct {
        bool cylinderOn, fuelOn;
        bool cylDisconnected, fuelDisconnected;
    } cases[] = {
        {false, false, true, true}, // code 0
        {false, true, true, false}, // code 1
        {true, false, false, true}, // code 2
        {true, true, false, false}, // code 3
    };
    start(plant());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cylinder " << c.cylinderOn << ", fuel " << c.fuelOn);
        sim_->setSensors(c.cylinderOn, c.fuelOn);
        bool cyl = !c.cylDisconnected;
        bool fuel = !c.fuelDisconnected;
        EXPECT_TRUE(comm().CBox_ReadDisconnectTest(cyl, fuel)) << rowText();
        EXPECT_EQ(cyl, c.cylDisconnected);
        EXPECT_EQ(fuel, c.fuelDisconnected);
    }
    EXPECT_EQ(receivedTexts(), QStringList(4, QStringLiteral("$AC,DCN*67")));
    EXPECT_TRUE(rows.empty()) << rowText();
}

TEST_F(SimLinkTest, DisconnectTestIsAskedOnceEvenWhenTheBoxStaysSilent) {
    start(plantWith({simFault("DCN", FaultKind::Silence)}));
    bool cyl = true, fuel = true;
    EXPECT_FALSE(comm().CBox_ReadDisconnectTest(cyl, fuel));
    EXPECT_FALSE(cyl);
    EXPECT_FALSE(fuel);
    ASSERT_TRUE(waitForSentences(1));
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("$AC,DCN*67")});
    comm().sayRepeatedReply();
    EXPECT_EQ(rowMessages(), QStringList{timeoutRow(10, "DCN")});
}

// ---- test sampling ----

TEST_F(SimLinkTest, TestSamplingDealsTheSamplesOutToOneListPerInput) {
    const struct {
        int startCh, stopCh;
        std::array<QStringList, 4> expected;
        const char* sentence;
    } cases[] = {
        // The sensors are off, so each input reads its flat base level.
        {0, 1, {QStringList(5, "0.3000"), QStringList(5, "0.2000"), {}, {}}, "$AC,TST,0,1,5,100*78"},
        {0, 0, {QStringList(5, "0.3000"), {}, {}, {}}, "$AC,TST,0,0,5,100*79"},
    };
    start(plant());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        std::array<QStringList, 4> lists;
        lists[3] = QStringList{QStringLiteral("stale")};
        EXPECT_TRUE(comm().CBox_FastReadAnalogInputs(lists, c.startCh, c.stopCh, 5, 100)) << rowText();
        EXPECT_EQ(lists, c.expected);
        EXPECT_EQ(receivedTexts("TST").last(), QLatin1String(c.sentence));
    }
    EXPECT_TRUE(rows.empty()) << rowText();
}

TEST_F(SimLinkTest, TestSamplingOfTheOscilloscopeInputFillsTheFirstList) {
    Scenario s = plant();
    s.portable.rpm = 100;
    s.portable.pulsesPerRev = 60;
    start(s);
    std::array<QStringList, 4> lists;
    ASSERT_TRUE(comm().CBox_FastReadAnalogInputs(lists, 4, 4, 16, 700)) << rowText();
    ASSERT_EQ(lists[0].size(), 16);
    // The speed pick-up at 100 rpm, 0.42 degrees a sample: the index pulse (samples 0 to 6), its second
    // half's pulse from 3 degrees (8 to 13), the next gap's from 6 (15), each 0.2 + 2 x 128 / 255 V above
    // 1.25 V while no potmeter was sent.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(lists[0][k], k == 7 || k == 14 ? QStringLiteral("1.2500") : QStringLiteral("2.4539")) << k;
    EXPECT_TRUE(lists[1].isEmpty() && lists[2].isEmpty() && lists[3].isEmpty());
}

// ---- measurement start ----

TEST_F(SimLinkTest, MeasurementIsStartedThenItsUnpromptedEndIsAwaitedWithoutTimeOut) {
    Scenario s = plant();
    s.portable.rpm = 88.5;
    // Longer than the 10 s time-out of the start: only a wait without time-out sees the end.
    s.portable.msrDurationMs = 15000;
    start(s);
    double rpm = 0;
    EXPECT_TRUE(comm().CBox_StartMeasurement(12, 40, rpm)) << rowText();
    EXPECT_DOUBLE_EQ(rpm, 88.5);
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("$AC,MSR,12,40*65")});
    const std::vector<ventrix::sim::SentBytes> sent = sim_->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].bytes.startsWith("$CA,MSR,0*"));
    EXPECT_TRUE(sent[1].bytes.startsWith("$CA,MSR,1,88.5*"));
    EXPECT_GE(sent[1].startTickMs - sent[0].endTickMs, 10000);
    EXPECT_TRUE(rows.empty()) << rowText();
}

// The wait for the measurement's end has no time-out: the user's Abort ends it, and so does the program's
// end (a termination signal, the main window closed during the run), which the abort flag reads as well.
struct AbortSource {
    const char* name;
    std::function<void(QVNW_RT6000_Communication&)> abort;
    bool outlivesTheRun; // a new run's cleared flag still reads it
};

void PrintTo(const AbortSource& source, std::ostream* os) {
    *os << source.name;
}

class SimAbortTest : public SimLinkTest, public ::testing::WithParamInterface<AbortSource> {
protected:
    void TearDown() override {
        platform::os::clearRunAbortRequest();
        SimLinkTest::TearDown();
    }
};

TEST_P(SimAbortTest, MeasurementWhoseEndNeverComesIsEndedByTheAbort) {
    startSimulator(plantWith({simFault("MSR", FaultKind::NoCompletion)}));
    openLink(true, 1);
    // The abort comes once the start has been answered.
    comm().setSensorTestEcho([this](const QString& line) {
        if (line.contains(QStringLiteral(" RX: $CA,MSR,0*")))
            QTimer::singleShot(0, [this] { GetParam().abort(comm()); });
    });
    double rpm = 0;
    EXPECT_FALSE(comm().CBox_StartMeasurement(10, 32, rpm));
    EXPECT_TRUE(comm().UserAbort);
    EXPECT_DOUBLE_EQ(rpm, -1.0);
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("$AC,MSR,10,32*62")});
    EXPECT_TRUE(rows.empty()) << rowText();
    comm().setSensorTestEcho({});

    // A new run clears its own flag, never the program's end.
    comm().UserAbort = false;
    EXPECT_EQ(bool(comm().UserAbort), GetParam().outlivesTheRun);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SimAbortTest,
    ::testing::Values(AbortSource{"UserAbort", [](QVNW_RT6000_Communication& c) { c.UserAbort = true; },
                                  false},
                      AbortSource{"ProgramEnds",
                                  [](QVNW_RT6000_Communication&) { platform::os::requestRunAbort(); }, true}),
    [](const ::testing::TestParamInfo<AbortSource>& info) { return std::string(info.param.name); });

// ---- analog inputs ----

TEST_F(SimLinkTest, AnalogInputsOfAnEngineBoxAndOfThePortableDatalogger) {
    start(plant());
    TBBoxAnalogValues b{};
    uint8_t status = 9;
    EXPECT_TRUE(comm().BBox_ReadAnalogInputs(1234, b, &status)) << rowText();
    EXPECT_EQ(status, rsValid);
    EXPECT_EQ(b, (TBBoxAnalogValues{1.5, 2.5, 3.5, 4.5, 5.5, 600.0}));
    TCBoxAnalogValues c{};
    EXPECT_TRUE(comm().CBox_ReadAnalogInputs(c)) << rowText();
    EXPECT_EQ(c, (TCBoxAnalogValues{0.2, 0.1, 0.5, 2.1818, 0.0, 2.2727, 0.4545, 0.0}));
    EXPECT_EQ(receivedTexts(), (QStringList{"$AB,ANA,1234*49", "$AC,ANA*60"}));
    EXPECT_TRUE(rows.empty()) << rowText();
}

struct AnalogFaultCase {
    const char* name;
    FaultKind kind;
    uint8_t status; // of the engine box's wait
    int sends;      // of each command
};

void PrintTo(const AnalogFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SimAnalogFaultTest : public SimLinkTest, public ::testing::WithParamInterface<AnalogFaultCase> {};

TEST_P(SimAnalogFaultTest, ReplyThatLacksAValueOrComesFromAnotherBoxFails) {
    const AnalogFaultCase& c = GetParam();
    start(plantWith({simFault("ANA", c.kind)}));
    TBBoxAnalogValues b;
    b.fill(7);
    uint8_t status = 9;
    EXPECT_FALSE(comm().BBox_ReadAnalogInputs(1234, b, &status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(b, TBBoxAnalogValues{});
    TCBoxAnalogValues v;
    v.fill(7);
    EXPECT_FALSE(comm().CBox_ReadAnalogInputs(v));
    EXPECT_EQ(v, TCBoxAnalogValues{});
    EXPECT_EQ(receivedTexts("ANA").size(), 2 * c.sends);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimAnalogFaultTest,
    ::testing::Values(
        AnalogFaultCase{"MissingValue", FaultKind::MissingField, rsValid, 1},
        AnalogFaultCase{"NotANumber", FaultKind::NonNumeric, rsValid, 1},
        // "BA,ANA,1235,..." for box 1234; the portable datalogger's reply names another command.
        AnalogFaultCase{"OtherBox", FaultKind::WrongEcho, rsHeaderError, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- connecting an engine box ----

struct ConnectCase {
    const char* name;
    std::vector<Fault> faults;
    bool result;
    uint8_t status;
    QStringList rows;
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class SimConnectTest : public SimLinkTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(SimConnectTest, ConnectTakesOnlyTheReplyOfTheBoxAsked) {
    const ConnectCase& c = GetParam();
    start(plantWith(c.faults));
    uint8_t status = 0;
    EXPECT_EQ(comm().BBox_Connect(QStringLiteral("1234"), status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(receivedTexts(), QStringList{QStringLiteral("$AB,DON,1234*42")});
    EXPECT_TRUE(sim_->engineBoxOn(QStringLiteral("1234")));
    comm().sayRepeatedReply();
    QStringList messages;
    for (const auto& r : rows)
        messages << r.message;
    EXPECT_EQ(messages, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Serials, SimConnectTest,
    ::testing::Values(ConnectCase{"OwnSerial", {}, true, 7, {}},
                      // "BA,DON,1235,7": ready, but another box, so nothing of the box asked
                      ConnectCase{"ForeignSerial",
                                  {simFault("DON", FaultKind::WrongEcho)},
                                  false,
                                  0,
                                  {"Header error in received string. instring: $BA,DON,1235,7"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the other commands ----

TEST_F(SimLinkTest, SetUpCommandsLeaveTheirStateInTheBoxes) {
    Scenario s = plant();
    s.portable.programVersion = QStringLiteral("1.01");
    s.portable.transferSamples = 2000;
    start(s);
    uint8_t status = 0;
    ASSERT_TRUE(comm().BBox_Connect(QStringLiteral("1234"), status)) << rowText();
    TCSetupData setup;
    ASSERT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();
    EXPECT_EQ(setup.ProgramVersion, QStringLiteral("1.01"));
    comm().CBoxVersion = 1.01;
    EXPECT_TRUE(comm().CBox_SendSetup(TEngineSetup{2, 100, 60, 12.5, QStringLiteral("DYN")})) << rowText();
    EXPECT_TRUE(comm().CBox_SetPotmeter(1, 155)) << rowText();
    EXPECT_TRUE(comm().CBox_SetLED(2, 1)) << rowText();
    int count = 0;
    double index = 0;
    EXPECT_TRUE(comm().CBox_CountRPMPulses(count, index)) << rowText();
    QStringList cylinder, fuel;
    EXPECT_TRUE(comm().CBox_TransferData(QStringLiteral("C"), cylinder)) << rowText();
    EXPECT_TRUE(comm().CBox_TransferData(QStringLiteral("F"), fuel)) << rowText();
    comm().BBox_AllOff();
    ASSERT_TRUE(waitForSentences(9));

    // Boxes before version 1.02 take the potentiometer the other way round.
    ASSERT_TRUE(sim_->setup());
    EXPECT_EQ(sim_->setup()->fields, (QStringList{"2", "155", "60", "12.5", "1"}));
    EXPECT_EQ(sim_->potmeter(1), 155);
    EXPECT_EQ(sim_->ledState(2), QStringLiteral("PLS"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(index, 50.0);
    EXPECT_EQ(cylinder.size(), 2000);
    EXPECT_EQ(fuel.size(), 2000);
    EXPECT_NE(cylinder, fuel);
    EXPECT_FALSE(sim_->engineBoxOn(QStringLiteral("1234")));
    EXPECT_TRUE(rows.empty()) << rowText();
}

TEST_F(SimLinkTest, BoxIdentificationTakesTheIdentityAndLetsTheReadingGo) {
    start(plant());
    sim_->pressTestButton(QStringLiteral("1234"), 5);
    QString serial;
    uint8_t value = 0;
    EXPECT_TRUE(comm().BBox_WaitForID(serial, value)) << rowText();
    EXPECT_EQ(serial, QStringLiteral("1234"));
    EXPECT_EQ(value, 5);
    // The reading that follows the identity was taken too: the next command gets its own reply.
    TCSetupData setup;
    EXPECT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();
    EXPECT_TRUE(rows.empty()) << rowText();
}

// ---- a line that misbehaves ----

TEST_F(SimLinkTest, LateReplyIsNotTakenByTheNextCommand) {
    // The speed test's reply comes 2 s after its 10 s time-out.
    start(plantWith({simFault("RPM", FaultKind::Late, 1, 12000)}));
    comm().MaxRetries = 1;
    double rpm = 0;
    QStringList angles;
    EXPECT_FALSE(comm().CBox_RPMTestMeasurement(rpm, angles));
    comm().sayRepeatedReply();
    EXPECT_EQ(rowMessages(), QStringList{timeoutRow(10, "RPM")});
    // The late reply has reached the PC and waits unread.
    ASSERT_TRUE(platform::time::waitUntil(
        [&] {
            for (const ventrix::sim::SentBytes& s : sim_->sent())
                if (s.bytes.startsWith("$CA,RPM,"))
                    return port_->bytesAvailable() > 0;
            return false;
        },
        kGenerousMs));
    rows.clear();
    bool cyl = false, fuel = false;
    EXPECT_TRUE(comm().CBox_ReadDisconnectTest(cyl, fuel)) << rowText();
    EXPECT_TRUE(cyl && fuel);
    EXPECT_TRUE(comm().CBox_RPMTestMeasurement(rpm, angles)) << rowText();
    EXPECT_DOUBLE_EQ(rpm, 95.5);
    EXPECT_TRUE(rows.empty()) << rowText();
    EXPECT_EQ(receivedTexts(), (QStringList{"$AC,RPM*61", "$AC,DCN*67", "$AC,RPM*61"}));
}

TEST_F(SimLinkTest, NoiseAndRepliesInPiecesStillGiveAValidReplyAtTheFirstAttempt) {
    using Kind = FaultKind;
    // The reply byte by byte takes longer than several polls of the wait, so it is put together across them.
    const int byteGap = 10;
    const struct {
        const char* name;
        std::vector<std::pair<Kind, QByteArray>> faults; // on this case's "STS"
    } cases[] = {
        {"noise", {{Kind::Garbage, {}}}},
        {"noise with broken sentences", {{Kind::Garbage, "\n$x,y\n\x01\xfe$CA"}}},
        {"byte by byte", {{Kind::ByteByByte, {}}}},
        {"broken packet first", {{Kind::Unterminated, {}}}},
        {"noise byte by byte", {{Kind::Garbage, {}}, {Kind::ByteByByte, {}}}},
    };
    Scenario s = plant();
    int occurrence = 0;
    for (const auto& c : cases) {
        ++occurrence;
        for (const auto& [kind, text] : c.faults)
            s.faults.push_back(
                simFault("STS", kind, occurrence, kind == Kind::ByteByByte ? byteGap : 0, text));
    }
    start(s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCSetupData setup;
        EXPECT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();
        EXPECT_EQ(setup.SerialNo, QStringLiteral("1001"));
        EXPECT_EQ(setup.ProgramVersion, QStringLiteral("1.02"));
        EXPECT_EQ(setup.StatusValue, 0.0);
    }
    // Each at the first attempt: one sentence a case.
    EXPECT_EQ(receivedTexts(), QStringList(std::size(cases), QStringLiteral("$AC,STS*7A")));
    EXPECT_TRUE(rows.empty()) << rowText();
}

TEST_F(SimLinkTest, SilenceIsAskedMaxRetriesTimesWithOneTimeOutRowCountingThem) {
    start(plantWith({simFault("STS", FaultKind::Silence)}));
    comm().MaxRetries = 3;
    TCSetupData setup;
    EXPECT_FALSE(comm().CBox_ReadStatus(setup));
    ASSERT_TRUE(waitForSentences(3));
    EXPECT_EQ(receivedTexts(), QStringList(3, QStringLiteral("$AC,STS*7A")));
    // Said when the link closes.
    EXPECT_TRUE(rows.empty()) << rowText();
    EXPECT_TRUE(comm().CloseCommunication());
    ASSERT_EQ(rows.size(), 1u) << rowText();
    EXPECT_EQ(rows[0].unit, QStringLiteral("QVNW_RT6000_Communication"));
    EXPECT_EQ(rows[0].routine, QStringLiteral("CommWaitForReply"));
    EXPECT_EQ(rows[0].message, timeoutRow(5, "STS") + QStringLiteral("\r(the same 3 times in a row)"));
    EXPECT_EQ(rows[0].criticality, 0);
}

// ---- a port that is missing or goes away ----

TEST_F(SimLinkTest, PortWhoseDeviceIsMissingIsARowThatSaysWhatToCheck) {
    startSimulator();
    const QString missing = QDir(programDir_.path()).filePath(QStringLiteral("no-such-tty"));
    platform::os::Registry(QStringLiteral("SerialPorts"))
        .writeString(QStringLiteral("COM%1").arg(kComPort), missing);
    ASSERT_TRUE(dm_->TBL_ABoxes.FindKey({QStringLiteral("Net1")}));
    EXPECT_FALSE(comm().OpenCommunication(dm_->currentABox(), true, 0));
    EXPECT_FALSE(comm().isOpen());
    ASSERT_EQ(rows.size(), 1u) << rowText();
    EXPECT_EQ(rows[0].routine, QStringLiteral("OpenCommunication"));
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(rows[0].message.startsWith(QStringLiteral("Cannot open COM port (COM3) System error: ")))
        << rowText();
    EXPECT_TRUE(rows[0].message.contains(missing)) << rowText();
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("SerialPorts\\COM3"))) << rowText();
    // Nothing was opened, so nothing was logged.
    EXPECT_TRUE(logBytes().isEmpty());
}

// A lost line is told once, with what to do, and ends the run: later commands neither wait for their
// time-out nor repeat the row.
TEST_F(SimLinkTest, LostLineIsReportedOnceWithWhatToDo) {
    start(plantWith({simFault("STS", FaultKind::HangUp, 1)}));
    comm().MaxRetries = 3;
    TCSetupData setup;
    EXPECT_FALSE(comm().CBox_ReadStatus(setup));
    EXPECT_EQ(sim_->received("STS").size(), 1u);
    ASSERT_EQ(rows.size(), 1u) << rowText();
    EXPECT_EQ(rows[0].routine, QStringLiteral("CommWaitForReply"));
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("was lost"))) << rowText();
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("Check the cable"))) << rowText();
    EXPECT_TRUE(comm().UserAbort);
    rows.clear();
    bool cyl = false, fuel = false;
    EXPECT_FALSE(comm().CBox_ReadDisconnectTest(cyl, fuel));
    // No time-out row: the wait ended on the lost line.
    EXPECT_TRUE(rows.empty()) << rowText();
    EXPECT_TRUE(comm().CloseCommunication());
}

} // namespace
} // namespace rt6000::test
