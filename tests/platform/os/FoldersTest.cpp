/*
 * Tests the folder helpers: the program folder and its override, the temporary folder chosen from
 * TEMP and TMPDIR, private (0700) and ordinary folder creation with their error messages, and a
 * probe of whether a folder can be written. They also cover path joining, case-insensitive lookup
 * and rename, and the choice of a log folder. Environment variables and the program folder are set
 * through ScopedEnv and ScopedProgramFolder objects that live as long as the test. Most tests work
 * inside their own QTemporaryDir. Tests that change the current folder set it back before checking
 * results.
 */
#include "platform/os/Folders.h"
#include "tests/platform/os/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using platform::os::ScopedEnv;

namespace platform::os {
namespace {

using test::ScopedProgramFolder;
using test::writeFile;

// Masking with 07777 keeps only the permission bits, so a directory compares equal to 0700. A
// failed stat is reported, and the zeroed struct then gives 0.
int modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

TEST(ProgramFolderTest, IsTheExecutablesFolderWithTrailingSlash) {
    // canonicalPath resolves links, so the expected value is the resolved executable folder with
    // one trailing slash.
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + "/";
    EXPECT_EQ(ProgramFolder(), expected);
}

TEST(ProgramFolderTest, OverrideAddsSlashAndEmptyRestores) {
    const QString real = ProgramFolder();
    // An override gets one trailing slash added, one already present is not doubled, and an empty
    // override brings back the executable's folder.
    setProgramFolder("/opt/ventrix");
    EXPECT_EQ(ProgramFolder(), "/opt/ventrix/");
    setProgramFolder("/opt/other/");
    EXPECT_EQ(ProgramFolder(), "/opt/other/");
    setProgramFolder({});
    EXPECT_EQ(ProgramFolder(), real);
}

// std::nullopt means the variable is unset, which the cases keep apart from an empty string.
struct TempPathCase {
    std::optional<QString> temp;
    std::optional<QString> tmpdir;
    QString expected;
};

// Values are cut to 20 characters so the 257-character case stays readable when googletest names a
// failing parameter.
void PrintTo(const TempPathCase& c, std::ostream* os) {
    const auto show = [](const std::optional<QString>& v) {
        return v ? "\"" + v->left(20).toStdString() + "\"" : "unset";
    };
    *os << "TEMP=" << show(c.temp) << " TMPDIR=" << show(c.tmpdir);
}

class GetTempPathTest : public testing::TestWithParam<TempPathCase> {};

TEST_P(GetTempPathTest, PicksFirstUsableVariable) {
    const TempPathCase& c = GetParam();
    ScopedEnv temp("TEMP", c.temp);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(GetTempPath(), c.expected);
}

// TEMP wins over TMPDIR, and an empty value counts as unset. A 257-character TEMP is passed over
// for TMPDIR, but a 256-character one ("/" plus 255) is kept. With neither usable, the result is
// /tmp/.
INSTANTIATE_TEST_SUITE_P(
    Variables, GetTempPathTest,
    testing::Values(TempPathCase{"/var/t", "/x", "/var/t/"}, TempPathCase{"/var/t/", std::nullopt, "/var/t/"},
                    TempPathCase{std::nullopt, "/srv/tmp", "/srv/tmp/"},
                    TempPathCase{"", "/srv/tmp", "/srv/tmp/"},
                    TempPathCase{std::nullopt, std::nullopt, "/tmp/"}, TempPathCase{"", "", "/tmp/"},
                    TempPathCase{QString(257, u'a'), "/srv/tmp", "/srv/tmp/"},
                    TempPathCase{"/" + QString(255, u'a'), std::nullopt, "/" + QString(255, u'a') + "/"}));

// The missing parent gets mode 0700 as well as the leaf, not only the last folder made.
TEST(MakePrivateFolderTest, CreatesParentsWithMode0700) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/QVN/Datalogger";
    EXPECT_EQ(makePrivateFolder(target), target + "/");
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(modeOf(dir.path() + "/QVN"), 0700);
    EXPECT_EQ(modeOf(target), 0700);
}

// An existing 0755 folder is narrowed to 0700, its contents stay, and a trailing slash in the
// input gives the same result as without.
TEST(MakePrivateFolderTest, ExistingFolderIsMadePrivateAndKept) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/shared";
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    writeFile(target + "/keep.txt");
    EXPECT_EQ(makePrivateFolder(target + "/"), target + "/");
    EXPECT_EQ(modeOf(target), 0700);
    EXPECT_TRUE(QFileInfo::exists(target + "/keep.txt"));
}

// The temporary path may pass through a link, so the expectation uses its canonical form. The
// current folder is restored before the check so a failure cannot leave the process elsewhere.
TEST(MakePrivateFolderTest, RelativePathBecomesAbsolute) {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString made = makePrivateFolder("a/b");
    QDir::setCurrent(old);
    EXPECT_EQ(made, QDir(dir.path()).canonicalPath() + "/a/b/");
}

// A plain file at the target fails with a message that names the path and says "in the way". A
// path below that file fails too.
TEST(MakePrivateFolderTest, FileInTheWayRaisesClearError) {
    QTemporaryDir dir;
    writeFile(dir.path() + "/QVN");
    try {
        makePrivateFolder(dir.path() + "/QVN");
        FAIL() << "no exception";
    } catch (const FolderError& e) {
        EXPECT_TRUE(e.message().contains(dir.path() + "/QVN")) << e.what();
        EXPECT_TRUE(e.message().contains("in the way")) << e.what();
    }
    EXPECT_THROW(makePrivateFolder(dir.path() + "/QVN/below"), FolderError);
}

// The message names the first folder that could not be made, the parent, rather than the full
// target.
TEST(MakePrivateFolderTest, FolderThatCannotBeMadeRaises) {
    // Nobody, not even root, can make folders in /proc.
    try {
        makePrivateFolder("/proc/ventrix-no-such/QVN");
        FAIL() << "no exception";
    } catch (const FolderError& e) {
        EXPECT_TRUE(e.message().startsWith("Unable to create the folder \"/proc/ventrix-no-such\""))
            << e.what();
    }
}

TEST(MakePrivateFolderTest, EmptyPathRaises) {
    EXPECT_THROW(makePrivateFolder(""), FolderError);
}

// Every user gets a private folder of their own under the same temporary folder: the first user's folder
// must not shut out the next.
TEST(PrivateTempFolderTest, IsPerUserUnderTheTemporaryFolder) {
    QTemporaryDir temp;
    ScopedEnv tempVar("TEMP", temp.path());
    const QString folder = privateTempFolder();
    // The per-user folder is QVN- followed by the effective user id, under TEMP, with a trailing
    // slash.
    EXPECT_EQ(folder, temp.path() + QStringLiteral("/QVN-%1/").arg(::geteuid()));
    // What another user's start left: a "QVN" entry we may not use does not matter.
    writeFile(temp.path() + "/QVN");
    EXPECT_EQ(makePrivateFolder(folder), folder);
    EXPECT_EQ(modeOf(folder), 0700);
}

// makeFolder makes missing parents without checking modes, and returns an existing folder with one
// trailing slash.
TEST(MakeFolderTest, CreatesParentsAsOrdinaryFolders) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/vessel/new";
    EXPECT_EQ(makeFolder(target), target + "/");
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(makeFolder(target + "/"), target + "/") << "an existing folder is kept";
}

TEST(MakeFolderTest, SaysWhyAFolderCannotBeMade) {
    QTemporaryDir dir;
    writeFile(dir.path() + "/vessel");
    struct Case {
        QString path;
        QString named;  // the folder the message names
        QString reason; // what it says about it
    };
    // Each case names the first component that blocks the path. A trailing slash and a missing
    // level below the file still name the file itself, and under /proc the message names the
    // parent that cannot be made.
    for (const Case& c :
         {Case{dir.path() + "/vessel", dir.path() + "/vessel", "a file of that name is in the way"},
          Case{dir.path() + "/vessel/new/", dir.path() + "/vessel", "a file of that name is in the way"},
          Case{"/proc/ventrix-no-such/data", "/proc/ventrix-no-such", "Check that its parent folder"}}) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            makeFolder(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const FolderError& e) {
            EXPECT_TRUE(e.message().contains("\"" + c.named + "\"")) << e.what();
            EXPECT_TRUE(e.message().contains(c.reason)) << e.what();
        }
    }
}

TEST(FolderWriteProblemTest, EmptyForAWritableFolderElseTheReason) {
    QTemporaryDir dir;
    // An empty string means the folder can be written, and the probe leaves no entry behind,
    // hidden ones included.
    EXPECT_EQ(folderWriteProblem(dir.path()), QString());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe leaves nothing behind";
    // Nobody, not even root, may make files in /sys, and nothing in a folder that does not exist.
    EXPECT_EQ(folderWriteProblem("/sys"), QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_EQ(folderWriteProblem(dir.path() + "/gone"), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

struct JoinCase {
    QString folder;
    QString name;
    QString expected;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << '"' << c.folder.toStdString() << "\" + \"" << c.name.toStdString() << '"';
}

class JoinPathTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, JoinsWithOneSlash) {
    EXPECT_EQ(joinPath(GetParam().folder, GetParam().name), GetParam().expected);
}

// Exactly one slash joins the parts, and backslashes become slashes in both folder and name. An
// empty folder leaves the name as it is, and an empty name gives the folder with a trailing slash.
INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         testing::Values(JoinCase{"/data", "General.DB", "/data/General.DB"},
                                         JoinCase{"/data/", "General.DB", "/data/General.DB"},
                                         JoinCase{"/data/", "/General.DB", "/data/General.DB"},
                                         JoinCase{"/tmp/", "QVN\\Datalogger", "/tmp/QVN/Datalogger"},
                                         JoinCase{"/tmp/", "QVN\\", "/tmp/QVN/"},
                                         JoinCase{"C:\\data\\", "x", "C:/data/x"},
                                         JoinCase{"", "x.db", "x.db"}, JoinCase{"/data", "", "/data/"}));

class CaseInsensitiveFilesTest : public testing::Test {
protected:
    // The fixture's entries use mixed case, so a lookup in any other spelling exercises the
    // matching of every component.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        writeFile(root + "/General.DB");
        ASSERT_TRUE(QDir(root).mkdir("Help"));
        writeFile(root + "/Help/qvn_help.html");
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(CaseInsensitiveFilesTest, FindsEntryIgnoringCase) {
    // Each component matches ignoring case, and backslashes count as separators. The result has
    // the on-disk spelling, and folders are found as well as files.
    EXPECT_EQ(findFileCaseInsensitive(root, "General.DB"), root + "/General.DB");
    EXPECT_EQ(findFileCaseInsensitive(root, "general.db"), root + "/General.DB");
    EXPECT_EQ(findFileCaseInsensitive(root + "/", "GENERAL.db"), root + "/General.DB");
    EXPECT_EQ(findFileCaseInsensitive(root, "help/QVN_HELP.HTML"), root + "/Help/qvn_help.html");
    EXPECT_EQ(findFileCaseInsensitive(root, "HELP\\qvn_help.html"), root + "/Help/qvn_help.html");
    EXPECT_EQ(findFileCaseInsensitive(root, "help"), root + "/Help");
}

TEST_F(CaseInsensitiveFilesTest, MissingGivesEmpty) {
    // Only whole names match, so an added suffix or a missing letter gives empty, as do an empty
    // name and a missing root.
    EXPECT_TRUE(findFileCaseInsensitive(root, "General.DB.old").isEmpty());
    EXPECT_TRUE(findFileCaseInsensitive(root, "Genera.DB").isEmpty());
    EXPECT_TRUE(findFileCaseInsensitive(root, "nohelp/qvn_help.html").isEmpty());
    EXPECT_TRUE(findFileCaseInsensitive(root, "").isEmpty());
    EXPECT_TRUE(findFileCaseInsensitive(root + "/absent", "General.DB").isEmpty());
}

TEST_F(CaseInsensitiveFilesTest, ExactMatchPreferredOverOtherCase) {
    // With three names that differ only in case, an exact spelling always wins. Otherwise
    // GENERAL.DB is picked, because uppercase letters sort before lowercase ones in name order.
    writeFile(root + "/general.db", "lower");
    writeFile(root + "/GENERAL.DB", "upper");
    EXPECT_EQ(findFileCaseInsensitive(root, "general.db"), root + "/general.db");
    EXPECT_EQ(findFileCaseInsensitive(root, "GENERAL.DB"), root + "/GENERAL.DB");
    EXPECT_EQ(findFileCaseInsensitive(root, "General.DB"), root + "/General.DB");
    // No exact match: the first in name order, so the answer never depends on the folder's order.
    EXPECT_EQ(findFileCaseInsensitive(root, "general.DB"), root + "/GENERAL.DB");
}

TEST_F(CaseInsensitiveFilesTest, FileExistsIgnoresCaseInEveryComponent) {
    EXPECT_TRUE(fileExistsCaseInsensitive(root + "/General.db"));
    EXPECT_TRUE(fileExistsCaseInsensitive(root + "/help/QVN_Help.html"));
    // Every component comes back in its on-disk spelling, including the folder Help.
    EXPECT_EQ(existingPathCaseInsensitive(root + "/HELP/QVN_Help.html"), root + "/Help/qvn_help.html");
    EXPECT_FALSE(fileExistsCaseInsensitive(root + "/Generals.db"));
    EXPECT_FALSE(fileExistsCaseInsensitive(""));
}

TEST_F(CaseInsensitiveFilesTest, RelativePathIsResolvedFromCurrentFolder) {
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    // A relative path stays relative, in its on-disk spelling, instead of being made absolute.
    const QString found = existingPathCaseInsensitive("general.db");
    QDir::setCurrent(old);
    EXPECT_EQ(found, "General.DB");
}

TEST_F(CaseInsensitiveFilesTest, RenameFindsSourceIgnoringCase) {
    // The source is found ignoring case, while the new name is used exactly as given.
    ASSERT_TRUE(renameCaseInsensitive(root + "/general.db", root + "/General.DB.old"));
    EXPECT_FALSE(QFileInfo::exists(root + "/General.DB"));
    EXPECT_TRUE(QFileInfo::exists(root + "/General.DB.old"));
}

TEST_F(CaseInsensitiveFilesTest, RenameIntoFolderFoundIgnoringCase) {
    // The target's folder component is also matched ignoring case.
    ASSERT_TRUE(renameCaseInsensitive(root + "/General.DB", root + "/HELP/Moved.DB"));
    EXPECT_TRUE(QFileInfo::exists(root + "/Help/Moved.DB"));
}

TEST_F(CaseInsensitiveFilesTest, RenameChangingOnlyCaseIsAllowed) {
    // A target that differs from the source only in case is not refused as an existing file.
    // Afterwards only the new spelling is left in the folder.
    ASSERT_TRUE(renameCaseInsensitive(root + "/General.DB", root + "/general.db"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{"general.db"});
}

TEST_F(CaseInsensitiveFilesTest, RenameRefusesToOverwriteOrInventSource) {
    writeFile(root + "/ErrLog.db", "keep");
    // A file matching the target ignoring case blocks the rename and both files stay untouched. A
    // missing source or a missing target folder also gives false.
    EXPECT_FALSE(renameCaseInsensitive(root + "/General.DB", root + "/ERRLOG.DB"));
    EXPECT_TRUE(QFileInfo::exists(root + "/General.DB"));
    QFile kept(root + "/ErrLog.db");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep");
    EXPECT_FALSE(renameCaseInsensitive(root + "/Missing.DB", root + "/Other.DB"));
    EXPECT_FALSE(renameCaseInsensitive(root + "/General.DB", root + "/nofolder/Other.DB"));
}

// With a writable program folder, logs go there with a trailing slash.
TEST(WritableLogFolderTest, ProgramFolderWhenWritable) {
    QTemporaryDir program;
    ScopedProgramFolder folder(program.path());
    EXPECT_EQ(writableLogFolder(), program.path() + "/");
}

TEST(WritableLogFolderTest, TheVariableNamesTheFolderBeforeTheProgramFolder) {
    QTemporaryDir program;
    QTemporaryDir logs;
    ScopedProgramFolder folder(program.path());
    // The variable's folder wins over a writable program folder and is created if it is missing.
    ScopedEnv variable(kLogFolderVariable, logs.path() + "/comm");
    EXPECT_EQ(writableLogFolder(), logs.path() + "/comm/");
    EXPECT_TRUE(QFileInfo(logs.path() + "/comm").isDir());
}

TEST(WritableLogFolderTest, StateFolderWhenProgramFolderIsNotWritable) {
    QTemporaryDir program;
    QTemporaryDir state;
    // A folder that does not exist cannot be written, whoever runs the test.
    ScopedProgramFolder folder(program.path() + "/gone");
    ScopedEnv xdgState("XDG_STATE_HOME", state.path());
    const QString log = writableLogFolder();
    // When the program folder cannot be written, the log folder is XDG_STATE_HOME plus a fixed
    // subpath, created with mode 0700.
    EXPECT_EQ(log, state.path() + "/Vesk/Ventrix/");
    EXPECT_TRUE(QFileInfo(log).isDir());
    EXPECT_EQ(modeOf(log), 0700);
}

TEST(WritableLogFolderTest, HomeStateFolderWithoutXdgStateHome) {
    QTemporaryDir program;
    QTemporaryDir home;
    ScopedProgramFolder folder(program.path() + "/gone");
    ScopedEnv xdgState("XDG_STATE_HOME", std::nullopt);
    ScopedEnv homeVar("HOME", home.path());
    const QString log = writableLogFolder();
    // With XDG_STATE_HOME unset, .local/state under HOME takes its place.
    EXPECT_EQ(log, home.path() + "/.local/state/Vesk/Ventrix/");
    EXPECT_TRUE(QFileInfo(log).isDir());
}

} // namespace
} // namespace platform::os
