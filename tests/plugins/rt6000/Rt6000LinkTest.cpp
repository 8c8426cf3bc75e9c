// Framing, the reply checks, retries, the packet queue and the communication log, on the in-memory link.

#include "platform/os/Folders.h"
#include "platform/time/Clock.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/plugins/rt6000/Rt6000TestLink.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace rt6000::test {
namespace {

using platform::os::test::ScopedProgramFolder;

// Fixture for the link tests: the port script, the collected rows, the recorded pauses and the
// helpers rs232(), boxSentence() and answer() come from LinkFixture, and each test gets a fresh
// link and a fresh temporary program folder.
class LinkTest : public ::testing::Test, public LinkFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Three attempts is the default that every retrying call here relies on; tests that must
        // see exactly one attempt and one row lower it to 1.
        comm.MaxRetries = 3;
    }
    // Opens with the fixture's RS-232 settings and echo mode 0; the log stays off unless a test
    // asks for it.
    void openLink(bool logOn = false) { ASSERT_TRUE(comm.OpenCommunication(rs232(), logOn, 0)); }
    // Wraps one body into a framed sentence, delivered as a single reply after delayMs with the
    // given chunk value; with the defaults it comes at once.
    QList<Delivery> one(const QByteArray& body, qint64 delayMs = 0, int chunk = 0) {
        return {Delivery{boxSentence(body), delayMs, chunk}};
    }
    // Reads the communication log from the temporary folder; a missing or unreadable file gives an
    // empty string, so "no log" and "empty log" look the same here.
    QString logText() const {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(kCommLogFileName)));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The declaration order matters: folder exists before programFolder points the program folder
    // at it, and comm is built last. Destruction runs in reverse, so the link is gone before the
    // folder is restored and deleted.
    QTemporaryDir folder;
    ScopedProgramFolder programFolder{folder.path()};
    QVNW_RT6000_Communication comm{sink};
};

// ---- framing ----

TEST(Rt6000Framing, SentencesAreCompletedWithTheirChecksum) {
    // Each case pairs the text handed in with the sentence expected on the wire: a missing '$' is
    // added and "*" plus two hex digits is appended.
    const struct {
        const char* given;
        const char* sent;
    } cases[] = {
        {"$AC,STS", "$AC,STS*7A"},
        {"AC,MSR,10,32", "$AC,MSR,10,32*62"},
        {"$AC,CNF,2,155,60,50,1", "$AC,CNF,2,155,60,50,1*78"},
        {"$AC,STS*7A", "$AC,STS*7A"}, // complete already: sent as it is
    };
    // The given text is streamed with each failure, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(completeSentence(QString::fromLatin1(c.given)), QString::fromLatin1(c.sent)) << c.given;
    // The bare body gives the same 7A as the completed "$AC,STS", so the '$' is not summed. The
    // XOR of A,C,',',S,T,S gives 41^43=02, ^2C=2E, ^53=7D, ^54=29, ^53=7A.
    EXPECT_EQ(CalcChecksum(QStringLiteral("AC,STS")), QStringLiteral("7A"));
    // A text that already has '$' and a "*00" suffix is summed only over CA,ERR: 43^41^2C^45^52^52
    // = 6B, so the old suffix is ignored, not added in.
    EXPECT_EQ(CalcChecksum(QStringLiteral("$CA,ERR*00")), QStringLiteral("6B"));
}

// Trace "12,,3.5": the first call gives "12" and leaves ",3.5", so the comma is consumed. The
// second gives an empty field and leaves "3.5". The third takes the rest without a comma and
// empties the text, and a further call on empty text gives an empty field. EXPECT_EQ treats a null
// and an empty QString alike.
TEST(Rt6000Framing, NextFieldTakesTextUpToTheFirstComma) {
    QString text = QStringLiteral("12,,3.5");
    EXPECT_EQ(GetNextField(text), QStringLiteral("12"));
    EXPECT_EQ(text, QStringLiteral(",3.5"));
    EXPECT_EQ(GetNextField(text), QString());
    EXPECT_EQ(GetNextField(text), QStringLiteral("3.5"));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(GetNextField(text), QString());
}

// A number must fill the whole text: surrounding spaces, a decimal comma, hex, inf/nan, a bare
// sign, an exponent without digits, and a value that overflows a double ("1e999") all fail.
TEST(Rt6000Framing, ReplyNumbersAreReadStrictly) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},   {"-2e3", true, -2000}, {"+.5", true, 0.5},  {"7.", true, 7},
        {"1E-2", true, 0.01}, {" 1", false, 0},      {"1 ", false, 0},    {"1,5", false, 0},
        {"0x10", false, 0},   {"", false, 0},        {"inf", false, 0},   {"nan", false, 0},
        {"1e", false, 0},     {"-", false, 0},       {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        // -99 only shows whether the value was written; it is checked only for accepted texts, so
        // what a rejected text leaves behind is not pinned.
        double value = -99;
        EXPECT_EQ(parseReplyNumber(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    int i = 0;
    EXPECT_TRUE(parseReplyInteger(QStringLiteral("-7"), i));
    EXPECT_EQ(i, -7);
    // A reply integer takes no decimal point even when the fraction is zero.
    EXPECT_FALSE(parseReplyInteger(QStringLiteral("7.0"), i));
    EXPECT_FALSE(parseReplyInteger(QStringLiteral("x7"), i));
}

// A packet runs from a '$' to the next '\r'; bytes before a '$' are skipped, and a packet may
// arrive one byte at a time.
TEST(Rt6000Framing, CollectorFindsPacketsInNoiseAndPieces) {
    PacketCollector c;
    for (const char b : QByteArray("\x01zz$CA,ST"))
        c.feed(QByteArray(1, b));
    EXPECT_FALSE(c.hasPacket());
    // The "\n" after the first packet and "#noise" are skipped. A second '$' inside "$CA,S" starts
    // the packet afresh, which drops the broken start.
    c.feed("S*7A\r\n#noise$CA,S$CA,DCN,0*52\r");
    ASSERT_TRUE(c.hasPacket());
    EXPECT_EQ(c.takePacket(), QByteArray("$CA,STS*7A\r"));
    EXPECT_EQ(c.takePacket(), QByteArray("$CA,DCN,0*52\r")); // the broken start is dropped
    EXPECT_FALSE(c.hasPacket());
    c.feed("$CA,half");
    // clear() throws away the half packet, so the following ",rest\r" has no '$' and yields
    // nothing.
    c.clear();
    c.feed(",rest\r");
    EXPECT_FALSE(c.hasPacket());
}

// ---- sending ----

TEST_F(LinkTest, SentenceGoesOutWithCrLfAndAPauseOf200Ms) {
    // Opening pauses 5000 ms (see the opening test), so the recorded pauses are cleared to leave
    // only those of the send.
    openLink();
    pauses.clear();
    QString sentence = QStringLiteral("$AC,STS");
    comm.CommWithoutReply(sentence);
    // The caller's string is completed in place with its checksum.
    EXPECT_EQ(sentence, QStringLiteral("$AC,STS*7A"));
    ASSERT_EQ(script->sent.size(), 1);
    EXPECT_EQ(script->sent[0], QByteArray("$AC,STS*7A\r\n"));
    EXPECT_EQ(pauses.durations(), (std::vector<qint64>{200}));
    EXPECT_TRUE(rows.empty());
}

// openLink() is never called, so the link is closed: nothing is written and one row from
// CommWithoutReply says so.
TEST_F(LinkTest, SendingOnAClosedLinkIsARowNotAFault) {
    QString sentence = QStringLiteral("$AC,STS");
    comm.CommWithoutReply(sentence);
    EXPECT_TRUE(script->sent.isEmpty());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].routine, QStringLiteral("CommWithoutReply"));
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("not open"))) << rows[0].message.toStdString();
}

// ---- the reply status ----

struct StatusCase {
    const char* name;
    QByteArray reply;
    uint8_t status;
    QString fields;
    // The expected status codes in the table are 0 valid, 2 checksum error, 3 header error and 4
    // error string received.
    QString row; // empty: no row
};

// Shown by the case's name in test listings.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyStatusTest : public LinkTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ReplyStatusTest, ReplyIsCheckedInOrder) {
    const StatusCase& c = GetParam();
    openLink();
    // One attempt per case, so a bad reply gives exactly one row and no second send. Every
    // sentence is answered with the case's raw bytes after 300 ms.
    comm.MaxRetries = 1;
    script->respond = [&](const QByteArray&) { return QList<Delivery>{{c.reply, 300, 0}}; };
    // The "old" reply and status 99 prove that both outputs are overwritten whatever the result.
    QString reply = QStringLiteral("old");
    uint8_t status = 99;
    comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(reply, c.fields);
    // Called before the rows are read so that a row still held back for counting (see the time-out
    // test below) is written out.
    comm.sayRepeatedReply();
    if (c.row.isEmpty()) {
        EXPECT_TRUE(rows.empty()) << rowMessages().join('|').toStdString();
    } else {
        ASSERT_EQ(rows.size(), 1u) << rowMessages().join('|').toStdString();
        EXPECT_EQ(rows[0].unit, QStringLiteral("QVNW_RT6000_Communication"));
        EXPECT_EQ(rows[0].routine, QStringLiteral("CommWaitForReply"));
        EXPECT_EQ(rows[0].message, c.row);
        EXPECT_EQ(rows[0].criticality, 0);
    }
}

// Each instance is named after its case, as PrintTo does for the listing.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyStatusTest,
    ::testing::Values(StatusCase{"valid", boxSentence("CA,STS,1234,1.02,5"), 0, "1234,1.02,5", {}},
                      StatusCase{"validWithoutFields", boxSentence("CA,STS"), 0, "", {}},
                      StatusCase{"badChecksum", "$CA,STS,1234,1.02,5*7B\r\n", 2, "",
                                 "Checksum error. instring: $CA,STS,1234,1.02,5*7B"},
                      StatusCase{"upperCaseChecksum", "$CA,STS,1234,1.02,1*7E\r\n", 0, "1234,1.02,1", {}},
                      StatusCase{"lowerCaseChecksum", "$CA,STS,1234,1.02,1*7e\r\n", 2, "",
                                 "Checksum error. instring: $CA,STS,1234,1.02,1*7e"},
                      StatusCase{"noChecksum", "$CA,STS,1\r\n", 2, "", "Checksum error. instring: $CA,STS,1"},
                      StatusCase{"errReply", boxSentence("CA,ERR"), 4, "",
                                 "Error string received. instring: $CA,ERR"},
                      StatusCase{"engineBoxAnswers", boxSentence("BA,STS,1234,1.02,5"), 3, "",
                                 "Header error in received string. instring: $BA,STS,1234,1.02,5"},
                      StatusCase{"otherCommand", boxSentence("CA,ANA,1"), 3, "",
                                 "Header error in received string. instring: $CA,ANA,1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- retries and time-outs ----

// The time-out rows of the attempts are one row that counts them, written when the link closes (or a valid
// reply or another row ends them).
TEST_F(LinkTest, SilenceIsSentMaxRetriesTimesWhenRepeatedElseOnceWithOneTimeOutRowCountingThem) {
    // No responder is set, so every attempt times out. The "10" in the row is the time-out
    // argument of the call, and retry true sends MaxRetries (3) times.
    const struct {
        bool retry;
        int sends;
        const char* row;
    } cases[] = {
        {true, 3, " Timeout - nothing received within 10 secon command: STS\r(the same 3 times in a row)"},
        {false, 1, " Timeout - nothing received within 10 secon command: STS"},
    };
    openLink();
    for (const auto& c : cases) {
        script->sent.clear();
        rows.clear();
        QString reply;
        uint8_t status = 0;
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 10, c.retry, status);
        EXPECT_EQ(status, rsTimeout) << c.retry;
        EXPECT_EQ(sentTexts(), QStringList(c.sends, QStringLiteral("$AC,STS*7A"))) << c.retry;
        // Nothing is written while the time-outs are only being counted; the single row appears at
        // CloseCommunication.
        EXPECT_TRUE(rows.empty()) << c.retry;
        EXPECT_TRUE(comm.CloseCommunication());
        EXPECT_EQ(rowMessages(), QStringList{QString::fromLatin1(c.row)}) << c.retry;
        // The link is reopened so the next case starts on an open link.
        openLink();
    }
}

TEST_F(LinkTest, RetryCountBelowOneSendsOnceAndSaysSo) {
    openLink();
    // Zero and a negative count both fall back to one attempt; the reply still counts as valid,
    // and the one row is the warning from DataloggerCom.
    for (int retries : {0, -2}) {
        script->sent.clear();
        rows.clear();
        comm.MaxRetries = retries;
        answer([&](const QString&, const QString&) { return one("CA,CNF"); });
        QString reply;
        uint8_t status = 9;
        comm.DataloggerCom(QStringLiteral("$AC,CNF,2,100,60,50,1"), reply, 10, true, status);
        EXPECT_EQ(status, rsValid) << retries;
        EXPECT_EQ(script->sent.size(), 1) << retries;
        ASSERT_EQ(rows.size(), 1u) << retries;
        EXPECT_EQ(rows[0].routine, QStringLiteral("DataloggerCom"));
        EXPECT_TRUE(rows[0].message.startsWith(QStringLiteral("The retry count %1 is below 1").arg(retries)));
    }
}

TEST_F(LinkTest, SecondAttemptSucceedsAfterABadReply) {
    openLink();
    int n = 0;
    answer([&](const QString&, const QString&) {
        // The first reply carries a wrong checksum (*00); the retry gets a valid one. The single
        // row is the checksum error of the first attempt.
        return ++n == 1 ? QList<Delivery>{{"$CA,STS,1,2,3*00\r\n", 0, 0}} : one("CA,STS,1,2,3");
    });
    QString reply;
    uint8_t status = 9;
    comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
    EXPECT_EQ(status, rsValid);
    EXPECT_EQ(reply, QStringLiteral("1,2,3"));
    EXPECT_EQ(script->sent.size(), 2);
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(LinkTest, NoiseAndByteByByteDeliveryStillGiveAValidReply) {
    openLink();
    answer([&](const QString&, const QString&) {
        // Noise precedes the sentence, and the reply uses chunk 1 after 100 ms; the collector must
        // still find the packet with no row.
        return QList<Delivery>{{"\x7f\x00garbage\r\n" + boxSentence("CA,STS,1234,1.02,5"), 100, 1}};
    });
    QString reply;
    uint8_t status = 9;
    comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 60, true, status);
    EXPECT_EQ(status, rsValid);
    EXPECT_EQ(reply, QStringLiteral("1234,1.02,5"));
    EXPECT_TRUE(rows.empty()) << rowMessages().join('|').toStdString();
}

TEST_F(LinkTest, ReplyThatCameTooLateIsNotTakenByTheNextCommand) {
    const struct {
        const char* name;
        QList<Delivery> first; // the replies to the first sentence
        uint8_t firstStatus;
    } cases[] = {
        // arrives after the time-out of its wait, before the next sentence
        {"late", {{boxSentence("CA,STS,111,1.02,5"), 5600, 0}}, rsTimeout},
        // a second copy that came with the reply
        {"duplicate", {{boxSentence("CA,STS,111,1.02,5") + boxSentence("CA,STS,333,1.02,5"), 0, 0}}, rsValid},
    };
    openLink();
    comm.MaxRetries = 1;
    for (const auto& c : cases) {
        int n = 0;
        answer([&](const QString&, const QString&) {
            // The answer to the second sentence is 222 after 400 ms. The check below requires that
            // neither the late 111 nor the extra 333 is taken in its place.
            return ++n == 1 ? c.first : QList<Delivery>{{boxSentence("CA,STS,222,1.02,5"), 400, 0}};
        });
        QString reply;
        uint8_t status = 9;
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
        EXPECT_EQ(status, c.firstStatus) << c.name;
        platform::time::pause(1000); // the caller's own pause: the late reply is in by now
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
        EXPECT_EQ(status, rsValid) << c.name;
        EXPECT_EQ(reply, QStringLiteral("222,1.02,5")) << c.name;
    }
}

TEST_F(LinkTest, WaitWithoutTimeOutIsNotEndedByAnEarlierTimeOut) {
    openLink();
    comm.MaxRetries = 1;
    QString reply;
    uint8_t status = 0;
    // A wait of 1 times out first, to leave time-out state behind before the unlimited wait.
    comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 1, true, status);
    ASSERT_EQ(status, rsTimeout);
    script->push(boxSentence("CA,MSR,1,80.5"), 60000);
    // A timeout of 0 is a wait without a limit; it must last until the reply pushed for 60000 ms
    // arrives.
    comm.CommWaitForReply(QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("MSR"), 0, reply, status);
    EXPECT_EQ(status, rsValid);
    EXPECT_EQ(reply, QStringLiteral("1,80.5"));
}

TEST_F(LinkTest, UserAbortEndsAWaitWithStatusZeroAndNoReply) {
    openLink();
    int reads = 0;
    // The abort flag is raised from inside the fifth read.
    script->onRead = [&] {
        if (++reads == 5)
            comm.UserAbort = true;
    };
    QString reply = QStringLiteral("old");
    uint8_t status = 9;
    comm.CommWaitForReply(QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("MSR"), 0, reply, status);
    // An abort leaves status 0 and an empty reply with no row. reads == 5 shows that the wait
    // stops right after the read that set the flag.
    EXPECT_EQ(status, rsValid);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(reads, 5);
    EXPECT_TRUE(rows.empty());
}

// ---- opening and closing ----

TEST_F(LinkTest, OnlyRs232IsSupported) {
    ABoxSettings a = rs232();
    a.PCConnectionType = QStringLiteral("Ethernet");
    // Any connection type but RS-232 is refused before the port is touched (opens stays 0) and
    // sets UserAbort.
    EXPECT_FALSE(comm.OpenCommunication(a, false, 0));
    EXPECT_TRUE(comm.UserAbort);
    EXPECT_EQ(script->opens, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].routine, QStringLiteral("OpenCommunication"));
    EXPECT_EQ(rows[0].message, QStringLiteral("Only RS-232 communication is supported at this time"));
    EXPECT_EQ(rows[0].criticality, 1);
}

TEST_F(LinkTest, PortThatDoesNotOpenIsARowWithTheSystemError) {
    script->failOpen = true;
    ABoxSettings a = rs232();
    a.SerialCOMPort = 3;
    EXPECT_FALSE(comm.OpenCommunication(a, true, 0));
    EXPECT_FALSE(comm.isOpen());
    ASSERT_EQ(rows.size(), 1u);
    // The port number comes from SerialCOMPort as "COM3", followed by the port's own error text.
    EXPECT_EQ(rows[0].message,
              QStringLiteral("Cannot open COM port (COM3) System error: No such device /dev/ttyS0"));
    EXPECT_EQ(rows[0].criticality, 1);
    // The log was requested, but no log is written when the port fails to open.
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(LinkTest, OpeningTakesTheRowsSettingsAndPausesFiveSeconds) {
    ABoxSettings a = rs232();
    a.SerialCOMPort = 2;
    a.SerialBaudRate = 9600;
    a.SerialParity = QStringLiteral("Even");
    a.SerialDataBits = 7;
    a.SerialStopBits = 2;
    ASSERT_TRUE(comm.OpenCommunication(a, false, 0));
    EXPECT_EQ(lastSettings().comPort, 2);
    EXPECT_EQ(lastSettings().baudRate, 9600);
    EXPECT_EQ(lastSettings().parity, Parity::Even);
    EXPECT_EQ(lastSettings().dataBits, 7);
    EXPECT_EQ(lastSettings().stopBits, 2);
    // Opening pauses 5000 ms once; closing pauses 300 ms.
    EXPECT_EQ(pauses.durations(), (std::vector<qint64>{5000}));
    pauses.clear();
    EXPECT_TRUE(comm.CloseCommunication());
    EXPECT_FALSE(comm.isOpen());
    EXPECT_EQ(pauses.durations(), (std::vector<qint64>{300}));
}

TEST_F(LinkTest, UnknownParityIsSaidAndNoneIsUsed) {
    QStringList told;
    comm.setUserMessage([&](const QString& text) { told << text; });
    ABoxSettings a = rs232();
    a.SerialParity = QStringLiteral("Weird");
    ASSERT_TRUE(comm.OpenCommunication(a, false, 0));
    EXPECT_EQ(lastSettings().parity, Parity::None);
    // An unknown parity falls back to None and is told through the user-message callback, not as a
    // row.
    EXPECT_EQ(told, QStringList{"Unknown parity: \"Weird\" Using default \"None\""});
    EXPECT_TRUE(rows.empty());

    // Without anyone to tell, the text is kept as a row.
    comm.setUserMessage({});
    ASSERT_TRUE(comm.OpenCommunication(a, false, 0));
    EXPECT_EQ(rowMessages(), QStringList{"Unknown parity: \"Weird\" Using default \"None\""});
}

TEST_F(LinkTest, FixedPausesAroundTheConnectCommand) {
    platform::time::ScopedTimeScale scale(0.01);
    // The pauses are recorded at their requested lengths, which the exact values below compare.
    pauses.setMode(platform::time::PauseObserver::Mode::Record);
    openLink();
    answer([&](const QString&, const QString&) { return one("BA,DON,1234,7", 100); });
    pauses.clear();
    uint8_t boxStatus = 0;
    EXPECT_TRUE(comm.BBox_Connect(QStringLiteral("1234"), boxStatus));
    const std::vector<qint64> d = pauses.durations();
    ASSERT_GE(d.size(), 4u);
    // The pauses are 1000 ms, then 200 ms after the sentence, one 150 ms pause per poll while the
    // DON reply (due after 100 ms) is awaited, and a final 800 ms. At least four entries means at
    // least one poll.
    EXPECT_EQ(d[0], 1000); // before the sentence
    EXPECT_EQ(d[1], 200);  // after it
    for (size_t i = 2; i + 1 < d.size(); ++i)
        EXPECT_EQ(d[i], 150) << i; // the polls of the wait
    EXPECT_EQ(d.back(), 800);      // the box settles
}

// ---- the log ----

TEST_F(LinkTest, LogLinesAreWrittenAndAppendedWithCrLf) {
    // The fixed clock makes every time stamp 07:08:09:045, so the whole log can be compared as
    // text.
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 45)));
    answer([&](const QString&, const QString&) { return one("CA,STS,1234,1.02,5"); });
    // Two open/close runs: the second run's lines follow the first, so the log is appended to, not
    // replaced.
    for (int run = 0; run < 2; ++run) {
        openLink(true);
        QString reply;
        uint8_t status = 0;
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
        ASSERT_TRUE(comm.CloseCommunication());
    }
    const QString dashes(46, u'-');
    // One run is the opened line, 46 dashes, a TX and an RX line stamped with the time, dashes and
    // the closed line, each ending in CR LF. The CR LF of the sentences themselves is not logged.
    const QString oneRun = QStringLiteral("Communication opened 05 Mar 2026  07:08:09:045\r\n") + dashes +
                           QStringLiteral("\r\n07:08:09:045 TX: $AC,STS*7A\r\n"
                                          "07:08:09:045 RX: $CA,STS,1234,1.02,5*7A\r\n") +
                           dashes + QStringLiteral("\r\nCommunication closed 05 Mar 2026  07:08:09:045\r\n");
    EXPECT_EQ(logText(), oneRun + oneRun);
}

TEST_F(LinkTest, LogThatCannotBeOpenedIsReportedOnceAndTheLinkWorks) {
    // A folder where the log file should be: it can never be opened as a file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromLatin1(kCommLogFileName)));
    answer([&](const QString&, const QString&) { return one("CA,STS,1234,1.02,5"); });
    for (int run = 0; run < 2; ++run) {
        openLink(true);
        QString reply;
        uint8_t status = 9;
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
        EXPECT_EQ(status, rsValid);
        EXPECT_TRUE(comm.CloseCommunication());
    }
    // Two opens but one row: the failing log is reported once for this link, and both exchanges
    // still succeed.
    ASSERT_EQ(rows.size(), 1u) << rowMessages().join('|').toStdString();
    EXPECT_TRUE(rows[0].message.contains(QStringLiteral("could not be opened")));
}

TEST_F(LinkTest, LinesAreEchoedOnlyToAnExistingSensorTestWindow) {
    QStringList echoed;
    answer([&](const QString&, const QString&) { return one("CA,STS,1,2,3"); });
    // Each run logs one exchange with the given echo mode and closes again.
    const auto run = [&](uint8_t echo) {
        ASSERT_TRUE(comm.OpenCommunication(rs232(), true, echo));
        QString reply;
        uint8_t status = 0;
        comm.DataloggerCom(QStringLiteral("$AC,STS"), reply, 5, true, status);
        comm.CloseCommunication();
    };
    // Echo mode 1 without a callback must pass quietly.
    run(1); // no window: nothing to echo to, nothing fails
    comm.setSensorTestEcho([&](const QString& line) { echoed << line; });
    // Echo mode 0 sends nothing to the callback even when one is set.
    run(0);
    EXPECT_TRUE(echoed.isEmpty());
    run(1);
    // Six echoed lines, the same as one run of the log: opened, dashes, TX, RX, dashes, closed.
    ASSERT_EQ(echoed.size(), 6);
    EXPECT_TRUE(echoed[0].startsWith(QStringLiteral("Communication opened ")));
    EXPECT_TRUE(echoed[2].endsWith(QStringLiteral(" TX: $AC,STS*7A")));
    EXPECT_TRUE(echoed[5].startsWith(QStringLiteral("Communication closed ")));
    EXPECT_TRUE(rows.empty());
}

} // namespace
} // namespace rt6000::test
