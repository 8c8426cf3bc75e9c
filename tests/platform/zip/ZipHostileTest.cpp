// Hostile archives against a vessel folder: every bad entry is refused with its row, nothing is written
// outside the target, and the vessel's files stay byte for byte as they were.

#include "ZipCraft.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace platform::zip {
namespace {

using test::CraftEntry;
using test::craftZip;
using test::storedEntry;

struct HostileCase {
    const char* label;
    std::function<QByteArray()> archive;
    int expectedCode;
    // Entry names refused one by one; for a refusal of the whole archive, what its detail names.
    QStringList rows;
};

const QByteArray kOk = "fine";

// Each archive is built only when its case runs, through the function rather than as stored bytes,
// so the 100000-entry and zero-block archives cost nothing until then. The sound ok.txt entry is
// put first, so the archive's second entry is the one under test. The entries are taken by value,
// so the prepend leaves the caller's list as it was.
QByteArray withOk(QList<CraftEntry> entries) {
    entries.prepend(storedEntry("ok.txt", kOk));
    return craftZip(entries);
}

// The XOR flips bits of the stored CRC only, so the data and both size fields stay right and the
// CRC is the one thing that fails.
QByteArray badCrc() {
    CraftEntry bad = storedEntry("Broken.DB", "table contents");
    bad.crc ^= 0x1234;
    return withOk({bad});
}

// With ok.txt added these are 100001 entries, above 0xffff, so craftZip writes the zip64 end
// records and the expected detail counts ok.txt too. The names f0 to f99999 are all distinct and
// all contents are empty.
QByteArray manyEntries() {
    QList<CraftEntry> entries;
    for (int i = 0; i < 100000; ++i)
        entries.append(storedEntry(QByteArray("f") + QByteArray::number(i), {}));
    return withOk(entries);
}

// ok.txt, a 4000-byte entry and the central directory come to about 4.2 KB, so half ends inside
// the second entry's data. The central directory and end record are gone, and the refusal names
// the archive itself.
QByteArray truncated() {
    const QByteArray whole = withOk({storedEntry("MeanData.DB", QByteArray(4000, 'm'))});
    return whole.left(whole.size() / 2);
}

// The raw deflate really inflates to 8 blocks of 1 MiB, and its CRC fits those 8 MiB, while the
// size field claims 1000 bytes. Only the size lies, and the entry's row names it.
QByteArray sizeThatLies() {
    CraftEntry lying = test::zeroBomb("small.DB", 8);
    lying.size = 1000;
    return withOk({lying});
}

// Many entries of zeros, none larger than blockBytes: each small, together far more than the archive.
QByteArray zeroEntries(int count, int blockBytes) {
    // Each entry is a single zeroBomb block named z0.DB, z1.DB and so on, so no single entry
    // crosses a per-entry limit and only the total can.
    QList<CraftEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(test::zeroBomb(QByteArray("z") + QByteArray::number(i) + ".DB", 1, blockBytes));
    return withOk(entries);
}

// The list is static, built once, because the instantiation below reads it both for the count and
// for each test name; a case's index in the list is its test parameter.
const QList<HostileCase>& hostileCases() {
    static const QList<HostileCase> cases = {
        {"parent", [] { return withOk({storedEntry("../x", "x")}); }, kResultWarnings, {"../x"}},
        {"parent backslash", [] { return withOk({storedEntry("..\\x", "x")}); }, kResultWarnings, {"..\\x"}},
        {"absolute", [] { return withOk({storedEntry("/abs", "x")}); }, kResultWarnings, {"/abs"}},
        {"drive", [] { return withOk({storedEntry("C:\\x", "x")}); }, kResultWarnings, {"C:\\x"}},
        {"climbing", [] { return withOk({storedEntry("a/../../x", "x")}); }, kResultWarnings, {"a/../../x"}},
        {"empty name", [] { return withOk({storedEntry("", "x")}); }, kResultWarnings, {""}},
        {"dot", [] { return withOk({storedEntry(".", "x")}); }, kResultWarnings, {"."}},
        {"dot dot", [] { return withOk({storedEntry("..", "x")}); }, kResultWarnings, {".."}},
        {"symlink",
         [] { return withOk({storedEntry("General.DB", "/etc/passwd", S_IFLNK | 0777)}); },
         kResultWarnings,
         {"General.DB"}},
        {"fifo",
         [] { return withOk({storedEntry("MeasData.DB", "", S_IFIFO | 0644)}); },
         kResultWarnings,
         {"MeasData.DB"}},
        {"same name twice",
         [] {
             // The two names differ only in letter case and General.DB already lies in the vessel.
             // Both entries are expected as refused rows, in archive order.
             return withOk({storedEntry("General.DB", "first"), storedEntry("general.db", "second")});
         },
         kResultWarnings,
         {"General.DB", "general.db"}},
        {"zero bomb",
         [] { return withOk({test::zeroBomb("zeros.bin", 1024)}); },
         kResultLimitExceeded,
         {"zeros.bin"}},
        {"100000 entries", manyEntries, kResultLimitExceeded, {"100001 entries"}},
        // 200 MiB from 0.2 MB: no entry is larger than a mebibyte.
        {"mebibyte zero entries",
         [] { return zeroEntries(200, 1 << 20); },
         kResultLimitExceeded,
         {"hostile.zip"}},
        // 188 MiB from 0.5 MB: each entry of 64 KiB unpacks to no more than a small table may.
        {"small zero entries",
         [] { return zeroEntries(3000, 64 << 10); },
         kResultLimitExceeded,
         {"hostile.zip"}},
        {"bad crc", badCrc, kResultBadCrc, {"Broken.DB"}},
        {"truncated", truncated, kResultCorrupt, {"hostile.zip"}},
        {"size that lies", sizeThatLies, kResultCorrupt, {"small.DB"}},
        {"library",
         [] { return withOk({storedEntry("libNavbase.so", "code")}); },
         kResultWarnings,
         {"libNavbase.so"}},
        {"program renamed as table",
         [] {
             // The literal is split because "\x7fELF" written together would read E and F as more
             // hex digits of one escape; the explicit length 7 keeps exactly these bytes.
             return withOk({storedEntry("MeanData.DB", QByteArray("\x7f"
                                                                  "ELF\x02\x01\x01",
                                                                  7))});
         },
         kResultWarnings,
         {"MeanData.DB"}},
    };
    return cases;
}

// Every file under root, relative to it, with its content.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    // Hidden and System are included and nothing is filtered by type, so dot files, links, FIFOs
    // and directories all show up. Whatever is not a readable regular file is recorded as
    // "<other>", so a link or FIFO that appears still changes the map.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(root).relativeFilePath(path)] =
            it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<other>");
    }
    return files;
}

// The parameter is an index into hostileCases().
class ZipHostileTest : public ::testing::TestWithParam<int> {};

TEST_P(ZipHostileTest, RefusedWithItsRowAndNothingChanges) {
    const HostileCase& c = hostileCases()[GetParam()];
    SCOPED_TRACE(c.label);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString vessel = root.filePath("vessel");
    QDir().mkpath(vessel);
    QDir().mkpath(root.filePath("archives"));
    // The vessel holds three files named like hostile entries (the symlink, the FIFO, the renamed
    // program), so any extraction over them would change the snapshot.
    for (const auto& [name, content] :
         {std::pair{"General.DB", "general table"}, std::pair{"MeanData.DB", "mean rows"},
          std::pair{"MeasData.DB", "curve rows"}}) {
        QFile file(QDir(vessel).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The archive lies inside root, beside the vessel, so the snapshots cover it as well. Its file
    // name hostile.zip is what whole-archive refusals must name.
    const QString archivePath = root.filePath("archives/hostile.zip");
    {
        // The inner scope closes the file, so its bytes are on disk before Unzip opens it.
        QFile file(archivePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.archive());
    }
    // The first snapshot is taken after the archive is written, so only Unzip's doing can tell
    // after from before.
    QMap<QString, QByteArray> before = snapshot(root.path());

    ZipArchive zip;
    zip.ZipFilename = archivePath;
    zip.UnzipToFolder = vessel;
    const int code = zip.Unzip();

    EXPECT_EQ(code, c.expectedCode) << qPrintable(zip.lastDetail());
    QMap<QString, QByteArray> after = snapshot(root.path());
    // On per-entry refusal the rejected names must equal rows in order, each with a reason, and
    // only ok.txt may arrive. take() removes ok.txt from after, so the final comparison holds only
    // if nothing else changed.
    if (c.expectedCode == kResultWarnings) {
        QStringList refused;
        for (const ZipRejection& r : zip.rejections()) {
            refused.append(r.name);
            EXPECT_FALSE(r.reason.isEmpty());
        }
        EXPECT_EQ(refused, c.rows);
        EXPECT_EQ(zip.extractedFiles(), QStringList{"ok.txt"});
        EXPECT_EQ(after.take("vessel/ok.txt"), kOk);
    } else {
        // Refused as a whole: not even the sound entry arrives.
        for (const QString& row : c.rows)
            EXPECT_TRUE(zip.lastDetail().contains(row)) << qPrintable(zip.lastDetail());
        EXPECT_TRUE(zip.extractedFiles().isEmpty());
    }
    // The final comparison covers the vessel and the archives folder alike.
    EXPECT_EQ(after, before);
}

// Test names are the labels with spaces turned to underscores, since gtest accepts only identifier
// characters there, so labels must stay unique after that change.
INSTANTIATE_TEST_SUITE_P(Archives, ZipHostileTest, ::testing::Range(0, int(hostileCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromLatin1(hostileCases()[info.param].label);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

} // namespace
} // namespace platform::zip
