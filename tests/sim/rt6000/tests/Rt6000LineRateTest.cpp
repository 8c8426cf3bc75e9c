#include "tests/sim/rt6000/tests/SimTestEnv.h"

#include <chrono>
#include <optional>

namespace ventrix::sim::test {

namespace {

using std::chrono::microseconds;

// The real time n bytes need on the line at baud: ten bits each.
microseconds lineTime(qsizetype bytes, int baud) {
    return microseconds(qint64(bytes) * 10 * 1000000 / baud);
}

struct LineRateCase {
    const char* name;
    int baud;
    const char* sentence;
    int transferSamples;
    std::optional<FaultKind> fault;
    std::optional<int> delayUs; // ByteByByte
    int replies;                // packets the sentence gets
};

void PrintTo(const LineRateCase& c, std::ostream* os) {
    *os << c.name;
}

class Rt6000LineRateTest : public SimTest, public ::testing::WithParamInterface<LineRateCase> {};

// The bytes leave no faster than the line carries them: every write, and the whole of several writes in a
// row, took at least ten bits a byte. Only lower bounds: a busy machine may always be slower.
TEST_P(Rt6000LineRateTest, RepliesTakeTheirTimeOnTheLine) {
    const LineRateCase& c = GetParam();
    Scenario s;
    s.baud = c.baud;
    s.replyDelayMs = 0;
    s.portable.transferSamples = c.transferSamples;
    if (c.fault) {
        Fault f{QString::fromLatin1(QByteArray(c.sentence).split(',').value(1)), 0, *c.fault, 0, {}};
        f.delayUs = c.delayUs;
        s.faults = {f};
    }
    start(s);
    send(c.sentence);
    const std::vector<QByteArray> got = packets(c.replies, 600000);
    ASSERT_EQ(int(got.size()), c.replies);
    // The line feed after the last packet's CR may still be on the line.
    ASSERT_TRUE(platform::time::waitUntil([&] { return int(sim_->sent().size()) >= c.replies; }, 600000));
    const std::vector<SentBytes> sent = sim_->sent();
    ASSERT_EQ(int(sent.size()), c.replies);
    qsizetype total = 0;
    for (const SentBytes& piece : sent) {
        EXPECT_GE(piece.endTime - piece.startTime, lineTime(piece.bytes.size(), c.baud))
            << piece.bytes.size() << " bytes";
        total += piece.bytes.size();
    }
    EXPECT_GE(sent.back().endTime - sent.front().startTime, lineTime(total, c.baud));
    if (c.transferSamples > 0) {
        EXPECT_EQ(got.front().count(','), c.transferSamples + 1) << "CA,DTC and every sample";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Rt6000LineRateTest,
    ::testing::Values(LineRateCase{"ShortReplyAt9600", 9600, "AC,STS", 0, std::nullopt, std::nullopt, 1},
                      LineRateCase{"TransferAt115200", 115200, "AC,DTC", 300, std::nullopt, std::nullopt, 1},
                      // The second reply waits for the line the first one holds.
                      LineRateCase{"TwoRepliesShareTheLine", 19200, "AC,STS", 0, FaultKind::Duplicate,
                                   std::nullopt, 2},
                      LineRateCase{"ByteByByteAt57600", 57600, "AC,DTC", 100, FaultKind::ByteByByte, 0, 1},
                      LineRateCase{"ByteByByteWithGap", 115200, "AC,STS", 0, FaultKind::ByteByByte, 500, 1}),
    [](const ::testing::TestParamInfo<LineRateCase>& info) { return std::string(info.param.name); });

// A byte-by-byte reply with no gap writes every byte on its own, with a line rate or without one.
TEST_F(SimTest, ByteByByteWithoutGapWritesEachByteAlone) {
    for (const int baud : {0, 115200}) {
        SCOPED_TRACE(baud);
        Scenario s;
        s.baud = baud;
        s.portable.transferSamples = 200;
        Fault f{QStringLiteral("DTC"), 0, FaultKind::ByteByByte, 0, {}};
        f.delayUs = 0;
        s.faults = {f};
        start(s);
        send("AC,DTC");
        ASSERT_EQ(packets(1, 600000).size(), 1u);
        ASSERT_TRUE(platform::time::waitUntil([&] { return !sim_->sent().empty(); }, 600000));
        const std::vector<SentBytes> sent = sim_->sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_GT(sent[0].bytes.size(), 200 * 2);
        EXPECT_EQ(sent[0].writes, sent[0].bytes.size());
        port_.reset();
        sim_.reset();
        collector_.clear();
        raw_.clear();
        chunks_.clear();
    }
}

// Without a line rate a reply goes out in one write, as before.
TEST_F(SimTest, WithoutLineRateAReplyIsOneWrite) {
    start();
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,STS,1001,1.02,0"));
    ASSERT_TRUE(platform::time::waitUntil([&] { return !sim_->sent().empty(); }, 20000));
    const std::vector<SentBytes> sent = sim_->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].writes, 1);
}

} // namespace

} // namespace ventrix::sim::test
