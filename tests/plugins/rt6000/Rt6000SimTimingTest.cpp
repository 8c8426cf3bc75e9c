// The communication log and the link's fixed pauses, seen from outside: the log file as a run over the real
// line leaves it, and the pauses in the time stamps the simulated boxes give what they receive and send.

#include "tests/plugins/rt6000/Rt6000SimLink.h"

#include <QRegularExpression>

namespace rt6000::test {
namespace {

using ventrix::sim::Fault;
using ventrix::sim::FaultKind;
using ventrix::sim::Scenario;

// Milliseconds since midnight of a log time "hh:nn:ss:zzz".
qint64 logTimeMs(const QString& time) {
    const QStringList p = time.split(u':');
    return ((p.value(0).toLongLong() * 60 + p.value(1).toLongLong()) * 60 + p.value(2).toLongLong()) * 1000 +
           p.value(3).toLongLong();
}

TEST_F(SimLinkTest, CommunicationLogHasItsLinesWithCrLfAndIsAppendedTo) {
    // A clock that runs on the scaled time line, so the times in the log follow the pauses.
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9, 45)),
                                     platform::time::FixedClock::Mode::Running);
    Scenario s;
    // The reply arrives in pieces behind noise; the log shows the reply alone.
    s.faults = {simFault("STS", FaultKind::Garbage), simFault("STS", FaultKind::ByteByByte, 0, 10)};
    startSimulator(s);
    // What an earlier start of the program left.
    const QByteArray earlier = "Communication closed 04 Mar 2026  17:00:00:000\r\n";
    platform::os::test::writeFile(logPath(), earlier);
    for (int run = 0; run < 2; ++run) {
        openLink(true);
        TCSetupData setup;
        EXPECT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();
        comm().BBox_AllOff();
        EXPECT_TRUE(comm().CloseCommunication());
    }
    EXPECT_TRUE(rows.empty()) << rowText();

    QByteArray bytes = logBytes();
    ASSERT_TRUE(bytes.startsWith(earlier)) << bytes.constData();
    bytes.remove(0, earlier.size());
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line end
    for (QByteArray& line : lines) {
        ASSERT_TRUE(line.endsWith('\r')) << line.constData();
        line.chop(1);
        EXPECT_FALSE(line.contains('\r')) << line.constData();
    }
    const QString date = QStringLiteral("05 Mar 2026  ");
    const QString time = QStringLiteral("(\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d)");
    const QString dashes(46, u'-');
    const QStringList pattern{
        QStringLiteral("^Communication opened ") + date + time + QStringLiteral("$"),
        QStringLiteral("^") + dashes + QStringLiteral("$"),
        QStringLiteral("^") + time + QStringLiteral(" TX: \\$AC,STS\\*7A$"),
        QStringLiteral("^") + time + QStringLiteral(" RX: \\$CA,STS,1001,1\\.02,0\\*7B$"),
        QStringLiteral("^") + time + QStringLiteral(" TX: \\$AB,DOF,00000\\*7E$"),
        QStringLiteral("^") + dashes + QStringLiteral("$"),
        QStringLiteral("^Communication closed ") + date + time + QStringLiteral("$"),
    };
    ASSERT_EQ(lines.size(), 2 * pattern.size()) << bytes.constData();
    std::vector<qint64> times; // of every line that has one, in order
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromLatin1(lines[i]);
        const QRegularExpressionMatch m = QRegularExpression(pattern[i % pattern.size()]).match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (m.lastCapturedIndex() == 1)
            times.push_back(logTimeMs(m.captured(1)));
    }
    ASSERT_EQ(times.size(), 10u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i - 1], times[i]) << lines.join('\n').constData();
    for (size_t run = 0; run < 2; ++run) {
        const qint64* t = &times[run * 5]; // opened, TX, RX, TX, closed
        // A sentence's line is written after the 200 ms that follow it; its reply is taken after that.
        EXPECT_LE(t[1], t[2]);
        // Closing waits 300 ms, and 250 ms more before its last line.
        EXPECT_GE(t[4] - t[3], 550);
    }
}

TEST_F(SimLinkTest, LogShowsAReplyThatFailsItsChecksumByteForByte) {
    // Line noise turned a byte of the first reply into one above 127.
    const QByteArray damaged("$CA,STS,10\xe9"
                             "1,1.02,0*7B");
    Scenario s;
    s.faults = {simFault("STS", FaultKind::Garbage, 1, 0, damaged + "\r\n")};
    start(s, true);
    TCSetupData setup;
    EXPECT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();
    EXPECT_EQ(rowMessages(),
              QStringList{QStringLiteral("Checksum error. instring: ") + QString::fromLatin1(damaged)});
    EXPECT_TRUE(comm().CloseCommunication());
    const QList<QByteArray> lines = logBytes().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[3].endsWith(" RX: " + damaged + "\r")) << lines[3].toHex(' ').constData();
    EXPECT_TRUE(lines[5].endsWith(" RX: $CA,STS,1001,1.02,0*7B\r")) << lines[5].constData();
}

// The boxes' own time stamps: when a sentence arrived, and when a reply started to go out. A reply must
// have been on its way before the PC could act on it, so the interval from a reply to a later sentence
// cannot be shorter than the pauses the PC makes in between, however busy the machine is.
TEST_F(SimLinkTest, FixedPausesShowInTheBoxesTimeStamps) {
    start();
    // A longer scale gives the loose upper bounds real milliseconds to spare on a loaded machine.
    platform::time::ScopedTimeScale scale(0.25);
    ASSERT_TRUE(comm().CBox_SetLED(1, 2)) << rowText();
    comm().BBox_AllOff();
    comm().BBox_AllOff();
    uint8_t status = 0;
    ASSERT_TRUE(comm().BBox_Connect(QStringLiteral("1234"), status)) << rowText();
    TCSetupData setup;
    ASSERT_TRUE(comm().CBox_ReadStatus(setup)) << rowText();

    const std::vector<ventrix::sim::ReceivedSentence> in = sim_->received();
    ASSERT_EQ(receivedTexts(), (QStringList{"$AC,LED,1,ON*53", "$AB,DOF,00000*7E", "$AB,DOF,00000*7E",
                                            "$AB,DON,1234*42", "$AC,STS*7A"}));
    const std::vector<ventrix::sim::SentBytes> out = sim_->sent();
    ASSERT_EQ(out.size(), 3u); // LED, DON and STS are answered
    const qint64 ledReply = out[0].startTickMs;
    const qint64 donReply = out[1].startTickMs;
    const qint64 firstOff = in[1].tickMs, secondOff = in[2].tickMs, connect = in[3].tickMs,
                 asked = in[4].tickMs;

    // Strict: 200 ms after the first "DOF"; 200 after each "DOF" and 1000 before "DON"; 800 after the
    // connect reply.
    EXPECT_GE(secondOff - ledReply, 200);
    EXPECT_GE(connect - ledReply, 200 + 200 + 1000);
    EXPECT_GE(asked - donReply, 800);

    // Loose: no pause much longer than it should be. The reply to "DON" comes within the 200 ms after the
    // sentence and is taken at the first poll of the wait (150 ms), before the 800 ms.
    const qint64 spare = 600;
    EXPECT_LE(secondOff - firstOff, 200 + spare);
    EXPECT_LE(connect - secondOff, 200 + 1000 + spare);
    EXPECT_LE(asked - donReply, 200 + 150 + 800 + spare);
}

} // namespace
} // namespace rt6000::test
