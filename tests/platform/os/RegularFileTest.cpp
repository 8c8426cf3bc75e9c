/*
 * Tests readRegularFile and checkRegularFile against a byte limit. When nothing is at the path,
 * read gives nullopt and check gives false. A file within the limit is read whole. A FIFO, a
 * device reached through a link, a folder, a file over the limit or an unreadable file raises
 * RegularFileError. That error's message names the caller's label and the quoted path. The fixture
 * gives each test a fresh temporary folder with a path inside it that starts out empty.
 */
#include "platform/os/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {
namespace {

class RegularFileTest : public testing::Test {
protected:
    // Nothing is created here: each test decides what, if anything, this path becomes.
    QString path() const { return dir.filePath("conf"); }
    // QFile's WriteOnly truncates, so this replaces any earlier content. A failed ASSERT only
    // leaves this helper, not the calling test.
    void write(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(RegularFileTest, ReadsAFileUpToTheLimitAndNothingWhenThereIsNone) {
    EXPECT_EQ(readRegularFile(path(), 10, "The file"), std::nullopt);
    EXPECT_FALSE(checkRegularFile(path(), 10, "The file"));
    // A dangling link counts as absent, not as an error.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), path()));
    EXPECT_EQ(readRegularFile(path(), 10, "The file"), std::nullopt) << "a link to nothing is no file";
    // The link must go first, or writing would follow it and create the missing target.
    ASSERT_TRUE(QFile::remove(path()));
    // Exactly 10 bytes equals the limit and is accepted; the 11-byte case below is refused.
    write("0123456789");
    EXPECT_EQ(readRegularFile(path(), 10, "The file"), QByteArray("0123456789"));
    EXPECT_TRUE(checkRegularFile(path(), 10, "The file"));
}

// Each of these blocked the start or fed it without end; now each is refused at once, naming the file.
TEST_F(RegularFileTest, WhatIsNoRegularFileOrTooLargeIsRefusedByName) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0); },
         "is a FIFO"},
        {"link to /dev/zero", [this] { ASSERT_TRUE(QFile::link("/dev/zero", path())); }, "is a device"},
        {"folder", [this] { ASSERT_TRUE(QDir().mkdir(path())); }, "is a folder"},
        {"too large", [this] { write("01234567890"); }, "is larger than 10 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Both functions must refuse the same entries with the same message.
        for (const bool read : {true, false}) {
            try {
                if (read)
                    readRegularFile(path(), 10, "The settings file");
                else
                    checkRegularFile(path(), 10, "The settings file");
                ADD_FAILURE() << "not refused";
            } catch (const RegularFileError& e) {
                // Expected form: The settings file "<dir>/conf" followed by a space and the
                // reason.
                EXPECT_TRUE(e.message().startsWith("The settings file \"" + path() + "\" " + c.says))
                    << e.what();
            }
        }
        // The entry may be a file, a link or a folder; whichever of these two calls does not apply
        // simply fails and is ignored.
        QFile::remove(path());
        QDir().rmdir(path());
    }
}

TEST_F(RegularFileTest, AnUnreadableFileIsNamed) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    write("x");
    // Clearing every permission bit makes opening fail for a non-root user.
    ASSERT_TRUE(QFile::setPermissions(path(), {}));
    try {
        readRegularFile(path(), 10, "The settings file");
        ADD_FAILURE() << "not refused";
    } catch (const RegularFileError& e) {
        EXPECT_TRUE(e.message().contains("cannot be read")) << e.what();
        EXPECT_TRUE(e.message().contains(path())) << e.what();
    }
}

} // namespace
} // namespace platform::os
