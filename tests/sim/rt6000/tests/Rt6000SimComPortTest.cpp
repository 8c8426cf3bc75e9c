// rt6000-sim --com N: the program finds the simulator on COMn while it runs, and the user's own setting for
// that port is back once it ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct ComPortCase {
    const char* name;
    QByteArray before; // the user's settings file before the start; empty: none
    QByteArray after;  // what COM3 reads afterwards; empty: no value
};

void PrintTo(const ComPortCase& c, std::ostream* os) {
    *os << c.name;
}

class Rt6000SimComPort : public ::testing::TestWithParam<ComPortCase> {};

std::string comValue(const QString& settingsFile) {
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("COM3="))
            return line.mid(5).trimmed().toStdString();
    return {};
}

TEST_P(Rt6000SimComPort, MapsThePortWhileRunningAndPutsItBack) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString settings = config.filePath("Vesk/Ventrix.conf");
    if (!GetParam().before.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(config.filePath("Vesk")));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().before);
    }
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_CONFIG_DIRS", config.filePath("none"));
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(RT6000_SIM_PROGRAM), {QStringLiteral("--com"), QStringLiteral("3")});
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().constData();
    const std::string device = sim.readLine().trimmed().toStdString();
    EXPECT_EQ(comValue(settings), device);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_EQ(comValue(settings), GetParam().after.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Rt6000SimComPort,
    ::testing::Values(ComPortCase{"NoValueBefore", "", ""},
                      ComPortCase{"UsersPortKept", "[SerialPorts]\nCOM3=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
                      ComPortCase{"OtherPortUntouched", "[SerialPorts]\nCOM1=/dev/ttyS0\n", ""}),
    [](const ::testing::TestParamInfo<ComPortCase>& info) { return std::string(info.param.name); });

} // namespace
