#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The program a person starts: it prints the device to open and keeps the boxes running until stopped.
TEST(Rt6000WrapperTest, PrintsTheDeviceAndRunsUntilStopped) {
    QProcess sim;
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral(RT6000_EXAMPLE_SCENARIO)});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().constData();
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QLatin1String("/dev/pts/"))) << device.toStdString();
    EXPECT_TRUE(QFileInfo::exists(device));
    EXPECT_EQ(sim.state(), QProcess::Running);
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(Rt6000WrapperTest, ABadScenarioEndsWithItsMessage) {
    QProcess sim;
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral("/nonexistent/scenario.json")});
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_TRUE(sim.readAllStandardError().contains("/nonexistent/scenario.json"));
}

} // namespace
