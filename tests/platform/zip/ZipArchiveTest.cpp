// Writing, testing, listing and unpacking archives of a data folder.

#include "platform/os/Termination.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace platform::zip {
namespace {

// An `ASSERT` inside a void helper returns only from the helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file reads as "<missing>", so an absent empty file cannot pass as empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ZipEntryNameTest, BareNameOrWhyNot) {
    struct Case {
        QString name;
        QString fileName; // empty: refused
    };
    // The cases show the rules. Folders are dropped with either separator. Up to 255 characters
    // pass and 256 do not. The limit is in UTF-8 bytes: 128 two-byte characters make 256 and are
    // refused. Control characters, library and program names in any case, a colon, and folder
    // entries are refused too.
    const QList<Case> cases = {
        {"General.DB", "General.DB"},
        {"sub/dir/MeanData.DB", "MeanData.DB"},
        {"sub\\MeasData.DB", "MeasData.DB"},
        {QString::fromUtf8("Ölmühle.DB"), QString::fromUtf8("Ölmühle.DB")},
        {QString(255, u'a'), QString(255, u'a')},
        {QString(256, u'a'), {}},
        {QString(128, QChar(0xe4)), {}}, // 256 bytes in UTF-8
        {"notes\x01.txt", {}},
        {"x.so.1", {}},
        {"Navbase.DLL", {}},
        {"tool.exe", {}},
        {"stream:x", {}},
        {"sub/", {}},
        {"a/./", {}},
    };
    for (const Case& c : cases) {
        const EntryNameCheck check = checkEntryName(c.name);
        EXPECT_EQ(check.fileName, c.fileName) << qPrintable(c.name);
        // A rejection text is set exactly when the name is refused.
        EXPECT_EQ(check.rejection.isEmpty(), !c.fileName.isEmpty()) << qPrintable(c.name);
    }
    // A folder entry is refused, yet it is flagged as a folder, so callers can tell it apart from
    // a bad name.
    EXPECT_TRUE(checkEntryName("sub/").isFolder);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary root holding the source and target folders and the archive
    // path; `QTemporaryDir` removes it afterwards.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        source = root.filePath("source");
        target = root.filePath("target");
        QDir().mkpath(source);
        QDir().mkpath(target);
        archive = root.filePath("QVN_Data.zip");
    }
    QTemporaryDir root;
    QString source;
    QString target;
    QString archive;
};

TEST_F(ZipArchiveTest, RoundTripKeepsEveryByteAndName) {
    QByteArray big;
    // About 200000 varied numbers make over a megabyte of text, so the size check further down
    // shows real compression.
    for (int i = 0; i < 200000; ++i)
        big += QByteArray::number(i * 7919 % 100003) + ',';
    // The names include non-ASCII characters, a single NUL byte and an empty file. `QMap` sorts
    // its keys, so the files are added in `keys()` order, and the status callback is expected in
    // that same order.
    const QMap<QString, QByteArray> files = {{"General.DB", "general"},
                                             {"MeasData.DB", big},
                                             {QString::fromUtf8("Ölmühle.DB"), QByteArray(1, '\0')},
                                             {"Empty.DB", {}}};
    ZipArchive zip;
    for (auto it = files.begin(); it != files.end(); ++it) {
        writeFile(QDir(source).filePath(it.key()), it.value());
        zip.AddFilesToProcess(it.key());
    }
    zip.ZipFilename = archive;
    zip.BasePath = source;
    QStringList started;
    zip.OnFileStatus = [&](const QString& name) { started.append(name); };
    ASSERT_EQ(zip.Zip(), kResultSuccess) << qPrintable(zip.lastDetail());
    EXPECT_EQ(started, QStringList(files.keys()));

    EXPECT_EQ(zip.TestZip(), kResultSuccess);
    QList<ZipEntryInfo> entries;
    ASSERT_EQ(zip.ListZipContents(entries), kResultSuccess);
    QStringList names;
    for (const ZipEntryInfo& e : entries) {
        names.append(e.name);
        EXPECT_EQ(e.size, files.value(e.name).size()) << qPrintable(e.name);
    }
    EXPECT_EQ(names, QStringList(files.keys()));
    // The archive must be smaller than half the big file alone.
    EXPECT_LT(QFileInfo(archive).size(), big.size() / 2);

    zip.UnzipToFolder = target;
    started.clear();
    ASSERT_EQ(zip.Unzip(), kResultSuccess) << qPrintable(zip.lastDetail());
    EXPECT_EQ(started, QStringList(files.keys()));
    for (auto it = files.begin(); it != files.end(); ++it)
        EXPECT_EQ(readFile(QDir(target).filePath(it.key())), it.value()) << qPrintable(it.key());
    // No working folder is left behind.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              files.size());
}

TEST_F(ZipArchiveTest, ProgramsLinksAndMissingFilesStayOut) {
    writeFile(QDir(source).filePath("General.DB"), "general");
    writeFile(QDir(source).filePath("Navbase.dll"), "not really code");
    writeFile(QDir(source).filePath("QVNFilter.so"), "not really code");
    // This name passes the name check, yet the file is expected to be refused, so the check also
    // looks at its content.
    writeFile(QDir(source).filePath("Renamed.DB"), QByteArray("MZ\x90\x00", 4));
    writeFile(root.filePath("secret.txt"), "outside");
    // A link to a file outside the source folder.
    QFile::link(root.filePath("secret.txt"), QDir(source).filePath("Link.DB"));
    ZipArchive zip;
    zip.FilesToProcess = {"General.DB", "Navbase.dll", "QVNFilter.so", "Renamed.DB",
                          "Link.DB",    "Gone.DB",     "general.db"};
    zip.ZipFilename = archive;
    zip.BasePath = source;
    // Refusals alongside one written file give `kResultWarnings`, not a failure; `rejections()`
    // keeps the order of the list.
    ASSERT_EQ(zip.Zip(), kResultWarnings) << qPrintable(zip.lastDetail());
    QStringList refused;
    for (const ZipRejection& r : zip.rejections())
        refused.append(r.name);
    EXPECT_EQ(refused,
              QStringList({"Navbase.dll", "QVNFilter.so", "Renamed.DB", "Link.DB", "Gone.DB", "general.db"}));
    QList<ZipEntryInfo> entries;
    ASSERT_EQ(zip.ListZipContents(entries), kResultSuccess);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "General.DB");
}

TEST_F(ZipArchiveTest, FailedZipKeepsTheOldArchive) {
    writeFile(archive, "the old archive");
    writeFile(QDir(source).filePath("General.DB"), "general");
    ZipArchive zip;
    zip.ZipFilename = archive;
    zip.BasePath = source;

    zip.FilesToProcess = {"Gone.DB"};
    // Nothing to pack gives `kResultNothingToDo`, and the old archive stays byte for byte.
    EXPECT_EQ(zip.Zip(), kResultNothingToDo);
    EXPECT_EQ(readFile(archive), "the old archive");

    // A target folder that cannot be reached: refused at once without the seam, asked for with it.
    zip.FilesToProcess = {"General.DB"};
    zip.ZipFilename = root.filePath("missing/QVN_Data.zip");
    // With no `OnInsertDisk` set, an unreachable target folder fails at once, and the detail names
    // the path.
    EXPECT_EQ(zip.Zip(), kResultNotAccessible);
    EXPECT_TRUE(zip.lastDetail().contains("missing")) << qPrintable(zip.lastDetail());
    QList<int> disks;
    zip.OnInsertDisk = [&](int disk, const QString&) {
        disks.append(disk);
        return false;
    };
    // A callback that returns false aborts the operation after being asked once, for disk 0.
    EXPECT_EQ(zip.Zip(), kResultUserAbort);
    EXPECT_EQ(disks, QList<int>({0}));
    // The user makes the folder reachable and says OK: the archive is written.
    zip.OnInsertDisk = [&](int, const QString&) { return QDir().mkpath(root.filePath("missing")); };
    EXPECT_EQ(zip.Zip(), kResultSuccess);
    EXPECT_EQ(zip.TestZip(), kResultSuccess);
}

// A NUL ends a file name where the system reads it: such an archive would be written under a shorter name
// than the one asked for, and nobody would find it. Refused, and nothing is written.
TEST_F(ZipArchiveTest, AnArchiveNameWithANulIsRefusedAndNothingWritten) {
    writeFile(QDir(source).filePath("General.DB"), "general");
    ZipArchive zip;
    zip.FilesToProcess = {"General.DB"};
    zip.BasePath = source;
    // The name has a NUL in its middle.
    zip.ZipFilename = root.filePath("QVN_Data_MV") + QChar(0) + "Anna_7_3_2024.ZIP";
    EXPECT_EQ(zip.Zip(), kResultCannotWrite);
    EXPECT_TRUE(zip.lastDetail().contains("cannot hold a NUL character")) << qPrintable(zip.lastDetail());
    // No file at all, hidden or not, is created in the root.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(ZipArchiveTest, ReadingAnArchiveOnAMissingDiskAsksForIt) {
    writeFile(QDir(source).filePath("General.DB"), "general");
    ZipArchive zip;
    zip.FilesToProcess = {"General.DB"};
    zip.ZipFilename = root.filePath("disk/QVN_Data.zip");
    zip.BasePath = source;
    ASSERT_TRUE(QDir().mkpath(root.filePath("disk")));
    ASSERT_EQ(zip.Zip(), kResultSuccess);
    // Renaming the folder makes the archive unreachable, as if its disk were taken out.
    ASSERT_TRUE(QDir().rename(root.filePath("disk"), root.filePath("drawer")));
    QList<ZipEntryInfo> entries;
    // Without a callback, reading fails at once.
    EXPECT_EQ(zip.ListZipContents(entries), kResultNotAccessible);
    QList<int> disks;
    zip.OnInsertDisk = [&](int disk, const QString& folder) {
        disks.append(disk);
        // The callback is given the folder the archive was written to.
        EXPECT_EQ(folder, root.filePath("disk"));
        return false;
    };
    EXPECT_EQ(zip.TestZip(), kResultUserAbort);
    EXPECT_EQ(disks, QList<int>({0}));
    // The disk goes back in before OK: every reading operation goes on.
    zip.OnInsertDisk = [&](int, const QString&) {
        // Moving the folder back and returning true lets the read try again and go on.
        return QDir().rename(root.filePath("drawer"), root.filePath("disk"));
    };
    ASSERT_EQ(zip.ListZipContents(entries), kResultSuccess);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "General.DB");
    zip.UnzipToFolder = target;
    EXPECT_EQ(zip.Unzip(), kResultSuccess);
    EXPECT_EQ(readFile(QDir(target).filePath("General.DB")), "general");
}

// A disk that never comes: asked for a bounded number of times, whoever answers OK (nobody does where no
// one can see the box: it takes its default answer at once); a termination request ends it at once. Writing
// and reading alike.
TEST_F(ZipArchiveTest, AMissingDiskIsAskedForABoundedNumberOfTimes) {
    writeFile(QDir(source).filePath("General.DB"), "general");
    // Four runs: writing and reading, each with and without a termination request.
    for (const bool writing : {true, false}) {
        for (const bool terminate : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1%2")
                             .arg(writing ? "zip" : "unzip", terminate ? ", termination requested" : "")
                             .toStdString());
            ZipArchive zip;
            zip.FilesToProcess = {"General.DB"};
            zip.ZipFilename = root.filePath("gone/QVN_Data.zip");
            zip.BasePath = source;
            zip.UnzipToFolder = target;
            int asked = 0;
            // The callback keeps answering OK, so only the code's bound or a termination request
            // stops the asking; when `terminate` is set it notes a request first.
            zip.OnInsertDisk = [&](int disk, const QString& folder) {
                EXPECT_EQ(disk, 0);
                EXPECT_EQ(folder, root.filePath("gone"));
                if (terminate)
                    platform::os::noteTerminationRequest();
                // The cap of 1000 lies far above the bound the test expects, so `asked` shows
                // exactly where the code stopped.
                return ++asked < 1000; // the old loop's guard: it never ended by itself
            };
            const int code = writing ? zip.Zip() : zip.Unzip();
            // Cleared at once, so the next run and later tests do not see the request.
            platform::os::clearTerminationRequest();
            if (terminate) {
                EXPECT_EQ(code, kResultUserAbort);
                // A request noted during the first answer aborts the operation after that one ask,
                // even though the answer was OK.
                EXPECT_EQ(asked, 1);
            } else {
                EXPECT_EQ(code, kResultNotAccessible);
                // Without a request, the code asks exactly `kMaxDiskRequests` times and then
                // reports the folder as not accessible.
                EXPECT_EQ(asked, kMaxDiskRequests);
                EXPECT_TRUE(zip.lastDetail().contains(root.filePath("gone"))) << qPrintable(zip.lastDetail());
            }
        }
    }
}

TEST_F(ZipArchiveTest, SkipIfExistingIgnoresLetterCase) {
    writeFile(QDir(source).filePath("General.DB"), "incoming general");
    writeFile(QDir(source).filePath("New.DB"), "incoming new");
    ZipArchive zip;
    zip.FilesToProcess = {"General.DB", "New.DB"};
    zip.ZipFilename = archive;
    zip.BasePath = source;
    ASSERT_EQ(zip.Zip(), kResultSuccess);

    // The target already holds "general.db" in lowercase; with `SkipIfExisting` set, the archive's
    // "General.DB" counts as already present.
    writeFile(QDir(target).filePath("general.db"), "vessel general");
    zip.UnzipToFolder = target;
    zip.SkipIfExisting = true;
    ASSERT_EQ(zip.Unzip(), kResultSuccess);
    // The skipped file is reported in the archive's spelling, and only New.DB is extracted.
    EXPECT_EQ(zip.skippedExisting(), QStringList{"General.DB"});
    EXPECT_EQ(zip.extractedFiles(), QStringList{"New.DB"});
    EXPECT_EQ(readFile(QDir(target).filePath("general.db")), "vessel general");

    // Replacing keeps the vessel's spelling: never two files that differ in case only.
    zip.SkipIfExisting = false;
    // Replacing writes into the existing lowercase file rather than adding "General.DB" beside it.
    ASSERT_EQ(zip.Unzip(), kResultSuccess);
    EXPECT_EQ(readFile(QDir(target).filePath("general.db")), "incoming general");
    QStringList present = QDir(target).entryList(QDir::Files);
    present.sort();
    EXPECT_EQ(present, QStringList({"New.DB", "general.db"}));
}

// What a vessel's export packs passes the bounds whatever its tables hold: the export packs at level 1,
// which never gets better than 229 to 1 (all zeros), and a table emptied of its rows is zeros but for its
// page headers. A whole vessel of real curves packs about 3 to 1.
TEST_F(ZipArchiveTest, ArchivesTheExportWritesPassTheBounds) {
    // 16 MiB of zeros with 0x0d at the start of each 4096-byte page.
    QByteArray emptied(16 << 20, '\0');
    for (int page = 0; page < emptied.size(); page += 4096)
        emptied[page] = 0x0d; // a page header byte
    writeFile(QDir(source).filePath("MeasData.DB"), emptied);
    QByteArray small(20 << 10, '\0');
    // A 20 KiB file, all zeros except its first 16 bytes.
    small.replace(0, 16, "SQLite format 3");
    writeFile(QDir(source).filePath("General.DB"), small);
    QByteArray curves;
    // Lines of two-decimal numbers, added until the text reaches 4 MiB.
    for (int i = 0; curves.size() < (4 << 20); ++i)
        curves += QByteArray::number(20.0 + (i * 7919 % 12000) / 100.0, 'f', 2) + "\r\n";
    writeFile(QDir(source).filePath("MeanData.DB"), curves);
    ZipArchive zip;
    zip.FilesToProcess = {"MeasData.DB", "General.DB", "MeanData.DB"};
    zip.ZipFilename = archive;
    zip.BasePath = source;
    // The export's level, which the bounds must allow for.
    zip.CompressionLevel = 1;
    ASSERT_EQ(zip.Zip(), kResultSuccess);
    zip.UnzipToFolder = target;
    EXPECT_EQ(zip.Unzip(), kResultSuccess) << qPrintable(zip.lastDetail());
    // The nearly all-zero file passes the bounds and comes back unchanged.
    EXPECT_EQ(readFile(QDir(target).filePath("MeasData.DB")), emptied);

    // Unpacking never leaves the disk without room for the tables' own work.
    QFile::remove(QDir(target).filePath("MeasData.DB"));
    // A free-space floor of 2^62 bytes, far beyond any disk, so the space check has to fail.
    zip.Limits.minFreeBytes = qint64(1) << 62;
    EXPECT_EQ(zip.Unzip(), kResultLimitExceeded);
    EXPECT_TRUE(zip.lastDetail().contains("QVN_Data.zip")) << qPrintable(zip.lastDetail());
    // The check fails before the file is written.
    EXPECT_FALSE(QFile::exists(QDir(target).filePath("MeasData.DB")));
}

TEST_F(ZipArchiveTest, MissingArchiveAndResultTexts) {
    ZipArchive zip;
    zip.ZipFilename = root.filePath("none.zip");
    zip.UnzipToFolder = target;
    // A missing archive in an existing folder gives `kResultCannotOpen`, and the detail names the
    // archive; a missing folder gives `kResultNotAccessible`.
    EXPECT_EQ(zip.TestZip(), kResultCannotOpen);
    EXPECT_EQ(zip.Unzip(), kResultCannotOpen);
    EXPECT_TRUE(zip.lastDetail().contains("none.zip"));
    zip.ZipFilename = root.filePath("nowhere/none.zip");
    EXPECT_EQ(zip.TestZip(), kResultNotAccessible);
    // Each of these known codes has its own text rather than the fallback.
    for (int code : {kResultSuccess, kResultCannotOpen, kResultBadCrc, kResultNotAccessible, kResultWarnings})
        EXPECT_FALSE(describeResult(code).startsWith("Unknown")) << code;
    // An unknown code falls back to a text that holds its number.
    EXPECT_EQ(describeResult(999), "Unknown result code 999");
}

} // namespace
} // namespace platform::zip
