// Switching the office to a vessel, and the automatic import of the transfer archives that arrived in the
// vessel's source folder since its last import.

#include "app/main/QVNW_Main.h"
#include "app/office/OfficeSelectShipModel.h"
#include "platform/db/EngineConfig.h"
#include "tests/app/office/OfficeTestEnv.h"
#include "tests/app/office/OfficeTestTables.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using qvnw::MainAction;
using qvnw::TFRM_QVNMain;
using test::OfficeEnv;
using ventrix::test::ScriptedResponder;

// Archives are exported into "made" and copied into "usb", which serves as the source folder of
// the ship rows; place sets each copy's date.
class OfficeSelectShipTest : public OfficeEnv {
protected:
    void SetUp() override {
        OfficeEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(usbDir()));
        ASSERT_TRUE(QDir().mkpath(root_.filePath("made")));
    }
    QString usbDir() const { return root_.filePath("usb") + u'/'; }
    QString annaDir() const { return officeDir() + "QVNData - Anna/"; }

    // Anna's transfers as her export writes them: the first with data set 101, the second with 102.
    void makeTransfers() {
        createShip("Anna");
        addDataSet({101, 1, QDate(2024, 2, 1), QTime(9, 0), 6});
        first_ = transfer(QDate(2024, 2, 1));
        addDataSet({102, 1, QDate(2024, 2, 2), QTime(9, 0), 6});
        second_ = transfer(QDate(2024, 2, 2));
        // Drops the ship's module, so each test then starts the office with office().
        dm_.reset();
    }
    QString transfer(const QDate& day) {
        return test::exportArchive(dm(), root_.filePath("made"), ExportType::Transfer,
                                   QDateTime(day, QTime(12, 0)))
            .archivePath;
    }
    // A copy of archive in the source folder under name, dated when (with milliseconds, as file systems
    // keep them).
    void place(const QString& archive, const QString& name, const QDateTime& when) {
        const QString path = usbDir() + name;
        // QFile::copy does not overwrite an existing file, so any copy of an earlier place() is
        // removed first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(archive, path));
        QFile file(path);
        // Setting the modification time needs an open file, hence the ReadWrite open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QList<qint64> annaKeys() {
        QList<qint64> keys;
        platform::db::Connection c = platform::db::Connection::open(annaDir() + "MeanData.DB");
        platform::db::Statement st = c.prepare("SELECT MeasureKey FROM MeanData ORDER BY 1");
        while (st.next())
            keys << st.text(0).toLongLong();
        return keys;
    }
    QDateTime lastImport(const QString& ship) {
        platform::db::Table& ships = dm().TBL_OfficeShipList;
        EXPECT_TRUE(ships.Locate("ShipName", ship));
        return ships.FieldByName("LastImport").AsDateTime();
    }

    QString first_;
    QString second_;
    // The 400 ms part shows how LastImport is kept: t0_ plus 60 s is 10:01:00.400, and the
    // expected LastImport is 10:01:00.000.
    const QDateTime t0_{QDate(2024, 2, 3), QTime(10, 0, 0, 400)};
};

// With no tables in the folder, selecting only frees the module: binding_.calls holds just "free",
// and TBL_Mean stays closed.
TEST_F(OfficeSelectShipTest, AVesselWithoutTablesIsSelectedWithoutCorvel) {
    office();
    addShipRow("Anna", "QVNData - Anna");
    OfficeSelectShipModel model(dm());
    EXPECT_EQ(model.shipNames(), QStringList({"Anna"}));
    {
        ScriptedResponder script;
        EXPECT_TRUE(model.Select("Anna"));
    }
    EXPECT_TRUE(QFileInfo(annaDir()).isDir());
    EXPECT_EQ(dm().DataFolder, annaDir());
    EXPECT_EQ(platform::db::engineAliasPath("QVN").value_or(""), annaDir());
    EXPECT_EQ(model.currentShip(), "Anna");
    EXPECT_EQ(binding_.calls, QStringList({"free"}));
    EXPECT_FALSE(dm().TBL_Mean.Active());
    EXPECT_TRUE(dm().TBL_OfficeShipList.Active());
}

TEST_F(OfficeSelectShipTest, AnnaTakesHerOwnNewArchivesOldestFirstAndNotHannas) {
    makeTransfers();
    office();
    addShipRow("Anna", "QVNData - Anna", true, usbDir());
    addShipRow("Hanna", "QVNData - Hanna", true, usbDir());
    // The later archive is placed first, so the expected key order 101, 102 comes from the file
    // dates and not from the order of placing.
    place(second_, "QVN_Data_Anna_2_2_2024.ZIP", t0_.addSecs(60));
    place(first_, "QVN_Data_Anna_1_2_2024.ZIP", t0_);
    // Hanna's archive, newer than both, and names that only hold Anna's.
    place(second_, "QVN_Data_Hanna_2_2_2024.ZIP", t0_.addSecs(120));
    // These two are newer than both of Anna's archives, yet the count of 2 shows that only the two
    // files named for Anna are taken.
    place(second_, "Anna.zip", t0_.addSecs(120));
    place(second_, "QVN_Data_Annabel_2_2_2024.ZIP", t0_.addSecs(120));
    OfficeSelectShipModel model(dm());
    {
        ScriptedResponder script;
        script.expectMessage("New data from 2 zip file(s) automatically imported");
        EXPECT_TRUE(model.Select("Anna"));
    }
    EXPECT_EQ(dm().AutoImportCount, 2);
    EXPECT_EQ(annaKeys(), QList<qint64>({101, 102}));
    // LastImport is the newest taken archive's date without milliseconds, 10:01:00.400 becoming
    // 10:01:00.
    EXPECT_EQ(lastImport("Anna"), t0_.addSecs(60).addMSecs(-400));
    EXPECT_EQ(dm().TBL_OfficeShipList.FieldByName("SourceFile").AsString(), "QVN_Data_Anna_2_2_2024.ZIP");
    EXPECT_EQ(dm().TBL_OfficeShipList.FieldByName("SourceDirectory").AsString(), usbDir());
    // Corvel's module comes from the imports, once after each.
    EXPECT_EQ(binding_.calls, QStringList({"free", "free", "create 1", "free", "create 1"}));
    EXPECT_TRUE(dm().TBL_Mean.Active());

    // Archives dated exactly LastImport are not taken again; Hanna takes only her own.
    binding_.calls.clear();
    {
        ScriptedResponder script;
        script.expectMessage("New data from 1 zip file(s) automatically imported");
        // Hanna's only file is dated t0_ plus 120 s, so her LastImport becomes 10:02:00 after this
        // single import.
        EXPECT_TRUE(model.Select("Hanna"));
    }
    EXPECT_EQ(lastImport("Hanna"), t0_.addSecs(120).addMSecs(-400));
    {
        ScriptedResponder script;
        // Anna's newest file is dated 10:01:00.400 and her LastImport is 10:01:00, and the test
        // expects no import, so the comparison is made without milliseconds.
        EXPECT_TRUE(model.Select("Anna"));
    }
    EXPECT_EQ(dm().AutoImportCount, 0);
    // Even with nothing imported, selecting Anna creates the module again, since her folder now
    // holds tables.
    EXPECT_EQ(binding_.calls.last(), "create 1");
    EXPECT_EQ(annaKeys(), QList<qint64>({101, 102}));
}

TEST_F(OfficeSelectShipTest, TheImportStopsAtTheFirstBadArchiveAndRecordsOnlyWhatWasTaken) {
    makeTransfers();
    office();
    addShipRow("Anna", "QVNData - Anna", true, usbDir());
    place(first_, "QVN_Data_Anna_1_2_2024.ZIP", t0_);
    const QString broken = root_.filePath("broken.zip");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A zip's local-header signature followed by plain text: the file starts like a zip but
        // cannot be read as one.
        f.write("PK\x03\x04 not really a zip");
    }
    place(broken, "QVN_Data_Anna_2_2_2024.ZIP", t0_.addSecs(60));
    place(second_, "QVN_Data_Anna_3_2_2024.ZIP", t0_.addSecs(120));
    OfficeSelectShipModel model(dm());
    {
        ScriptedResponder script;
        // The failure message for the broken archive comes first, then the summary counting the
        // one archive taken.
        script.expectMessage("could not be imported").expectMessage("New data from 1 zip file(s)");
        EXPECT_TRUE(model.Select("Anna"));
    }
    // The count is 3, all of Anna's archives newer than LastImport, although only the first was
    // imported.
    EXPECT_EQ(dm().AutoImportCount, 3);
    EXPECT_EQ(annaKeys(), QList<qint64>({101}));
    // LastImport stays at the first archive's date, so the broken archive and the one after it are
    // still newer and will be found again at the next selection.
    EXPECT_EQ(lastImport("Anna"), t0_.addMSecs(-400));
    EXPECT_EQ(dm().TBL_OfficeShipList.FieldByName("SourceFile").AsString(), "QVN_Data_Anna_1_2_2024.ZIP");
}

TEST_F(OfficeSelectShipTest, NoSourceFolderImportsNothing) {
    makeTransfers();
    office();
    addShipRow("Anna", "QVNData - Anna", true);
    // The program's working folder must not stand in for an empty source folder.
    place(first_, "QVN_Data_Anna_1_2_2024.ZIP", t0_);
    // The working folder holds Anna's archive; a count of 0 shows that a ship row with no source
    // folder is not read as the working folder.
    QDir::setCurrent(usbDir());
    OfficeSelectShipModel model(dm());
    ScriptedResponder script;
    EXPECT_TRUE(model.Select("Anna"));
    EXPECT_EQ(dm().AutoImportCount, 0);
    EXPECT_FALSE(QFileInfo::exists(annaDir() + "MeanData.DB"));
}

// A "replace all" that a crash ended at any of its steps is finished or undone when the vessel is selected:
// the vessel never shows a mix of old and new files.
TEST_F(OfficeSelectShipTest, SelectionFinishesAnInterruptedReplacement) {
    const QStringList tables{"A.DB", "B.DB", "C.DB"};
    // Reads the Marker of the first record of each table; once duplicates are removed, a single
    // entry means all three tables agree.
    const auto markers = [&](const QString& folder) {
        QStringList found;
        for (const QString& name : tables) {
            platform::db::Table table;
            table.setDatabaseName(folder);
            table.setTableName(name);
            table.Open();
            table.First();
            found << table.FieldByName("Marker").AsString();
        }
        found.removeDuplicates();
        return found;
    };
    office();
    addShipRow("Anna", "QVNData - Anna");
    QSet<QString> seen;
    // Each pass lets the tool crash at step killAt; the first pass in which it exits normally ends
    // the loop, so every step is tried once.
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        QDir(annaDir()).removeRecursively();
        // The staging folder starts with ".vx-", the prefix that the check after the selection
        // expects to find gone.
        const QString staging = annaDir() + ".vx-import-test";
        ASSERT_TRUE(QDir().mkpath(staging));
        for (const QString& name : tables) {
            using platform::db::FieldKind;
            const QList<platform::db::FieldDef> fields{test::fieldOf("Id", FieldKind::Long),
                                                       test::fieldOf("Marker", FieldKind::Alpha, 10)};
            test::writeTable(annaDir(), name, fields, {"Id"}, {{1, "old"}});
            test::writeTable(staging, name, fields, {"Id"}, {{1, "new"}});
        }
        QProcess tool;
        tool.start(OFFICE_REPLACE_TOOL, QStringList{annaDir(), staging, QString::number(killAt)} + tables);
        ASSERT_TRUE(tool.waitForFinished(30000));
        // A normal exit means killAt lies past the tool's last step.
        if (tool.exitStatus() != QProcess::CrashExit)
            break;
        OfficeSelectShipModel model(dm());
        ScriptedResponder script;
        ASSERT_TRUE(model.Select("Anna"));
        const QStringList found = markers(annaDir());
        // Exactly one marker means the folder is wholly old or wholly new after the selection.
        ASSERT_EQ(found.size(), 1) << qPrintable(found.join(' '));
        seen.insert(found.first());
        EXPECT_TRUE(QDir(annaDir()).entryList({".vx-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    // Over all the steps both outcomes occurred: some interrupted replacements were undone and
    // others finished.
    EXPECT_EQ(seen, QSet<QString>({"old", "new"}));
}

// After the import screen the main window shows "Trend and Analysis" and "Error Log" by what the vessel's
// folder now holds.
TEST_F(OfficeSelectShipTest, ImportShowsTrendAndErrorLogByTheVesselsFiles) {
    office();
    addShipRow("Anna", "QVNData - Anna");
    {
        ScriptedResponder script;
        ASSERT_TRUE(OfficeSelectShipModel(dm()).Select("Anna"));
    }
    ScriptedResponder script;
    TFRM_QVNMain window(dm());
    window.FormCreate();
    const auto visible = [&](MainAction a) { return window.action(a)->isVisible(); };
    // A handler that changes nothing: with the vessel's folder still empty, both actions are
    // expected to stay hidden after the trigger.
    window.setActionHandler(MainAction::ImportData, [&] {});
    window.trigger(MainAction::ImportData);
    EXPECT_FALSE(visible(MainAction::TrendAndAnalysis));
    EXPECT_FALSE(visible(MainAction::ErrorLog));
    // What an import of a full backup leaves, in the letter case of the ship's files.
    window.setActionHandler(MainAction::ImportData, [&] {
        // Only the files' existence matters; opening each for writing creates it empty, in the
        // letter case a ship's backup uses.
        for (const char* name : {"ANALYZERANGESETUP.DB", "ErrLog.DB"}) {
            QFile file(annaDir() + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    });
    window.trigger(MainAction::ImportData);
    EXPECT_TRUE(visible(MainAction::TrendAndAnalysis));
    EXPECT_TRUE(visible(MainAction::ErrorLog));
    // Removing only ErrLog.DB hides "Error Log" while "Trend and Analysis" stays, so each action
    // follows its own file.
    window.setActionHandler(MainAction::ImportData, [&] { QFile::remove(annaDir() + "ErrLog.DB"); });
    window.trigger(MainAction::ImportData);
    EXPECT_TRUE(visible(MainAction::TrendAndAnalysis));
    EXPECT_FALSE(visible(MainAction::ErrorLog));
}

} // namespace
} // namespace qvnw::office
