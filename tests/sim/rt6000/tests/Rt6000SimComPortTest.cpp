// rt6000-sim never writes the user's settings: a port mapping there outlived a simulator that crashed. The
// program that measures against it gets the device in VENTRIX_COMn instead (scripts/with-rt6000-sim).

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Rt6000SimComPort, TheOldComOptionIsRefusedAndNoSettingIsWritten) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_CONFIG_DIRS", config.filePath("none"));
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral("--com"), QStringLiteral("3")});
    ASSERT_TRUE(sim.waitForFinished(10000)) << "the simulator started instead of refusing --com";
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("VENTRIX_COMn"));
    EXPECT_TRUE(QDir(config.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
