// The configuration step of run.sh (scripts/first-run-config), run on its own with a temporary HOME and
// XDG folders: the file it writes must be the one QVN reads, and an existing configuration is never touched.

#include "platform/db/EngineConfig.h"
#include "tests/platform/os/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

using platform::os::ScopedEnv;

namespace {

using Value = std::optional<QString>; // nullopt: the variable is not set

// A file that cannot be opened reads as an empty array.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first. The ASSERT ends only this helper when the file cannot be
// opened, so the caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class FirstRunConfig : public testing::Test {
protected:
    // Every test gets a fresh temporary root with its own home. systemDirs is only a path and is
    // not created; SystemWideConfigurationIsNotShadowed replaces it before run.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = root.filePath("home");
        ASSERT_TRUE(QDir().mkpath(home));
        systemDirs = root.filePath("etc-xdg");
    }
    // The engine configuration is read again after each test, so that a configuration read under
    // this test's environment does not carry over to the next test.
    void TearDown() override { platform::db::reloadEngineConfig(); }

    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs the step with only PATH, HOME, XDG_CONFIG_DIRS, the demo tool and the given XDG folders set.
    Result run(const Value& configHome, const Value& dataHome, const Value& homeValue = Value{"<home>"}) {
        // The environment starts empty, so only the variables inserted below reach the script.
        // PATH falls back to /usr/bin:/bin when the runner has none.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        // The "<home>" marker stands for this test's home folder. nullopt leaves HOME unset, which
        // is what MissingHomeFailsClearly uses.
        if (homeValue)
            env.insert("HOME", *homeValue == "<home>" ? home : *homeValue);
        env.insert("XDG_CONFIG_DIRS", systemDirs);
        // The tool of this build writes the demo vessel's tables, whatever the build folder is called.
        env.insert("VENTRIX_DEMO_VESSEL_TOOL", DEMO_VESSEL_TOOL);
        // nullopt leaves the variable out, while an empty string sets it to empty; the layout
        // cases check both.
        if (configHome)
            env.insert("XDG_CONFIG_HOME", *configHome);
        if (dataHome)
            env.insert("XDG_DATA_HOME", *dataHome);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start("bash", {FIRST_RUN_CONFIG_SCRIPT});
        Result result;
        // After 30 seconds the process is killed and waited for before the QProcess goes away. The
        // result then keeps exitCode -1.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "first-run-config did not end";
            return result;
        }
        // A crash or signal also gives -1, so an expected exit code of 0 fails.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // These are the locations the script must use when XDG_CONFIG_HOME or XDG_DATA_HOME is unset
    // or empty.
    QString userConfig() const { return home + "/.config/Vesk/dbengine.json"; }
    QString defaultData() const { return home + "/.local/share/Vesk/Ventrix"; }

    QTemporaryDir root;
    QString home;
    QString systemDirs;
};

struct LayoutCase {
    const char* name;
    const char* configHome; // nullptr: not set; "": set and empty; else a folder below the temporary root
    const char* dataHome;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRunConfigLayout : public FirstRunConfig, public testing::WithParamInterface<LayoutCase> {
protected:
    // nullptr gives nullopt (unset), "" gives an empty string (set but empty), and any other name
    // gives a path below the root, so "config" gives <root>/config.
    Value below(const char* name) const {
        if (!name)
            return std::nullopt;
        return *name ? root.filePath(QString::fromUtf8(name)) : QString();
    }
};

TEST_P(FirstRunConfigLayout, WritesTheAliasesQVNReads) {
    const Value configHome = below(GetParam().configHome);
    const Value dataHome = below(GetParam().dataHome);
    const Result r = run(configHome, dataHome);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Unset or empty means the default below HOME.
    const QString configFile =
        configHome && !configHome->isEmpty() ? *configHome + "/Vesk/dbengine.json" : userConfig();
    // For example, a dataHome of <root>/data expects <root>/data/Vesk/Ventrix, while unset or
    // empty expects <home>/.local/share/Vesk/Ventrix.
    const QString data = dataHome && !dataHome->isEmpty() ? *dataHome + "/Vesk/Ventrix" : defaultData();
    ASSERT_TRUE(QFileInfo::exists(configFile)) << configFile.toStdString();
    EXPECT_TRUE(QFileInfo(data + "/Demo vessel").isDir());
    EXPECT_TRUE(QFileInfo(data + "/Office").isDir());
    // The script's standard output must name the configuration file it wrote.
    EXPECT_TRUE(r.out.contains(configFile)) << r.out.toStdString();

    // The PATH values as written, each with its trailing "/".
    const QJsonObject aliases = QJsonDocument::fromJson(readBytes(configFile)).object()["aliases"].toObject();
    // QJsonObject keys come back sorted, so an exact match means exactly these two aliases and no
    // others.
    EXPECT_EQ(aliases.keys(), (QStringList{"QVN", "QVNMaster"}));
    EXPECT_EQ(aliases["QVN"].toObject()["PATH"].toString(), data + "/Demo vessel/");
    EXPECT_EQ(aliases["QVNMaster"].toObject()["PATH"].toString(), data + "/Office/");

    // And as the program sees them with the same environment.
    ScopedEnv envHome("HOME", home);
    ScopedEnv envConfig("XDG_CONFIG_HOME", configHome);
    ScopedEnv envDirs("XDG_CONFIG_DIRS", systemDirs);
    // The configuration is read again under the environment the ScopedEnv lines set, so the
    // lookups below see what QVN would see on start.
    platform::db::reloadEngineConfig();
    EXPECT_EQ(platform::db::activeEngineConfigPath(), configFile);
    EXPECT_EQ(platform::db::engineAliasPath("QVN"), data + "/Demo vessel/");
    EXPECT_EQ(platform::db::engineAliasPath("QVNMaster"), data + "/Office/");
}

// Each case's name becomes its test name. OddCharacters puts quotes, a backslash, a tab, a
// non-ASCII letter and shell characters into both paths.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FirstRunConfigLayout,
    testing::Values(LayoutCase{"BothSet", "config", "data"}, LayoutCase{"NeitherSet", nullptr, nullptr},
                    LayoutCase{"BothEmpty", "", ""}, LayoutCase{"OnlyConfigSet", "config", nullptr},
                    LayoutCase{"OnlyDataSet", nullptr, "data"},
                    LayoutCase{"OddCharacters", "cfg \"quoted\" \\ back", "data\tü 'single' $HOME & ; x"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A relative XDG_DATA_HOME is passed; the alias must still point below HOME's default data folder.
TEST_F(FirstRunConfig, RelativeDataHomeFallsBackToTheDefault) {
    // A relative PATH would depend on the folder QVN starts in.
    const Result r = run(std::nullopt, QString("relative/data"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ScopedEnv envHome("HOME", home);
    ScopedEnv envConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv envDirs("XDG_CONFIG_DIRS", systemDirs);
    platform::db::reloadEngineConfig();
    EXPECT_EQ(platform::db::engineAliasPath("QVN"), defaultData() + "/Demo vessel/");
}

// The first run writes the file, and the program then changes an alias. The second run must print
// nothing and leave the changed bytes as they are.
TEST_F(FirstRunConfig, SecondRunLeavesTheFileAsItIs) {
    ASSERT_EQ(run(std::nullopt, std::nullopt).exitCode, 0);
    const QByteArray first = readBytes(userConfig());
    // The user re-points QVN at a vessel; the next start must keep it.
    ScopedEnv envHome("HOME", home);
    ScopedEnv envConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv envDirs("XDG_CONFIG_DIRS", systemDirs);
    platform::db::reloadEngineConfig();
    platform::db::setEngineAliasPath("QVN", root.filePath("ship"));
    const QByteArray changed = readBytes(userConfig());
    ASSERT_NE(changed, first);

    const Result again = run(std::nullopt, std::nullopt);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(readBytes(userConfig()), changed);
}

struct ExistingCase {
    const char* name;
    QByteArray content;
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstRunConfigExisting : public FirstRunConfig, public testing::WithParamInterface<ExistingCase> {};

// The cases are valid JSON naming another vessel, an empty object, an empty file and broken JSON.
// In each case the bytes stay, no demo folders appear, and the configuration folder holds only
// dbengine.json.
TEST_P(FirstRunConfigExisting, UsersFileIsNeverOverwritten) {
    writeBytes(userConfig(), GetParam().content);
    const Result r = run(std::nullopt, std::nullopt);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readBytes(userConfig()), GetParam().content);
    EXPECT_FALSE(QFileInfo::exists(defaultData())) << "no demo folders for an existing configuration";
    EXPECT_EQ(QDir(home + "/.config/Vesk").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"dbengine.json"})
        << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FirstRunConfigExisting,
    testing::Values(ExistingCase{"OtherVessel", R"({"aliases": {"QVN": {"PATH": "/ships/nordkap/"}}})"},
                    ExistingCase{"NoAliases", "{}"}, ExistingCase{"Empty", ""},
                    ExistingCase{"Damaged", "{\"aliases\": [not json"}),
    [](const testing::TestParamInfo<ExistingCase>& info) { return std::string(info.param.name); });

TEST_F(FirstRunConfig, LinkInPlaceOfTheFileIsKept) {
    ASSERT_TRUE(QDir().mkpath(home + "/.config/Vesk"));
    // The link points to a file that does not exist. The script must neither write through it,
    // which would create elsewhere.json, nor replace it with a regular file.
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere.json"), userConfig())); // dangling
    const Result r = run(std::nullopt, std::nullopt);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(userConfig()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("elsewhere.json")));
    EXPECT_FALSE(QFileInfo::exists(defaultData()));
}

TEST_F(FirstRunConfig, SystemWideConfigurationIsNotShadowed) {
    // QVN reads the system file while the user has none; a user file would hide it.
    const QString second = root.filePath("other-xdg");
    writeBytes(second + "/Vesk/dbengine.json", R"({"aliases": {"QVN": {"PATH": "/srv/vessel/"}}})");
    // XDG_CONFIG_DIRS is colon-separated. The first folder does not exist and only the second
    // holds a configuration, so the script must search past the first entry.
    systemDirs = root.filePath("empty-xdg") + ":" + second;
    const Result r = run(std::nullopt, std::nullopt);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(userConfig()));
    EXPECT_FALSE(QFileInfo::exists(defaultData()));
}

// An existing demo folder with data must keep its content while the configuration is still
// written.
TEST_F(FirstRunConfig, ExistingDemoFolderKeepsItsFiles) {
    writeBytes(defaultData() + "/Demo vessel/General.DB", "vessel data");
    const Result r = run(std::nullopt, std::nullopt);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(userConfig()));
    EXPECT_EQ(readBytes(defaultData() + "/Demo vessel/General.DB"), "vessel data");
}

// XDG_CONFIG_HOME names a regular file, so the Vesk folder cannot be made below it. A nonzero
// exit, a "first-run-config:" message and the unchanged file are expected.
TEST_F(FirstRunConfig, UnwritableConfigFolderFailsClearly) {
    const QString notAFolder = root.filePath("config-is-a-file");
    writeBytes(notAFolder, "x");
    const Result r = run(notAFolder, std::nullopt);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("first-run-config:")) << r.err.toStdString();
    EXPECT_EQ(readBytes(notAFolder), "x");
}

// HOME is unset although both XDG folders are given; the script must stop before writing any
// configuration.
TEST_F(FirstRunConfig, MissingHomeFailsClearly) {
    const Result r = run(root.filePath("config"), root.filePath("data"), std::nullopt);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("HOME is not set")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("config/Vesk/dbengine.json")));
}

// This reads run.sh as text: the configuration step must appear on a line of its own before the
// first mention of build/bin/QVN.
TEST(RunScript, SetsUpTheAliasesBeforeStartingQVN) {
    QFile script(RUN_SH_SCRIPT);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    const qsizetype config = text.indexOf("\n./scripts/first-run-config\n");
    const qsizetype start = text.indexOf("build/bin/QVN");
    ASSERT_GE(config, 0) << "run.sh no longer runs the configuration step";
    ASSERT_GE(start, 0);
    EXPECT_LT(config, start);
}

} // namespace
