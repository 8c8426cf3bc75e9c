/*
 * Tests Registry, which keeps settings in an INI-style file found through the XDG configuration
 * paths. Root values go to the [General] group, a subkey becomes a group, reads fall back from the
 * user file to the system file, and writes go to the user file only. The fixture points
 * XDG_CONFIG_HOME and XDG_CONFIG_DIRS at two temporary folders and calls reloadPaths so Registry
 * uses them; ReloadRegistryPathsOnExit reloads again after ScopedEnv has put the environment back.
 * Typed reads raise RegistryError, naming the setting and the file, when the stored text does not
 * parse or the file is not a regular file.
 */
#include "platform/os/Registry.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using platform::os::ScopedEnv;

namespace platform::os {
namespace {

using test::writeFile;

// Reloads the settings paths when the test ends, after the environment has been put back.
struct ReloadRegistryPathsOnExit {
    ~ReloadRegistryPathsOnExit() { Registry::reloadPaths(); }
};

class RegistryTest : public testing::Test {
protected:
    // The constructor body runs after every member is built, so both ScopedEnv values are already
    // set when the paths are reloaded.
    RegistryTest() { Registry::reloadPaths(); }

    // Both paths are the same relative file, one under the user folder and one under the system
    // folder.
    QString userFile() const { return userDir.path() + "/Vesk/Ventrix.conf"; }
    QString systemFile() const { return systemDir.path() + "/Vesk/Ventrix.conf"; }

    void writeConf(const QString& path, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, text);
    }
    // Gives an empty string when the file does not exist, so any contains check then fails.
    QString userText() const {
        QFile file(userFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first, so it is destroyed last, after both ScopedEnv members have restored the
    // environment.
    ReloadRegistryPathsOnExit reload;
    QTemporaryDir userDir;
    QTemporaryDir systemDir;
    // Built after the folders they name, since members are initialised in declaration order.
    ScopedEnv home{"XDG_CONFIG_HOME", userDir.path()};
    ScopedEnv dirs{"XDG_CONFIG_DIRS", systemDir.path()};
};

TEST_F(RegistryTest, UserFileFollowsXdgConfigHome) {
    EXPECT_EQ(Registry::userFileName(), userFile());
}

TEST_F(RegistryTest, MissingValuesGiveDefaults) {
    Registry registry;
    // Defaults come back without the user file being created.
    EXPECT_EQ(registry.readString("ExportDir", "none"), "none");
    EXPECT_EQ(registry.readInteger("ProgramMode", 3), 3);
    EXPECT_TRUE(registry.readBool("ToolBoxDocked", true));
    EXPECT_DOUBLE_EQ(registry.readDouble("Ratio", 1.5), 1.5);
    EXPECT_FALSE(registry.valueExists("ProgramMode"));
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(RegistryTest, RootValuesGoToGeneralGroupOfUserFile) {
    Registry registry;
    registry.writeInteger("ProgramMode", 3);
    registry.writeString("DataExportDir", "/home/ship/export");
    // Keys are sorted within the group: DataExportDir comes before ProgramMode although it was
    // written second.
    EXPECT_TRUE(userText().contains("[General]\nDataExportDir=/home/ship/export\nProgramMode=3\n"))
        << userText().toStdString();
    // Fresh Registry objects read back what another one wrote.
    EXPECT_EQ(Registry().readInteger("ProgramMode"), 3);
    EXPECT_EQ(Registry().readString("DataExportDir"), "/home/ship/export");
}

TEST_F(RegistryTest, SubkeyIsAGroup) {
    Registry("SerialPorts").writeString("COM1", "/dev/pts/7");
    EXPECT_TRUE(userText().contains("[SerialPorts]\nCOM1=/dev/pts/7\n")) << userText().toStdString();
    EXPECT_EQ(Registry("SerialPorts").readString("COM1"), "/dev/pts/7");
    // Leading and trailing backslashes in the subkey are stripped, so this names the same group.
    EXPECT_EQ(Registry("\\SerialPorts\\").readString("COM1"), "/dev/pts/7");
    EXPECT_FALSE(Registry().valueExists("COM1"));
    EXPECT_FALSE(Registry("Other").valueExists("COM1"));
}

TEST_F(RegistryTest, ReadsHandWrittenFile) {
    writeConf(userFile(), "[General]\nProgramMode=4\nDevelopmentPC=true\nHeight=600\n\n"
                          "[SerialPorts]\nCOM2=/dev/ttyUSB0\n");
    Registry root;
    EXPECT_EQ(root.readInteger("ProgramMode"), 4);
    EXPECT_TRUE(root.readBool("DevelopmentPC"));
    EXPECT_EQ(root.readInteger("Height"), 600);
    EXPECT_EQ(Registry("SerialPorts").readString("COM2"), "/dev/ttyUSB0");
}

TEST_F(RegistryTest, FallsBackToSystemScope) {
    // ProgramMode exists only in the system file and is read from there. DevelopmentPC is in both,
    // and the user value wins.
    writeConf(systemFile(), "[General]\nProgramMode=2\nDevelopmentPC=false\n");
    writeConf(userFile(), "[General]\nDevelopmentPC=true\n");
    Registry registry;
    EXPECT_EQ(registry.readInteger("ProgramMode", 0), 2);
    EXPECT_TRUE(registry.valueExists("ProgramMode"));
    EXPECT_TRUE(registry.readBool("DevelopmentPC"));
}

TEST_F(RegistryTest, WritesGoToUserScopeOnly) {
    writeConf(systemFile(), "[General]\nProgramMode=2\n");
    Registry().writeInteger("ProgramMode", 5);
    EXPECT_EQ(Registry().readInteger("ProgramMode"), 5);
    QFile system(systemFile());
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    // The system file stays byte for byte as written.
    EXPECT_EQ(system.readAll(), "[General]\nProgramMode=2\n");
}

TEST_F(RegistryTest, DeleteValueRemovesUserValueAndSystemShowsThrough) {
    writeConf(systemFile(), "[General]\nProgramMode=2\n");
    Registry registry;
    registry.writeInteger("ProgramMode", 5);
    registry.writeString("Left", "10");
    // Removing the user value lets the system value show through. Deleting a value never written,
    // or an empty name, is accepted without error.
    registry.deleteValue("ProgramMode");
    EXPECT_EQ(registry.readInteger("ProgramMode"), 2);
    registry.deleteValue("Left");
    EXPECT_FALSE(registry.valueExists("Left"));
    registry.deleteValue("NeverWritten");
    registry.deleteValue("");
    EXPECT_FALSE(userText().contains("ProgramMode")) << userText().toStdString();
}

TEST_F(RegistryTest, DeleteInSubkeyLeavesOtherKeys) {
    Registry ports("SerialPorts");
    ports.writeString("COM1", "/dev/a");
    ports.writeString("COM2", "/dev/b");
    Registry().writeString("COM1", "root");
    ports.deleteValue("COM1");
    EXPECT_FALSE(ports.valueExists("COM1"));
    EXPECT_EQ(ports.readString("COM2"), "/dev/b");
    EXPECT_EQ(Registry().readString("COM1"), "root");
}

TEST_F(RegistryTest, TypedValuesRoundTrip) {
    Registry registry("Window");
    registry.writeInteger("Left", -120);
    registry.writeBool("Docked", true);
    registry.writeBool("Maximised", false);
    // Doubles round trip exactly, 0.1 is written in its short form, and text with quotes, commas,
    // equals signs, semicolons and non-ASCII letters comes back unchanged. An empty string still
    // counts as existing.
    registry.writeDouble("Zoom", 0.1);
    registry.writeDouble("Big", -1.25e300);
    registry.writeString("Title", "Ventrix, \"ship\" = ME1; ñ");
    registry.writeString("Empty", "");
    EXPECT_EQ(registry.readInteger("Left"), -120);
    EXPECT_TRUE(registry.readBool("Docked"));
    EXPECT_FALSE(registry.readBool("Maximised", true));
    EXPECT_EQ(registry.readDouble("Zoom"), 0.1);
    EXPECT_EQ(registry.readDouble("Big"), -1.25e300);
    EXPECT_EQ(registry.readString("Title"), "Ventrix, \"ship\" = ME1; ñ");
    EXPECT_TRUE(registry.valueExists("Empty"));
    EXPECT_EQ(registry.readString("Empty", "default"), "");
    EXPECT_TRUE(userText().contains("Zoom=0.1\n")) << userText().toStdString();
}

TEST_F(RegistryTest, NumbersIgnoreTheLocale) {
    const QLocale old;
    // Under this locale 2.5 would be formatted as 2,5. The default locale is restored before the
    // checks, so a failure leaves no changed locale for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    Registry().writeDouble("Ratio", 2.5);
    const double read = Registry().readDouble("Ratio");
    QLocale::setDefault(old);
    EXPECT_EQ(read, 2.5);
    EXPECT_TRUE(userText().contains("Ratio=2.5\n")) << userText().toStdString();
}

// One stored text, and which typed read should refuse it.
struct BadValueCase {
    const char* text;
    const char* kind; // which read is tried
};

void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << c.kind << " \"" << c.text << '"';
}

class RegistryBadValueTest : public RegistryTest, public testing::WithParamInterface<BadValueCase> {};

TEST_P(RegistryBadValueTest, RaisesNamingTheSetting) {
    // Each case must throw RegistryError, with a message that quotes group/key and names the user
    // file.
    writeConf(userFile(), QByteArray("[Window]\nValue=") + GetParam().text + "\n");
    Registry registry("Window");
    const QString kind = GetParam().kind;
    try {
        if (kind == "int")
            registry.readInteger("Value");
        else if (kind == "bool")
            registry.readBool("Value");
        else
            registry.readDouble("Value");
        FAIL() << "no exception for " << GetParam().text;
    } catch (const RegistryError& e) {
        EXPECT_TRUE(e.message().contains("\"Window/Value\"")) << e.what();
        EXPECT_TRUE(e.message().contains(userFile())) << e.what();
    }
}

// Refused texts: letters, a fraction, a number too big for int and an empty text for int; yes and
// 2 for bool; a comma decimal and letters for double. The name generator gives each case a
// readable name built from its kind and index.
INSTANTIATE_TEST_SUITE_P(Values, RegistryBadValueTest,
                         testing::Values(BadValueCase{"abc", "int"}, BadValueCase{"1.5", "int"},
                                         BadValueCase{"99999999999", "int"}, BadValueCase{"", "int"},
                                         BadValueCase{"yes", "bool"}, BadValueCase{"2", "bool"},
                                         BadValueCase{"1,5", "double"}, BadValueCase{"x", "double"}),
                         [](const testing::TestParamInfo<BadValueCase>& info) {
                             return std::string(info.param.kind) + "_" + std::to_string(info.index);
                         });

// A number outside the range gets the message a text gets, naming the range.
TEST_F(RegistryTest, IntegerInRangeRefusesTextAndNumbersOutsideAlike) {
    struct Case {
        const char* text;
        std::optional<int> value; // nullopt: refused
    };
    // Only 0 to 5 inclusive pass, and the blanks around 5 are trimmed. 6, 99, 256, -1, text and
    // the empty string all raise the same message, with the trimmed text in it.
    const Case cases[] = {{"0", 0},
                          {" 5 ", 5},
                          {"3", 3},
                          {"6", std::nullopt},
                          {"99", std::nullopt},
                          {"256", std::nullopt},
                          {"-1", std::nullopt},
                          {"abc", std::nullopt},
                          {"", std::nullopt}};
    // One file with every case: QSettings may not see a rewrite of the same size within a second.
    QByteArray conf = "[General]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        conf += "Mode" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    writeConf(userFile(), conf);
    const Registry registry;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString name = QStringLiteral("Mode%1").arg(i);
        SCOPED_TRACE(c.text);
        try {
            const int value = registry.readIntegerInRange(name, 0, 5);
            EXPECT_EQ(std::optional<int>(value), c.value);
        } catch (const RegistryError& e) {
            EXPECT_FALSE(c.value) << e.what();
            // A root value is named by its key alone, without the General group.
            EXPECT_EQ(e.message(),
                      QStringLiteral("The setting \"%1\" holds \"%2\", which is not a whole number "
                                     "from 0 to 5. Correct or delete it in \"%3\".")
                          .arg(name, QString::fromLatin1(c.text).trimmed(), userFile()));
        }
    }
    EXPECT_EQ(registry.readIntegerInRange("Missing", 0, 5, 2), 2) << "a missing value gives the default";
}

TEST_F(RegistryTest, ReadsToleratesBlanksAndCase) {
    // Blanks are trimmed, TRUE matches ignoring case, 0 reads as false, and exponent notation is
    // accepted for doubles.
    writeConf(userFile(), "[General]\nA= 7 \nB=TRUE\nC=0\nD= 1e3\n");
    Registry registry;
    EXPECT_EQ(registry.readInteger("A"), 7);
    EXPECT_TRUE(registry.readBool("B"));
    EXPECT_FALSE(registry.readBool("C", true));
    EXPECT_EQ(registry.readDouble("D"), 1000.0);
}

TEST_F(RegistryTest, UnwritableUserFolderRaisesOnWrite) {
    // A file where the Vesk folder should be: nobody can write the settings file, not even root.
    writeFile(userDir.path() + "/Vesk");
    try {
        Registry().writeInteger("ProgramMode", 1);
        FAIL() << "no exception";
    } catch (const RegistryError& e) {
        // The message quotes the key, names the file it could not save, and begins with Unable to
        // save.
        EXPECT_TRUE(e.message().contains("\"ProgramMode\"")) << e.what();
        EXPECT_TRUE(e.message().contains(userFile())) << e.what();
        EXPECT_TRUE(e.message().startsWith("Unable to save")) << e.what();
    }
    // Deleting what is not there changes nothing, so nothing can fail.
    EXPECT_NO_THROW(Registry().deleteValue("ProgramMode"));
}

TEST_F(RegistryTest, ReloadPathsFollowsAChangedEnvironment) {
    // After XDG_CONFIG_HOME moves and the paths reload, the old value is not seen. Once the
    // variable is restored and the paths reload again, it is seen.
    Registry().writeString("Where", "first");
    QTemporaryDir other;
    {
        ScopedEnv moved("XDG_CONFIG_HOME", other.path());
        Registry::reloadPaths();
        EXPECT_EQ(Registry::userFileName(), other.path() + "/Vesk/Ventrix.conf");
        EXPECT_FALSE(Registry().valueExists("Where"));
    }
    Registry::reloadPaths();
    EXPECT_EQ(Registry().readString("Where"), "first");
}

TEST_F(RegistryTest, ReloadPathsUsesHomeConfigWithoutXdgConfigHome) {
    QTemporaryDir homeDir;
    // Without XDG_CONFIG_HOME, the user file falls under HOME/.config.
    ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVar("HOME", homeDir.path());
    Registry::reloadPaths();
    EXPECT_EQ(Registry::userFileName(), homeDir.path() + "/.config/Vesk/Ventrix.conf");
}

// A FIFO or a link to a device in place of a settings file blocked every read, and an unreadable file read
// as empty; each now raises an error that names the file, for reads and writes alike.
TEST_F(RegistryTest, ASettingsFileThatIsNoFileIsNamed) {
    // Runs once with the FIFO as the user file and once as the system file. Each is removed before
    // the next pass, so only one FIFO exists at a time.
    for (const bool system : {false, true}) {
        const QString path = system ? systemFile() : userFile();
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        try {
            Registry().readInteger("ProgramMode");
            ADD_FAILURE() << "read";
        } catch (const RegistryError& e) {
            EXPECT_TRUE(e.message().contains(path + "\" is a FIFO")) << e.what();
        }
        // Writing through a subkey must raise as well.
        EXPECT_THROW(Registry("SerialPorts").writeString("COM1", "/dev/ttyS0"), RegistryError);
        ASSERT_TRUE(QFile::remove(path));
    }
    // A symbolic link to a character device in place of the user file also raises, even for
    // valueExists.
    ASSERT_TRUE(QFile::link("/dev/zero", userFile()));
    EXPECT_THROW(Registry().valueExists("ProgramMode"), RegistryError);
}

} // namespace
} // namespace platform::os
