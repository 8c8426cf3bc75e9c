// The engine configuration file: where it is read from, aliases and PATH, saving, changes on disk, damage.

#include "tests/platform/db/EngineConfigTestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <functional>
#include <sys/stat.h>

using namespace platform::db;
using platform::db::test::EngineConfigEnv;
using platform::os::ScopedEnv;

namespace {

using EngineConfig = EngineConfigEnv;

// With no user or system file, the active path is still the user file and reading finds no aliases
// rather than an error.
TEST_F(EngineConfig, WithoutAnyFileThereAreNoAliases) {
    EXPECT_EQ(activeEngineConfigPath(), userFile());
    EXPECT_TRUE(engineAliasNames().isEmpty());
    EXPECT_FALSE(engineHasAlias("QVN"));
    EXPECT_EQ(engineAliasPath("QVN"), std::nullopt);
}

TEST_F(EngineConfig, UserFileWhereXdgConfigHomeSaysElseUnderHome) {
    EXPECT_EQ(userEngineConfigPath(), userFile());
    // Unset only for this scope; the user file then falls back to .config/Vesk under the home
    // folder.
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(userEngineConfigPath(), dir_.filePath("home/.config/Vesk/dbengine.json"));
}

TEST_F(EngineConfig, AliasPathsGetATrailingSlash) {
    write(userFile(), R"({"aliases": {"QVN": {"PATH": "/data/vessel"}, "QVNMaster": {"PATH": "/data/office/"},
                          "Blank": {"PATH": ""}, "NoPath": {"DEFAULT DRIVER": "PARADOX"}}})");
    // path is nullopt for an alias that does not exist and empty for one without a usable path.
    struct Case {
        QString alias;
        std::optional<QString> path;
    };
    // Names match ignoring case; a slash is added only to a non-empty path that lacks one, and a
    // missing PATH reads as empty.
    const QList<Case> cases = {
        {"QVN", "/data/vessel/"}, {"qvn", "/data/vessel/"},  {"QVNMaster", "/data/office/"}, {"Blank", ""},
        {"NoPath", ""},           {"Unknown", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineAliasPath(c.alias), c.path) << c.alias.toStdString();
    QStringList names = engineAliasNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"Blank", "NoPath", "QVN", "QVNMaster"}));
    EXPECT_TRUE(engineHasAlias("qvnmaster"));
}

TEST_F(EngineConfig, SystemFilesAreReadOnlyWhenTheUserHasNone) {
    // Only a system file exists, so it is both read and reported as the active file.
    write(systemFile(2), aliases({{"QVN", "/sys2"}}));
    EXPECT_EQ(engineAliasPath("QVN"), "/sys2/");
    EXPECT_EQ(activeEngineConfigPath(), systemFile(2));

    write(systemFile(1), aliases({{"QVN", "/sys1"}})); // earlier in XDG_CONFIG_DIRS wins
    EXPECT_EQ(engineAliasPath("QVN"), "/sys1/");

    write(userFile(), aliases({{"Other", "/user"}})); // the user's file replaces the system's as a whole
    EXPECT_EQ(engineAliasPath("QVN"), std::nullopt);
    EXPECT_EQ(engineAliasPath("Other"), "/user/");
}

TEST_F(EngineConfig, SetAliasPathWritesTheUserFileAndKeepsTheRest) {
    // The alias lives only in a system file, so the save must carry that file's whole content into
    // the user file.
    write(systemFile(1), R"({"aliases": {"QVN": {"PATH": "/old", "DEFAULT DRIVER": "PARADOX"},
                                         "QVNMaster": {"PATH": "/office"}}})");
    // The name matches ignoring case and is saved under its existing spelling; the path is saved
    // as given, and reading adds the slash.
    setEngineAliasPath("qvn", "/data/new vessel");

    EXPECT_EQ(engineAliasPath("QVN"), "/data/new vessel/");
    EXPECT_EQ(engineAliasPath("QVNMaster"), "/office/");
    const QJsonObject saved = readJson(userFile()).value("aliases").toObject();
    EXPECT_EQ(saved.keys(), QStringList({"QVN", "QVNMaster"})); // the name keeps its case
    EXPECT_EQ(saved.value("QVN").toObject().value("PATH").toString(), "/data/new vessel");
    EXPECT_EQ(saved.value("QVN").toObject().value("DEFAULT DRIVER").toString(), "PARADOX");
    // The system file itself stays as it was.
    EXPECT_EQ(readJson(systemFile(1)).value("aliases").toObject().value("QVN").toObject().value("PATH"),
              "/old");
    // Nothing but the file is left in its folder (the save writes a new file and renames it).
    EXPECT_EQ(QDir(QFileInfo(userFile()).absolutePath()).entryList(QDir::Files),
              QStringList({"dbengine.json"}));
}

TEST_F(EngineConfig, SaveKeepsOtherContentOfTheUserFile) {
    // Keys other than aliases, such as version, survive a save.
    write(userFile(), R"({"version": 3, "aliases": {"QVN": {"PATH": "/a"}}})");
    setEngineAliasPath("QVN", "/b/");
    EXPECT_EQ(readJson(userFile()).value("version").toInt(), 3);
    EXPECT_EQ(engineAliasPath("QVN"), "/b/");
}

TEST_F(EngineConfig, SetAliasPathOfAnUnknownAliasIsRefused) {
    write(userFile(), aliases({{"QVN", "/a"}}));
    try {
        // An unknown alias throws with its name in quotes and changes nothing.
        setEngineAliasPath("Nope", "/x");
        FAIL() << "no error";
    } catch (const EEngineConfigError& e) {
        EXPECT_TRUE(e.message().contains("\"Nope\"")) << e.message().toStdString();
    }
    EXPECT_EQ(engineAliasPath("QVN"), "/a/");
}

TEST_F(EngineConfig, AddAliasCreatesTheFileAndRefusesDuplicates) {
    addEngineAlias("QVN", "/data/vessel");
    addEngineAlias("QVNMaster", "");
    EXPECT_TRUE(QFileInfo::exists(userFile()));
    EXPECT_EQ(engineAliasPath("QVN"), "/data/vessel/");
    EXPECT_EQ(engineAliasPath("QVNMaster"), "");
    // Duplicates are found ignoring case, and a blank name is refused; neither changes the
    // existing alias.
    EXPECT_THROW(addEngineAlias("qvn", "/other"), EEngineConfigError);
    EXPECT_THROW(addEngineAlias("  ", "/other"), EEngineConfigError);
    EXPECT_EQ(engineAliasPath("QVN"), "/data/vessel/");
}

TEST_F(EngineConfig, ChangesOnDiskAreSeen) {
    write(userFile(), aliases({{"QVN", "/data/aaa"}}));
    EXPECT_EQ(engineAliasPath("QVN"), "/data/aaa/");

    // Another process replaces the file by renaming a new one over it (same size, new inode).
    const QString other = dir_.filePath("other.json");
    // /data/bbb has the same length as /data/aaa, so the file's size alone would not show the
    // change.
    write(other, aliases({{"QVN", "/data/bbb"}}));
    ASSERT_TRUE(QFile::remove(userFile()));
    ASSERT_TRUE(QFile::rename(other, userFile()));
    EXPECT_EQ(engineAliasPath("QVN"), "/data/bbb/");

    // ... or writes it in place.
    write(userFile(), aliases({{"QVN", "/data/cccc"}}));
    // One byte longer, so here the same file name changes size.
    EXPECT_EQ(engineAliasPath("QVN"), "/data/cccc/");

    ASSERT_TRUE(QFile::remove(userFile()));
    // Once the file is gone there is no alias, not the last value read.
    EXPECT_EQ(engineAliasPath("QVN"), std::nullopt);
}

TEST_F(EngineConfig, DamagedFilesGiveAnErrorNamingTheFile) {
    // Cut-off JSON, a top-level array, aliases as an array, an alias as a string and a PATH as a
    // number.
    const QList<QByteArray> damaged = {
        "{\"aliases\": {\"QVN\": ",
        "[1, 2]",
        R"({"aliases": ["QVN"]})",
        R"({"aliases": {"QVN": "/data"}})",
        R"({"aliases": {"QVN": {"PATH": 5}}})",
    };
    for (const QByteArray& content : damaged) {
        write(userFile(), content);
        try {
            engineAliasNames();
            ADD_FAILURE() << "no error for " << content.constData();
        } catch (const EEngineConfigError& e) {
            EXPECT_TRUE(e.message().contains(userFile())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("damaged")) << e.message().toStdString();
        }
        // Every read and every write throws while the file stays damaged.
        EXPECT_THROW(engineAliasPath("QVN"), EEngineConfigError);
        EXPECT_THROW(setEngineAliasPath("QVN", "/x"), EEngineConfigError);
    }
    // A repaired file is read again, so the earlier error is not kept.
    write(userFile(), aliases({{"QVN", "/repaired"}}));
    EXPECT_EQ(engineAliasPath("QVN"), "/repaired/");
}

// A FIFO blocked the start and a link to /dev/zero ate memory; each is refused at once, naming the file.
TEST_F(EngineConfig, AFileThatIsNoRegularFileIsNamed) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile()).path()));
    // Each case pairs the text that must follow the file's name in the message with a maker of a
    // user file that is no regular file.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"is a FIFO", [this] { return ::mkfifo(QFile::encodeName(userFile()).constData(), 0600) == 0; }},
        {"is a device", [this] { return QFile::link("/dev/zero", userFile()); }},
    };
    for (const auto& [says, make] : cases) {
        // Made fresh each round and removed at its end, so the next case can create the file
        // again.
        ASSERT_TRUE(make());
        try {
            engineAliasNames();
            ADD_FAILURE() << "no error";
        } catch (const EEngineConfigError& e) {
            EXPECT_TRUE(
                e.message().startsWith("The database configuration file \"" + userFile() + "\" " + says))
                << e.message().toStdString();
        }
        EXPECT_THROW(setEngineAliasPath("QVN", "/x"), EEngineConfigError);
        ASSERT_TRUE(QFile::remove(userFile()));
    }
}

TEST_F(EngineConfig, AnUnwritableFolderGivesAClearError) {
    // A regular file stands where the config folder should be, so no folder can be made under it.
    write(dir_.filePath("blocker"), "not a folder");
    ScopedEnv home("XDG_CONFIG_HOME", dir_.filePath("blocker"));
    try {
        addEngineAlias("QVN", "/data");
        FAIL() << "no error";
    } catch (const EEngineConfigError& e) {
        EXPECT_TRUE(e.message().contains(dir_.filePath("blocker"))) << e.message().toStdString();
    }
}

} // namespace
