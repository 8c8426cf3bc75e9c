// The command routines of the boxes: their sentences, repetition and reply fields, on the in-memory link.

#include "tests/plugins/rt6000/Rt6000TestLink.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

// Each test sends through comm on the fixture's in-memory line and installs its own responder in
// script->respond. Replies arrive as box sentences, and what comm wrote is read back through
// script->sent and sentTexts().
class CommandsTest : public ::testing::Test, public LinkFixture {
protected:
    void SetUp() override {
        // With 2 here, a reply the routine rejects makes it send the same sentence twice in all.
        // The header-error test counts exactly two sentences, so changing this value changes that
        // expectation.
        comm.MaxRetries = 2;
        // ASSERT in SetUp skips the test body when the line does not open, so no test runs against
        // a closed link.
        ASSERT_TRUE(comm.OpenCommunication(rs232(), false, 0));
    }
    // Every sentence gets the reply body (a box sentence made of it).
    void reply(const QByteArray& body, qint64 delayMs = 100) {
        // The responder ignores the command, so every sentence, repeats included, gets the same
        // reply after delayMs. A test that calls reply again replaces the earlier responder.
        script->respond = [body, delayMs](const QByteArray&) {
            return QList<Delivery>{{boxSentence(body), delayMs, 0}};
        };
    }

    QVNW_RT6000_Communication comm{sink};
};

// Version 1.01 sends 155 in the potmeter field where 1.02 sends the engine's RpmPotMeter of 100.
// The other fields are stroke, pulses per revolution and index position. The last field is 1 for
// "DYN", and the checksum after '*' is part of the expected text.
TEST_F(CommandsTest, SetupSentenceCarriesThePotmeterTheBoxVersionNeeds) {
    const struct {
        double version;
        const char* sent;
    } cases[] = {
        {1.01, "$AC,CNF,2,155,60,50,1*78"},
        {1.02, "$AC,CNF,2,100,60,50,1*78"},
    };
    reply("CA,CNF");
    TEngineSetup engine;
    engine.Stroke = 2;
    engine.RpmPotMeter = 100;
    engine.RpmPulsesPerRev = 60;
    engine.RpmIndexPulsePos = 50;
    engine.CBoxMeasMode = QStringLiteral("DYN");
    for (const auto& c : cases) {
        // Cleared on each pass so sentTexts() holds only the sentence of this call.
        script->sent.clear();
        comm.CBoxVersion = c.version;
        EXPECT_TRUE(comm.CBox_SendSetup(engine));
        EXPECT_EQ(sentTexts(), QStringList{QString::fromLatin1(c.sent)}) << c.version;
    }
    script->sent.clear();
    // With "STAT" the last field becomes 0. The fractional index 12.5 and stroke 4 appear as
    // given, and only the part before the checksum is compared.
    engine.CBoxMeasMode = QStringLiteral("STAT");
    engine.RpmIndexPulsePos = 12.5;
    engine.Stroke = 4;
    EXPECT_TRUE(comm.CBox_SendSetup(engine));
    EXPECT_TRUE(sentTexts().value(0).startsWith(QStringLiteral("$AC,CNF,4,100,60,12.5,0*")));
}

TEST_F(CommandsTest, StatusGivesSerialVersionAndValue) {
    // Fields after the third value are ignored, so a longer reply still passes.
    reply("CA,STS,1234,1.02,5.5,extra");
    TCSetupData setup;
    EXPECT_TRUE(comm.CBox_ReadStatus(setup));
    EXPECT_EQ(setup.SerialNo, QStringLiteral("1234"));
    EXPECT_EQ(setup.ProgramVersion, QStringLiteral("1.02"));
    EXPECT_DOUBLE_EQ(setup.StatusValue, 5.5);
    EXPECT_EQ(sentTexts(), QStringList{QStringLiteral("$AC,STS*7A")});

    // Two values are too few. The value "5 " fails because the trailing space keeps it from
    // reading as a number.
    reply("CA,STS,1234,1.02");
    EXPECT_FALSE(comm.CBox_ReadStatus(setup));
    reply("CA,STS,1234,1.02,5 ");
    EXPECT_FALSE(comm.CBox_ReadStatus(setup));
}

TEST_F(CommandsTest, RpmListsOnlyTheNonEmptyAngles) {
    // Empty angle fields are dropped, and the list is replaced rather than appended to, so "old"
    // disappears.
    reply("CA,RPM,92.5,10.5,,20,,30");
    double rpm = 0;
    QStringList angles{QStringLiteral("old")};
    EXPECT_TRUE(comm.CBox_RPMTestMeasurement(rpm, angles));
    EXPECT_DOUBLE_EQ(rpm, 92.5);
    EXPECT_EQ(angles, (QStringList{"10.5", "20", "30"}));

    // Each of these bodies fails. The routine then sets rpm to -1 and empties the angles whatever
    // they held before, so callers cannot read stale values.
    for (const QByteArray& body :
         {QByteArray("CA,RPM,92.5,10.5,x"), QByteArray("CA,RPM,fast,1"), QByteArray("CA,ERR")}) {
        reply(body);
        angles = QStringList{QStringLiteral("old")};
        rpm = 7;
        EXPECT_FALSE(comm.CBox_RPMTestMeasurement(rpm, angles)) << body.constData();
        EXPECT_DOUBLE_EQ(rpm, -1.0) << body.constData();
        EXPECT_TRUE(angles.isEmpty()) << body.constData();
    }
}

// Codes 0 to 3 give the two flags: 0 means both true, 1 means cyl only, 2 means fuel only, 3 means
// neither. Any other code, or text that is not a number, fails with both flags false.
TEST_F(CommandsTest, DisconnectCodesGiveTheTwoSensors) {
    const struct {
        const char* code;
        bool result, cyl, fuel;
    } cases[] = {
        {"0", true, true, true},    {"1", true, true, false},   {"2", true, false, true},
        {"3", true, false, false},  {"4", false, false, false}, {"-1", false, false, false},
        {"x", false, false, false},
    };
    for (const auto& c : cases) {
        reply(QByteArray("CA,DCN,") + c.code);
        script->sent.clear();
        // Each flag starts as the opposite of its expected value, so the test only passes if the
        // routine writes both outputs.
        bool cyl = !c.cyl, fuel = !c.fuel;
        EXPECT_EQ(comm.CBox_ReadDisconnectTest(cyl, fuel), c.result) << c.code;
        EXPECT_EQ(cyl, c.cyl) << c.code;
        EXPECT_EQ(fuel, c.fuel) << c.code;
        // Even a rejected code is not repeated, unlike the bad replies of the other routines.
        EXPECT_EQ(script->sent.size(), 1) << c.code; // once, never repeated
    }
}

// After the echo "0,1" the samples are dealt to channels 0 and 1 in turn, with empty fields
// skipped first. The samples 1.1, 2.1, 1.2, 2.2 therefore give {1.1, 1.2} and {2.1, 2.2}. If the
// empty field were counted, 1.2 would land in list 1.
TEST_F(CommandsTest, FastSamplingDealsTheSamplesToTheInputs) {
    std::array<QStringList, 4> lists{QStringList{"old"}, QStringList{"old"}, QStringList{"old"},
                                     QStringList{"old"}};
    reply("CA,TST,0,1,1.1,2.1,,1.2,2.2");
    EXPECT_TRUE(comm.CBox_FastReadAnalogInputs(lists, 0, 1, 2, 50));
    // The four arguments appear in call order: start channel, stop channel, then 2 and 50.
    EXPECT_EQ(sentTexts().value(0).section(u'*', 0, 0), QStringLiteral("$AC,TST,0,1,2,50"));
    EXPECT_EQ(lists[0], (QStringList{"1.1", "1.2"}));
    EXPECT_EQ(lists[1], (QStringList{"2.1", "2.2"}));
    // Lists outside the selected channels are emptied rather than left holding "old".
    EXPECT_TRUE(lists[2].isEmpty());
    EXPECT_TRUE(lists[3].isEmpty());

    // With start and stop both 0, every sample goes to list 0, and list 1 from the previous call
    // is cleared.
    reply("CA,TST,0,0,5,6,7");
    EXPECT_TRUE(comm.CBox_FastReadAnalogInputs(lists, 0, 0, 3, 50));
    EXPECT_EQ(lists[0], (QStringList{"5", "6", "7"}));
    EXPECT_TRUE(lists[1].isEmpty());

    // A wrong echo or a sample that is no number empties every list.
    for (const QByteArray& body :
         {QByteArray("CA,TST,0,0,1.1,2.1"), QByteArray("CA,TST,0,1,1.1,2.1,1.2,0x2")}) {
        reply(body);
        lists[0] = QStringList{"old"};
        EXPECT_FALSE(comm.CBox_FastReadAnalogInputs(lists, 0, 1, 2, 50)) << body.constData();
        for (const QStringList& l : lists)
            EXPECT_TRUE(l.isEmpty()) << body.constData();
    }
}

// This selection is refused before anything is written. The text goes to the callback given to
// setUserMessage.
TEST_F(CommandsTest, FastSamplingRefusesASelectionNoCallerMakes) {
    QStringList told;
    comm.setUserMessage([&](const QString& text) { told << text; });
    std::array<QStringList, 4> lists;
    EXPECT_FALSE(comm.CBox_FastReadAnalogInputs(lists, 0, 4, 2, 50));
    EXPECT_TRUE(script->sent.isEmpty());
    EXPECT_EQ(told, QStringList{"Internal error in \"CBox_FastReadAnalogInputs\". Values for StartCh and "
                                "StopCh do not match"});
}

// "CA,MSR,0" acknowledges the start, and a later "CA,MSR,1,<rpm>" reports the end and the speed.
// In reportLater the report comes 90000 ms after the command, so the routine must keep reading at
// least that long. In joinedPackets both sentences arrive in one delivery and must be split. Every
// failing case leaves rpm at -1.
TEST_F(CommandsTest, MeasurementWaitsForTheBoxToReportItsEnd) {
    const struct {
        const char* name;
        QList<Delivery> replies;
        bool result;
        double rpm;
    } cases[] = {
        {"reportLater",
         {{boxSentence("CA,MSR,0"), 100, 0}, {boxSentence("CA,MSR,1,95.5"), 90000, 0}},
         true,
         95.5},
        {"joinedPackets", {{boxSentence("CA,MSR,0") + boxSentence("CA,MSR,1,88"), 100, 0}}, true, 88},
        {"notStarted", {{boxSentence("CA,MSR,1"), 100, 0}}, false, -1},
        {"reportWithoutSpeed",
         {{boxSentence("CA,MSR,0"), 100, 0}, {boxSentence("CA,MSR,1,"), 500, 0}},
         false,
         -1},
        {"reportNotDone",
         {{boxSentence("CA,MSR,0"), 100, 0}, {boxSentence("CA,MSR,0,90"), 500, 0}},
         false,
         -1},
    };
    for (const auto& c : cases) {
        script->sent.clear();
        // The lambda captures c by reference. That is valid because it is used only within this
        // pass of the loop.
        script->respond = [&](const QByteArray&) { return c.replies; };
        double rpm = 5;
        EXPECT_EQ(comm.CBox_StartMeasurement(10, 32, rpm), c.result) << c.name;
        EXPECT_DOUBLE_EQ(rpm, c.rpm) << c.name;
        // The command is sent once, and the wait for the end report sends nothing further.
        EXPECT_EQ(sentTexts(), QStringList{QStringLiteral("$AC,MSR,10,32*62")}) << c.name;
    }
}

TEST_F(CommandsTest, MeasurementAbortedWhileTheBoxMeasuresFails) {
    script->respond = [](const QByteArray&) { return QList<Delivery>{{boxSentence("CA,MSR,0"), 100, 0}}; };
    int reads = 0;
    // onRead runs on every read. The only reply is the start acknowledgement, so the routine keeps
    // reading until the flag set on the 20th read stops it.
    script->onRead = [&] {
        if (++reads == 20)
            comm.UserAbort = true;
    };
    double rpm = 5;
    EXPECT_FALSE(comm.CBox_StartMeasurement(10, 32, rpm));
    EXPECT_DOUBLE_EQ(rpm, -1.0);
    // An abort by the user leaves no error row behind.
    EXPECT_TRUE(rows.empty());
}

TEST_F(CommandsTest, AnalogInputsOfThePortableDatalogger) {
    // The reply holds nine values but the comparison lists eight, so the value 9 does not reach
    // values.
    reply("CA,ANA,1,2,3,4.5,5,6,7,-8,9");
    TCBoxAnalogValues values{};
    EXPECT_TRUE(comm.CBox_ReadAnalogInputs(values));
    EXPECT_EQ(values, (TCBoxAnalogValues{1, 2, 3, 4.5, 5, 6, 7, -8}));
    reply("CA,ANA,1,2,3,4,5,6,7");
    // The array is filled with 3 first so the test can see that a failed read resets it to zeros.
    values.fill(3);
    EXPECT_FALSE(comm.CBox_ReadAnalogInputs(values));
    EXPECT_EQ(values, TCBoxAnalogValues{});
}

TEST_F(CommandsTest, AnalogInputsOfAnEngineBox) {
    // The reply echoes the box serial 1234 before six values. The status pointer is optional: the
    // second call leaves it out.
    reply("BA,ANA,1234,0.5,1,2,3,4,250");
    TBBoxAnalogValues values{};
    uint8_t status = 9;
    EXPECT_TRUE(comm.BBox_ReadAnalogInputs(1234, values, &status));
    EXPECT_EQ(status, rsValid);
    EXPECT_EQ(values, (TBBoxAnalogValues{0.5, 1, 2, 3, 4, 250}));
    EXPECT_EQ(sentTexts().value(0).section(u'*', 0, 0), QStringLiteral("$AB,ANA,1234"));

    reply("BA,ANA,1234,0.5,1,2,3,4");
    values.fill(3);
    EXPECT_FALSE(comm.BBox_ReadAnalogInputs(1234, values));
    EXPECT_EQ(values, TBBoxAnalogValues{});
}

TEST_F(CommandsTest, EngineBoxReplyFromAnotherBoxIsAHeaderError) {
    // The reply names box 4321 although 1234 was asked. That fails as a header error, is retried
    // up to MaxRetries, and zeros the values.
    reply("BA,ANA,4321,0.5,1,2,3,4,250");
    TBBoxAnalogValues values{};
    uint8_t status = 0;
    EXPECT_FALSE(comm.BBox_ReadAnalogInputs(1234, values, &status));
    EXPECT_EQ(status, rsHeaderError);
    EXPECT_EQ(values, TBBoxAnalogValues{});
    EXPECT_EQ(script->sent.size(), 2); // repeated like any bad reply
    // The two identical bad replies are logged as one row that quotes the received string, with
    // its '$' and CR, and adds the repeat count.
    comm.sayRepeatedReply();
    EXPECT_EQ(rowMessages(),
              QStringList{QStringLiteral("Header error in received string. instring: "
                                         "$BA,ANA,4321,0.5,1,2,3,4,250\r(the same 2 times in a "
                                         "row)")});
}

// Connect sends once and is never repeated. A reply from another box fails and leaves status
// untouched. A reply without a status field succeeds and also leaves status untouched.
TEST_F(CommandsTest, ConnectSucceedsOnlyForTheBoxAsked) {
    const struct {
        const char* body;
        bool result;
        uint8_t status;
    } cases[] = {
        {"BA,DON,1234,7", true, 7},
        {"BA,DON,4321,7", false, 99}, // another box answered: nothing of the box asked
        {"BA,DON,1234", true, 99},    // no status: left as it was
    };
    for (const auto& c : cases) {
        reply(c.body);
        script->sent.clear();
        uint8_t status = 99;
        EXPECT_EQ(comm.BBox_Connect(QStringLiteral("1234"), status), c.result) << c.body;
        EXPECT_EQ(status, c.status) << c.body;
        EXPECT_EQ(sentTexts().value(0).section(u'*', 0, 0), QStringLiteral("$AB,DON,1234"));
        EXPECT_EQ(script->sent.size(), 1) << c.body;
    }
}

TEST_F(CommandsTest, SerialNumbersWithoutChannelRowsAreRefusedBeforeSending) {
    reply("BA,ANA,0,1,2,3,4,5,6");
    TBBoxAnalogValues values{};
    uint8_t status = 0;
    // Every serial here falls outside 1 to 32767 and is refused by both routines. Together with
    // "12a" below that makes 4 × 2 + 1 = 9 rows and no sentence sent.
    for (int serial : {0, -5, 32768, 70000}) {
        EXPECT_FALSE(comm.BBox_ReadAnalogInputs(serial, values)) << serial;
        EXPECT_FALSE(comm.BBox_Connect(QString::number(serial), status)) << serial;
    }
    EXPECT_FALSE(comm.BBox_Connect(QStringLiteral("12a"), status));
    EXPECT_TRUE(script->sent.isEmpty());
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("serial number 0 is outside 1 to 32767")));
    // 32767, the top of the range, is accepted.
    reply("BA,ANA,32767,1,2,3,4,5,6");
    EXPECT_TRUE(comm.BBox_ReadAnalogInputs(32767, values));
}

TEST_F(CommandsTest, IdentificationWaitsForTheBoxWithoutSending) {
    // The bytes are put on the line without any command. The MID sentence gives the serial and the
    // value, and the ANA sentence behind it does not change them.
    script->push(boxSentence("BA,MID,2345,3") + boxSentence("BA,ANA,2345,1,2,3,4,5,6"), 40000);
    QString serial;
    uint8_t value = 0;
    EXPECT_TRUE(comm.BBox_WaitForID(serial, value));
    EXPECT_EQ(serial, QStringLiteral("2345"));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(script->sent.isEmpty());

    // A MID sentence without the value field fails.
    script->push(boxSentence("BA,MID,2345") + boxSentence("BA,ANA,2345"));
    EXPECT_FALSE(comm.BBox_WaitForID(serial, value));
}

TEST_F(CommandsTest, PotmeterLedPulsesAndTransfer) {
    reply("CA,POT,0,155");
    // The reply echoes 155, which matches the first request but not the second request of 154.
    EXPECT_TRUE(comm.CBox_SetPotmeter(0, 155));
    EXPECT_FALSE(comm.CBox_SetPotmeter(0, 154));

    reply("CA,LED");
    script->sent.clear();
    for (int state : {0, 1, 2})
        EXPECT_TRUE(comm.CBox_SetLED(3, state));
    // State 3 is refused before sending, because the sentence list below holds only the three
    // valid states.
    EXPECT_FALSE(comm.CBox_SetLED(3, 3));
    QStringList sent;
    for (const QString& s : sentTexts())
        sent << s.section(u'*', 0, 0);
    EXPECT_EQ(sent, (QStringList{"$AC,LED,3,OFF", "$AC,LED,3,PLS", "$AC,LED,3,ON"}));

    reply("CA,PLS,60,12.5");
    int count = 0;
    double index = 0;
    EXPECT_TRUE(comm.CBox_CountRPMPulses(count, index));
    EXPECT_EQ(count, 60);
    EXPECT_DOUBLE_EQ(index, 12.5);
    // A missing index field fails and sets both count and index to 0.
    reply("CA,PLS,60");
    EXPECT_FALSE(comm.CBox_CountRPMPulses(count, index));
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(index, 0);

    // As with the angles, empty sample fields are dropped.
    reply("CA,DTF,1.5,,2.5,3");
    QStringList samples;
    EXPECT_TRUE(comm.CBox_TransferData(QStringLiteral("F"), samples));
    EXPECT_EQ(samples, (QStringList{"1.5", "2.5", "3"}));
    EXPECT_EQ(sentTexts().last().section(u'*', 0, 0), QStringLiteral("$AC,DTF"));
    reply("CA,DTF,1.5,oops");
    // A field that is not a number fails the transfer and empties samples.
    EXPECT_FALSE(comm.CBox_TransferData(QStringLiteral("F"), samples));
    EXPECT_TRUE(samples.isEmpty());
}

TEST_F(CommandsTest, AllOffIsSentWithoutWaiting) {
    // Pauses recorded before this point, such as those from SetUp, are forgotten so only AllOff's
    // are counted.
    pauses.clear();
    comm.BBox_AllOff();
    EXPECT_EQ(sentTexts().value(0).section(u'*', 0, 0), QStringLiteral("$AB,DOF,00000"));
    // AllOff reads no reply. The only pause it records is one of 200 ms.
    EXPECT_EQ(pauses.durations(), (std::vector<qint64>{200}));
}

} // namespace
} // namespace rt6000::test
