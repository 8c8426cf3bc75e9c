// The export on a vessel of its own: what goes into a backup and a transfer, and what a failure leaves.

#include "app/office/ExportDataModel.h"
#include "app/office/ShipNames.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "platform/zip/Zip.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qvnw::office {
namespace {

using ventrix::test::ScriptedResponder;

// Every test starts from a created vessel named "Sea Star" with one engine, "ME", of type
// "Inline6", and an empty "usb" target folder under the test root; each test then adds its own
// data sets and export settings.
class ExportDataTest : public apptest::VesselEnv {
protected:
    void SetUp() override {
        // The base environment is set up before create(), and the ship name, type and engine exist
        // before any test body adds data sets that refer to them.
        VesselEnv::SetUp();
        create();
        setShipName("Sea Star");
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
        // ASSERT here stops the test when the target cannot be made, since nearly every export
        // below writes its archive into it.
        ASSERT_TRUE(QDir().mkpath(targetDir()));
    }
    // The trailing slash lets callers append a file name directly, as in targetDir() + name; the
    // result is compared with the archive path and the box texts the model builds.
    QString targetDir() const { return root_.filePath("usb") + u'/'; }

    // The entries of an archive and the rows of one of its tables, read from a copy unpacked elsewhere.
    QStringList entries(const QString& archive) {
        // The archive is only listed, not unpacked. The sort is case-insensitive so the order of
        // the list does not depend on the order of the entries in the archive.
        platform::zip::ZipArchive zip;
        zip.ZipFilename = archive;
        QList<platform::zip::ZipEntryInfo> list;
        EXPECT_EQ(zip.ListZipContents(list), platform::zip::kResultSuccess);
        QStringList names;
        for (const auto& e : list)
            names.append(e.name);
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    QString unpack(const QString& archive) {
        // Each call unpacks into a new folder, unpacked-1, unpacked-2 and so on, so two archives
        // unpacked in one test never mix their files.
        const QString folder = root_.filePath("unpacked-%1").arg(++unpacked_);
        QDir().mkpath(folder);
        platform::zip::ZipArchive zip;
        zip.ZipFilename = archive;
        zip.UnzipToFolder = folder;
        // On failure, the zip library's detail text is printed beside the result code.
        EXPECT_EQ(zip.Unzip(), platform::zip::kResultSuccess) << qPrintable(zip.lastDetail());
        return folder + u'/';
    }
    // Gives the MeasureKey of every row in ascending order, with repeats; for example, a table
    // holding six rows of set 101 gives six copies of 101.
    QList<int> keysIn(const QString& folder, const QString& table) {
        QList<int> keys;
        for (const QVariant& v :
             sqlIn(folder, table, QStringLiteral("SELECT MeasureKey FROM \"%1\" ORDER BY 1")))
            keys.append(v.toInt());
        return keys;
    }
    QVariantList sqlIn(const QString& folder, const QString& table, const QString& select) {
        QVariantList values;
        // The %1 in the select is filled with the file name minus its extension:
        // "MeanDataIncremental.DB" queries the table "MeanDataIncremental".
        const QString base = QFileInfo(table).completeBaseName();
        sqlite3* db = nullptr;
        // The file is opened read-only, so the check cannot change the unpacked copy. When the
        // file or table is missing, prepare fails, st stays null and the loop adds nothing; the
        // caller then sees an empty list instead of a crash.
        sqlite3_open_v2(QFile::encodeName(folder + table).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, select.arg(base).toUtf8().constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            values.append(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return values;
    }
    // A new model reads the date back, so the result is what Export stored, not something held in
    // the model that ran.
    QDateTime lastExport() { return ExportDataModel(dm()).lastIncrementalExport(); }
    // An export of the given type into the target folder at the given time; its boxes are the script's.
    ExportOutcome exportAt(ExportType type, const QDateTime& at, ScriptedResponder& script) {
        ExportDataModel model(dm());
        model.setTargetFolder(targetDir());
        model.setType(type);
        // The clock is fixed only while this object lives, so for the whole of Export "now" is
        // `at`. Both the date in the transfer archive's name and the last-export date Export
        // stores come from it.
        platform::time::FixedClock clock(at);
        const ExportOutcome out = model.Export();
        // Checked after Export returns: every box the caller scripted must have been shown.
        script.verifyAllUsed();
        return out;
    }

    // Numbers the unpack folders. A fixture is built for each test, so the count starts from 0
    // every time.
    int unpacked_ = 0;
};

TEST_F(ExportDataTest, TransferArchiveNameDropsBlanksAndForbiddenCharacters) {
    EXPECT_EQ(
        ExportDataModel::transferArchiveName(QStringLiteral("Sea Star/\"X\" <1>|?*:\\"), QDate(2009, 3, 7)),
        "QVN_Data_SeaStarX1_7_3_2009.ZIP");
}

// A NUL and other control characters in the ship's name: the archive is named without them, the end box names
// the file the target folder holds, and the office takes it as the ship's archive.
TEST_F(ExportDataTest, AShipNameWithControlCharactersGivesAnArchiveThatIsThere) {
    // NUL, tab and 0x7f are all control characters; dropping them leaves "MVSeaStar", the expected
    // name below.
    const QString ship = QStringLiteral("MV") + QChar(0) + "Sea\tStar" + QChar(0x7f);
    setShipName(ship);
    // Precondition: the test means nothing unless the NUL actually reaches the stored name.
    ASSERT_EQ(dm().TBL_General.FieldByName("ShipName").AsString(), ship) << "the table keeps the NUL";
    addDataSet({101, 1, QDate(2024, 3, 1), QTime(9, 0)});
    ScriptedResponder script;
    script.expectMessage("The system has now exported 1 new measurement(s).");
    const ExportOutcome out =
        exportAt(ExportType::Transfer, QDateTime(QDate(2024, 3, 7), QTime(8, 30)), script);
    ASSERT_TRUE(out.archiveWritten);
    const QString name = QStringLiteral("QVN_Data_MVSeaStar_7_3_2024.ZIP");
    EXPECT_EQ(out.archivePath, targetDir() + name);
    // The folder holds exactly one file, with the cleaned name, so no file was written under a
    // name that still had the control characters.
    EXPECT_EQ(QDir(targetDir()).entryList(QDir::Files), QStringList({name}));
    EXPECT_TRUE(script.texts().last().contains(QStringLiteral("\"%1\" in \"%2\"").arg(name, targetDir())))
        << qPrintable(script.texts().last());
    // The office's check of whether an archive belongs to a ship must accept the name the export
    // chose, given the same cleaned ship name.
    EXPECT_TRUE(isTransferArchiveOf(name, RemoveInvalidFileChars(ship)));
    EXPECT_EQ(keysIn(unpack(out.archivePath), "MeanDataIncremental.DB"), QList<int>({101}));
}

// With approval on, a transfer takes the approved new sets only and says how many new ones it left behind.
TEST_F(ExportDataTest, TransferWithApprovalSaysHowManyNewSetsWereLeftOutAsNotApproved) {
    setGeneralFlag("ActivateDatasetApproved", true);
    // Sets 202, 303 and 404 are newer than the last transfer of 15 January; only 303 of them is
    // approved, so 202 and 404 are the two new sets left out.
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)}); // before the last transfer: no new set
    addDataSet({202, 1, QDate(2024, 2, 1), QTime(9, 0)});
    addDataSet({303, 1, QDate(2024, 2, 2), QTime(9, 0)});
    addDataSet({404, 1, QDate(2024, 2, 3), QTime(9, 0)});
    // Approval is set on the Mean row found by its key; 101 is approved but is not new, so it must
    // not count in either figure.
    for (const int key : {101, 303}) {
        ASSERT_TRUE(dm().TBL_Mean.FindKey({key}));
        platform::db::editAndPost(dm().TBL_Mean,
                                  [&] { dm().TBL_Mean.FieldByName("Approved").setAsBoolean(true); });
    }
    // The boxes separate their paragraphs with "\r\r".
    ExportDataModel(dm()).setLastIncrementalExport(QDateTime(QDate(2024, 1, 15), QTime(12, 0)));
    struct Case {
        const char* what;
        QDateTime at;
        QList<int> keys;
        const char* box;
    };
    const Case cases[] = {
        {"one approved new set, two not",
         QDateTime(QDate(2024, 3, 7), QTime(8, 30)),
         {303},
         "The system has now exported 1 new measurement(s).\r\r2 new measurement(s) were left out because "
         "they "
         "are not approved.\r\rThe archive is"},
        // The next transfer: the sets measured since are none; the two left behind stay behind, unsaid.
        {"nothing new", QDateTime(QDate(2024, 3, 8), QTime(8, 30)), {}, "0 data set(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedResponder script;
        if (c.keys.isEmpty())
            script.expectMessage("can not find any new datasets", platform::ui::mrYes);
        script.expectMessage(c.box);
        const ExportOutcome out = exportAt(ExportType::Transfer, c.at, script);
        ASSERT_TRUE(out.archiveWritten);
        EXPECT_EQ(out.newDataSets, c.keys.size());
        // The count of left-out sets is reported only for the run that found new sets; the run
        // with none reports 0.
        EXPECT_EQ(out.notApprovedDataSets, c.keys.isEmpty() ? 0 : 2);
        if (c.keys.isEmpty())
            EXPECT_FALSE(script.texts().last().contains("not approved")) << qPrintable(script.texts().last());
        else
            EXPECT_EQ(keysIn(unpack(out.archivePath), "MeanDataIncremental.DB"), c.keys);
    }
}

// New sets that are all unapproved: only the configuration travels, and the end says why no set went.
TEST_F(ExportDataTest, TransferWhoseNewSetsAreAllUnapprovedSaysSo) {
    setGeneralFlag("ActivateDatasetApproved", true);
    addDataSet({202, 1, QDate(2024, 2, 1), QTime(9, 0)});
    addDataSet({303, 1, QDate(2024, 2, 2), QTime(9, 0)});
    ScriptedResponder script;
    // All new sets are unapproved, so the "no new datasets" question comes first, just as when
    // there are none at all.
    script.expectMessage("can not find any new datasets", platform::ui::mrYes);
    script.expectMessage(
        "0 data set(s).\r\r2 new measurement(s) were left out because they are not approved.");
    const ExportOutcome out =
        exportAt(ExportType::Transfer, QDateTime(QDate(2024, 3, 7), QTime(8, 30)), script);
    ASSERT_TRUE(out.archiveWritten);
    EXPECT_EQ(out.notApprovedDataSets, 2);
    // With no approved set, the incremental mean table is left out of the archive entirely, not
    // written empty.
    EXPECT_FALSE(entries(out.archivePath).contains("MeanDataIncremental.DB"));
}

TEST_F(ExportDataTest, BackupCarriesTheTablesButNoProgramAndLeavesTheDataFolder) {
    addDataSet({101, 1, QDate(2024, 1, 10), QTime(10, 0)});
    {
        QFile lib(dataDir() + "Navbase.dll");
        ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
        // The literal is split in two because "\x7fELF" in one piece would read the E and F as
        // more hex digits of the escape.
        lib.write("\x7f"
                  "ELF");
    }
    // Snapshot of the data folder, compared after the export to show the backup added, moved or
    // removed nothing there.
    const QStringList before = QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ExportDataModel model(dm());
    model.setTargetFolder(targetDir());
    model.setType(ExportType::Backup);
    // `includes` is a public field of the model that Export reads; here it leaves the log files
    // out of the archive.
    model.includes.logFiles = false;
    ScriptedResponder script;
    script.expectMessage("have been exported");
    const ExportOutcome out = model.Export();
    script.verifyAllUsed();
    ASSERT_TRUE(out.archiveWritten);
    // Unlike a transfer, the backup archive's name carries no ship name and no date.
    EXPECT_EQ(out.archivePath, targetDir() + "QVN_Data.zip");
    const QStringList names = entries(out.archivePath);
    for (const char* table : {"General.DB", "Engines.DB", "EngineTypes.DB", "MeanData.DB", "MeasData.DB"})
        EXPECT_TRUE(names.contains(QLatin1String(table))) << table << qPrintable(names.join(' '));
    EXPECT_FALSE(names.contains("Navbase.dll"));
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // QList<int>(6, 101) is six copies of 101: set 101, added with no row count, has six MeasData
    // rows in the backup's copy.
    EXPECT_EQ(keysIn(unpack(out.archivePath), "MeasData.DB"), QList<int>(6, 101));
    // Export stores the target folder, trailing slash included, in the registry under
    // DataExportDir.
    EXPECT_EQ(platform::os::Registry().readString("DataExportDir"), targetDir());
}

// Report templates go with the configuration in any letter case; the comment templates with a backup only.
TEST_F(ExportDataTest, TemplatesTravelInAnyLetterCase) {
    addDataSet({101, 1, QDate(2024, 1, 10), QTime(10, 0)});
    for (const char* name :
         {"Main engine.QR2", "aux.qr2", "qvncommentsfile.RTF", "QVNCommentsfile4.rtf", "notes.txt"}) {
        QFile f(dataDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    const QStringList templates = {"Main engine.QR2", "aux.qr2"};
    const QStringList comments = {"qvncommentsfile.RTF", "QVNCommentsfile4.rtf"};
    // A new model is made for each type. With no last transfer stored, the transfer counts set 101
    // as new, hence its "new measurement(s)" box.
    for (const ExportType type : {ExportType::Backup, ExportType::Transfer}) {
        SCOPED_TRACE(type == ExportType::Backup ? "backup" : "transfer");
        ExportDataModel model(dm());
        model.setTargetFolder(targetDir());
        model.setType(type);
        model.includes.logFiles = false;
        ScriptedResponder script;
        script.expectMessage(type == ExportType::Backup ? "have been exported" : "new measurement(s)");
        const ExportOutcome out = model.Export();
        ASSERT_TRUE(out.archiveWritten);
        const QStringList names = entries(out.archivePath);
        for (const QString& name : templates)
            EXPECT_TRUE(names.contains(name)) << qPrintable(name) << ": " << qPrintable(names.join(' '));
        for (const QString& name : comments)
            EXPECT_EQ(names.contains(name), type == ExportType::Backup) << qPrintable(name);
        EXPECT_FALSE(names.contains("notes.txt"));
    }
}

// The end of an export says where its archive went and what it holds.
TEST_F(ExportDataTest, TheEndNamesTheArchiveItsPlaceAndItsCounts) {
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    addDataSet({102, 1, QDate(2024, 1, 2), QTime(9, 0)});
    {
        ExportDataModel model(dm());
        model.setTargetFolder(targetDir());
        model.setType(ExportType::Backup);
        model.includes.logFiles = false;
        ScriptedResponder script;
        // The script matches part of the box text, so this also checks the quoting: the archive
        // name and the folder are each in double quotes.
        script.expectMessage(QStringLiteral("\"QVN_Data.zip\" in \"%1\"").arg(targetDir()));
        const ExportOutcome out = model.Export();
        script.verifyAllUsed();
        ASSERT_TRUE(out.archiveWritten);
        // value() on an out-of-range index gives an empty string rather than failing, so a missing
        // box shows as a failed check instead of a crash.
        const QString end = script.texts().value(script.texts().size() - 1);
        EXPECT_TRUE(
            end.contains(QStringLiteral("%1 file(s), 2 data set(s)").arg(entries(out.archivePath).size())))
            << qPrintable(end);
    }
    // A transfer: the box that counts its new sets names the archive too, before its last line.
    ScriptedResponder script;
    script.expectMessage("The system has now exported 2 new measurement(s).");
    const ExportOutcome out =
        exportAt(ExportType::Transfer, QDateTime(QDate(2024, 3, 7), QTime(8, 30)), script);
    ASSERT_TRUE(out.archiveWritten);
    const QString end = script.texts().value(script.texts().size() - 1);
    EXPECT_TRUE(end.contains(QStringLiteral("\"QVN_Data_SeaStar_7_3_2024.ZIP\" in \"%1\": %2 file(s)")
                                 .arg(targetDir())
                                 .arg(entries(out.archivePath).size())))
        << qPrintable(end);
    // The transfer's final box ends with the prompt to continue.
    EXPECT_TRUE(end.endsWith("Press OK to continue")) << qPrintable(end);
}

TEST_F(ExportDataTest, TransferTakesTheNewDataSetsByKeyAndPostsTheDateAfterwards) {
    // Stored out of date order, so positions say nothing about which sets are new.
    addDataSet({303, 1, QDate(2024, 3, 1), QTime(9, 0)});
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    // The fifth value gives set 202 four MeasData rows in place of six; the expected list of
    // MeasData keys below shows this.
    addDataSet({202, 1, QDate(2024, 2, 1), QTime(9, 0), 4});
    ExportDataModel model(dm());
    // Cut-off of 15 January: 101 (1 January) is old, while 202 (1 February) and 303 (1 March) are
    // new even though 303 was stored first.
    model.setLastIncrementalExport(QDateTime(QDate(2024, 1, 15), QTime(12, 0)));
    model.setTargetFolder(targetDir());
    model.setType(ExportType::Transfer);
    const QDateTime now(QDate(2024, 3, 7), QTime(8, 30));
    platform::time::FixedClock clock(now);
    ScriptedResponder script;
    script.expectMessage("The system has now exported 2 new measurement(s).");
    const ExportOutcome out = model.Export();
    script.verifyAllUsed();
    ASSERT_TRUE(out.archiveWritten);
    EXPECT_EQ(QFileInfo(out.archivePath).fileName(), "QVN_Data_SeaStar_7_3_2024.ZIP");
    const QStringList names = entries(out.archivePath);
    EXPECT_TRUE(names.contains("MeanDataIncremental.DB"));
    // A transfer carries the incremental mean table in place of the whole MeanData.DB, and no
    // error log.
    EXPECT_FALSE(names.contains("MeanData.DB"));
    EXPECT_FALSE(names.contains("ErrLog.DB"));
    const QString unpacked = unpack(out.archivePath);
    EXPECT_EQ(keysIn(unpacked, "MeanDataIncremental.DB"), QList<int>({202, 303}));
    // Four rows of 202 and six of 303, ascending by key.
    EXPECT_EQ(keysIn(unpacked, "MeasDataIncremental.DB"),
              QList<int>({202, 202, 202, 202, 303, 303, 303, 303, 303, 303}));
    // The stored last-export date is the fixed "now", posted once the archive was written.
    EXPECT_EQ(lastExport(), now);
    // Nothing of the transfer is left in the data folder.
    EXPECT_FALSE(QFile::exists(dataDir() + "MeanDataIncremental.DB"));
}

// Only the new sets are copied: nothing of the sets sent before travels again, not even as freed pages of
// the transfer's table files.
TEST_F(ExportDataTest, TransferCarriesNoBytesOfTheOldSets) {
    // Sets 1 to 20, measured on 1 to 20 January 2024.
    for (int key = 1; key <= 20; ++key)
        addDataSet({key, 1, QDate(2024, 1, key), QTime(9, 0)});
    platform::db::Table& measure = dm().TBL_Measure;
    for (measure.First(); !measure.Eof(); measure.Next())
        platform::db::editAndPost(measure, [&] {
            const int key = measure.FieldByName("MeasureKey").AsInteger();
            // Each row's CylinderRAW becomes "curve-of-set-NNN;" repeated 400 times, about 6800
            // characters. The zero padding and the semicolon keep the markers distinct: for
            // example, "curve-of-set-002;" is not part of "curve-of-set-020;".
            measure.FieldByName("CylinderRAW")
                .setAsString(QStringLiteral("curve-of-set-%1;").arg(key, 3, 10, QChar(u'0')).repeated(400));
        });
    ExportDataModel model(dm());
    // Last transfer 19 January at 12:00, so set 20, measured 20 January, is the only new one.
    model.setLastIncrementalExport(QDateTime(QDate(2024, 1, 19), QTime(12, 0)));
    model.setTargetFolder(targetDir());
    model.setType(ExportType::Transfer);
    ScriptedResponder script;
    script.expectMessage("The system has now exported 1 new measurement(s).");
    const ExportOutcome out = model.Export();
    script.verifyAllUsed();
    ASSERT_TRUE(out.archiveWritten);
    const QString unpacked = unpack(out.archivePath);
    EXPECT_EQ(keysIn(unpacked, "MeanDataIncremental.DB"), QList<int>({20}));
    QByteArray bytes;
    // The raw bytes of every unpacked file are joined, so a marker is found even in unused space
    // inside a table file, not only in live rows.
    for (const QString& name : QDir(unpacked).entryList(QDir::Files)) {
        QFile file(unpacked + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes += file.readAll();
    }
    EXPECT_TRUE(bytes.contains("curve-of-set-020;"));
    for (int key = 1; key < 20; ++key)
        EXPECT_FALSE(
            bytes.contains(QStringLiteral("curve-of-set-%1;").arg(key, 3, 10, QChar(u'0')).toLatin1()))
            << "set " << key;
}

TEST_F(ExportDataTest, UnreachableTargetKeepsTheDateAndWritesNothing) {
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    ExportDataModel model(dm());
    const QDateTime last(QDate(2023, 12, 1), QTime(7, 0));
    model.setLastIncrementalExport(last);
    // The folder "gone" is never created, so the target is unreachable from the start.
    model.setTargetFolder(root_.filePath("gone"));
    model.setType(ExportType::Transfer);
    ScriptedResponder script;
    script.expectMessage("is not accessible. No data was exported.");
    const ExportOutcome out = model.Export();
    script.verifyAllUsed();
    EXPECT_FALSE(out.archiveWritten);
    EXPECT_EQ(lastExport(), last);
    // A failed export must not create the target folder either.
    EXPECT_FALSE(QDir(root_.filePath("gone")).exists());
}

// The target goes away after it was found reachable: the user is asked to make it reachable again, as for a
// disk to insert; OK tries again, Cancel ends without an archive.
TEST_F(ExportDataTest, TargetLostBeforeZippingAsksForTheDisk) {
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    // Run once with the user making the target available again (insert) and once with Cancel.
    for (const bool insert : {true, false}) {
        ExportDataModel model(dm());
        model.setTargetFolder(targetDir());
        model.setType(ExportType::Backup);
        // onStatus is the model's progress hook. Deleting the target when zipping starts makes it
        // vanish after the model has already found it reachable.
        model.onStatus = [&](const QString& text) {
            if (text == QLatin1String("Preparing ZIP file"))
                QDir(targetDir()).removeRecursively();
        };
        ScriptedResponder script;
        script.expect(
            platform::ui::PromptKind::Message, "Cannot access drive ", [&](const platform::ui::Prompt& p) {
                EXPECT_TRUE(p.text.endsWith("\rDrive does not exist")) << p.text.toStdString();
                EXPECT_EQ(p.type, platform::ui::DialogType::Information);
                EXPECT_EQ(p.helpContext, ExportDataModel::kHelpContext);
                using platform::ui::Button;
                EXPECT_EQ(p.buttons, (platform::ui::Buttons{Button::OK, Button::Cancel, Button::Help}));
                if (!insert)
                    return platform::ui::Answer{platform::ui::mrCancel, {}};
                // Recreating the folder before answering OK lets the retry succeed and write the
                // backup.
                QDir().mkpath(targetDir());
                return platform::ui::Answer{platform::ui::mrOk, {}};
            });
        if (insert)
            script.expectMessage("have been exported");
        else
            script.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
        const ExportOutcome out = model.Export();
        script.verifyAllUsed();
        EXPECT_EQ(out.archiveWritten, insert);
        EXPECT_EQ(QFileInfo::exists(targetDir() + ExportDataModel::kBackupArchiveName), insert);
        if (insert)
            EXPECT_TRUE(entries(targetDir() + ExportDataModel::kBackupArchiveName).contains("MeanData.DB"));
        else
            EXPECT_EQ(out.zipResult, platform::zip::kResultUserAbort);
        // Restores the folder for the next pass and for the fixture's later use; when it already
        // exists, mkpath only succeeds.
        QDir().mkpath(targetDir());
    }
}

TEST_F(ExportDataTest, FailedZipKeepsTheDateAndWhatStoodThere) {
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    ExportDataModel model(dm());
    const QDateTime last(QDate(2023, 12, 1), QTime(7, 0));
    model.setLastIncrementalExport(last);
    model.setTargetFolder(targetDir());
    model.setType(ExportType::Transfer);
    const QDateTime now(QDate(2024, 3, 7), QTime(8, 30));
    platform::time::FixedClock clock(now);
    // What stands under the archive's name cannot be replaced by a file, so the finished archive cannot
    // be put in place.
    const QString blocked = targetDir() + ExportDataModel::transferArchiveName("Sea Star", now.date());
    // The archive's path is a directory holding a file, so the finished archive cannot be moved
    // there and the directory cannot simply be deleted.
    ASSERT_TRUE(QDir().mkpath(blocked + "/keep"));
    ScriptedResponder script;
    script.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    const ExportOutcome out = model.Export();
    script.verifyAllUsed();
    EXPECT_FALSE(out.archiveWritten);
    // A cannot-write result, unlike the user abort of the test above.
    EXPECT_EQ(out.zipResult, platform::zip::kResultCannotWrite);
    EXPECT_EQ(lastExport(), last);
    EXPECT_TRUE(QDir(blocked + "/keep").exists());
    // Nothing half written is left beside it.
    EXPECT_EQ(QDir(targetDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(ExportDataTest, TransferWithoutNewSetsAsksFirst) {
    addDataSet({101, 1, QDate(2024, 1, 1), QTime(9, 0)});
    // The only set is dated 1 January, before this last transfer of 1 February, so the transfer
    // finds nothing new.
    const QDateTime last(QDate(2024, 2, 1), QTime(7, 0));
    // Cancel runs first; since it stores no date, the Yes pass still starts from the same last
    // transfer.
    for (const auto answer : {platform::ui::mrCancel, platform::ui::mrYes}) {
        ExportDataModel model(dm());
        model.setLastIncrementalExport(last);
        model.setTargetFolder(targetDir());
        model.setType(ExportType::Transfer);
        ScriptedResponder script;
        script.expectMessage("can not find any new datasets", answer);
        if (answer == platform::ui::mrYes)
            script.expectMessage(": 5 file(s), 0 data set(s).");
        const ExportOutcome out = model.Export();
        script.verifyAllUsed();
        EXPECT_EQ(out.archiveWritten, answer == platform::ui::mrYes);
        if (answer == platform::ui::mrCancel) {
            EXPECT_EQ(lastExport(), last);
            // Cancel leaves the target empty: no archive, not even a partial one.
            EXPECT_TRUE(QDir(targetDir()).isEmpty());
        } else {
            // No clock is fixed here, so the date Yes stores comes from the real clock and lies
            // after `last`.
            EXPECT_GT(lastExport(), last);
            // The archive written after Yes carries the configuration without the incremental mean
            // table.
            EXPECT_FALSE(entries(out.archivePath).contains("MeanDataIncremental.DB"));
        }
    }
}

} // namespace
} // namespace qvnw::office
