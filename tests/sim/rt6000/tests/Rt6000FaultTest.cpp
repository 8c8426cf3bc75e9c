/*
 * Drives a running simulator from the PC's side through the SimTest fixture and checks each kind
 * of scripted fault on the box's replies. Each test builds a scenario with withFault, calls start,
 * then writes sentences with send or ask. It reads what arrives through packets, raw_ and chunks_,
 * or through the simulator's own records of what it read and sent. The parameterised cases compare
 * every packet byte for byte, checksum included, against a fixed reply of the default portable
 * datalogger.
 */
#include "tests/sim/rt6000/tests/SimTestEnv.h"

#include <functional>

namespace ventrix::sim::test {

namespace {

// Builds one engine box "1234", a measurement lasting 200 ms, and one fault on the named command;
// an occurrence of 0 already hits the first sentence for that command, as the tests below rely on.
Scenario withFault(const QString& command, FaultKind kind, int occurrence = 0, int delayMs = 0,
                   const QByteArray& text = {}) {
    Scenario s;
    s.engineBoxes = {EngineBox{QStringLiteral("1234")}};
    s.portable.msrDurationMs = 200;
    s.faults = {Fault{command, occurrence, kind, delayMs, text}};
    return s;
}

// The PC sends sentence, the reply to its command carries kind, and exactly the listed packets
// arrive, in that order.
struct ReplyFaultCase {
    const char* name;
    FaultKind kind;
    const char* sentence;
    std::vector<const char*> packets; // every packet that arrives, as sent ("$...*XX")
    int dropped;                      // broken packets the PC's collector throws away
};

class Rt6000ReplyFaultTest : public SimTest, public ::testing::WithParamInterface<ReplyFaultCase> {};

// The default portable datalogger answers "STS" with "$CA,STS,1001,1.02,0*7B".
TEST_P(Rt6000ReplyFaultTest, SendsTheFaultyReply) {
    const ReplyFaultCase& c = GetParam();
    // The command is the second comma field: "AC,POT,1,155" gives "POT" and "AB,DON,1234" gives
    // "DON".
    const QByteArray command = QByteArray(c.sentence).split(',').value(1);
    start(withFault(QString::fromLatin1(command), c.kind));
    send(c.sentence);
    // Waits for as many packets as the case lists, then 600 ms more, so a surplus packet fails the
    // comparison; for Silence both waits must stay empty.
    std::vector<QByteArray> got = packets(int(c.packets.size()), 20000);
    for (QByteArray& extra : packets(1, 600))
        got.push_back(extra);
    std::vector<QByteArray> expected;
    // A packet comes in up to and including its CR; the line feed is not part of it.
    for (const char* p : c.packets)
        expected.push_back(QByteArray(p) + "\r");
    EXPECT_EQ(got, expected);
    // Unterminated is the one case with a packet the collector throws away as broken.
    EXPECT_EQ(collector_.droppedPackets(), c.dropped);
}

// WrongEcho changes an echoed field: POT's 1 comes back as 2, and DON's serial 1234 as 1235.
// Garbage without text still yields the intact reply, because its noise comes before the '$'.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Rt6000ReplyFaultTest,
    ::testing::Values(
        ReplyFaultCase{"Silence", FaultKind::Silence, "AC,STS", {}, 0},
        ReplyFaultCase{"BadChecksum", FaultKind::BadChecksum, "AC,STS", {"$CA,STS,1001,1.02,0*5A"}, 0},
        ReplyFaultCase{"LowerChecksum", FaultKind::LowerChecksum, "AC,STS", {"$CA,STS,1001,1.02,0*7b"}, 0},
        ReplyFaultCase{"Err", FaultKind::Err, "AC,STS", {"$CA,ERR*6B"}, 0},
        ReplyFaultCase{"WrongAddress", FaultKind::WrongAddress, "AC,STS", {"$BA,STS,1001,1.02,0*7A"}, 0},
        ReplyFaultCase{"WrongCommand", FaultKind::WrongCommand, "AC,STS", {"$CA,ANA,1001,1.02,0*61"}, 0},
        ReplyFaultCase{"WrongEcho", FaultKind::WrongEcho, "AC,POT,1,155", {"$CA,POT,2,155*66"}, 0},
        ReplyFaultCase{"WrongSerial", FaultKind::WrongEcho, "AB,DON,1234", {"$BA,DON,1235,7*58"}, 0},
        ReplyFaultCase{"MissingField", FaultKind::MissingField, "AC,STS", {"$CA,STS,1001,1.02*67"}, 0},
        ReplyFaultCase{"NonNumeric", FaultKind::NonNumeric, "AC,STS", {"$CA,STS,1001,1.02,x0*03"}, 0},
        ReplyFaultCase{"ExtraField", FaultKind::ExtraField, "AC,STS", {"$CA,STS,1001,1.02,0,1*66"}, 0},
        ReplyFaultCase{"EmptyField", FaultKind::EmptyField, "AC,STS", {"$CA,STS,1001,,1.02,0*57"}, 0},
        ReplyFaultCase{"Garbage", FaultKind::Garbage, "AC,STS", {"$CA,STS,1001,1.02,0*7B"}, 0},
        ReplyFaultCase{"Unterminated", FaultKind::Unterminated, "AC,STS", {"$CA,STS,1001,1.02,0*7B"}, 1},
        ReplyFaultCase{"Duplicate",
                       FaultKind::Duplicate,
                       "AC,STS",
                       {"$CA,STS,1001,1.02,0*7B", "$CA,STS,1001,1.02,0*7B"},
                       0},
        ReplyFaultCase{"Unsolicited",
                       FaultKind::Unsolicited,
                       "AC,STS",
                       {"$BA,MID,9999,1*5E", "$CA,STS,1001,1.02,0*7B"},
                       0},
        ReplyFaultCase{"ByteByByte", FaultKind::ByteByByte, "AC,STS", {"$CA,STS,1001,1.02,0*7B"}, 0}),
    [](const ::testing::TestParamInfo<ReplyFaultCase>& info) { return std::string(info.param.name); });

TEST_F(SimTest, FieldsReplaceWhatTheBoxHasToSay) {
    start(withFault(QStringLiteral("PLS"), FaultKind::Fields, 0, 0, "5000,37.5"));
    send("AC,PLS");
    EXPECT_EQ(packets(1, 20000), std::vector<QByteArray>{"$CA,PLS,5000,37.5*7B\r"});
}

TEST_F(SimTest, GarbageComesBeforeTheDollar) {
    // raw_ holds every byte read, so the noise shows there even though the packet starts at the
    // '$'.
    start(withFault(QStringLiteral("STS"), FaultKind::Garbage, 0, 0, "#noise#"));
    send("AC,STS");
    ASSERT_EQ(packets(1, 20000).size(), 1u);
    EXPECT_TRUE(raw_.startsWith("#noise#$CA,STS,")) << raw_.constData();
}

TEST_F(SimTest, ByteByByteArrivesInPieces) {
    // The 200 ms delay is spent between the bytes, so the reply trickles in over several reads.
    start(withFault(QStringLiteral("STS"), FaultKind::ByteByByte, 0, 200));
    send("AC,STS");
    ASSERT_EQ(packets(1, 20000).size(), 1u);
    // The line feed after the packet's CR may have come with it or may still be on its way.
    ASSERT_TRUE(platform::time::waitUntil(
        [&] {
            packets(0, 0); // reads what has come, takes no packet
            return raw_.endsWith('\n');
        },
        20000));
    EXPECT_EQ(raw_, QByteArray("$CA,STS,1001,1.02,0*7B\r\n"));
    // Twenty-four bytes far apart: however busy the machine, they cannot all come in one or two reads.
    EXPECT_GT(chunks_.size(), 2u);
}

TEST_F(SimTest, AFaultHitsOnlyItsOccurrence) {
    // Occurrence 2 hits only the second STS; the first and the third are answered normally.
    start(withFault(QStringLiteral("STS"), FaultKind::Err, 2));
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,STS,1001,1.02,0"));
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,ERR"));
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,STS,1001,1.02,0"));
}

TEST_F(SimTest, AFaultForOneCommandLeavesTheOthers) {
    start(withFault(QStringLiteral("STS"), FaultKind::Silence));
    // ask gives up after 300 ms with nothing; LED has no fault of its own and still answers.
    EXPECT_EQ(ask("AC,STS", 300), QByteArray());
    EXPECT_EQ(ask("AC,LED,1,ON"), QByteArray("CA,LED"));
}

TEST_F(SimTest, LateReplyComesAfterItsDelay) {
    // A delay of 5000 ms on the tests' time scale: nothing arrives within 3000 ms, then the reply
    // comes, at least 5000 ms after the send.
    start(withFault(QStringLiteral("STS"), FaultKind::Late, 0, 5000));
    const qint64 sent = platform::time::tickMs();
    send("AC,STS");
    EXPECT_TRUE(packets(1, 3000).empty());
    const std::vector<QByteArray> got = packets(1, 60000);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(bodyOf(got.front()), QByteArray("CA,STS,1001,1.02,0"));
    EXPECT_GE(platform::time::tickMs() - sent, 5000);
}

TEST_F(SimTest, WhatGoesOutIsRecordedWithItsTimes) {
    start(withFault(QStringLiteral("STS"), FaultKind::Late, 0, 3000));
    send("AC,LED,1,ON");
    send("AC,STS");
    ASSERT_EQ(packets(2, 60000).size(), 2u);
    const std::vector<SentBytes> sent = sim_->sent();
    const std::vector<ReceivedSentence> received = sim_->received();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(sent[0].bytes, QByteArray("$CA,LED*63\r\n"));
    EXPECT_EQ(sent[1].bytes, QByteArray("$CA,STS,1001,1.02,0*7B\r\n"));
    // Each reply goes out after its delay, counted from the sentence it answers.
    EXPECT_GE(sent[0].startTickMs, received[0].tickMs + 20);
    // Each reply normally leaves 20 ms after the sentence it answers. The Late fault adds its 3000
    // ms on top, and only for STS.
    EXPECT_GE(sent[1].startTickMs, received[1].tickMs + 20 + 3000);
    for (const SentBytes& s : sent)
        EXPECT_LE(s.startTickMs, s.endTickMs);
}

TEST_F(SimTest, MeasurementWithoutCompletionNeverReportsItsEnd) {
    // "CA,MSR,0" acknowledges the start; the fault removes only the later completion sentence.
    start(withFault(QStringLiteral("MSR"), FaultKind::NoCompletion));
    EXPECT_EQ(ask("AC,MSR,10,32"), QByteArray("CA,MSR,0"));
    EXPECT_TRUE(packets(1, 2000).empty());
}

TEST_F(SimTest, MeasurementCompletesWithoutTheFault) {
    start(withFault(QStringLiteral("STS"), FaultKind::NoCompletion));
    // After the scenario's 200 ms, the completion arrives as a packet of its own.
    EXPECT_EQ(ask("AC,MSR,10,32"), QByteArray("CA,MSR,0"));
    const std::vector<QByteArray> done = packets(1, 20000);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(bodyOf(done.front()), QByteArray("CA,MSR,1,100.0"));
}

TEST_F(SimTest, HangUpClosesThePcsPort) {
    // A hang-up stops the simulator itself; the PC's port then closes and refuses writes.
    start(withFault(QStringLiteral("STS"), FaultKind::HangUp));
    send("AC,STS");
    EXPECT_TRUE(platform::time::waitUntil([&] { return !sim_->isRunning(); }, 20000));
    EXPECT_TRUE(packets(1, 500).empty());
    EXPECT_TRUE(platform::time::waitUntil([&] { return !port_->isOpen(); }, 20000));
    EXPECT_FALSE(port_->write("$AC,STS*7A\r\n"));
}

TEST_F(SimTest, FaultsCanBeAddedWhileRunning) {
    start(withFault(QStringLiteral("LED"), FaultKind::Silence));
    EXPECT_EQ(ask("AC,PLS"), QByteArray("CA,PLS,60,50"));
    // A fault added to the running simulator applies to the next PLS; the LED fault from the start
    // plays no part here.
    sim_->addFault(Fault{QStringLiteral("PLS"), 0, FaultKind::Err, 0, {}});
    EXPECT_EQ(ask("AC,PLS"), QByteArray("CA,ERR"));
}

TEST_F(SimTest, UnsolicitedSentencesAndRawBytesGoOutAtOnce) {
    start();
    sim_->sendUnsolicited("CA,MSR,1,88.0");
    // "junk" goes out ahead of the '$' and forms no packet, so exactly two packets arrive.
    sim_->sendRaw("junk$CA,LED*63\r\n");
    const std::vector<QByteArray> got = packets(2, 20000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(bodyOf(got[0]), QByteArray("CA,MSR,1,88.0"));
    EXPECT_EQ(bodyOf(got[1]), QByteArray("CA,LED"));
}

} // namespace

} // namespace ventrix::sim::test
