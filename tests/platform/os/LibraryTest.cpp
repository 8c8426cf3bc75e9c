/*
 * Tests Library, which maps a stored plug-in name such as a .dll name to a .so file in the program
 * folder, matched ignoring case, then loads it through the dynamic loader and resolves symbols.
 * The fixture copies a prebuilt test library into a temporary program folder. loaderHolds asks
 * dlopen with RTLD_NOLOAD whether the file is still mapped, which checks that unloading,
 * destruction and reloading really release it. Errors are read back through errorCode, an errno
 * value, and errorString, which names the file or symbol.
 */
#include "platform/os/Library.h"
#include "tests/platform/os/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>

namespace platform::os {
namespace {

using test::ScopedProgramFolder;
using test::writeFile;

// Whether the dynamic loader still has the file mapped (RTLD_NOLOAD never loads it).
bool loaderHolds(const QString& path) {
    // RTLD_NOLOAD gives a handle only if the file is already loaded, adding a reference. dlclose
    // drops that reference, so the check itself does not keep the file loaded.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// The copy's mixed-case name lets lookups by other spellings test the case-insensitive match.
// folder makes the temporary program folder current for the whole test.
class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir("program"));
        ASSERT_TRUE(QFile::copy(OS_FIXTURE_LIBRARY, program() + "QVNDLog_RT40.so"));
    }
    QString program() const { return root.path() + "/program/"; }

    QTemporaryDir root;
    ScopedProgramFolder folder{root.path() + "/program"};
    Library library;
};

TEST_F(LibraryTest, FindsPluginIgnoringCaseAfterReplacingDll) {
    // qvndlog_rt40.DLL becomes qvndlog_rt40.so, which matches QVNDLog_RT40.so; fileName reports
    // the file actually found.
    ASSERT_TRUE(library.load("qvndlog_rt40.DLL")) << library.errorString().toStdString();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.fileName(), program() + "QVNDLog_RT40.so");
    EXPECT_EQ(library.errorCode(), 0);
    EXPECT_TRUE(library.errorString().isEmpty());
    // resolveAs casts the resolved symbol to the given function pointer type.
    const auto answer = library.resolveAs<int (*)()>("ventrix_fixture_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

TEST_F(LibraryTest, StoredNamesInTheirUsualSpellings) {
    for (const char* name : {"QVNDLog_RT40.dll", "QVNDLOG_RT40.Dll", "QVNDLog_RT40.so", "QVNDLog_RT40"}) {
        Library one;
        EXPECT_TRUE(one.load(name)) << name << ": " << one.errorString().toStdString();
    }
}

TEST_F(LibraryTest, MissingSymbolGivesNullAndSaysWhich) {
    ASSERT_TRUE(library.load("QVNDLog_RT40.dll"));
    // A missing symbol gives null and is named in errorString, but the library stays loaded and
    // usable.
    EXPECT_EQ(library.resolve("Datalogger_Missing"), nullptr);
    EXPECT_TRUE(library.errorString().contains("Datalogger_Missing")) << library.errorString().toStdString();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_NE(library.resolve("ventrix_fixture_answer"), nullptr);
}

TEST_F(LibraryTest, UnloadClears) {
    ASSERT_TRUE(library.load("QVNDLog_RT40.dll"));
    const QString path = library.fileName();
    ASSERT_TRUE(loaderHolds(path));
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(loaderHolds(path));
    EXPECT_EQ(library.resolve("ventrix_fixture_answer"), nullptr);
    library.unload(); // twice is harmless
    EXPECT_FALSE(library.isLoaded());
}

TEST_F(LibraryTest, DestructionUnloads) {
    QString path;
    {
        Library scoped;
        ASSERT_TRUE(scoped.load("QVNDLog_RT40.dll"));
        path = scoped.fileName();
    }
    EXPECT_FALSE(loaderHolds(path));
}

// Two Library objects share one file. isSoleHolder is false while both hold it, true for the one
// left, and false once that one unloads too; the loader releases the file only with its last
// holder.
TEST_F(LibraryTest, FileStaysLoadedUntilItsLastHolderLetsGo) {
    ASSERT_TRUE(library.load("QVNDLog_RT40.dll"));
    Library second;
    ASSERT_TRUE(second.load("qvndlog_rt40.DLL"));
    EXPECT_FALSE(library.isSoleHolder());
    library.unload();
    ASSERT_TRUE(loaderHolds(second.fileName()));
    EXPECT_TRUE(second.isSoleHolder());
    const auto answer = second.resolveAs<int (*)()>("ventrix_fixture_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    second.unload();
    EXPECT_FALSE(second.isSoleHolder());
    EXPECT_FALSE(loaderHolds(program() + "QVNDLog_RT40.so"));
}

TEST_F(LibraryTest, LoadingAgainReleasesThePreviousLibrary) {
    ASSERT_TRUE(library.load("QVNDLog_RT40.dll"));
    const QString path = library.fileName();
    // Even a load that fails drops the library loaded before it.
    EXPECT_FALSE(library.load("QVNFilter.DLL"));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_FALSE(loaderHolds(path));
}

TEST_F(LibraryTest, MissingFileGivesEnoentAndNamesIt) {
    EXPECT_FALSE(library.load("QVNFilter.DLL"));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.errorCode(), ENOENT);
    // The message names the .so name that was looked for and the program folder, not the stored
    // .dll name.
    EXPECT_TRUE(library.errorString().contains("QVNFilter.so")) << library.errorString().toStdString();
    EXPECT_TRUE(library.errorString().contains(program())) << library.errorString().toStdString();
}

TEST_F(LibraryTest, FolderOfThatNameIsNotALibrary) {
    ASSERT_TRUE(QDir(program()).mkdir("QVNFilter.so"));
    EXPECT_FALSE(library.load("QVNFilter.dll"));
    EXPECT_EQ(library.errorCode(), ENOENT);
}

TEST_F(LibraryTest, FileThatIsNoLibraryFails) {
    writeFile(program() + "QVNFilter.so", "not an ELF file");
    EXPECT_FALSE(library.load("QVNFilter.DLL"));
    EXPECT_FALSE(library.isLoaded());
    // The test asks only for a non-negative code, not any particular one.
    EXPECT_GE(library.errorCode(), 0);
    EXPECT_TRUE(library.errorString().contains("QVNFilter.so")) << library.errorString().toStdString();
}

TEST_F(LibraryTest, LibraryWithUnresolvedSymbolFailsToLoad) {
    // The second fixture library needs a symbol that nothing defines. Its load is expected to fail
    // and to name that symbol.
    ASSERT_TRUE(QFile::copy(OS_UNRESOLVED_LIBRARY, program() + "QVNBroken.so"));
    EXPECT_FALSE(library.load("QVNBroken.DLL"));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_TRUE(library.errorString().contains("ventrix_fixture_nowhere"))
        << library.errorString().toStdString();
}

TEST_F(LibraryTest, SuccessClearsAnEarlierError) {
    EXPECT_FALSE(library.load("QVNFilter.DLL"));
    ASSERT_TRUE(library.load("QVNDLog_RT40.DLL"));
    EXPECT_EQ(library.errorCode(), 0);
    EXPECT_TRUE(library.errorString().isEmpty());
}

TEST_F(LibraryTest, ResolveWithoutLoadGivesNull) {
    EXPECT_EQ(library.resolve("ventrix_fixture_answer"), nullptr);
    EXPECT_FALSE(library.errorString().isEmpty());
}

class LibraryRefusalTest : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(LibraryRefusalTest, RefusedWithoutLookingAtFiles) {
    // A real library sits where each of these names could lead, so only the name check can refuse them.
    ASSERT_TRUE(QFile::copy(OS_FIXTURE_LIBRARY, root.path() + "/x.so"));
    ASSERT_TRUE(QDir(program()).mkdir("a"));
    ASSERT_TRUE(QFile::copy(OS_FIXTURE_LIBRARY, program() + "a/b.so"));
    // <root> becomes the temporary root's absolute path, so an absolute name can appear among the
    // fixed parameters.
    const QString name = QString(GetParam()).replace("<root>", root.path());
    EXPECT_FALSE(library.load(name));
    EXPECT_FALSE(library.isLoaded());
    // EINVAL rather than ENOENT shows the name was refused for its form, not for a failed lookup.
    EXPECT_EQ(library.errorCode(), EINVAL);
    EXPECT_TRUE(library.errorString().contains(name)) << library.errorString().toStdString();
}

// The refused names cover parent steps with either slash, an absolute path, subfolders, . and ..,
// the empty name, a drive-relative name and trailing slashes.
INSTANTIATE_TEST_SUITE_P(Names, LibraryRefusalTest,
                         testing::Values("../x.dll", "..\\x.dll", "<root>/x.so", "a/b.dll", "a\\b.dll", "..",
                                         ".", "", "C:x.dll", "x/../QVNDLog_RT40.dll", "a/",
                                         "QVNDLog_RT40.dll/"));

// Pairs a stored name with the file name expected on this platform.
struct NameCase {
    const char* stored;
    const char* platform;
};

// Lets gtest print a failing case by its stored name instead of as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.stored;
}

class PlatformFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PlatformFileNameTest, DllBecomesSo) {
    EXPECT_EQ(Library::platformFileName(GetParam().stored), GetParam().platform);
    EXPECT_TRUE(Library::isBareFileName(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Names, PlatformFileNameTest,
                         testing::Values(NameCase{"QVNDLog_RT6000.dll", "QVNDLog_RT6000.so"},
                                         NameCase{"QVNShaft_QXV.DLL", "QVNShaft_QXV.so"},
                                         NameCase{"QVNFilter.DLL", "QVNFilter.so"},
                                         NameCase{"Navbase.Dll", "Navbase.so"},
                                         NameCase{"QVNFilter", "QVNFilter.so"},
                                         NameCase{"libx.so", "libx.so"}, NameCase{"x.dll.bak", "x.dll.bak"}));

} // namespace
} // namespace platform::os
