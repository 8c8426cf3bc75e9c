/*
 * Tests the staging helpers. Each StagingFolder creates its own hidden, uniquely named subfolder
 * in a parent folder with a given name prefix. Destroying it removes that subfolder and its
 * contents, and a missing parent gives an empty path instead of an error.
 * removeAbandonedStagingFolders deletes leftover folders of a prefix but keeps one a live
 * StagingFolder holds. renameWithoutReplacing returns 0 or an errno value and never overwrites an
 * existing target.
 */
#include "platform/os/StagingFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace platform::os {
namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    // The marker tells a missing file apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QStringList hidden(const QString& folder) {
    // Sorted by name, so lists compare in a fixed order.
    return QDir(folder).entryList({".vx-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(StagingFolderTest, EachMakerGetsAHiddenFolderOfItsOwnThatGoesWithIt) {
    QTemporaryDir dir;
    {
        const StagingFolder first(dir.path(), ".vx-create-");
        const StagingFolder second(dir.path(), ".vx-create-");
        ASSERT_FALSE(first.path().isEmpty());
        ASSERT_FALSE(second.path().isEmpty());
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(hidden(dir.path()).size(), 2);
        EXPECT_TRUE(QDir(first.path()).dirName().startsWith(".vx-create-"));
        // A file left inside shows that removal also takes the contents.
        write(QDir(first.path()).filePath("Engines.DB"), "half made");
    }
    EXPECT_TRUE(hidden(dir.path()).isEmpty()) << "removed with what was left in it";
    const StagingFolder nowhere(dir.filePath("missing"), ".vx-create-");
    // A missing parent gives an empty path and no exception.
    EXPECT_TRUE(nowhere.path().isEmpty());
}

// A folder a killed maker left is removed by the next one; a folder a maker still holds stays, and so does
// anything else.
TEST(StagingFolderTest, OnlyAbandonedFoldersAreRemoved) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(".vx-create-killed/sub"));
    write(dir.filePath(".vx-create-killed/Engines.DB"), "half made");
    // This name equals the prefix passed below without its hyphen, so it matches and must be
    // removed too.
    ASSERT_TRUE(QDir(dir.path()).mkpath(".vx-create")); // the one folder older creations shared
    ASSERT_TRUE(QDir(dir.path()).mkpath(".vx-unzip-other"));
    write(dir.filePath(".vx-create-file"), "a file, not a folder");
    const auto inUse = std::make_unique<StagingFolder>(dir.path(), ".vx-create-");
    write(QDir(inUse->path()).filePath("Engines.DB"), "being made");

    // Expected: the killed folder and the bare-prefix folder go; the held folder, the other prefix
    // and the matching file stay.
    removeAbandonedStagingFolders(dir.path(), ".vx-create");

    EXPECT_EQ(hidden(dir.path()), QStringList({QDir(inUse->path()).dirName(), ".vx-unzip-other"}));
    EXPECT_EQ(contentOf(QDir(inUse->path()).filePath("Engines.DB")), "being made");
    EXPECT_TRUE(QFile::exists(dir.filePath(".vx-create-file")));
}

TEST(StagingFolderTest, ARenameNeverReplacesWhatIsThere) {
    QTemporaryDir dir;
    const QString from = dir.filePath("new.DB"), to = dir.filePath("Engines.DB");
    write(from, "ours");
    write(to, "theirs");
    // An existing target gives EEXIST and leaves both files as they were.
    EXPECT_EQ(renameWithoutReplacing(from, to), EEXIST);
    EXPECT_EQ(contentOf(to), "theirs");
    EXPECT_EQ(contentOf(from), "ours");
    ASSERT_TRUE(QFile::remove(to));
    EXPECT_EQ(renameWithoutReplacing(from, to), 0);
    EXPECT_EQ(contentOf(to), "ours");
    EXPECT_FALSE(QFile::exists(from));
    // Once the source has moved away, a second rename reports ENOENT.
    EXPECT_EQ(renameWithoutReplacing(from, to), ENOENT);
}

} // namespace
} // namespace platform::os
