/*
 * Checks how the simulator judges the PC's framing of each sentence and what it records of the
 * sentences it reads. The parameterised cases write raw bytes through port_. They then check
 * whether a reply comes and which single framing fault, matched by a substring, the simulator
 * lists. The other tests cover the record of received sentences, its time stamps, and starting,
 * stopping and reopening.
 */
#include "tests/sim/rt6000/tests/SimTestEnv.h"

#include <QElapsedTimer>

namespace ventrix::sim::test {

namespace {

// fault is matched as a substring of the one message that framingFaults must then hold.
struct FramingCase {
    const char* name;
    QByteArray bytes;  // exactly as the PC sends them
    const char* fault; // part of the finding; nullptr: none
    bool answered;     // the box still answers
};

class Rt6000FramingTest : public SimTest, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(Rt6000FramingTest, FlagsWhatThePcFramedWrong) {
    const FramingCase& c = GetParam();
    start();
    ASSERT_TRUE(port_->write(c.bytes));
    // An answered case waits up to 20000 ms for its reply; an unanswered one waits 600 ms and must
    // get none.
    EXPECT_EQ(packets(1, c.answered ? 20000 : 600).size(), c.answered ? 1u : 0u);
    // Even a refused sentence counts as read, so the framing check below comes after it.
    ASSERT_TRUE(waitForSentences(1));
    if (c.fault) {
        // A line feed that never comes is only known after a while.
        ASSERT_TRUE(platform::time::waitUntil([&] { return !sim_->framingFaults().isEmpty(); }, 20000));
    } else {
        // With no fault expected, 400 ms lets a fault found late show up before the list is read
        // as empty.
        platform::time::pause(400);
    }
    const QStringList faults = sim_->framingFaults();
    if (!c.fault) {
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        return;
    }
    // Each case must give exactly one message; LineFeedOnly's second, well-framed sentence adds
    // none.
    ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
    EXPECT_TRUE(faults.front().contains(QLatin1String(c.fault))) << faults.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, Rt6000FramingTest,
    ::testing::Values(FramingCase{"Good", "$AC,STS*7A\r\n", nullptr, true},
                      FramingCase{"LowerCaseChecksum", "$AC,STS*7a\r\n", "lower case", true},
                      FramingCase{"WrongChecksum", "$AC,STS*7B\r\n", "is wrong", false},
                      FramingCase{"NoChecksum", "$AC,STS\r\n", "no checksum", false},
                      FramingCase{"NoLineFeed", "$AC,STS*7A\r", "no line feed", true},
                      FramingCase{"LineFeedOnly", "$AC,STS*7A\n$AC,STS*7A\r\n", "cut off", true},
                      FramingCase{"WrongAddressPair", "$CA,STS*7A\r\n", "address pair", false},
                      FramingCase{"StrayBytes", "xx$AC,STS*7A\r\n", "stray", true}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST_F(SimTest, RecordsEverySentenceWithItsCommand) {
    start();
    ask("AC,STS");
    ask("AB,DON,1234");
    ask("AC,LED,1,ON");
    const auto all = sim_->received();
    ASSERT_EQ(all.size(), 3u);
    // A sentence is kept from the '$' through its checksum, without the CR LF, and its command is
    // the second field; received with a command filters on it.
    EXPECT_EQ(all[0].sentence, QByteArray("$AC,STS*7A"));
    EXPECT_EQ(all[1].command, QByteArray("DON"));
    EXPECT_EQ(all[2].command, QByteArray("LED"));
    ASSERT_EQ(sim_->received("DON").size(), 1u);
    EXPECT_EQ(sim_->received("DON").front().sentence, all[1].sentence);
    EXPECT_LE(all[0].tickMs, all[1].tickMs);
    EXPECT_LE(all[1].tickMs, all[2].tickMs);
}

TEST_F(SimTest, TimeStampsFollowTheTimeScale) {
    // A running fixed clock starts the wall-clock stamps at the given moment, so their date can be
    // checked against it.
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)),
                                     platform::time::FixedClock::Mode::Running);
    start();
    QElapsedTimer real;
    real.start();
    send("AC,STS");
    // Stamped on the simulator's thread when read: the pause starts after that, or a slow read of the
    // first sentence would shorten the gap between the two stamps.
    ASSERT_TRUE(sim_->waitForReceived(1, 5000));
    platform::time::pause(10000);
    send("AC,STS");
    ASSERT_TRUE(sim_->waitForReceived(2, 5000));
    const auto all = sim_->received();
    EXPECT_GE(all[1].tickMs - all[0].tickMs, 10000);
    EXPECT_GE(all[0].time.msecsTo(all[1].time), 10000);
    EXPECT_EQ(all[0].time.date(), QDate(2026, 3, 1));
    // Ten seconds on the scale of the tests pass in a fraction of that.
    EXPECT_LT(real.elapsed(), 5000);
}

TEST_F(SimTest, SecondStartIsRefused) {
    start();
    // start has already run the simulator once.
    EXPECT_THROW(sim_->start(), SimulatorError);
}

TEST_F(SimTest, PortCanBeClosedAndOpenedAgainOnTheSameSimulator) {
    start();
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,STS,1001,1.02,0"));
    port_->close();
    // The simulator keeps serving after the PC's side closes its port and opens it again.
    ASSERT_TRUE(port_->open()) << port_->errorString().toStdString();
    EXPECT_EQ(ask("AC,STS"), QByteArray("CA,STS,1001,1.02,0"));
}

TEST_F(SimTest, StopHangsUpTheLine) {
    start();
    // stop ends the simulator at once; the PC's port closes a little later.
    sim_->stop();
    EXPECT_FALSE(sim_->isRunning());
    EXPECT_TRUE(platform::time::waitUntil([&] { return !port_->isOpen(); }, 20000));
}

} // namespace

} // namespace ventrix::sim::test
