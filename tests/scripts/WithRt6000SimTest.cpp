// scripts/with-rt6000-sim, the part of run.sh that runs Ventrix against the simulator: the command alone
// sees the simulator on its COM port (the user's settings are never written), the simulator stops whenever
// the command ends, also when the script is terminated, and each run has a log of its own.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <ostream>
#include <sys/types.h>

namespace {

// Each test gets a fresh temporary root, and start points the script's config and state
// directories into it, so settings and logs are read and written there and not in the user's home.
class WithRt6000Sim : public ::testing::Test {
protected:
    // Every path the tests use lies below root, so no test can go on without it.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // The args are the COM port number, the scenario and then the command with its arguments. A
    // null seed leaves VENTRIX_SIM_SEED unset so the script draws its own. The script is run
    // through bash and starts asynchronously; callers wait for it themselves.
    void start(QProcess& process, const QStringList& args, const QString& sim = QStringLiteral(RT6000_SIM),
               const QString& seed = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The seed is removed first so that one set where the tests run cannot fix the engine in
        // tests that expect fresh draws.
        env.remove("VENTRIX_SIM_SEED");
        if (!seed.isNull())
            env.insert("VENTRIX_SIM_SEED", seed);
        // Both the user and the system config directories go into root, so no settings from the
        // machine can reach the script.
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_CONFIG_DIRS", root.filePath("sysconfig"));
        env.insert("XDG_STATE_HOME", root.filePath("state"));
        env.insert("RT6000_SIM", sim);
        process.setProcessEnvironment(env);
        process.start("bash", QStringList{QStringLiteral(WITH_RT6000_SIM_SCRIPT)} + args);
    }

    // SerialPorts\COM4 as the user's settings hold it; empty when there is none.
    QString com4() const {
        QFile file(root.filePath("config/Vesk/Ventrix.conf"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("COM4="))
                return QString::fromUtf8(line.mid(5).trimmed());
        return {};
    }

    // What the process printed once it holds text (or 20 s passed).
    static QString outputUntil(QProcess& process, const QString& text) {
        QString out;
        // Up to 200 waits of at most 100 ms each give the 20 s bound. The whole collected output
        // is searched, so text split across two reads still matches.
        for (int i = 0; i < 200 && !out.contains(text); ++i) {
            process.waitForReadyRead(100);
            out += QString::fromUtf8(process.readAllStandardOutput());
        }
        return out;
    }

    // Signal 0 only checks that the pid exists. The pid > 0 guard matters because kill with 0 or a
    // negative pid addresses process groups.
    static bool processRuns(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    // QTemporaryDir removes the directory and its contents when the fixture is destroyed.
    QTemporaryDir root;
};

// The command exits 7 only if the device exists. A status of 7 therefore shows both that the
// device was there while the command ran and that the script passes on the command's status.
TEST_F(WithRt6000Sim, CommandMeasuresOnThePortAndItsStatusIsTheScripts) {
    QProcess script;
    // The command reports what it found and ends with a status of its own.
    start(script,
          {"4", DEMO_SCENARIO, "bash", "-c",
           "echo \"pid=$RT6000_SIM_PID\"; echo \"device=$RT6000_SIM_DEVICE\"; echo \"COM4=$VENTRIX_COM4\"; "
           "echo \"settings=$(cat \"$XDG_CONFIG_HOME/Vesk/Ventrix.conf\" 2>/dev/null)\"; "
           "test -e \"$RT6000_SIM_DEVICE\" && exit 7"});
    ASSERT_TRUE(script.waitForStarted(10000));
    // The pid is taken while the script runs, because QProcess reports 0 once it has ended. The
    // log name is built from it.
    const qint64 scriptPid = script.processId();
    ASSERT_TRUE(script.waitForFinished(30000));
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    EXPECT_EQ(script.exitCode(), 7) << out.toStdString() << script.readAllStandardError().constData();
    // The device is the text after the first "device=" up to the line end. For example,
    // "device=/dev/pts/3\nCOM4=..." gives "/dev/pts/3".
    const QString device = out.section("device=", 1).section('\n', 0, 0);
    EXPECT_TRUE(device.startsWith("/dev/pts/")) << out.toStdString();
    // The newline makes the match exact, so a longer path that only begins with the device would
    // fail.
    EXPECT_TRUE(out.contains("COM4=" + device + "\n")) << out.toStdString();
    // An empty value after "settings=" means cat found no settings file while the command ran.
    EXPECT_TRUE(out.contains("settings=\n"))
        << "the user's settings must not be written: " << out.toStdString();
    const qint64 pid = out.section("pid=", 1).section('\n', 0, 0).toLongLong();
    EXPECT_GT(pid, 0);
    // This is checked after the script has ended, so the simulator must be gone by the time the
    // script ends.
    EXPECT_FALSE(processRuns(pid)) << "the simulator still runs";
    EXPECT_FALSE(QFileInfo::exists(root.filePath("config/Vesk/Ventrix.conf")));
    // Each run's log is named after the script's own pid.
    const QString log = root.filePath("state/Vesk/Ventrix/rt6000-sim-%1.log").arg(scriptPid);
    EXPECT_TRUE(out.contains(log)) << "the script names its log: " << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(log)) << log.toStdString();
}

// The banner names the simulator that runs, also when RT6000_SIM names another device's.
TEST_F(WithRt6000Sim, BannerNamesTheSimulatorThatRuns) {
    struct Case {
        const char* sim;
        const char* scenario;
        const char* name;
    };
    // The second case runs another device's simulator while the script is still named for the
    // RT6000.
    for (const Case& c :
         {Case{RT6000_SIM, DEMO_SCENARIO, "rt6000-sim"}, Case{RT40_SIM, RT40_SCENARIO, "rt40-sim"}}) {
        QProcess script;
        start(script, {"4", c.scenario, "true"}, QString::fromUtf8(c.sim));
        ASSERT_TRUE(script.waitForFinished(30000));
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        EXPECT_EQ(script.exitCode(), 0) << out.toStdString() << script.readAllStandardError().constData();
        // The banner must be the very first output and must name the simulator actually started.
        EXPECT_TRUE(out.startsWith(QStringLiteral("Simulator %1: COM4 is /dev/pts/").arg(c.name)))
            << out.toStdString();
        if (QByteArray(c.name) != "rt6000-sim") {
            EXPECT_FALSE(out.contains("RT6000")) << out.toStdString();
        }
    }
}

// The demo engine varies from run to run and from start to start: each start draws a seed, which the banner
// and the simulator's log name; VENTRIX_SIM_SEED gives it instead, so a start's engine can come again.
TEST_F(WithRt6000Sim, EachStartDrawsAnEngineSeedUnlessOneIsGiven) {
    // The seed of one start as the banner and the simulator's log name it.
    const auto seedOf = [this](const QString& given) -> std::pair<QString, QString> {
        // Returns the seed from the banner and the seed from the simulator's log. On failure it
        // returns two empty strings, so the comparisons below fail as well.
        QProcess script;
        start(script, {"4", DEMO_SCENARIO, "true"}, QStringLiteral(RT6000_SIM), given);
        if (!script.waitForStarted(10000)) {
            ADD_FAILURE() << "the script did not start";
            return {};
        }
        const qint64 pid = script.processId();
        if (!script.waitForFinished(30000) || script.exitCode() != 0) {
            ADD_FAILURE() << script.readAllStandardError().constData();
            return {};
        }
        const QString out = QString::fromUtf8(script.readAllStandardOutput());
        QFile log(root.filePath("state/Vesk/Ventrix/rt6000-sim-%1.log").arg(pid));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        // The log's seed ends at ':' and the banner's at ';'. For example, a banner "engine seed
        // 123; ..." gives "123".
        const QString logged = QString::fromUtf8(log.readAll()).section("engine seed ", 1).section(':', 0, 0);
        return {out.section("engine seed ", 1).section(';', 0, 0), logged};
    };
    const auto [first, firstLogged] = seedOf({});
    const auto [second, secondLogged] = seedOf({});
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(firstLogged, first) << "the simulator runs another engine than the banner names";
    EXPECT_EQ(secondLogged, second);
    // Two starts in a row must draw different seeds.
    EXPECT_NE(first, second) << "two starts play the same engine";
    const auto [given, givenLogged] = seedOf(QStringLiteral("4711"));
    EXPECT_EQ(given, "4711");
    EXPECT_EQ(givenLogged, "4711");

    // A seed that is not a whole number makes the script exit 1 before the command runs, which the
    // missing marker file proves.
    QProcess refused;
    const QString marker = root.filePath("ran");
    start(refused, {"4", DEMO_SCENARIO, "touch", marker}, QStringLiteral(RT6000_SIM), "some");
    ASSERT_TRUE(refused.waitForFinished(30000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(refused.readAllStandardError().contains("VENTRIX_SIM_SEED must be a whole number"));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A second run beside the first keeps its log apart; the logs of runs that ended go at the next start.
TEST_F(WithRt6000Sim, EachRunLogsApartAndEndedRunsLogsGo) {
    const QString logs = root.filePath("state/Vesk/Ventrix/");
    ASSERT_TRUE(QDir().mkpath(logs));
    // The ended log follows the script's naming pattern, so the next start must remove it. The
    // other file lacks the pid suffix and must stay.
    const QString ended = logs + "rt6000-sim-2147483646.log";
    const QString other = logs + "rt6000-sim.log";
    for (const QString& path : {ended, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QProcess first;
    // "started" shows the simulator is up and the command is running. exec sleep keeps the command
    // alive while the second run starts.
    start(first, {"4", DEMO_SCENARIO, "bash", "-c", "echo started; exec sleep 60"});
    const QString out = outputUntil(first, "started");
    ASSERT_TRUE(out.contains("started")) << out.toStdString();
    const QString firstLog = logs + QStringLiteral("rt6000-sim-%1.log").arg(first.processId());
    {
        QFile file(firstLog);
        ASSERT_TRUE(file.open(QIODevice::Append)) << firstLog.toStdString();
        // This line stands for what the first run logged; the second run must not empty the file.
        file.write("RX of the first run\n");
    }

    QProcess second;
    // The second run starts while the first still runs.
    start(second, {"4", DEMO_SCENARIO, "true"});
    ASSERT_TRUE(second.waitForStarted(10000));
    const qint64 secondPid = second.processId();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    QFile file(firstLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("RX of the first run")) << "the second run emptied the first's log";
    EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral("rt6000-sim-%1.log").arg(secondPid)));
    // The ended run's log is cleared when the second run starts.
    EXPECT_FALSE(QFileInfo::exists(ended)) << "the log of a run that ended stays";
    EXPECT_TRUE(QFileInfo::exists(other)) << "only the script's own logs go";

    ::kill(pid_t(first.processId()), SIGTERM);
    // Ends the first run so its sleep does not outlive the test.
    EXPECT_TRUE(first.waitForFinished(15000));
}

TEST_F(WithRt6000Sim, TerminatingTheScriptEndsCommandAndSimulator) {
    // The user already has their own COM4, and the script must leave it untouched both while
    // running and after termination.
    QDir().mkpath(root.filePath("config/Vesk"));
    QFile settings(root.filePath("config/Vesk/Ventrix.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SerialPorts]\nCOM4=/dev/ttyUSB1\n");
    settings.close();

    QProcess script;
    start(script, {"4", DEMO_SCENARIO, "bash", "-c", "echo \"pid=$RT6000_SIM_PID\"; exec sleep 60"});
    // Seeing "pid=" means the simulator is up and the command is running.
    const QString out = outputUntil(script, "pid=");
    const qint64 pid = out.section("pid=", 1).section('\n', 0, 0).toLongLong();
    ASSERT_TRUE(processRuns(pid)) << out.toStdString();
    EXPECT_EQ(com4(), "/dev/ttyUSB1") << "the user's own port is left as it is";

    ::kill(pid_t(script.processId()), SIGTERM);
    // The script ends within 15 s although the command would sleep 60 s, so it does not wait for
    // the command to finish.
    ASSERT_TRUE(script.waitForFinished(15000)) << "the script waited for its command";
    // 128 plus the signal number is the shell's status for an end by that signal, for example 143
    // for SIGTERM on Linux.
    EXPECT_EQ(script.exitCode(), 128 + SIGTERM);
    EXPECT_FALSE(processRuns(pid)) << "the simulator still runs";
    EXPECT_EQ(com4(), "/dev/ttyUSB1") << "the user's own port is left as it is";
}

// A setup the script must refuse. The name labels the test, and complaint is text the error output
// must contain.
struct RefusalCase {
    const char* name;
    const char* com;
    const char* scenario; // "<demo>": the demo scenario
    const char* sim;      // "<sim>": the real simulator
    const char* complaint;
};

// GoogleTest prints the case's name in its messages instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class WithRt6000SimRefuses : public WithRt6000Sim, public ::testing::WithParamInterface<RefusalCase> {};

// For every case the script must exit 1 with a "with-rt6000-sim: " message, never run the command
// and never write a COM4 setting.
TEST_P(WithRt6000SimRefuses, WithoutRunningTheCommand) {
    const RefusalCase& c = GetParam();
    QFile bad(root.filePath("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A scenario with pulsesPerRev 0 must be refused, and the complaint must name that field.
    bad.write("{\"portable\": {\"pulsesPerRev\": 0}}");
    bad.close();
    // The placeholders stand for the real demo scenario and simulator. Other names resolve inside
    // root, where missing.json and no-sim are never created.
    const QString scenario = QString::fromLatin1(c.scenario) == "<demo>" ? QStringLiteral(DEMO_SCENARIO)
                                                                         : root.filePath(c.scenario);
    const QString sim =
        QString::fromLatin1(c.sim) == "<sim>" ? QStringLiteral(RT6000_SIM) : root.filePath(c.sim);
    QProcess script;
    const QString marker = root.filePath("ran");
    start(script, {c.com, scenario, "touch", marker}, sim);
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 1);
    const QString err = QString::fromUtf8(script.readAllStandardError());
    EXPECT_TRUE(err.contains("with-rt6000-sim: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.complaint))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    // An empty result means no settings file holds COM4.
    EXPECT_EQ(com4(), "");
}

// The name generator gives test names such as
// Cases/WithRt6000SimRefuses.WithoutRunningTheCommand/NoScenario.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithRt6000SimRefuses,
    ::testing::Values(RefusalCase{"PortNotANumber", "COM4", "<demo>", "<sim>", "must be a number"},
                      RefusalCase{"NoScenario", "4", "missing.json", "<sim>", "cannot read the scenario"},
                      RefusalCase{"NoSimulator", "4", "<demo>", "no-sim", "no-sim\" is missing"},
                      RefusalCase{"BadScenario", "4", "bad.json", "<sim>", "pulsesPerRev"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
