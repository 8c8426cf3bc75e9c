// The protocol's exchanges over the real serial layer against the simulated datalogger on a
// pseudo-terminal: good answers, every fault kind of the simulator, a time-out on the time scale, a missing
// port and a hang-up.

#include "platform/time/Clock.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h"
#include "tests/sim/rt40/Rt40Simulator.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ventrix::sim::test {
namespace {

struct Row {
    QString routine, message;
    uint8_t criticality;
};

// Keeps the routine, message and criticality of each logged error so tests can count and check
// rows; the first argument and the trailing strings are not kept.
struct Rows : ventrix::errorlog::ErrorSink {
    void logError(const QString&, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& = {}, const QString& = {}) override {
        rows.push_back({routine, message, criticality});
    }
    std::vector<Row> rows;
};

class Rt40SimLinkTest : public ::testing::Test {
protected:
    // This must match the VENTRIX_COM5 variable set in start and cleared in TearDown; change all
    // three together.
    static constexpr int kComPort = 5;

    void start(Rt40Scenario scenario = {}) {
        sim = std::make_unique<Rt40Simulator>(std::move(scenario));
        sim->start();
        // The variable is set before link.open so that the serial layer finds COM5 at the
        // simulator's pseudo-terminal path.
        qputenv("VENTRIX_COM5", sim->devicePath().toLocal8Bit());
        platform::serial::PortSettings settings;
        settings.comPort = kComPort;
        settings.baudRate = 9600;
        ASSERT_TRUE(link.open(settings, QStringLiteral("Test"), QStringLiteral("Test")));
        // Captions and lines are kept apart and empty ones are skipped; the fault tests search
        // lines for the status text each fault should produce.
        link.setStatusOutput([this](const QString& caption, const QString& line) {
            if (!caption.isEmpty())
                captions << caption;
            if (!line.isEmpty())
                lines << line;
        });
    }
    // The link is closed before the simulator is destroyed, and the variable is cleared so the
    // next test cannot pick up this test's device path.
    void TearDown() override {
        link.close();
        sim.reset();
        qunsetenv("VENTRIX_COM5");
    }
    // The expected words come from a fresh device with the default scenario, so tests that compare
    // against them may add faults but must not change what the speed test plays.
    QList<int> speedWords() { return Rt40Device(Rt40Scenario{}).speedTestWords(); }
    QList<int> numbers(const QStringList& words) {
        QList<int> out;
        for (const QString& w : words)
            out << w.toInt();
        return out;
    }

    // Declared first, the time scale is built before the simulator and link and destroyed after
    // them, so TearDown still runs on the same scale.
    platform::time::ScopedTimeScale scale{0.05};
    std::unique_ptr<Rt40Simulator> sim;
    Rows sink;
    // The link keeps the sink it is given, which is why sink is declared, and so built, before it.
    rt40::Rt40Link link{sink};
    QStringList captions, lines;
};

TEST_F(Rt40SimLinkTest, SpeedTestGivesItsWordsThenTheIdleWord) {
    start();
    QStringList words;
    // A return of 0 means the words arrived; 10 is the time-out in seconds that the log messages
    // name.
    ASSERT_EQ(link.ReceiveDataString("ACK01", "ACK01", "S4", 10, words), 0);
    EXPECT_EQ(numbers(words), speedWords());
    EXPECT_TRUE(link.DL_Execute_RDY(QString(), "RDY0?", 10));
    // The idle-word check with an empty command sends nothing, so ACK01 is the only command the
    // simulator saw.
    EXPECT_EQ(sim->commandTexts(), QStringList{"ACK01"});
    EXPECT_TRUE(sink.rows.empty());
    for (const Rt40Command& c : sim->commands())
        EXPECT_FALSE(c.lineFeed);
}

struct FaultCase {
    const char* name;
    Rt40FaultKind kind;
    int delayMs;
    const char* line; // shown on the way
    int commands;     // "ACK01" sent this often
    // The number of error-log rows expected; only Silence, which ends in a time-out, logs one.
    int timeOutRows;
};

// Reuses the fixture's start and TearDown, with one FaultCase per instance.
class Rt40SimFaultTest : public Rt40SimLinkTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(Rt40SimFaultTest, DamagedSpeedStringEndsWithTheGoodWords) {
    Rt40Scenario scenario;
    scenario.faults.push_back({QStringLiteral("S4"), 1, GetParam().kind, GetParam().delayMs, {}});
    start(scenario);
    QStringList words;
    ASSERT_EQ(link.ReceiveDataString("ACK01", "ACK01", "S4", 10, words), 0);
    EXPECT_EQ(numbers(words), speedWords());
    // A resend may meet the idle word that followed the damaged string and send once more.
    const QStringList sent = sim->commandTexts();
    // Every resend repeats ACK01, so no other command may appear.
    EXPECT_EQ(sent.count(QStringLiteral("ACK01")), sent.size());
    if (GetParam().commands == 1)
        EXPECT_EQ(sent.size(), 1);
    else
        EXPECT_GE(sent.size(), GetParam().commands);
    const QString line = QString::fromLatin1(GetParam().line);
    // An empty line means no status line is checked; on failure every line shown is printed.
    EXPECT_TRUE(line.isEmpty() || !lines.filter(line).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(int(sink.rows.size()), GetParam().timeOutRows);
    // After any fault the link must still read the idle word, so a fault may not leave the
    // exchange out of step.
    EXPECT_TRUE(link.DL_Execute_RDY(QString(), "RDY0?", 10));
}

// The lambda names each instance after its case, so a failure reads as, for example,
// Faults/Rt40SimFaultTest.DamagedSpeedStringEndsWithTheGoodWords/late.
INSTANTIATE_TEST_SUITE_P(
    Faults, Rt40SimFaultTest,
    testing::Values(
        FaultCase{"badChecksum", Rt40FaultKind::BadChecksum, 0, "   CHECKSUM ERROR! Retransmitting", 2, 0},
        FaultCase{"checksumText", Rt40FaultKind::ChecksumText, 0, "   CHECKSUM ERROR! Retransmitting", 2, 0},
        FaultCase{"wrongId", Rt40FaultKind::WrongId, 0, "", 2, 0},
        FaultCase{"nonNumeric", Rt40FaultKind::NonNumeric, 0,
                  "Error in received string detected - Retransmitting", 2, 0},
        FaultCase{"shortWords", Rt40FaultKind::ShortWords, 0,
                  "Error in received string detected - Retransmitting", 2, 0},
        FaultCase{"crlf", Rt40FaultKind::CrLf, 0, "   Checksum OK!", 1, 0},
        FaultCase{"noise", Rt40FaultKind::Noise, 0, "   Wrong String ID, Received #", 2, 0},
        FaultCase{"late", Rt40FaultKind::Late, 4000, "   Checksum OK!", 1, 0},
        FaultCase{"silence", Rt40FaultKind::Silence, 0, "   Timeout - nothing received within 10 sec", 2, 1}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(Rt40SimLinkTest, WrongStatusWordAndLongStringAreSentAgain) {
    Rt40Scenario scenario;
    // The first RDY0? answer has the wrong id and the second carries the "NOISE-" text, so the
    // link must resend twice before a good word comes: three ACK00 in all.
    scenario.faults.push_back({QStringLiteral("RDY0?"), 1, Rt40FaultKind::WrongId, 0, {}});
    scenario.faults.push_back({QStringLiteral("RDY0?"), 2, Rt40FaultKind::Noise, 0, "NOISE-"});
    start(scenario);
    EXPECT_TRUE(link.DL_Execute_RDY("ACK00", "RDY0?", 10));
    EXPECT_EQ(sim->commandTexts(), (QStringList{"ACK00", "ACK00", "ACK00"}));
    EXPECT_TRUE(lines.contains("   Wrong RDY received - resending ACK00"));
    EXPECT_TRUE(lines.contains("   Wrong string received - resending ACK00"));
}

TEST_F(Rt40SimLinkTest, TimeOutComesAfterTheGivenSecondsOnTheTimeScale) {
    Rt40Scenario scenario;
    scenario.faults.push_back({QStringLiteral("RDY0?"), 1, Rt40FaultKind::Silence, 0, {}});
    start(scenario);
    // At 0.05 with a floor of 1 s the 10 s time-out lasts 500 + 1000 x 0.95 = 1450 real ms, 29000 ms of the
    // time line.
    platform::time::ScopedTimeoutFloor floor(1000);
    // begin is taken before the call, so the resend's tick minus begin covers the whole time-out
    // plus any delay before the first write.
    const qint64 begin = platform::time::tickMs();
    EXPECT_TRUE(link.DL_Execute_RDY("ACK00", "RDY0?", 10));
    const std::vector<Rt40Command> commands = sim->commands();
    // Exactly two commands: the first send and one resend after the single silent answer.
    ASSERT_EQ(commands.size(), 2u);
    // The time-out counts from the write, which came after begin; the simulator sees the resend later still.
    EXPECT_GE(commands[1].tickMs - begin, 29000);
    // Resent once, not after a second time-out (a loaded machine may be late by a good part of a second).
    EXPECT_LT(commands[1].tickMs - begin, 2 * 29000);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].routine, QStringLiteral("DataloggerCom"));
    EXPECT_EQ(sink.rows[0].message, QStringLiteral("Timeout - nothing received within 10 sec"));
    EXPECT_EQ(sink.rows[0].criticality, 0);
}

TEST_F(Rt40SimLinkTest, HangUpAbortsWithOneRowAndNoWait) {
    Rt40Scenario scenario;
    scenario.faults.push_back({QStringLiteral("S4"), 1, Rt40FaultKind::HangUp, 0, {}});
    start(scenario);
    const qint64 begin = platform::time::tickMs();
    QStringList words;
    // A return of 2 is the hang-up outcome, unlike the 0 a good string gives.
    EXPECT_EQ(link.ReceiveDataString("ACK01", "ACK01", "S4", 10, words), 2);
    // The hang-up must end the exchange well before the 10 s time-out would, measured on the same
    // time line.
    EXPECT_LT(platform::time::tickMs() - begin, 10000);
    EXPECT_TRUE(link.UserAbort);
    // Once UserAbort is set, later exchanges fail instead of talking to the closed line.
    EXPECT_FALSE(link.DL_Execute_RDY("ACK00", "RDY0?", 10));
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].criticality, 1);
}

TEST_F(Rt40SimLinkTest, MissingPortGivesTheRowWithItsNumber) {
    // The path does not exist, so open must fail and log.
    qputenv("VENTRIX_COM9", "/dev/ventrix-no-such-port");
    platform::serial::PortSettings settings;
    settings.comPort = 9;
    EXPECT_FALSE(
        link.open(settings, QStringLiteral("DataLogger_PrepareMeasurement"), QStringLiteral("QVN_RT40")));
    // The variable is cleared before the ASSERT below, so a failing check cannot leave it set for
    // later tests.
    qunsetenv("VENTRIX_COM9");
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].message, QStringLiteral("Cannot open COM port (COM9)"));
    EXPECT_EQ(sink.rows[0].criticality, 1);
}

} // namespace
} // namespace ventrix::sim::test
