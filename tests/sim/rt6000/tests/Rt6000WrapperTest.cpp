/*
 * Runs the simulator program as a child process, as a person would start it. Its first line on
 * standard output is the pseudo-terminal device to open, and it keeps running until terminated,
 * then exits with 0. A scenario file that cannot be read ends it at once with exit code 1 and the
 * path on standard error. With --report, the test sends one framed sentence over the device, reads
 * the reply, stops the program, and then checks the JSON report of what was received and sent.
 */
#include "platform/serial/Sentence.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The program a person starts: it prints the device to open and keeps the boxes running until stopped.
TEST(Rt6000WrapperTest, PrintsTheDeviceAndRunsUntilStopped) {
    QProcess sim;
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral(RT6000_EXAMPLE_SCENARIO)});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // Nothing on standard output within ten seconds means it never got going, so its standard
    // error is shown.
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().constData();
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QLatin1String("/dev/pts/"))) << device.toStdString();
    EXPECT_TRUE(QFileInfo::exists(device));
    EXPECT_EQ(sim.state(), QProcess::Running);
    // Stopping must be clean: the exit code is checked after the program has ended.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Rt6000WrapperTest, ABadScenarioEndsWithItsMessage) {
    QProcess sim;
    // No scenario option, just a path that does not exist.
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral("/nonexistent/scenario.json")});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_TRUE(sim.readAllStandardError().contains("/nonexistent/scenario.json"));
}

// --report: what went over the line, written when the program ends, for a program that measures a run.
TEST(Rt6000WrapperTest, ReportsWhatWentOverTheLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath("report.json");
    QProcess sim;
    // No scenario file is given, so the default plant answers.
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral("--report"), report});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().constData();
    const QByteArray device = sim.readLine().trimmed();
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << device.constData();
    // Framed the way the serial layer frames outgoing sentences, so the simulator reads it as a
    // real command.
    const QByteArray sentence = platform::serial::frameSentence("AC,STS");
    ASSERT_EQ(::write(fd, sentence.constData(), std::size_t(sentence.size())), sentence.size());
    // Reads until the reply's line feed came (at most ten seconds).
    QByteArray reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reply.endsWith('\n') && std::chrono::steady_clock::now() < end) {
        // Polls for 100 ms at a time so the loop comes back to check the deadline, and appends
        // partial reads until the line feed arrives.
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                reply.append(buffer, n);
        }
    }
    ::close(fd);
    EXPECT_TRUE(reply.startsWith("$CA,STS,")) << reply.constData();
    // The report is written only when the program ends, so it is read after waitForFinished.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().constData();

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray received = o.value("received").toArray();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].toObject().value("command").toString(), QStringLiteral("STS"));
    const QJsonArray sent = o.value("sent").toArray();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toObject().value("head").toString(), QStringLiteral("$CA,STS,1001"));
    // Every byte the test read, including the trailing CR and LF, must be counted as sent.
    EXPECT_EQ(sent[0].toObject().value("bytes").toInt(), reply.size());
    // With no line rate set, the reply went out in a single write.
    EXPECT_EQ(sent[0].toObject().value("writes").toInt(), 1);
}

} // namespace
