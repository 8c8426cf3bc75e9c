// The first-generation datalogger's wire protocol on an in-memory line: data-string checksums, the CR
// framing, and DataloggerCom, DL_Execute_RDY and ReceiveDataString with their resends.

#include "tests/plugins/rt40/Rt40TestLink.h"

#include <gtest/gtest.h>

namespace rt40::test {
namespace {

// ---- data strings ----

TEST(Rt40DataString, ChecksumMakesTheWordSumAMultipleOf256) {
    // Each case pairs a data string with the checksum that dataStringChecksum must compute for it.
    const struct {
        const char* data;
        int checksum;
    } cases[] = {
        {"S100010063", 63},                   // "0001": 48 * 3 + 49 = 193; 256 - 193 = 63
        {"S412340054", 54},                   // "1234": 202; 256 - 202 = 54
        {"S100000000000000000000", 0},        // sixteen "0": 768 = 3 * 256
        {"S199990000", 256 - (57 * 4) % 256}, // the checksum field itself is not summed
        {"S40000", 0},                        // shorter than 7: nothing summed
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataStringChecksum(QByteArray(c.data)), c.checksum) << c.data;
}

// A field is valid only as exactly four ASCII digits. A space, a sign, a letter, three or five
// characters, or an empty field all give no value.
TEST(Rt40DataString, FieldsAreFourDecimalDigits) {
    EXPECT_EQ(decimalField("0063"), 63);
    EXPECT_EQ(decimalField("9999"), 9999);
    for (const char* bad : {"12a4", " 123", "123", "-001", "+001", "12345", ""})
        EXPECT_FALSE(decimalField(bad).has_value()) << bad;
}

// Each CR ends a packet. Line feeds are dropped, and so is the empty packet between "\r\r". Text
// after the last CR ("S1", then "RDY1") waits in the framer until a later feed completes it.
TEST(Rt40Framing, PacketsEndAtCarriageReturnWithoutLineFeedsOrEmptyOnes) {
    CrFramer f;
    f.feed("RDY0?\r\nS1");
    f.feed("00010063\r\r\n");
    f.feed("RDY1");
    ASSERT_TRUE(f.hasPacket());
    EXPECT_EQ(f.takePacket(), "RDY0?");
    EXPECT_EQ(f.takePacket(), "S100010063");
    EXPECT_FALSE(f.hasPacket()); // "RDY1" has no CR yet
    f.feed("?\r");
    EXPECT_EQ(f.takePacket(), "RDY1?");
}

// Parity text is compared case-sensitively. An unknown text such as "even" falls back to None and
// explains why through the message out-parameter; a known text leaves the message empty.
TEST(Rt40PortSettings, ParityTextMustMatchExactly) {
    QString message;
    EXPECT_EQ(parityFromRowText(QStringLiteral("Odd"), &message), platform::serial::Parity::Odd);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(parityFromRowText(QStringLiteral("even"), &message), platform::serial::Parity::None);
    EXPECT_EQ(message, QStringLiteral("Unknown parity: \"even. Using default None"));
}

// ---- the link ----

class Rt40LinkTest : public ::testing::Test, public LinkFixture {
protected:
    // Every link test needs an open line; if it fails to open, the test stops here.
    void SetUp() override { ASSERT_TRUE(openLink()); }
    // Answers the n-th command (from 0) with replies[n], the last one repeating.
    void answerInTurn(QList<QByteArray> replies) {
        // commands counts every write, and the index is clamped to the last reply, so the last
        // entry answers all later commands. An empty entry delivers nothing, which the link sees
        // as silence.
        script->respond = [this, replies](const QByteArray&) {
            const QByteArray r = replies.value(std::min<qsizetype>(commands++, replies.size() - 1));
            return r.isEmpty() ? QList<Delivery>{} : QList<Delivery>{{r, 30}};
        };
    }
    // commands is shared with the responder lambda, so a test that reuses the fixture for several
    // cases must reset it (as at 820).
    qsizetype commands = 0;
};

// DataloggerCom adds the CR when it sends and strips it from the reply. It shows three lines: the
// sent command, the caller's waiting text, and the received packet.
TEST_F(Rt40LinkTest, CommandGoesOutWithCarriageReturnAndTheReplyLosesIt) {
    answerInTurn({"RDY0?\r"});
    QString reply;
    link.DataloggerCom(QStringLiteral("ACK00"), reply, QStringLiteral("   Waiting for: RDY0?"), 10);
    EXPECT_EQ(writtenTexts(), QStringList{"ACK00\r"});
    EXPECT_EQ(reply, QStringLiteral("RDY0?"));
    EXPECT_FALSE(link.SerialTimedOut);
    EXPECT_EQ(lines, (QStringList{"   Message Sent: ACK00", "   Waiting for: RDY0?", "   Received: RDY0?"}));
    EXPECT_TRUE(sink.rows.empty());
}

// The time-out's row is written when the run of time-outs ends: here when the link closes.
TEST_F(Rt40LinkTest, TimeOutAfterTheGivenSecondsLogsOneRow) {
    // The wait must end no earlier than 10 s and within one poll after it. It must also clear the
    // earlier reply "old" and set SerialTimedOut.
    const qint64 start = platform::time::tickMs();
    QString reply = QStringLiteral("old");
    link.DataloggerCom(QStringLiteral("ACK00"), reply, QString(), 10);
    const qint64 took = platform::time::tickMs() - start;
    EXPECT_GE(took, 10000);
    EXPECT_LT(took, 10000 + kPollMs);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(link.SerialTimedOut);
    EXPECT_TRUE(sink.rows.empty());
    link.close();
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].unit, QStringLiteral("QVNW_RT40"));
    EXPECT_EQ(sink.rows[0].routine, QStringLiteral("DataloggerCom"));
    EXPECT_EQ(sink.rows[0].message, QStringLiteral("Timeout - nothing received within 10 sec"));
    EXPECT_EQ(sink.rows[0].criticality, 0);
    // Besides the row, the time-out sets the caption "Timeout" and appends its own line to the
    // display.
    EXPECT_EQ(captions, QStringList{"Timeout"});
    EXPECT_EQ(lines.last(), QStringLiteral("   Timeout - nothing received within 10 sec"));
}

// An empty command writes nothing and ignores the given 1 s limit, so only UserAbort ends the
// wait. The abort comes at the 200th read, so at least 199 poll pauses have passed.
TEST_F(Rt40LinkTest, EmptyCommandSendsNothingAndWaitsWithoutTimeOut) {
    int reads = 0;
    const qint64 start = platform::time::tickMs();
    script->onRead = [&] {
        if (++reads == 200) // 50 s of polls: far past any time-out
            link.UserAbort = true;
    };
    QString reply;
    link.DataloggerCom(QString(), reply, QString(), 1);
    EXPECT_TRUE(script->written.isEmpty());
    EXPECT_GE(platform::time::tickMs() - start, 199 * kPollMs);
    EXPECT_FALSE(link.SerialTimedOut);
    EXPECT_TRUE(sink.rows.empty());
}

// A packet left in ReceivedPackets from before the command must not be returned; the reply is the
// packet that arrives after ACK00.
TEST_F(Rt40LinkTest, ReplyLeftFromAnEarlierCommandIsNotTakenForTheNext) {
    link.ReceivedPackets << QStringLiteral("RDY2?");
    answerInTurn({"RDY0?\r"});
    QString reply;
    link.DataloggerCom(QStringLiteral("ACK00"), reply, QString(), 10);
    EXPECT_EQ(reply, QStringLiteral("RDY0?"));
}

// A wrong status word and an overlong S4 string are each answered by sending ACK00 once more. The
// next reply, RDY0?, is then accepted. The writes, the lines and the command counter are reset for
// every case.
TEST_F(Rt40LinkTest, WrongStatusWordOrLongStringIsSentAgain) {
    const struct {
        QByteArray first;
        const char* line;
    } cases[] = {
        {"RDY1?\r", "   Wrong RDY received - resending ACK00"},
        {"S4123456789\r", "   Wrong string received - resending ACK00"},
    };
    for (const auto& c : cases) {
        script->written.clear();
        lines.clear();
        commands = 0;
        answerInTurn({c.first, "RDY0?\r"});
        EXPECT_TRUE(link.DL_Execute_RDY(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), 10)) << c.line;
        EXPECT_EQ(writtenTexts(), (QStringList{"ACK00\r", "ACK00\r"}));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << lines.join('\n').toStdString();
    }
}

// A reply too short to be a status word, here "RDY", ends DL_Execute_RDY with false after the
// single write, with no resend.
TEST_F(Rt40LinkTest, ShortUnexpectedReplyEndsWithoutResend) {
    answerInTurn({"RDY\r", "RDY0?\r"});
    EXPECT_FALSE(link.DL_Execute_RDY(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), 10));
    EXPECT_EQ(writtenTexts(), QStringList{"ACK00\r"});
}

// The first ACK26 gets no answer, so after the 90 s limit the same command goes out again and is
// answered with RDY2?. The answer ends the run of time-outs, so its one row is written without
// closing the link.
TEST_F(Rt40LinkTest, TimeOutSendsTheSameCommandAgain) {
    answerInTurn({"", "RDY2?\r"});
    EXPECT_TRUE(link.DL_Execute_RDY(QStringLiteral("ACK26"), QStringLiteral("RDY2?"), 90));
    EXPECT_EQ(writtenTexts(), (QStringList{"ACK26\r", "ACK26\r"}));
    EXPECT_EQ(sink.rows.size(), 1u); // the time-out's row
}

// A silent datalogger is asked again after every time-out until the user aborts: the time-outs are one row
// that counts them, written when the exchange ends, not a row per question.
TEST_F(Rt40LinkTest, SilenceUntilTheAbortIsOneTimeOutRowThatCountsThem) {
    // The abort is set once six commands have been written. Five of the waits ran to their
    // time-out, so the row counts five.
    answerInTurn({""});
    script->onRead = [this] {
        if (script->written.size() == 6)
            link.UserAbort = true;
    };
    EXPECT_FALSE(link.DL_Execute_RDY(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), 10));
    EXPECT_EQ(writtenTexts(), QStringList(6, QStringLiteral("ACK00\r")));
    // Five questions timed out; the abort ended the wait for the sixth answer.
    ASSERT_EQ(sink.rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sink.rows[0].routine, QStringLiteral("DataloggerCom"));
    EXPECT_EQ(sink.rows[0].message,
              QStringLiteral("Timeout - nothing received within 10 sec\r(the same 5 times in a row)"));
    EXPECT_EQ(sink.rows[0].criticality, 0);
    // A data string asked for from a silent datalogger: the same.
    sink.rows.clear();
    script->written.clear();
    link.UserAbort = false;
    script->onRead = [this] {
        if (script->written.size() == 4)
            link.UserAbort = true;
    };
    QStringList words;
    // With an abort, ReceiveDataString returns 2. Four questions went out and three of them timed
    // out, which the row counts.
    EXPECT_EQ(link.ReceiveDataString(QStringLiteral("ACK21"), QStringLiteral("NACK"), QStringLiteral("S3"),
                                     15, words),
              2);
    ASSERT_EQ(sink.rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sink.rows[0].message,
              QStringLiteral("Timeout - nothing received within 15 sec\r(the same 3 times in a row)"));
}

// Time-outs of another length, or an answer between them, end the run of them: each run is its own row.
TEST_F(Rt40LinkTest, TimeOutsAreCountedOnlyWhileTheyRepeat) {
    // Replies in order: silence, silence, RDY0?, then silence for every later command.
    // DL_Execute_RDY succeeds on its third write after two 10 s time-outs, which make one row
    // counting 2. The next 10 s time-out stands alone because the 15 s time-out after it has
    // another length. close() writes that last row.
    answerInTurn({"", "", "RDY0?\r", ""});
    EXPECT_TRUE(link.DL_Execute_RDY(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), 10));
    QString reply;
    link.DataloggerCom(QStringLiteral("ACK00"), reply, QString(), 10);
    link.DataloggerCom(QStringLiteral("ACK00"), reply, QString(), 15);
    link.close();
    EXPECT_EQ(rowMessages(),
              (QStringList{"Timeout - nothing received within 10 sec\r(the same 2 times in a row)",
                           "Timeout - nothing received within 10 sec",
                           "Timeout - nothing received within 15 sec"}));
}

// A damaged data string, then a good one: the damage is shown and Resend goes out.
struct DamageCase {
    // name is the test-name suffix, damaged is the first reply sent, and line is the text expected
    // among the shown lines.
    const char* name;
    QByteArray damaged;
    const char* line;
};

class Rt40DataStringTest : public Rt40LinkTest, public testing::WithParamInterface<DamageCase> {};

// 54 words of (i * 37) % 1000, so each fits in four digits; for example i = 30 gives 1110 % 1000 =
// 110.
QList<int> s4Words() {
    QList<int> w;
    for (int i = 0; i < 54; ++i)
        w << (i * 37) % 1000;
    return w;
}

// One damaged reply followed by a good one must give result 0 with all 54 words decoded. The
// resend word "NACK" goes out exactly once, and no log row is written.
TEST_P(Rt40DataStringTest, DamagedStringIsAskedForAgainWithResend) {
    const QByteArray good = dataString("S4", s4Words());
    answerInTurn({GetParam().damaged, good});
    QStringList words;
    EXPECT_EQ(link.ReceiveDataString(QStringLiteral("ACK02"), QStringLiteral("NACK"), QStringLiteral("S4"),
                                     10, words),
              0);
    EXPECT_EQ(writtenTexts(), (QStringList{"ACK02\r", "NACK\r"}));
    ASSERT_EQ(words.size(), 54);
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(words[i].toInt(), s4Words()[i]);
    EXPECT_TRUE(lines.contains(QString::fromLatin1(GetParam().line))) << lines.join('\n').toStdString();
    EXPECT_TRUE(sink.rows.empty());
}

// Characters 2 to 5 hold the digits of word 0, so s[5] is its last digit. Word 0 is 0, so "0000"
// becomes "0001" and the sum rises by 1 while the checksum stays. The '9' case keeps the character
// a digit.
QByteArray changedWord() {
    QByteArray s = dataString("S4", s4Words());
    s[5] = s[5] == '9' ? '8' : char(s[5] + 1); // the sum changes, the checksum does not
    return s;
}

// chop(5) removes the four checksum digits and the CR; the given field, such as "00x1", takes
// their place.
QByteArray withChecksumText(QByteArray s, const QByteArray& field) {
    s.chop(5);
    return s + field + "\r";
}

// mid(6, 53 * 4) takes words 1 to 53, skipping "S4" and the digits of word 0. The checksum is
// computed over the body as sent, so only the non-digit word is at fault. (256 - sum % 256) % 256
// gives 0, not 256, when the sum is already a multiple of 256.
QByteArray withBadWord() {
    // "12x4" in word 0 with a checksum that fits the bytes as sent.
    QByteArray body = "12x4" + dataString("S4", s4Words()).mid(6, 53 * 4);
    int sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    return "S4" + body + QByteArray::number((256 - sum % 256) % 256).rightJustified(4, '0') + "\r";
}

// The wrongId line shows the S3 string whole. Its checksum is 0186: the twelve digits sum to 48 *
// 12 + 1 + 2 + 3 = 582, 582 % 256 = 70, and 256 - 70 = 186.
INSTANTIATE_TEST_SUITE_P(
    Damage, Rt40DataStringTest,
    testing::Values(DamageCase{"checksum", changedWord(), "   CHECKSUM ERROR! Retransmitting"},
                    DamageCase{"checksumText", withChecksumText(dataString("S4", s4Words()), "00x1"),
                               "   CHECKSUM ERROR! Retransmitting"},
                    DamageCase{"wrongId", dataString("S3", {1, 2, 3}),
                               "   Wrong String ID, Received S30001000200030186   Expected S4"},
                    DamageCase{"badWord", withBadWord(),
                               "Error in received string detected - Retransmitting"},
                    DamageCase{"shortS4", dataString("S4", s4Words().mid(0, 53)),
                               "Error in received string detected - Retransmitting"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A datalogger that keeps sending what cannot be used is asked again after a poll's pause each time, not at
// once, and the log says the cause once with how often it came, when the exchange ends.
TEST_F(Rt40LinkTest, StringDamagedAgainAndAgainIsAskedForAtAPaceAndLoggedOnce) {
    // Here the resend word equals the command, so all 41 writes are "ACK01". Each of the 40
    // damaged answers waits a poll before the next question, so at least 40 poll pauses pass.
    answerInTurn(QList<QByteArray>(40, changedWord()) << dataString("S4", s4Words()));
    QStringList words;
    const qint64 start = platform::time::tickMs();
    EXPECT_EQ(link.ReceiveDataString(QStringLiteral("ACK01"), QStringLiteral("ACK01"), QStringLiteral("S4"),
                                     10, words),
              0);
    EXPECT_GE(platform::time::tickMs() - start, 40 * kPollMs);
    EXPECT_EQ(writtenTexts(), QStringList(41, QStringLiteral("ACK01\r")));
    ASSERT_EQ(sink.rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sink.rows[0].routine, QStringLiteral("ReceiveDataString"));
    // The row shows the first 60 characters of the last answer.
    EXPECT_EQ(
        sink.rows[0].message.toStdString(),
        "The datalogger answered \"ACK01\" 40 times in a row with a string that cannot be used (a checksum "
        "error), the last time with \"" +
            changedWord().left(60).toStdString() + "\"; it was asked again each time.");
}

// Every answer is RDY1? while RDY2? is wanted. The abort is set once 25 commands have gone out, so
// 24 wrong answers were received, each followed by a poll's pause, and the row counts 24.
TEST_F(Rt40LinkTest, WrongStatusWordAgainAndAgainUntilTheAbortIsLoggedOnce) {
    answerInTurn({"RDY1?\r"});
    script->onRead = [this] {
        if (script->written.size() == 25)
            link.UserAbort = true;
    };
    const qint64 start = platform::time::tickMs();
    EXPECT_FALSE(link.DL_Execute_RDY(QStringLiteral("ACK21"), QStringLiteral("RDY2?"), 90));
    EXPECT_GE(platform::time::tickMs() - start, 24 * kPollMs);
    EXPECT_EQ(writtenTexts(), QStringList(25, QStringLiteral("ACK21\r")));
    // The abort ends the wait for the 25th answer.
    ASSERT_EQ(sink.rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sink.rows[0].routine, QStringLiteral("DL_Execute_RDY"));
    EXPECT_EQ(
        sink.rows[0].message,
        QStringLiteral("The datalogger answered \"ACK21\" 24 times in a row with a string that cannot be "
                       "used (another status word than RDY2?), the last time with \"RDY1?\"; it was "
                       "asked again each time."));
}

// A five-word S0 string is refused and asked for again with NACK. The seven-word string that
// follows is accepted, and all seven words come back.
TEST_F(Rt40LinkTest, S0NeedsSixWords) {
    answerInTurn({dataString("S0", {0, 1, 2, 3, 4}), dataString("S0", {0, 1, 2, 3, 4, 5, 6})});
    QStringList words;
    EXPECT_EQ(link.ReceiveDataString(QStringLiteral("ACK24"), QStringLiteral("NACK"), QStringLiteral("S0"),
                                     10, words),
              0);
    EXPECT_EQ(words.size(), 7);
    EXPECT_EQ(writtenTexts(), (QStringList{"ACK24\r", "NACK\r"}));
}

// The line closes at the first read. ReceiveDataString returns 2 and sets UserAbort, and the
// DL_Execute_RDY call that follows returns false. Only one row is written, with criticality 1.
TEST_F(Rt40LinkTest, LostLineAbortsTheRunWithOneRow) {
    script->onRead = [this] { script->open = false; };
    QStringList words;
    EXPECT_EQ(link.ReceiveDataString(QStringLiteral("ACK02"), QStringLiteral("NACK"), QStringLiteral("S4"),
                                     10, words),
              2);
    EXPECT_TRUE(link.UserAbort);
    EXPECT_FALSE(link.DL_Execute_RDY(QStringLiteral("ACK00"), QStringLiteral("RDY0?"), 10));
    ASSERT_EQ(sink.rows.size(), 1u) << rowMessages().join('\n').toStdString();
    EXPECT_EQ(sink.rows[0].criticality, 1);
    EXPECT_TRUE(sink.rows[0].message.startsWith("The serial line to the datalogger failed"));
}

// When the port cannot be opened, open() returns false. It writes one row under the unit passed as
// its third argument, naming the port as COM7, with criticality 1 and the name "Reason".
TEST(Rt40Port, PortThatCannotOpenGivesTheRowWithItsNumber) {
    LinkFixture f;
    f.script->failOpen = true;
    platform::serial::PortSettings settings;
    settings.comPort = 7;
    EXPECT_FALSE(
        f.link.open(settings, QStringLiteral("DataLogger_PrepareMeasurement"), QStringLiteral("QVN_RT40")));
    ASSERT_EQ(f.sink.rows.size(), 1u);
    EXPECT_EQ(f.sink.rows[0].unit, QStringLiteral("QVN_RT40"));
    EXPECT_EQ(f.sink.rows[0].message, QStringLiteral("Cannot open COM port (COM7)"));
    EXPECT_EQ(f.sink.rows[0].criticality, 1);
    EXPECT_EQ(f.sink.rows[0].name, QStringLiteral("Reason"));
}

} // namespace
} // namespace rt40::test
