/*
 * Tests GetVersionInfo, which reads the version block of a file into a TVersionInfo record.
 * FULL_BLOCK_FIXTURE and NO_COMMENTS_FIXTURE name libraries that carry such blocks. Each test
 * starts from a record whose fields are all non-empty, so any field that a read neither fills nor
 * clears shows up as a mismatch. The cases cover the order of the fields, a block without
 * Comments, files that have no block at all, and a second read into the same record.
 */
#include "base/versioninfo/VersionInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::os {

// Lets gtest print a VersionInfo as its eleven fields, each quoted and in declaration order, so a
// failed EXPECT_EQ shows which value differs. It sits in platform::os so that argument-dependent
// lookup finds it.
void PrintTo(const VersionInfo& v, std::ostream* os) {
    for (const QString* field : {&v.CompanyName, &v.FileDescription, &v.FileVersion, &v.InternalName,
                                 &v.LegalCopyright, &v.LegalTradeMarks, &v.OriginalFilename, &v.ProductName,
                                 &v.ProductVersion, &v.Comments, &v.Language})
        *os << '"' << field->toStdString() << "\" ";
}

} // namespace platform::os

namespace qvnw {
namespace {

// Eleven distinct non-empty values, one per field, so a field the read leaves alone stays as its
// letter and fails the comparison with the expected record.
TVersionInfo filled() {
    return {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
}

// The expected values are listed in the record's field order, with Comments tenth and Language
// last. Language is the name of the block's translation, not a string stored under a key.
TEST(VersionInfoTest, FieldsComeInTheBlocksOrder) {
    TVersionInfo info;
    GetVersionInfo(FULL_BLOCK_FIXTURE, info);
    const TVersionInfo expected{"Vesk Marine",
                                "Fixture with every value",
                                "3.2.1.40",
                                "FullBlock",
                                "(c) Vesk",
                                "Ventrix(TM)",
                                "FullBlock.dll",
                                "Ventrix Fixture",
                                "3.2",
                                "Comment text",
                                "English (United States)"};
    EXPECT_EQ(info, expected);
}

// The fixture block has nine of the ten string values; the read must set Comments to empty rather
// than keep the "j" from filled().
TEST(VersionInfoTest, BlockWithoutCommentsFillsTheOthers) {
    TVersionInfo info = filled(); // a stale Comments must not survive
    GetVersionInfo(NO_COMMENTS_FIXTURE, info);
    const TVersionInfo expected{"Vesk UK",
                                "Block without comments",
                                "1.9.0.7",
                                "NoComments",
                                "(c) 2026 Vesk UK",
                                "None",
                                "NoComments.dll",
                                "Ventrix Plug-in",
                                "1.9",
                                "",
                                "English (United Kingdom)"};
    EXPECT_EQ(info, expected);
}

// A text file without a block, a zero-length file, a missing file, a folder and an empty path must
// each clear all eleven prefilled fields.
TEST(VersionInfoTest, FilesWithoutBlockEmptyEveryField) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath("notes.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no version block here");
    }
    const QString empty = dir.filePath("empty.bin");
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const QString& path : {text, empty, dir.filePath("missing.so"), dir.path(), QString()}) {
        TVersionInfo info = filled();
        GetVersionInfo(path, info);
        EXPECT_EQ(info, TVersionInfo{}) << path.toStdString();
    }
}

// A second read into the same record must replace the earlier values. Comments goes from "Comment
// text" back to empty because the second block has no Comments.
TEST(VersionInfoTest, ReadingAgainReplacesEarlierValues) {
    TVersionInfo info;
    GetVersionInfo(FULL_BLOCK_FIXTURE, info);
    ASSERT_EQ(info.Comments, "Comment text");
    GetVersionInfo(NO_COMMENTS_FIXTURE, info);
    EXPECT_EQ(info.Comments, "");
    EXPECT_EQ(info.FileVersion, "1.9.0.7");
}

} // namespace
} // namespace qvnw
