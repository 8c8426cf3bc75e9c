/*
 * Tests that PacketCollector cuts a byte stream, fed in chunks of any size, into packets that
 * start at '$' and end at CR: the CR stays in the packet, while an LF and anything before a '$'
 * are skipped. A table of streams runs through one collector with a 32-byte limit, takes packets
 * until hasPacket is false, and compares them and droppedPackets with the expected values.
 * Separate tests check that clear forgets both the queue and a half-received packet, that a
 * default collector takes a 100 KB reply fed in 4096-byte slices, and that a limit of 1 throws
 * invalid_argument.
 */
#include "platform/serial/PacketCollector.h"

#include <gtest/gtest.h>
#include <vector>

using platform::serial::PacketCollector;

namespace {

struct CollectCase {
    const char* name;
    std::vector<QByteArray> chunks; // fed one after the other
    std::vector<QByteArray> packets;
    // Started packets the collector gave up on: a new '$' before the CR (restartedByDollar), an LF
    // in place of the CR (lineFeedOnlyIsNoEnd), or passing the limit (tooLong). An unfinished
    // packet at the end of the stream is not counted.
    int dropped;
};

class PacketCollectorCases : public ::testing::TestWithParam<CollectCase> {};

TEST_P(PacketCollectorCases, CutsTheStreamIntoPackets) {
    const CollectCase& c = GetParam();
    PacketCollector collector(32);
    for (const QByteArray& chunk : c.chunks)
        collector.feed(chunk);
    std::vector<QByteArray> packets;
    while (collector.hasPacket())
        packets.push_back(collector.takePacket());
    EXPECT_EQ(packets, c.packets);
    EXPECT_EQ(collector.droppedPackets(), c.dropped);
}

// Splits text into one-byte chunks, so the byteByByte case feeds the collector each byte in a call
// of its own.
std::vector<QByteArray> bytesOf(const QByteArray& text) {
    std::vector<QByteArray> out;
    for (char ch : text)
        out.push_back(QByteArray(1, ch));
    return out;
}

// justFits is '$' plus 30 digits plus CR, exactly 32 bytes, and is kept; tooLong's first packet
// passes 32 bytes before its CR, so it is dropped and collecting starts again at the next '$'.
INSTANTIATE_TEST_SUITE_P(
    Streams, PacketCollectorCases,
    ::testing::Values(
        CollectCase{"one", {"$CA,STS*11\r\n"}, {"$CA,STS*11\r"}, 0},
        CollectCase{"split", {"$CA,S", "TS*1", "1\r", "\n"}, {"$CA,STS*11\r"}, 0},
        CollectCase{"byteByByte",
                    bytesOf("$CA,LED*22\r\n$CA,POT,1,2*33\r\n"),
                    {"$CA,LED*22\r", "$CA,POT,1,2*33\r"},
                    0},
        CollectCase{"joined", {"$A*1\r\n$B*2\r\n$C*3\r"}, {"$A*1\r", "$B*2\r", "$C*3\r"}, 0},
        CollectCase{"garbageBefore", {QByteArray("\x07#~noise\xff\n$CA,ANA*00\r")}, {"$CA,ANA*00\r"}, 0},
        CollectCase{"restartedByDollar", {"$CA,STS,12", "$CA,STS*11\r"}, {"$CA,STS*11\r"}, 1},
        CollectCase{"unterminatedAtEnd", {"$CA,STS*11\r\n$CA,AN"}, {"$CA,STS*11\r"}, 0},
        CollectCase{"lineFeedOnlyIsNoEnd", {"$CA,STS*11\n$CA,LED*22\r"}, {"$CA,LED*22\r"}, 1},
        CollectCase{"nothing", {"\r\n\r\n"}, {}, 0},
        // 32 bytes is the limit in these cases: a packet that reaches it without CR goes.
        CollectCase{"tooLong", {"$0123456789012345678901234567890123456789\r$OK\r"}, {"$OK\r"}, 1},
        CollectCase{
            "justFits", {"$012345678901234567890123456789\r"}, {"$012345678901234567890123456789\r"}, 0}),
    [](const ::testing::TestParamInfo<CollectCase>& info) { return std::string(info.param.name); });

TEST(PacketCollectorTest, ClearForgetsQueueAndPartialPacket) {
    PacketCollector collector;
    collector.feed("$A*1\r$B*2");
    collector.clear();
    // After clear, the "*3\r" that would have ended "$B*2" has no '$' before it and is skipped, so
    // only $C*4 comes out. takePacket on an empty queue returns an empty array.
    collector.feed("*3\r$C*4\r");
    ASSERT_EQ(collector.packetCount(), 1);
    EXPECT_EQ(collector.takePacket(), QByteArray("$C*4\r"));
    EXPECT_EQ(collector.takePacket(), QByteArray());
}

TEST(PacketCollectorTest, TakesAReplyOfAHundredKilobytes) {
    PacketCollector collector;
    QByteArray big = "$CA,DTC";
    while (big.size() < 100 * 1024)
        big += ",1.2345";
    big += "*00\r";
    for (qsizetype at = 0; at < big.size(); at += 4096)
        collector.feed(QByteArrayView(big).sliced(at, std::min<qsizetype>(4096, big.size() - at)));
    ASSERT_TRUE(collector.hasPacket());
    EXPECT_EQ(collector.takePacket(), big);
}

TEST(PacketCollectorTest, RefusesALimitWithoutRoomForAPacket) {
    EXPECT_THROW(PacketCollector(1), std::invalid_argument);
}

} // namespace
