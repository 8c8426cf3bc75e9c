// A ship's transfers carried to an office vessel and back again: what arrives, what a second transfer adds,
// and what a bad archive leaves.

#include "platform/zip/Zip.h"
#include "tests/app/office/ImportTestEnv.h"
#include "tests/app/office/OfficeTestTables.h"
#include "tests/platform/zip/ZipCraft.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using test::filesOf;
using test::rowsOf;
using ventrix::test::ScriptedResponder;

// Adds nothing to ImportEnv; each test builds its own ship and office vessel.
class ImportDataTest : public test::ImportEnv {};

TEST_F(ImportDataTest, TransfersArriveWholeAndASecondOneCarriesOnlyTheNewSets) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 6);
    addSet(102, QDate(2024, 1, 11), 6);
    // The first transfer carries sets 101 and 102; the second carries only 103, measured after it.
    const QString first = transfer(QDateTime(QDate(2024, 1, 12), QTime(8, 0)));
    // A TDC calibration with its cylinder rows, measured after the first transfer.
    addSet(103, QDate(2024, 2, 1), 6, -1.5);
    const QString second = transfer(QDateTime(QDate(2024, 2, 2), QTime(8, 0)));
    // The two archive names differ because each name carries its transfer's date.
    ASSERT_NE(first, second);
    // rowsOf gives a header row of column names first, so shipMean.mid(0, 3) is the header plus
    // sets 101 and 102.
    const QStringList shipMean = rowsOf(shipDataDir() + "MeanData.DB", "MeasureKey");
    const QStringList shipMeas = rowsOf(shipDataDir() + "MeasData.DB", "MeasureKey, CylinderNo");

    switchToOffice();
    {
        ScriptedResponder script;
        script.expectMessage("have been imported");
        const ImportOutcome out = import(first, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        EXPECT_EQ(out.mergedDataSets, 2);
    }
    EXPECT_EQ(rowsOf(vesselDir() + "MeanData.DB", "MeasureKey"), shipMean.mid(0, 3));
    {
        ScriptedResponder script;
        // LastImport keeps whole seconds, as the automatic import compares them.
        const QDateTime at(QDate(2024, 2, 5), QTime(10, 0));
        // Seven hundred milliseconds past `at`, yet LastImport must equal `at`: the fraction of a
        // second is dropped.
        platform::time::FixedClock clock(at.addMSecs(700));
        script.expectMessage("have been imported");
        const ImportOutcome out = import(second, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        EXPECT_EQ(out.mergedDataSets, 1);
        platform::db::Table& ships = dm().TBL_OfficeShipList;
        ASSERT_TRUE(ships.Locate("ShipName", "Sea Star"));
        // The office ship list keeps the archive's file name and folder; the first proposal of the
        // next import comes from them.
        EXPECT_EQ(ships.FieldByName("SourceFile").AsString(), QFileInfo(second).fileName());
        EXPECT_EQ(ships.FieldByName("SourceDirectory").AsString(), exportDir());
        EXPECT_EQ(ships.FieldByName("LastImport").AsDateTime(), at);
    }
    EXPECT_EQ(rowsOf(vesselDir() + "MeanData.DB", "MeasureKey"), shipMean);
    EXPECT_EQ(rowsOf(vesselDir() + "MeasData.DB", "MeasureKey, CylinderNo"), shipMeas);
    // One header row and three sets of six cylinder rows each.
    EXPECT_EQ(shipMeas.size(), 1 + 18);
    // The tables are open again, on the imported rows; no working folder is left.
    EXPECT_TRUE(dm().TBL_Mean.Active());
    EXPECT_EQ(dm().TBL_Mean.RecordCount(), 3);
    // No hidden ".vx-*" entry remains in the vessel folder after the import.
    EXPECT_TRUE(QDir(vesselDir()).entryList({".vx-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// The end of an import says which archive it took, from where, and what came in; a failed one says that
// nothing came in, in its box and in its status line.
TEST_F(ImportDataTest, TheEndNamesTheArchiveAndWhatCameIn) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 6);
    addSet(102, QDate(2024, 1, 11), 6);
    const QString archive = transfer(QDateTime(QDate(2024, 1, 12), QTime(8, 0)));
    switchToOffice();
    // The vessel's files before the import; each archive entry is judged new or already present
    // against this snapshot.
    const QMap<QString, QByteArray> before = filesOf(vesselDir());
    {
        ScriptedResponder script;
        script.expectMessage(QStringLiteral("The data of Sea Star have been imported from \"%1\" in \"%2\"")
                                 .arg(QFileInfo(archive).fileName(), exportDir()));
        const ImportOutcome out = import(archive, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        // What the archive brings that the vessel lacked: its incremental tables become the data tables.
        platform::zip::ZipArchive zip;
        zip.ZipFilename = archive;
        QList<platform::zip::ZipEntryInfo> entries;
        ASSERT_EQ(zip.ListZipContents(entries), platform::zip::kResultSuccess);
        int arrived = 0;
        for (const platform::zip::ZipEntryInfo& e : entries)
            arrived += before.contains(QString(e.name).remove("Incremental")) ? 0 : 1;
        const QString end = script.texts().value(script.texts().size() - 1);
        EXPECT_TRUE(end.contains(QStringLiteral(": 2 data set(s), %1 file(s).").arg(arrived)))
            << qPrintable(end);
        // The status line carries the same counts as the box, without the closing period.
        EXPECT_EQ(statuses_.value(statuses_.size() - 1),
                  QStringLiteral("Imported from %1: 2 data set(s), %2 file(s)")
                      .arg(QFileInfo(archive).fileName())
                      .arg(arrived));
    }
    // Again: the vessel has every file now; only the data sets are merged.
    {
        ScriptedResponder script;
        script.expectMessage(": 2 data set(s), 2 file(s).");
        ASSERT_TRUE(import(archive, script).imported);
        EXPECT_TRUE(script.texts()
                        .value(script.texts().size() - 1)
                        .contains("file(s) that Sea Star has already were kept as they are"));
    }
    ScriptedResponder script;
    script.expectMessage("could not be imported");
    // none.zip does not exist; the status line still names it.
    ASSERT_FALSE(import(exportDir() + "none.zip", script).imported);
    EXPECT_EQ(statuses_.value(statuses_.size() - 1), "Nothing was imported from none.zip");
}

// The import's first proposal is the backup the ship's export writes, whatever the letter case of the name
// stored or found; the file dialog shows archives of either case.
TEST_F(ImportDataTest, TheFirstProposalIsTheBackupTheExportWrote) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 2);
    backup();
    switchToOffice();
    platform::db::Table& ships = dm().TBL_OfficeShipList;
    // An empty stored name and "QVN_DATA.ZIP" in capitals both have to lead to the "QVN_Data.zip"
    // that the export wrote.
    for (const QString& stored : {QString(), QStringLiteral("QVN_DATA.ZIP")}) {
        ASSERT_TRUE(ships.Locate("ShipName", "Sea Star"));
        platform::db::editAndPost(ships, [&] {
            ships.FieldByName("SourceDirectory").setAsString(exportDir());
            ships.FieldByName("SourceFile").setAsString(stored);
        });
        EXPECT_EQ(ImportDataModel(dm(), "Sea Star").source(), exportDir() + "QVN_Data.zip")
            << qPrintable(stored);
    }
    ImportDataModel model(dm(), "Sea Star");
    ScriptedResponder script;
    // The first prompt is the open-file dialog; cancelling it makes Browse return false.
    script.expect(platform::ui::PromptKind::OpenFile, "", [](const platform::ui::Prompt& p) {
        EXPECT_TRUE(p.filter.contains("*.ZIP") && p.filter.contains("*.zip")) << qPrintable(p.filter);
        return platform::ui::Answer{platform::ui::mrCancel, {}};
    });
    EXPECT_FALSE(model.Browse());
}

// The archive's disk is not in the drive: the user is asked for it; OK reads it once it is there, Cancel
// ends the import with its reason and nothing changed.
TEST_F(ImportDataTest, AnArchiveOnAMissingDiskIsAskedFor) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 6);
    const QString archive = transfer(QDateTime(QDate(2024, 1, 12), QTime(8, 0)));
    const QString away = root_.filePath("away.zip");
    switchToOffice();
    for (const bool insert : {false, true}) {
        // Each pass moves the archive away and removes its folder, so the drive looks as if it
        // held no disk.
        ASSERT_TRUE(QFile::rename(archive, away));
        ASSERT_TRUE(QDir(exportDir()).removeRecursively());
        const QStringList before = rowsOf(vesselDir() + "MeanData.DB", "MeasureKey");
        ScriptedResponder script;
        script.expect(
            platform::ui::PromptKind::Message,
            "Please insert the last disk of the spanned disk set into " + exportDir(),
            [&](const platform::ui::Prompt& p) {
                EXPECT_EQ(p.type, platform::ui::DialogType::Information);
                EXPECT_EQ(p.helpContext, ImportDataModel::kHelpContext);
                using platform::ui::Button;
                EXPECT_EQ(p.buttons, (platform::ui::Buttons{Button::OK, Button::Cancel, Button::Help}));
                if (!insert)
                    return platform::ui::Answer{platform::ui::mrCancel, {}};
                // The folder and the archive are put back before OK, so the retry finds them.
                QDir().mkpath(exportDir());
                QFile::rename(away, archive);
                return platform::ui::Answer{platform::ui::mrOk, {}};
            });
        // After Cancel, the box names the archive file that could not be read.
        script.expectMessage(insert ? QStringLiteral("have been imported") : QFileInfo(archive).fileName());
        const ImportOutcome out = import(archive, script);
        EXPECT_EQ(out.imported, insert) << qPrintable(out.failure);
        const QStringList after = rowsOf(vesselDir() + "MeanData.DB", "MeasureKey");
        if (insert)
            EXPECT_EQ(after.size(), 2) << "the header and data set 101";
        else
            EXPECT_EQ(after, before);
        // Only the Cancel pass has to put the archive back; the insert pass did so inside the
        // prompt.
        if (!insert) {
            QDir().mkpath(exportDir());
            ASSERT_TRUE(QFile::rename(away, archive));
        }
    }
}

TEST_F(ImportDataTest, ABadArchiveIsNamedAndChangesNothing) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 6);
    const QString archive = transfer(QDateTime(QDate(2024, 1, 12), QTime(8, 0)));
    switchToOffice();
    {
        ScriptedResponder script;
        script.expectMessage("have been imported");
        // A first import that succeeds, so the ship list already holds a source file for the
        // failed import to leave untouched.
        ASSERT_TRUE(import(archive, script).imported);
    }
    const QMap<QString, QByteArray> before = filesOf(vesselDir());
    QByteArray bytes;
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    const QString cut = exportDir() + "cut.zip";
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Drops the archive's last 30 bytes, where a zip file keeps its end-of-central-directory
        // record.
        f.write(bytes.left(bytes.size() - 30));
    }
    ScriptedResponder script;
    script.expectMessage("cut.zip");
    const ImportOutcome out = import(cut, script);
    EXPECT_FALSE(out.imported);
    EXPECT_TRUE(out.failure.contains("Nothing of the data of Sea Star was changed"))
        << qPrintable(out.failure);
    // Every vessel file is byte for byte as before, and the ship list below still names the
    // earlier archive.
    EXPECT_EQ(filesOf(vesselDir()), before);
    platform::db::Table& ships = dm().TBL_OfficeShipList;
    ASSERT_TRUE(ships.Locate("ShipName", "Sea Star"));
    EXPECT_EQ(ships.FieldByName("SourceFile").AsString(), QFileInfo(archive).fileName());
    EXPECT_TRUE(dm().TBL_Mean.Active());
}

using test::fieldOf;
using test::writeTable;

TEST_F(ImportDataTest, ColumnsOfAnotherOrderAndNumberMergeByName) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 2);
    switchToOffice();
    // The office's own tables, with a set the archive brings again.
    for (const char* table : {"MeanData.DB", "MeasData.DB"})
        ASSERT_TRUE(QFile::copy(shipDataDir() + table, vesselDir() + table));
    using platform::db::FieldKind;
    const QString made = root_.filePath("made");
    QDir().mkpath(made);
    // The columns are in another order. "Extra" is unknown to the office and "Cylinders" is
    // missing. Set 101 changes to engine 2 and 9 January; set 102 is new.
    writeTable(
        made, "MeanDataIncremental.DB",
        {fieldOf("Extra", FieldKind::Number), fieldOf("EngineNo", FieldKind::Short),
         fieldOf("MeasureTime", FieldKind::Time), fieldOf("MeasureKey", FieldKind::Long),
         fieldOf("MeasureDate", FieldKind::Date)},
        {"MeasureKey"},
        {{1.5, 2, QTime(9, 30), 101, QDate(2024, 1, 9)}, {2.5, 1, QTime(11, 0), 102, QDate(2024, 1, 12)}});
    writeTable(made, "MeasDataIncremental.DB",
               {fieldOf("PCylMax", FieldKind::Number), fieldOf("CylinderNo", FieldKind::Short),
                fieldOf("Foo", FieldKind::Alpha, 5), fieldOf("MeasureKey", FieldKind::Long)},
               {"MeasureKey", "CylinderNo"}, {{77.0, 1, "x", 101}, {88.0, 1, "y", 102}});
    platform::zip::ZipArchive zip;
    // Named in the transfer pattern for "Sea Star" on 12 January 2024.
    zip.ZipFilename = exportDir() + "QVN_Data_SeaStar_12_1_2024.ZIP";
    zip.BasePath = made;
    zip.FilesToProcess = {"MeanDataIncremental.DB", "MeasDataIncremental.DB"};
    ASSERT_EQ(zip.Zip(), platform::zip::kResultSuccess);

    ScriptedResponder script;
    // The office's set 101 of 10 January is replaced by one of 9 January: a row with its box says so.
    script.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    script.expectMessage(": 2 data set(s), 2 file(s).");
    const ImportOutcome out = import(zip.ZipFilename, script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    EXPECT_EQ(out.mergedDataSets, 2);
    const QStringList mean = rowsOf(vesselDir() + "MeanData.DB", "MeasureKey");
    const QStringList names = mean.first().split(u'|');
    // Looks a column up by name in the header row, so the checks do not depend on the order of the
    // columns in the merged table.
    const auto cell = [&](int row, const QString& column) {
        return mean[row].split(u'|')[names.indexOf(column)];
    };
    ASSERT_EQ(mean.size(), 3);
    EXPECT_EQ(cell(1, "EngineNo"), "2");
    EXPECT_EQ(cell(1, "MeasureDate"), "2024-01-09");
    EXPECT_EQ(cell(1, "Cylinders"), "2"); // the archive lacks the column: the office's value stays
    EXPECT_EQ(cell(2, "MeasureKey"), "102");
    // Set 102 is new and the archive has no Cylinders column, so the field is empty.
    EXPECT_EQ(cell(2, "Cylinders"), "");
    EXPECT_FALSE(names.contains("Extra"));
    const QStringList meas = rowsOf(vesselDir() + "MeasData.DB", "MeasureKey, CylinderNo");
    const QStringList measNames = meas.first().split(u'|');
    // One header row plus set 101 cylinders 1 and 2 and set 102 cylinder 1.
    ASSERT_EQ(meas.size(), 4);
    EXPECT_EQ(meas[1].split(u'|')[measNames.indexOf("PCylMax")], "77.0");
    EXPECT_EQ(meas[2].split(u'|')[measNames.indexOf("PCylMax")], "203.0"); // cylinder 2 of 101 untouched
    EXPECT_EQ(meas[3].split(u'|')[measNames.indexOf("PCylMax")], "88.0");
}

TEST_F(ImportDataTest, FullBackupReplacesAllWhenTheUserSaysSo) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 6);
    backup();
    const QStringList shipMeas = rowsOf(shipDataDir() + "MeasData.DB", "MeasureKey, CylinderNo");
    switchToOffice();
    // The office vessel has older tables of its own.
    dm_.reset();
    setProgramMode(0);
    create();
    setShipName("Old name");
    dm_.reset();
    setProgramMode(2);
    create();
    dm().DataFolder = vesselDir();
    ASSERT_TRUE(QFile::exists(vesselDir() + "General.DB"));

    ScriptedResponder script;
    script.expectMessage("Do you want to replace all existing data?", platform::ui::mrYes);
    script.expectMessage("have been imported from \"QVN_Data.zip\"");
    const ImportOutcome out = import(exportDir() + "QVN_Data.zip", script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    // A full backup, with "replace all" answered Yes, leaves the vessel exactly as the ship's
    // backup: the same MeasData rows and the ship's own name.
    EXPECT_TRUE(out.fullBackup);
    EXPECT_TRUE(out.replacedAll);
    EXPECT_EQ(rowsOf(vesselDir() + "MeasData.DB", "MeasureKey, CylinderNo"), shipMeas);
    EXPECT_EQ(dm().TBL_General.FieldByName("ShipName").AsString(), "Sea Star");
}

TEST_F(ImportDataTest, HostileEntriesStayOutAndTheVesselsTablesStayAsTheyWere) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 2);
    switchToOffice();
    // A whole vessel, so that opening its tables again afterwards makes none.
    for (const QString& table : QDir(shipDataDir()).entryList({"*.DB"}, QDir::Files))
        QFile::copy(shipDataDir() + table, vesselDir() + table);
    // A real General.DB, read as bytes, so entries can carry valid table content under other
    // names.
    QFile::copy(shipDataDir() + "General.DB", exportDir() + "General.DB");
    QByteArray general;
    {
        QFile f(exportDir() + "General.DB");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        general = f.readAll();
    }
    using platform::zip::test::storedEntry;
    // Seven entries: a path leading out of the folder, a symlink named MeanData.DB, a program
    // header as MeasData.DB, a library, Engines.DB under two letter cases, and a template holding
    // non-text bytes.
    const QByteArray archive = platform::zip::test::craftZip({
        storedEntry("../outside.DB", general), storedEntry("MeanData.DB", "/etc/passwd", S_IFLNK | 0777),
        storedEntry("MeasData.DB", QByteArray("\x7f"
                                              "ELF\x02\x01",
                                              6)),
        storedEntry("libNavbase.so", "code"), storedEntry("Engines.DB", general),
        storedEntry("engines.db", general),
        storedEntry("Report1.QR2", QByteArray("QR2\0\x01", 5)), // a template of no text
    });
    {
        QFile f(exportDir() + "hostile.zip");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    const QMap<QString, QByteArray> before = filesOf(vesselDir());
    ScriptedResponder script;
    script.expectMessage("were not taken; the error log names them");
    const ImportOutcome out = import(exportDir() + "hostile.zip", script);
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    // All seven entries are rejected, yet the import still counts as done, since imported is true.
    EXPECT_EQ(out.rejectedEntries, 7);
    EXPECT_FALSE(out.fullBackup);
    EXPECT_EQ(filesOf(vesselDir()), before);
    EXPECT_FALSE(QFile::exists(officeDir() + "outside.DB"));
    // Nothing was written beside the office folder or beside the test root, where "../" could
    // lead.
    EXPECT_FALSE(QFile::exists(root_.filePath("outside.DB")));
}

} // namespace
} // namespace qvnw::office
