// The office's ship list: folder names, adding, renaming and deleting vessels, and the folders that a
// damaged ship list may name.

#include "app/office/OfficeConfigVesselsModel.h"
#include "app/office/OfficeSelectShipModel.h"
#include "app/office/QVNW_OfficeConfigVessels.h"
#include "app/office/ShipNames.h"
#include "tests/app/office/OfficeTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <cerrno>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using test::OfficeEnv;
using ventrix::test::ScriptedResponder;

// Longer than any folder name may be: "QVNData - " (10 characters) plus 40 of these already makes
// the 50-character limit.
const QString kSixty = QString(60, u'x');

TEST(ShipNamesTest, TransferArchivesAreTheShipsOwnByTheirWholeName) {
    struct Case {
        const char* file;
        const char* cleaned;
        bool taken;
    };
    // A match needs the whole cleaned name between "QVN_Data_" and the date, in any letter case,
    // and the name must end in ".zip". An empty name matches nothing, and ".", "+" and "(" are
    // compared as plain characters.
    const Case cases[] = {
        {"QVN_Data_Anna_7_3_2024.ZIP", "Anna", true},
        {"qvn_data_anna_17_12_2024.zip", "Anna", true},
        {"QVN_Data_Hanna_7_3_2024.ZIP", "Anna", false},
        {"QVN_Data_Annabel_7_3_2024.ZIP", "Anna", false},
        {"QVN_Data_Anna_7_3_2024.ZIP.part", "Anna", false},
        {"Copy of QVN_Data_Anna_7_3_2024.ZIP", "Anna", false},
        {"QVN_Data.ZIP", "Anna", false},
        {"QVN_Data__7_3_2024.ZIP", "", false},
        // Characters a regular expression would read as its own.
        {"QVN_Data_A.B+(1)_7_3_2024.ZIP", "A.B+(1)", true},
        {"QVN_Data_AxB+(1)_7_3_2024.ZIP", "A.B+(1)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTransferArchiveOf(c.file, c.cleaned), c.taken) << c.file << " for " << c.cleaned;
    // Besides the characters a file name cannot hold, the spaces are dropped as well.
    EXPECT_EQ(RemoveInvalidFileChars(R"(Sea "Star" <1>|?*:\/)"), "SeaStar1");
}

// A control character in a ship's name (a NUL would end the file name the system sees) never reaches the
// names made from it: its transfer archives and its folder.
TEST(ShipNamesTest, NamesMadeFromAShipsNameDropControlCharacters) {
    // NUL, tab, CR, LF, DEL (0x7f) and the C1 control 0x85 must all go, and the "!" must stay.
    const QString name = QStringLiteral("MV") + QChar(0) + "Sea\tStar\r\n" + QChar(0x7f) + QChar(0x85) + "!";
    EXPECT_EQ(RemoveInvalidFileChars(name), "MVSeaStar!");
    // Index 0 gives the bare candidate, and any other index is appended after a space.
    EXPECT_EQ(shipDirectoryCandidate(name, 0), "QVNData - MVSeaStar!");
    EXPECT_EQ(shipDirectoryCandidate(name, 2), "QVNData - MVSeaStar! 2");
    // Letters of other scripts are no control characters.
    EXPECT_EQ(RemoveInvalidFileChars(QString::fromUtf8("Ærø Ålesund")), QString::fromUtf8("ÆrøÅlesund"));
}

TEST(ShipNamesTest, AShipDirectoryIsOnePlainFolderName) {
    // Only exact "." and ".." are refused among names made of dots: "..." and ".hidden" pass. Any
    // slash of either kind, or a name with no visible characters, is refused.
    for (const char* refused : {"", " ", ".", "..", "a/b", "/tmp/x", "..\\up", "a\\b"})
        EXPECT_FALSE(isPlainName(refused)) << refused;
    for (const char* taken : {"QVNData - Anna", "...", ".hidden", "QVNData - Anna 1"})
        EXPECT_TRUE(isPlainName(taken)) << taken;
}

TEST(ShipNamesTest, FilesAreTakenOldestFirst) {
    const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0));
    // b1 and b2 share a time, so the expected order b1, b2 means equal times keep their input
    // order.
    QList<DatedFile> files{{"c", t0.addDays(2)}, {"a", t0}, {"b1", t0.addDays(1)}, {"b2", t0.addDays(1)}};
    SortFilesByDate(files);
    QStringList order;
    for (const DatedFile& f : files)
        order << f.name;
    EXPECT_EQ(order, QStringList({"a", "b1", "b2", "c"}));
    // Milliseconds are cut off, not rounded: 8:00:05.999 becomes 8:00:05.
    EXPECT_EQ(wholeSeconds(QDateTime(QDate(2024, 1, 1), QTime(8, 0, 5, 999))),
              QDateTime(QDate(2024, 1, 1), QTime(8, 0, 5)));
}

class OfficeVesselsTest : public OfficeEnv {};

TEST_F(OfficeVesselsTest, FolderNamesFitAndNeverMeetAnotherVesselsFolder) {
    office();
    addShipRow("Sea Star", "QVNData - Sea Star");
    // This folder is exactly 50 characters, the largest allowed.
    addShipRow(kSixty, "QVNData - " + kSixty.left(40));
    // An orphan folder of a vessel deleted by hand is not taken over.
    ASSERT_TRUE(QDir().mkpath(officeDir() + "QVNData - Orphan"));
    const OfficeConfigVesselsModel model(dm());
    struct Case {
        QString name;
        QString folder;
    };
    const QString long50 = "QVNData - " + kSixty.left(40);
    // Clashes ignore letter case: "sea star" and "orphan" get " 1". For kSixty plus "y", the
    // 40-character cut meets the second row's folder, so the base is cut to 38 to leave room for "
    // 1" (10 + 38 + 2 = 50).
    const Case cases[] = {
        {"North Wind", "QVNData - North Wind"},       {R"(Sea "Star")", "QVNData - Sea Star 1"},
        {"Sea Star?", "QVNData - Sea Star 1"},        {"sea star", "QVNData - sea star 1"},
        {"SEA STAR", "QVNData - SEA STAR 1"},         {kSixty + "y", "QVNData - " + kSixty.left(38) + " 1"},
        {R"(a<b>c:d|e*f/g\h)", "QVNData - abcdefgh"}, {"orphan", "QVNData - orphan 1"},
    };
    for (const Case& c : cases) {
        const QString folder = model.MakeShipDirectoryName(c.name);
        EXPECT_EQ(folder, c.folder) << qPrintable(c.name);
        EXPECT_LE(folder.size(), kShipDirectorySize);
    }
    EXPECT_EQ(long50.size(), kShipDirectorySize);
}

TEST_F(OfficeVesselsTest, NamesAreCheckedAsBoundValues) {
    office();
    // The stored name holds both quote kinds, so the duplicate check must compare the name as a
    // value.
    addShipRow(R"(O'Brien "Star")", "QVNData - O'Brien Star");
    const OfficeConfigVesselsModel model(dm());
    EXPECT_EQ(model.CheckShipName(""), "Ship name cannot be empty. Please enter a valid ship name");
    EXPECT_EQ(model.CheckShipName(R"(O'Brien "Star")"),
              "This ship name already exists in the list. Please enter another ship name");
    // Text shaped like an SQL condition is just an unused name, so it is accepted with an empty
    // message.
    EXPECT_EQ(model.CheckShipName(R"(x" OR "1"="1)"), "");
    // A prefix of a stored name is no duplicate: the whole name must match.
    EXPECT_EQ(model.CheckShipName("O'Brien"), "");
    // A 60-character name is refused with some message.
    EXPECT_FALSE(model.CheckShipName(kSixty).isEmpty());
}

TEST_F(OfficeVesselsTest, AddAsksUntilTheNameIsFreeAndMakesTheFolder) {
    office();
    addShipRow("Anna", "QVNData - Anna");
    OfficeConfigVesselsModel model(dm());
    ScriptedResponder script;
    // Add asks again after each refusal. The accepted name keeps its quotes in the row, while its
    // folder drops them.
    script.expectInput("New ship name", "Anna")
        .expectMessage("already exists")
        .expectInput("New ship name", "")
        .expectMessage("cannot be empty")
        .expectInput("New ship name", R"(Hanna "2")")
        .expectMessage("A new vessel has been added");
    EXPECT_TRUE(model.Add());
    script.verifyAllUsed();
    EXPECT_EQ(shipRows(), QStringList({"Anna | QVNData - Anna", R"(Hanna "2" | QVNData - Hanna 2)"}));
    EXPECT_TRUE(QFileInfo(officeDir() + "QVNData - Hanna 2").isDir());

    ScriptedResponder cancel;
    // A cancelled input (nullopt) makes Add return false and adds no row.
    cancel.expectInput("New ship name", std::nullopt);
    EXPECT_FALSE(model.Add());
    EXPECT_EQ(shipRows().size(), 2);
}

TEST_F(OfficeVesselsTest, FoldersOutsideTheOfficeAreNeverDeletedOrSelected) {
    office();
    // Beside the office folder: what a damaged ship list could point at.
    const QString outside = root_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(outside + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // A link inside the office that leads outside it. The plain name "link" must still be refused,
    // because the folder it opens is not inside the office.
    ASSERT_TRUE(QFile::link(outside, officeDir() + "link"));
    const QStringList refused{"", ".", "..", "../outside", "a/b", outside, "link"};
    for (int i = 0; i < refused.size(); ++i)
        addShipRow(QStringLiteral("Ship %1").arg(i), refused[i]);
    const QStringList before = shipRows();
    const QStringList entries = officeEntries();
    for (int i = 0; i < refused.size(); ++i) {
        const QString name = QStringLiteral("Ship %1").arg(i);
        {
            OfficeConfigVesselsModel model(dm());
            ScriptedResponder script;
            // The user confirms with Yes, and only then does the refusal come.
            script.expectMessage("Do you really want to delete \"" + name + "\"", platform::ui::mrYes)
                .expectMessage("is not a folder inside the office folder");
            EXPECT_FALSE(model.Delete(name)) << qPrintable(refused[i]);
        }
        {
            OfficeSelectShipModel model(dm());
            ScriptedResponder script;
            script.expectMessage("is not a folder inside the office folder");
            EXPECT_FALSE(model.Select(name)) << qPrintable(refused[i]);
        }
    }
    // Neither refused delete nor refused select may change the list, the office folder, the
    // outside file, the data folder or the binding.
    EXPECT_EQ(shipRows(), before);
    EXPECT_EQ(officeEntries(), entries);
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));
    EXPECT_TRUE(dm().DataFolder.isEmpty());
    EXPECT_TRUE(binding_.calls.isEmpty());
}

TEST_F(OfficeVesselsTest, DeletingTheCurrentVesselFreesItsFilesFirstAndLeavesNoneSelected) {
    office();
    addShipRow("Anna", "QVNData - Anna");
    addShipRow("Hanna", "QVNData - Hanna");
    // The folder holds a hidden subfolder and a file, so the delete must remove a folder that is
    // not empty.
    ASSERT_TRUE(QDir().mkpath(officeDir() + "QVNData - Hanna/.vx-import-x"));
    QFile hannaFile(officeDir() + "QVNData - Hanna/Hanna.txt");
    ASSERT_TRUE(hannaFile.open(QIODevice::WriteOnly));
    hannaFile.close();
    {
        OfficeSelectShipModel select(dm());
        ScriptedResponder script;
        ASSERT_TRUE(select.Select("Anna"));
    }
    const QString annaFolder = dm().DataFolder;
    // Cleared so that calls records only what the deletes do.
    binding_.calls.clear();
    OfficeConfigVesselsModel model(dm());
    EXPECT_EQ(model.currentShip(), "Anna");
    {
        ScriptedResponder script;
        // Answering No makes Delete return false and keeps the row, so the same model can be asked
        // again.
        script.expectMessage("delete \"Hanna\"", platform::ui::mrNo);
        EXPECT_FALSE(model.Delete("Hanna"));
        script.expectMessage("delete \"Hanna\"", platform::ui::mrYes);
        EXPECT_TRUE(model.Delete("Hanna"));
    }
    EXPECT_FALSE(QFileInfo::exists(officeDir() + "QVNData - Hanna"));
    EXPECT_FALSE(model.currentDeleted());
    // Deleting a vessel that is not current never touches the binding.
    EXPECT_TRUE(binding_.calls.isEmpty());
    {
        ScriptedResponder script;
        script.expectMessage("delete \"Anna\"", platform::ui::mrYes);
        EXPECT_TRUE(model.Delete("Anna"));
    }
    EXPECT_TRUE(model.currentDeleted());
    // Deleting the current vessel frees the data module exactly once and leaves no data folder
    // selected.
    EXPECT_EQ(binding_.calls, QStringList({"free"}));
    EXPECT_TRUE(dm().DataFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(annaFolder));
    EXPECT_TRUE(shipRows().isEmpty());
    // The ship table stays open after its last row is deleted.
    EXPECT_TRUE(dm().TBL_OfficeShipList.Active());
    EXPECT_FALSE(model.hasShips());
}

TEST_F(OfficeVesselsTest, RenamingTheCurrentVesselMovesItsFolderAndKeepsItsErrorLog) {
    // The vessel's tables, as its first import leaves them.
    ASSERT_TRUE(QDir().mkpath(officeDir() + "QVNData - Anna"));
    // The alias points at Anna's folder, so create() makes the vessel's tables there before
    // office() rebuilds the module.
    platform::db::setEngineAliasPath("QVN", officeDir() + "QVNData - Anna/");
    create();
    office();
    addShipRow("Anna", "QVNData - Anna");
    addShipRow("Hanna", "QVNData - Hanna");
    {
        OfficeSelectShipModel select(dm());
        ScriptedResponder script;
        ASSERT_TRUE(select.Select("Anna"));
    }
    ASSERT_TRUE(dm().TBL_ErrLog.Active());
    for (int i = 0; i < 3; ++i)
        platform::db::appendAndPost(dm().TBL_ErrLog, [&] {
            dm().TBL_ErrLog.FieldByName("MessageStr").setAsString(QStringLiteral("row %1").arg(i));
        });
    binding_.calls.clear();
    OfficeConfigVesselsModel model(dm());
    {
        ScriptedResponder script;
        // The first answer clashes with Hanna, so the name is asked for again.
        script.expectInput("New name for \"Anna\"", "Hanna")
            .expectMessage("already exists")
            .expectInput("New name for \"Anna\"", "Anna Maria");
        EXPECT_TRUE(model.Rename("Anna"));
    }
    EXPECT_EQ(shipRows(), QStringList({"Anna Maria | QVNData - Anna Maria", "Hanna | QVNData - Hanna"}));
    const QString moved = officeDir() + "QVNData - Anna Maria/";
    EXPECT_FALSE(QFileInfo::exists(officeDir() + "QVNData - Anna"));
    EXPECT_EQ(dm().DataFolder, moved);
    EXPECT_EQ(platform::db::engineAliasPath("QVN").value_or(""), moved);
    EXPECT_EQ(model.currentShip(), "Anna Maria");
    // Renaming the current vessel frees the data module and creates it again in mode 1.
    EXPECT_EQ(binding_.calls, QStringList({"free", "create 1"}));
    ASSERT_TRUE(dm().TBL_ErrLog.Active());
    // The error log is opened again from the moved folder and keeps its three rows.
    EXPECT_EQ(dm().TBL_ErrLog.filePath(), platform::db::resolveTablePath(moved, "ErrLog.DB"));
    EXPECT_EQ(dm().TBL_ErrLog.RecordCount(), 3);
    EXPECT_TRUE(dm().TBL_Mean.Active());

    // Another vessel's rename moves only its folder.
    binding_.calls.clear();
    ASSERT_TRUE(QDir().mkpath(officeDir() + "QVNData - Hanna"));
    {
        ScriptedResponder script;
        // Renaming to the same name is refused, and Rename returns false.
        script.expectInput("New name for \"Hanna\"", "Hanna");
        EXPECT_FALSE(model.Rename("Hanna"));
        script.expectInput("New name for \"Hanna\"", "Johanna");
        EXPECT_TRUE(model.Rename("Hanna"));
    }
    EXPECT_TRUE(QFileInfo(officeDir() + "QVNData - Johanna").isDir());
    EXPECT_EQ(dm().DataFolder, moved);
    // A vessel that is not current is renamed without any binding call and without moving the data
    // folder.
    EXPECT_TRUE(binding_.calls.isEmpty());
}

TEST_F(OfficeVesselsTest, AFolderThatCannotBeRenamedKeepsItsName) {
    office();
    addShipRow("Anna", "QVNData - Anna");
    ASSERT_TRUE(QDir().mkpath(officeDir() + "QVNData - Anna"));
    OfficeConfigVesselsModel model(dm());
    QStringList tried;
    // The injected renamer records each attempt and returns an errno value. A value other than
    // zero means the move failed.
    model.renameFolder = [&](const QString& from, const QString& to) {
        tried << QDir(from).dirName() + " -> " + QDir(to).dirName();
        return EACCES;
    };
    ScriptedResponder script;
    script.expectInput("New name for", "Berta")
        .expectMessage(
            QStringLiteral("Could not rename the ship directory.\rWindows error code %1").arg(EACCES));
    // Rename still returns true: the row takes the new name (Berta) while its folder keeps the old
    // one.
    EXPECT_TRUE(model.Rename("Anna"));
    EXPECT_EQ(tried, QStringList({"QVNData - Anna -> QVNData - Berta"}));
    EXPECT_EQ(shipRows(), QStringList({"Berta | QVNData - Anna"}));
    EXPECT_TRUE(QFileInfo(officeDir() + "QVNData - Anna").isDir());
}

TEST_F(OfficeVesselsTest, TheGridEditsTheSettingsAndTheButtonsFollowTheRows) {
    office();
    TFRM_OfficeConfigVessels form(dm());
    auto* remove = form.findChild<QPushButton*>("BTN_Delete");
    auto* rename = form.findChild<QPushButton*>("BTN_Rename");
    // With no rows, Delete and Rename start out disabled, and adding a vessel enables them.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(rename->isEnabled());
    {
        ScriptedResponder script;
        script.expectInput("New ship name", "Anna").expectMessage("A new vessel has been added");
        form.findChild<QPushButton*>("BTN_Add")->click();
    }
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(rename->isEnabled());
    QAbstractItemModel* grid = form.findChild<QTableView*>("Grid_Ships")->model();
    ASSERT_EQ(grid->rowCount(), 1);
    QStringList captions;
    for (int c = 0; c < grid->columnCount(); ++c)
        captions << grid->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, QStringList({"Name:", "ID:", "Autoimport", "Source Directory"}));
    // The Name column cannot be edited. The other three can, and setData writes through to the
    // ship table, as the Locate below confirms.
    EXPECT_FALSE(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->setData(grid->index(0, 1), "A-1"));
    // The text "True" is stored as a boolean.
    EXPECT_TRUE(grid->setData(grid->index(0, 2), "True"));
    EXPECT_TRUE(grid->setData(grid->index(0, 3), "/media/usb/"));
    EXPECT_EQ(form.selectedShip(), "Anna");
    platform::db::Table& ships = dm().TBL_OfficeShipList;
    ASSERT_TRUE(ships.Locate("ShipName", "Anna"));
    EXPECT_EQ(ships.FieldByName("ShipID").AsString(), "A-1");
    EXPECT_TRUE(ships.FieldByName("Autoimport").AsBoolean());
    EXPECT_EQ(ships.FieldByName("SourceDirectory").AsString(), "/media/usb/");
}

} // namespace
} // namespace qvnw::office
