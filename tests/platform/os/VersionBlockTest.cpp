/*
 * Checks that GetVersionInfo reads the version block the build embeds in a library and a program,
 * including from a renamed copy that is only read, and that it gives all-empty fields for files
 * without a block and for damaged copies of the fixture. DamagedFileTest loads the fixture once
 * per test, changes bytes in its ELF header, its marker or its strings, writes the variant into a
 * temporary folder and reads it back. languageName is checked on its own for known and unknown
 * identifiers.
 */
#include "platform/os/VersionBlock.h"
#include "tests/platform/os/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>

namespace platform::os {

// Lets gtest print a VersionInfo when an EXPECT_EQ fails. Being in platform::os,
// argument-dependent lookup finds it, and the fields print quoted in declaration order.
void PrintTo(const VersionInfo& v, std::ostream* os) {
    for (const QString* field : {&v.CompanyName, &v.FileDescription, &v.FileVersion, &v.InternalName,
                                 &v.LegalCopyright, &v.LegalTradeMarks, &v.OriginalFilename, &v.ProductName,
                                 &v.ProductVersion, &v.Comments, &v.Language})
        *os << '"' << field->toStdString() << "\" ";
}

namespace {

using test::writeFile;

// An unreadable path yields an empty array, which the fixture's ASSERT_GT then reports.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A default-constructed VersionInfo, the expected result of every failed read below.
const VersionInfo empty{};

TEST(GetVersionInfoTest, ReadsBlockEmbeddedByTheBuild) {
    const VersionInfo info = GetVersionInfo(OS_FIXTURE_LIBRARY);
    EXPECT_EQ(info.CompanyName, "Vesk");
    EXPECT_EQ(info.FileDescription, "Datalogger RT40 test fixture");
    // The build writes the project version with a fourth part ".0" appended.
    EXPECT_EQ(info.FileVersion, QString(OS_PROJECT_VERSION) + ".0");
    EXPECT_EQ(info.InternalName, "QVNDLog_RT40");
    EXPECT_EQ(info.LegalCopyright, "Copyright (C) Vesk");
    EXPECT_EQ(info.LegalTradeMarks, "");
    EXPECT_EQ(info.OriginalFilename, "QVNDLog_RT40.so");
    EXPECT_EQ(info.ProductName, "Ventrix");
    EXPECT_EQ(info.ProductVersion, info.FileVersion);
    // The quotes, backslash, "$<...>" and non-ASCII letter must come back unchanged.
    EXPECT_EQ(info.Comments, "Quotes \" and backslash \\ and $<not a genex> and ü stay as written");
    EXPECT_EQ(info.Language, "English (United States)");
}

TEST(GetVersionInfoTest, ExplicitValuesInAProgram) {
    const VersionInfo expected{"Vesk Marine",
                               "Lock holder",
                               "6.0.1.2",
                               "LockHolder",
                               "(c) 2026",
                               "Ventrix(TM)",
                               "holder.exe",
                               "Ventrix Tests",
                               "6.0.1.2",
                               "two\nlines",
                               "English (United States)"};
    EXPECT_EQ(GetVersionInfo(OS_LOCK_HOLDER), expected);
}

TEST(GetVersionInfoTest, ReadsWithoutLoadingAndFromACopy) {
    QTemporaryDir dir;
    const QString copy = dir.path() + "/renamed.bin";
    ASSERT_TRUE(QFile::copy(OS_FIXTURE_LIBRARY, copy));
    // Matching fields for the copy show that the reader depends on the file's bytes, not its name
    // or location. OriginalFilename comes from the block, not from the copy's name.
    EXPECT_EQ(GetVersionInfo(copy), GetVersionInfo(OS_FIXTURE_LIBRARY));
    EXPECT_EQ(GetVersionInfo(copy).OriginalFilename, "QVNDLog_RT40.so");
}

TEST(GetVersionInfoTest, FilesWithoutBlockGiveEmptyFields) {
    QTemporaryDir dir;
    writeFile(dir.path() + "/text.txt", "just text");
    writeFile(dir.path() + "/empty.bin", "");
    writeFile(dir.path() + "/elfish", "\x7f"
                                      "ELF");
    // Covers an unresolved library, plain text, an empty file, a file holding only the ELF magic,
    // a missing file, a folder and an empty path.
    for (const QString& path :
         {QString(OS_UNRESOLVED_LIBRARY), dir.path() + "/text.txt", dir.path() + "/empty.bin",
          dir.path() + "/elfish", dir.path() + "/missing.so", dir.path(), QString()}) {
        EXPECT_EQ(GetVersionInfo(path), empty) << path.toStdString();
    }
}

// Damaged copies of the fixture: every one must be read safely and give empty fields.
class DamagedFileTest : public testing::Test {
protected:
    void SetUp() override {
        original = readAll(OS_FIXTURE_LIBRARY);
        // The file must be larger than the header for the memcpy below to stay in bounds.
        ASSERT_GT(original.size(), qsizetype(sizeof(Elf64_Ehdr)));
        // Only a 64-bit ELF file has the Elf64_Ehdr layout this fixture edits.
        ASSERT_EQ(original[EI_CLASS], ELFCLASS64);
        std::memcpy(&header, original.constData(), sizeof header);
    }
    VersionInfo readVariant(const QByteArray& bytes) {
        const QString path = dir.path() + "/variant.so";
        // Every variant reuses one path, so the previous variant's file is removed first.
        QFile::remove(path);
        writeFile(path, bytes);
        return GetVersionInfo(path);
    }
    QByteArray withHeader(const Elf64_Ehdr& changed) const {
        QByteArray bytes = original;
        std::memcpy(bytes.data(), &changed, sizeof changed);
        return bytes;
    }
    // The byte offset of the block inside the file.
    qsizetype blockOffset() const { return original.indexOf(QByteArray("QVNVERSION1\0Translation", 23)); }

    QTemporaryDir dir;
    QByteArray original;
    Elf64_Ehdr header{};
};

TEST_F(DamagedFileTest, TruncatedFilesGiveEmptyFields) {
    // 4 and 20 bytes end inside the ELF header, sizeof(Elf64_Ehdr) keeps just the header,
    // blockOffset() + 8 ends inside the marker, and the last two cut later in the file.
    for (const qsizetype size : {qsizetype(4), qsizetype(20), qsizetype(sizeof(Elf64_Ehdr)),
                                 blockOffset() + 8, original.size() / 2, original.size() - 1}) {
        EXPECT_EQ(readVariant(original.left(size)), empty) << size;
    }
}

TEST_F(DamagedFileTest, SectionTableOutsideFileGivesEmptyFields) {
    Elf64_Ehdr changed = header;
    // An offset this close to 2^64 overflows once the table's size is added.
    changed.e_shoff = 0xFFFFFFFFFFFFFF00ull;
    EXPECT_EQ(readVariant(withHeader(changed)), empty);
    changed = header;
    changed.e_shnum = 0xFFFF;
    EXPECT_EQ(readVariant(withHeader(changed)), empty);
    changed = header;
    // An entry size smaller than a real section header.
    changed.e_shentsize = 4;
    EXPECT_EQ(readVariant(withHeader(changed)), empty);
    changed = header;
    // One past the last section, so the index is out of range.
    changed.e_shstrndx = changed.e_shnum;
    EXPECT_EQ(readVariant(withHeader(changed)), empty);
}

TEST_F(DamagedFileTest, DamagedMarkerGivesEmptyFields) {
    QByteArray bytes = original;
    ASSERT_GT(blockOffset(), 0);
    // Overwrites the marker's first byte, so no block can be found.
    bytes[blockOffset()] = 'X';
    EXPECT_EQ(readVariant(bytes), empty);
}

TEST_F(DamagedFileTest, UnterminatedBlockKeepsWhatWasComplete) {
    // Replace every NUL after the company name with a letter: the reader must stop at the section's end.
    QByteArray bytes = original;
    // The +5 skips "Vesk" and its NUL, so only the company name stays terminated.
    const qsizetype start = bytes.indexOf("Vesk", blockOffset()) + 5;
    // 15 characters plus their NUL: every later string loses its terminator, up to and including
    // the comments.
    const qsizetype end = bytes.indexOf("stay as written", start) + 16;
    ASSERT_GT(start, 5);
    for (qsizetype i = start; i < end; ++i) {
        if (bytes[i] == '\0')
            bytes[i] = 'z';
    }
    const VersionInfo info = readVariant(bytes);
    EXPECT_EQ(info.CompanyName, "Vesk");
    EXPECT_EQ(info.FileVersion, "");
    EXPECT_EQ(info.Comments, "");
    // The language still resolves because it comes from the translation, not from the damaged
    // strings.
    EXPECT_EQ(info.Language, "English (United States)");
}

TEST_F(DamagedFileTest, OtherTranslationIsUsedWithItsLanguage) {
    // The block's first translation decides which strings are read and the language name.
    QByteArray bytes = original;
    // Searching from the block's offset keeps any earlier match elsewhere in the file unchanged.
    const qsizetype at = bytes.indexOf("040904E4", blockOffset());
    ASSERT_GT(at, 0);
    // Only the first four characters change, from the 0409 that languageName maps to English
    // (United States) to 0407, which it maps to German (Germany).
    bytes.replace(at, 8, "040704E4");
    const VersionInfo info = readVariant(bytes);
    EXPECT_EQ(info.Language, "German (Germany)");
    EXPECT_EQ(info.CompanyName, "") << "the strings belong to 040904E4";
}

TEST(LanguageNameTest, KnownAndUnknownIdentifiers) {
    EXPECT_EQ(languageName(0x0409), "English (United States)");
    EXPECT_EQ(languageName(0x0809), "English (United Kingdom)");
    EXPECT_EQ(languageName(0x0407), "German (Germany)");
    // An unknown identifier gives an empty name rather than failing.
    EXPECT_EQ(languageName(0x1234), "");
}

} // namespace
} // namespace platform::os
