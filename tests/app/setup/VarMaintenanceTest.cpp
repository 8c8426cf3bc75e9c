// The variable and unit maintenance on a second-generation vessel: the list's Add, Delete and close, the
// details' OK, Cancel and rename, and the units' details. The data tables' columns are read straight from
// the files with sqlite3, not through the table engine that changed them.

#include "app/setup/VarMaintenance.h"
#include "app/setup/QVNW_UnitMain.h"
#include "app/setup/QVNW_VarMain.h"
#include "app/setup/UnitMaintenance.h"
#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "platform/dbwidgets/TableModel.h"
#include "platform/ui/Dialogs.h"
#include "tests/app/setup/SetupTestEnv.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

namespace qvnw::setuptest {
namespace {

using platform::db::Table;
using platform::ui::mrNo;
using platform::ui::mrNone;
using platform::ui::mrYes;
using ventrix::test::ScriptedResponder;

// Tests run on a second-generation vessel that starts with two variables, Pscav and Tair, and with
// MeanData and MeasData holding a column for each.
class VarMaintenanceTest : public SetupEnv {
protected:
    void SetUp() override {
        SetupEnv::SetUp();
        // A second-generation vessel: the variables and their columns exist (the plug-in is left out, so
        // no restructure loads one).
        dm().FirstGenDatalogger = false;
        dm().ActivateChannelTables(true);
        // ActivateChannelTables is expected to have opened the units table, which the unit tests
        // below use.
        ASSERT_TRUE(dm().TBL_UnitsConfig.Active());
        addVariable("Pscav", "bar", 2);
        addVariable("Tair", "degC", 1);
        // Both data tables get the variables' columns, with a value in Pscav of every row.
        addThreeEngines();
        // UpdateMeanMeasTables brings each data table's columns in line with the variables. The
        // 1.5 then written into every row is what the rename tests look for after the column
        // moves.
        for (Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
            dm().UpdateMeanMeasTables(*t, QString(), QString());
            for (t->First(); !t->Eof(); t->Next())
                platform::db::editAndPost(*t, [&] { t->FieldByName("Pscav").setAsFloat(1.5); });
        }
    }

    // Appends and posts a manual-input variable, so it is on the file at once, not just in the
    // cursor.
    void addVariable(const QString& name, const QString& unit, int decimals) {
        Table& vars = dm().TBL_VarConfig;
        platform::db::appendAndPost(vars, [&] {
            vars.FieldByName("VarName").setAsString(name);
            vars.FieldByName("VarType").setAsString("Manual input");
            vars.FieldByName("InstUnit").setAsString(unit);
            vars.FieldByName("InstDecimals").setAsInteger(decimals);
        });
    }

    // Read from the file, so the cursor stays where the code under test left it.
    QStringList varNames() {
        return fileQuery("VarConfig", "SELECT VarName FROM VarConfig ORDER BY VarName");
    }

    // Moves the VarConfig cursor to the named variable. It returns false when there is none.
    bool locate(const QString& name) { return dm().TBL_VarConfig.Locate("VarName", name); }

    // The first column of what a statement reads from a table file, straight through SQLite.
    QStringList fileQuery(const QString& table, const QByteArray& sql) {
        QStringList out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(tablePath(table + ".DB")).constData(), &db,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
        // A NULL value gives a null text pointer, which QString::fromUtf8 turns into an empty
        // string.
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // sqlite3_finalize and sqlite3_close both accept a null handle as a no-op, so they run
        // even after a failed prepare or open.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    QStringList fileColumns(const QString& table) {
        return fileQuery(table, "SELECT name FROM pragma_table_info('" + table.toUtf8() + "') ORDER BY cid");
    }
    // The values of one column in rowid order, as text ("" for blank).
    QStringList fileValues(const QString& table, const QString& column) {
        // Column and table names are double-quoted as SQL identifiers. Ordering by rowid gives the
        // rows in insertion order.
        return fileQuery(table,
                         "SELECT \"" + column.toUtf8() + "\" FROM \"" + table.toUtf8() + "\" ORDER BY rowid");
    }
};

// Answering Yes copies every field of the current variable, Tair, into the new row except its
// name, which stays blank.
TEST_F(VarMaintenanceTest, AddFromSourceCopiesAllButTheName) {
    VarListModel list(dm());
    ASSERT_TRUE(locate("Tair"));
    ScriptedResponder responder;
    responder.expectMessage("Do you want to use the values from \"Tair\" as source for your new variable?",
                            mrYes);
    // add returns the add-mode header, which then opens the details in add mode.
    EXPECT_EQ(list.add(), kAddVariableHeader);
    responder.verifyAllUsed();

    Table& vars = dm().TBL_VarConfig;
    EXPECT_EQ(vars.FieldByName("VarName").AsString(), "");
    EXPECT_EQ(vars.FieldByName("InstUnit").AsString(), "degC");
    EXPECT_EQ(vars.FieldByName("InstDecimals").AsInteger(), 1);
    EXPECT_EQ(vars.FieldByName("VarType").AsString(), "Manual input");

    VarEditModel edit(dm(), kAddVariableHeader);
    edit.activate();
    // In add mode the name can be typed but not renamed, and OK stays off until a change is
    // reported.
    EXPECT_TRUE(edit.nameEnabled());
    EXPECT_FALSE(edit.renameEnabled());
    EXPECT_FALSE(edit.okEnabled());
    EXPECT_EQ(edit.unitText(), "degC");
    vars.Edit();
    vars.FieldByName("VarName").setAsString("Texh");
    // changed() is how the details learn of the new name. OK is enabled only after it.
    edit.changed();
    EXPECT_TRUE(edit.okEnabled());
    // After OK posts the row, the file holds the three names in alphabetical order.
    EXPECT_TRUE(edit.ok());
    EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair", "Texh"}));
}

// The same check runs for both answers, new from source and new empty.
TEST_F(VarMaintenanceTest, CancelOfANewVariableLeavesNoRow) {
    for (const auto answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "from source" : "empty");
        VarListModel list(dm());
        ScriptedResponder responder;
        responder.expectMessage("as source for your new variable?", answer);
        VarEditModel edit(dm(), list.add());
        edit.activate();
        // A row without a name never reaches the file: a kill now leaves the list as it was.
        EXPECT_EQ(varNames().size(), 2) << "Add posts nothing";
        EXPECT_EQ(dm().TBL_VarConfig.State(), platform::db::DataSetState::Insert);
        EXPECT_EQ(dm().TBL_VarConfig.FieldByName("VarName").AsString(), "") << "on the new row";
        dm().TBL_VarConfig.Edit();
        dm().TBL_VarConfig.FieldByName("InstUnit").setAsString("bar");
        // Cancel must drop the whole new row, including the unit set just before it.
        edit.cancel();
        EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
    }
}

// In edit mode the name field is locked and only the rename button can change it. Cancel must
// restore the unit as stored.
TEST_F(VarMaintenanceTest, CancelOfAnEditLeavesTheVariable) {
    ASSERT_TRUE(locate("Pscav"));
    VarEditModel edit(dm(), kEditVariableHeader);
    edit.activate();
    EXPECT_FALSE(edit.nameEnabled());
    EXPECT_TRUE(edit.renameEnabled());
    Table& vars = dm().TBL_VarConfig;
    vars.Edit();
    vars.FieldByName("InstUnit").setAsString("mbar");
    edit.changed();
    edit.cancel();
    ASSERT_TRUE(locate("Pscav"));
    EXPECT_EQ(vars.FieldByName("InstUnit").AsString(), "bar");
    EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
}

// An exact duplicate is warned about, yet ok() still returns true so the details close. No second
// Tair is written.
TEST_F(VarMaintenanceTest, AnExistingNameWarnsAndLeavesNoEmptyRow) {
    VarListModel list(dm());
    ScriptedResponder responder;
    responder.expectMessage("as source for your new variable?", mrNo)
        .expectMessage("The variable you are trying to add already exists. The 'Add' operation is cancled.");
    VarEditModel edit(dm(), list.add());
    edit.activate();
    Table& vars = dm().TBL_VarConfig;
    vars.Edit();
    vars.FieldByName("VarName").setAsString("Tair");
    EXPECT_TRUE(edit.ok());
    responder.verifyAllUsed();
    EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
}

// The refused names include: blank text, quotes, a semicolon, brackets, a backtick, fixed fields
// in any case, a leading blank, a 26-letter name and the SQLite row-id aliases. Each must be
// refused before any write.
TEST_F(VarMaintenanceTest, UnsafeNamesAreRefusedBeforeAnythingIsWritten) {
    const QStringList refused = {"",
                                 "   ",
                                 "a\"b",
                                 "a'b",
                                 "x;DROP",
                                 "[x]",
                                 "x`y",
                                 "MeasureKey",
                                 "cylinderno",
                                 " lead",
                                 "abcdefghijklmnopqrstuvwxyz",
                                 "oid",
                                 "RowId",
                                 "_ROWID_"};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        VarListModel list(dm());
        ScriptedResponder responder;
        responder.expectMessage("as source for your new variable?", mrNo)
            .expectMessage("Please choose another name");
        VarEditModel edit(dm(), list.add());
        edit.activate();
        Table& vars = dm().TBL_VarConfig;
        vars.Edit();
        vars.FieldByName("VarName").setAsString(name);
        // ok() returns false here, so the details stay open. Cancel then removes the nameless row.
        EXPECT_FALSE(edit.ok()) << "the details stay open";
        responder.verifyAllUsed();
        edit.cancel();
        EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
    }
    // An underscore and an inner blank are both accepted.
    EXPECT_TRUE(variableNameProblem("Pscav_2").isEmpty());
    EXPECT_TRUE(variableNameProblem("T exh").isEmpty());
}

// Unlike an exact duplicate, which closes with a warning, a name equal to Tair apart from case is
// refused and keeps the details open.
TEST_F(VarMaintenanceTest, ANameDifferingOnlyInCaseIsRefused) {
    VarListModel list(dm());
    ScriptedResponder responder;
    responder.expectMessage("as source for your new variable?", mrNo)
        .expectMessage("The variable \"Tair\" exists already; names that differ only in letter case");
    VarEditModel edit(dm(), list.add());
    edit.activate();
    dm().TBL_VarConfig.Edit();
    dm().TBL_VarConfig.FieldByName("VarName").setAsString("TAIR");
    EXPECT_FALSE(edit.ok());
    edit.cancel();
    EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
}

TEST_F(VarMaintenanceTest, CloseAddsAndDropsColumnsInBothDataTables) {
    ScriptedResponder responder;
    responder.expectMessage("delete the variable : Tair", mrYes);
    // The error log shows each data table's dropped field.
    for (int table = 0; table < 2; ++table)
        responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    VarListModel list(dm());
    ASSERT_TRUE(locate("Tair"));
    // Only the VarConfig row is deleted here. The data tables keep the Tair column until closed()
    // brings them in line.
    list.deleteCurrent();
    // Pmax2 is added straight to the table, bypassing the list, so closed() has to add its column
    // too.
    addVariable("Pmax2", "bar", 1);
    list.closed();
    responder.verifyAllUsed();
    for (const QString table : {"MeanData", "MeasData"}) {
        SCOPED_TRACE(table.toStdString());
        const QStringList columns = fileColumns(table);
        EXPECT_TRUE(columns.contains("Pscav"));
        EXPECT_TRUE(columns.contains("Pmax2"));
        EXPECT_FALSE(columns.contains("Tair"));
        EXPECT_TRUE(columns.contains("MeasureKey")) << "fixed fields stay";
    }
    // The two report tables are expected to hold their fixed fields followed by the variables in
    // name order, with Tair gone.
    EXPECT_EQ(fileColumns("MeanReportData"), (QStringList{"MeasureKey", "Pmax2", "Pscav"}));
    EXPECT_EQ(fileColumns("MeasureReportData"), (QStringList{"MeasureKey", "CylinderNo", "Pmax2", "Pscav"}));
    // The restructured data tables must be open again after closed().
    EXPECT_TRUE(dm().TBL_Mean.Active());
    EXPECT_TRUE(dm().TBL_Measure.Active());
}

TEST_F(VarMaintenanceTest, RenameMovesTheColumnAndKeepsTheValues) {
    ASSERT_TRUE(locate("Pscav"));
    VarEditModel edit(dm(), kEditVariableHeader);
    edit.activate();
    ScriptedResponder responder;
    // Renaming takes a Yes to the question and then the new name from an input box.
    responder.expectMessage("Do you want to change variable name of variable: Pscav", mrYes)
        .expectInput("Change vaiable name from Pscav to: \rEnter new Variable Name:", QString("Pscav_a"));
    edit.rename();
    responder.verifyAllUsed();
    EXPECT_EQ(varNames(), (QStringList{"Pscav_a", "Tair"}));
    // Every row keeps its value of 1.5 under the new column: four rows in MeanData, eight in
    // MeasData.
    for (const auto& [table, rows] : {std::pair{QString("MeanData"), 4}, {QString("MeasData"), 8}}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_FALSE(fileColumns(table).contains("Pscav"));
        EXPECT_EQ(fileValues(table, "Pscav_a"), QStringList(rows, "1.5"));
    }
}

// Every row that names a variable follows its rename: channels, performance variables, the engines' ISO and
// scavenging-air variables, system screens, and the trend and XY-plot definitions.
TEST_F(VarMaintenanceTest, RenameFollowsInEveryTableThatNamesTheVariable) {
    // Tables the vessel may lack are created from their schema, so each naming below has a table
    // to go into.
    for (const char* table : {ventrix::schema::kPerformanceVariablesTable, ventrix::schema::kTrendConfigTable,
                              ventrix::schema::kXYPlotTable, ventrix::schema::kTrendPlotTable})
        if (!tableExists(table))
            platform::db::createTable(dataDir(), *ventrix::schema::declaredTable(QLatin1String(table)));
    struct Naming {
        const char* table;
        QString insert; // a row naming Pscav, and one naming Tair
    };
    // Each table gets a row or field naming Pscav beside one naming Tair. Only the Pscav ones may
    // change.
    const Naming namings[] = {
        {ventrix::schema::kEngineChannelsTable,
         "INSERT INTO EngineChannels (EngineName, Variable) VALUES ('A', 'Pscav'), ('A', 'Tair')"},
        {ventrix::schema::kPerformanceVariablesTable,
         "INSERT INTO PerformanceVariables (VarName) VALUES ('Pscav'), ('Tair')"},
        {ventrix::schema::kScreenSystemTable,
         "INSERT INTO Screen_System (Screen, Variable) VALUES ('S', 'Pscav'), ('S', 'Tair')"},
        {ventrix::schema::kTrendConfigTable,
         "INSERT INTO TrendConfig (FieldName, XVariable, YVariable) VALUES ('Pscav', 'Tair', 'Pscav')"},
        {ventrix::schema::kXYPlotTable,
         "INSERT INTO XYPlot (XVar1, YVar1, YVar4) VALUES ('Pscav', 'Tair', 'Pscav')"},
        {ventrix::schema::kTrendPlotTable,
         "INSERT INTO TrendPlot (Variable0, Variable4) VALUES ('Tair', 'Pscav')"},
    };
    // The rows are written straight into the files through a separate connection, not through the
    // open cursors.
    for (const Naming& n : namings)
        platform::db::Connection::open(tablePath(n.table)).execute(n.insert);
    // Engine 2 names Pscav twice and Tair once, so a partial rename would show up in the joined
    // text.
    platform::db::Connection::open(tablePath(ventrix::schema::kEnginesTable))
        .execute("UPDATE Engines SET ScavAirVariable = 'Pscav', ISOAirInletTemp = 'Tair', "
                 "ISOWaterInletTemp = 'Pscav' WHERE IDNumber = 2");

    ASSERT_TRUE(locate("Pscav"));
    VarEditModel edit(dm(), kEditVariableHeader);
    edit.activate();
    ScriptedResponder responder;
    responder.expectMessage("change variable name of variable: Pscav", mrYes)
        .expectInput("Enter new Variable Name:", QString("Pscav_a"));
    edit.rename();
    responder.verifyAllUsed();

    EXPECT_EQ(varNames(), (QStringList{"Pscav_a", "Tair"}));
    EXPECT_EQ(dm().TBL_VarConfig.FieldByName("VarName").AsString(), "Pscav_a") << "on the renamed variable";
    EXPECT_EQ(fileQuery("EngineChannels", "SELECT Variable FROM EngineChannels ORDER BY rowid"),
              (QStringList{"Pscav_a", "Tair"}));
    // Only the three names involved are selected, so any other rows the table may hold do not
    // count.
    EXPECT_EQ(fileQuery("PerformanceVariables", "SELECT VarName FROM PerformanceVariables WHERE VarName "
                                                "IN ('Pscav', 'Pscav_a', 'Tair') ORDER BY rowid"),
              (QStringList{"Pscav_a", "Tair"}));
    EXPECT_EQ(fileQuery("Screen_System", "SELECT Variable FROM Screen_System ORDER BY rowid"),
              (QStringList{"Pscav_a", "Tair"}));
    EXPECT_EQ(
        fileQuery("TrendConfig", "SELECT FieldName || ' ' || XVariable || ' ' || YVariable FROM TrendConfig"),
        (QStringList{"Pscav_a Tair Pscav_a"}));
    EXPECT_EQ(fileQuery("XYPlot", "SELECT XVar1 || ' ' || YVar1 || ' ' || YVar4 FROM XYPlot"),
              (QStringList{"Pscav_a Tair Pscav_a"}));
    EXPECT_EQ(fileQuery("TrendPlot", "SELECT Variable0 || ' ' || Variable4 FROM TrendPlot"),
              (QStringList{"Tair Pscav_a"}));
    EXPECT_EQ(fileQuery("Engines", "SELECT ScavAirVariable || ' ' || ISOAirInletTemp || ' ' || "
                                   "ISOWaterInletTemp FROM Engines WHERE IDNumber = 2"),
              (QStringList{"Pscav_a Tair Pscav_a"}));
    for (const auto& [table, rows] : {std::pair{QString("MeanData"), 4}, {QString("MeasData"), 8}}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_FALSE(fileColumns(table).contains("Pscav"));
        EXPECT_EQ(fileValues(table, "Pscav_a"), QStringList(rows, "1.5"));
    }
    // The open data tables must come back with the new field and without the old one.
    EXPECT_TRUE(dm().TBL_Mean.Active());
    EXPECT_NE(dm().TBL_Mean.FindField("Pscav_a"), nullptr);
    EXPECT_EQ(dm().TBL_Measure.FindField("Pscav"), nullptr);
}

TEST_F(VarMaintenanceTest, RenameWithoutAUsableAnswerChangesNothing) {
    struct Case {
        std::optional<QString> answer;
        QString told;
    };
    // A missing answer (std::nullopt), an empty name, an unchanged name, a bad character, an
    // existing variable, a fixed field and a row-id alias are each expected to give their own
    // message.
    const Case cases[] = {{std::nullopt, "was not changed"},
                          {QString(), "A variable needs a name"},
                          {QString("Pscav"), "The new name is the old one"},
                          {QString("a;b"), "which no field name may hold"},
                          {QString("Tair"), "The variable \"Tair\" exists already."},
                          {QString("Approved"), "fixed field"},
                          {QString("ROWID"), "the row's own id"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        ASSERT_TRUE(locate("Pscav"));
        VarEditModel edit(dm(), kEditVariableHeader);
        edit.activate();
        ScriptedResponder responder;
        responder.expectMessage("change variable name of variable: Pscav", mrYes)
            .expectInput("Enter new Variable Name:", c.answer)
            .expectMessage(c.told);
        edit.rename();
        responder.verifyAllUsed();
        EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
        // The column keeps its old name and all four values.
        EXPECT_EQ(fileValues("MeanData", "Pscav"), QStringList(4, "1.5"));
    }
}

TEST_F(VarMaintenanceTest, UnitAddEditAndKeyViolation) {
    Table& units = dm().TBL_UnitsConfig;
    const int before = units.RecordCount();
    {
        UnitEditModel add(dm(), kAddUnitHeader);
        add.activate();
        // Showing the details a second time must not append a second new row. The internal units
        // list still has as many entries as there were rows before the add.
        add.activate(); // shown again: still one new row
        EXPECT_EQ(add.internalUnits().size(), before);
        units.FieldByName("UnitName").setAsString("psi");
        units.FieldByName("Internal").setAsString("bar");
        units.FieldByName("FactorPos").setAsFloat(14.5038);
        // changed() comes before ok(), as in the variable details.
        add.changed();
        EXPECT_TRUE(add.ok());
    }
    EXPECT_EQ(units.RecordCount(), before + 1);
    ASSERT_TRUE(units.Locate("UnitName", "psi"));
    EXPECT_DOUBLE_EQ(units.FieldByName("FactorPos").AsFloat(), 14.5038);
    {
        ScriptedResponder responder;
        responder.expectMessage(
            "The unit name you are trying to add already exists. The 'Add' operation is cancled.");
        UnitEditModel add(dm(), kAddUnitHeader);
        add.activate();
        units.FieldByName("UnitName").setAsString("psi");
        EXPECT_TRUE(add.ok());
        responder.verifyAllUsed();
    }
    EXPECT_EQ(units.RecordCount(), before + 1);
    {
        ASSERT_TRUE(units.Locate("UnitName", "psi"));
        UnitEditModel edit(dm(), kEditUnitHeader);
        edit.activate();
        units.Edit();
        units.FieldByName("Offset").setAsFloat(3);
        // Cancel drops the edited Offset, which goes back to NULL.
        edit.cancel();
        EXPECT_TRUE(units.FieldByName("Offset").IsNull());
    }
    ScriptedResponder responder;
    responder.expectMessage("Are you sure you want to delete the unit : psi", mrYes);
    // The unit is deleted only after the Yes to the confirmation.
    deleteCurrentUnit(units);
    EXPECT_FALSE(units.Locate("UnitName", "psi"));
    EXPECT_EQ(units.RecordCount(), before);
}

// The list and its details as the user meets them: Add through the list's button, the name typed into the
// details, OK; then Close brings the new column into both data tables.
TEST_F(VarMaintenanceTest, ListAndDetailsThroughTheirButtons) {
    ScriptedResponder responder;
    responder.expectModal("TFRM_Vars", [](QDialog& list) {
        EXPECT_EQ(list.windowTitle(), "Variable Maintenance");
        // Clicking Add opens the details modally within the click. The message and details
        // expectations below are therefore met before Close is clicked.
        list.findChild<QPushButton*>("Cmd_Add")->click();
        list.findChild<QPushButton*>("Cmd_Close")->click();
        return mrNone;
    });
    responder.expectMessage("as source for your new variable?", mrNo);
    responder.expectModal("TFRM_VarsEdit", [](QDialog& details) {
        EXPECT_EQ(details.windowTitle(), "Variable details");
        EXPECT_EQ(details.findChild<QLabel*>("LBL_Header")->text(), "Add a new variable.");
        auto* ok = details.findChild<QPushButton*>("BTN_OK");
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(details.findChild<QPushButton*>("Btn_EditVarName")->isEnabled());
        // A new variable has no unit yet, so the minimum unit label shows "N/A".
        EXPECT_EQ(details.findChild<QLabel*>("LBL_MinUnit")->text(), "N/A");
        // Typing the name is what enables OK, since the row was empty when the details opened.
        QTest::keyClicks(details.findChild<QLineEdit*>("DBE_VarName"), "Pexh");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        return mrNone;
    });
    runVariableMaintenance(dm(), nullptr);
    responder.verifyAllUsed();
    EXPECT_EQ(varNames(), (QStringList{"Pexh", "Pscav", "Tair"}));
    // Close of the list is what added the new column to both data tables.
    for (const QString table : {"MeanData", "MeasData"})
        EXPECT_TRUE(fileColumns(table).contains("Pexh")) << table.toStdString();
}

TEST_F(VarMaintenanceTest, DetailsCancelThroughTheButtonRemovesTheNewRow) {
    ScriptedResponder responder;
    responder.expectModal("TFRM_Vars", [](QDialog& list) {
        list.findChild<QPushButton*>("Cmd_Add")->click();
        list.findChild<QPushButton*>("Cmd_Close")->click();
        return mrNone;
    });
    responder.expectMessage("as source for your new variable?", mrYes);
    responder.expectModal("TFRM_VarsEdit", [](QDialog& details) {
        QTest::keyClicks(details.findChild<QLineEdit*>("DBE_VarName"), "Pexh");
        // Cancel after typing a name must still leave no row, even for a row copied from the
        // source.
        details.findChild<QPushButton*>("BTN_Cancel")->click();
        return mrNone;
    });
    runVariableMaintenance(dm(), nullptr);
    responder.verifyAllUsed();
    EXPECT_EQ(varNames(), (QStringList{"Pscav", "Tair"}));
}

// A name typed into the details of a new variable, and each way the details can end: OK, the title bar's
// close, the form ended without any of its buttons (as a scripted run ends it), the navigator, and a grid on
// VarConfig.DB. Only a valid name is ever stored, and only by OK, the navigator or the grid; every other
// name is refused with OK's warning (or the grid's error), and no row without a valid name, no column for
// it and no error box is left behind when the list closes.
TEST_F(VarMaintenanceTest, OnlyAValidNameIsStoredWhicheverWayTheDetailsEnd) {
    struct Name {
        const char* label;
        QString text;
        bool valid;
    };
    const Name names[] = {{"oid", "oid", false},
                          {"ROWID", "ROWID", false},
                          {"MeasureKey", "MeasureKey", false},
                          {"a quote", "P\"x", false},
                          {"a semicolon", "P;x", false},
                          {"a NUL", QString("P") + QChar(0) + QString("x"), false},
                          {"a line feed", "P\nx", false},
                          {"a valid name", "Pexh", true}};
    // Each name is tried with each way of ending. The grid way uses a table model on VarConfig
    // instead of the dialogs.
    enum class Way { OK, Close, Ended, Navigation, Grid };
    const std::pair<Way, const char*> ways[] = {{Way::OK, "OK"},
                                                {Way::Close, "close"},
                                                {Way::Ended, "ended without a button"},
                                                {Way::Navigation, "navigation"},
                                                {Way::Grid, "grid edit"}};
    const QStringList before = varNames();
    const QStringList columnsBefore[] = {fileColumns("MeanData"), fileColumns("MeasData")};
    for (const Name& n : names) {
        for (const auto& [way, wayLabel] : ways) {
            SCOPED_TRACE(std::string(n.label) + " x " + wayLabel);
            // A row and its column are kept only for a valid name ended by OK, navigation or the
            // grid.
            const bool stores = n.valid && (way == Way::OK || way == Way::Navigation || way == Way::Grid);
            ScriptedResponder responder;
            if (way == Way::Grid) {
                Table& vars = dm().TBL_VarConfig;
                platform::db::TableModel grid(vars);
                QString error;
                QObject::connect(&grid, &platform::db::TableModel::errorOccurred,
                                 [&](const QString& m) { error = m; });
                const int column = int(vars.fieldNames().indexOf("VarName"));
                ASSERT_TRUE(grid.insertRows(grid.rowCount(), 1));
                // setData is expected to return true, and to raise no error, only for a valid
                // name.
                EXPECT_EQ(grid.setData(grid.index(grid.rowCount() - 1, column), n.text), n.valid);
                EXPECT_EQ(error.isEmpty(), n.valid) << error.toStdString();
                // A refused name leaves the insert pending, and it is cancelled before the list's
                // close.
                if (vars.State() != platform::db::DataSetState::Browse)
                    vars.Cancel();
                // closed() without a dialog brings the data tables' columns in line with what the
                // grid left.
                VarListModel(dm()).closed();
            } else {
                responder.expectModal("TFRM_Vars", [](QDialog& list) {
                    list.findChild<QPushButton*>("Cmd_Add")->click();
                    list.findChild<QPushButton*>("Cmd_Close")->click();
                    return mrNone;
                });
                responder.expectMessage("as source for your new variable?", mrNo);
                // way is bound again by init-capture, because a structured binding cannot be
                // captured directly before C++20.
                responder.expectModal("TFRM_VarsEdit", [&, way = way](QDialog& details) {
                    // As a script fills the box (or a user pastes): the text reaches the row at once.
                    details.findChild<QLineEdit*>("DBE_VarName")->setText(n.text);
                    switch (way) {
                    case Way::OK:
                        EXPECT_TRUE(details.findChild<QPushButton*>("BTN_OK")->isEnabled())
                            << "a change of the name enables OK";
                        details.findChild<QPushButton*>("BTN_OK")->click();
                        break;
                    case Way::Close:
                        details.close();
                        break;
                    case Way::Ended:
                        // Returning mrCancel without pressing any button ends the form as a
                        // scripted run does.
                        return platform::ui::mrCancel;
                    case Way::Navigation:
                        // Moving to another row through the navigator is one of the ways that
                        // stores a valid name.
                        details.findChild<QPushButton*>("Nav_Prior")->click();
                        break;
                    case Way::Grid:
                        break;
                    }
                    // Details still open (a refused name, or after the navigator) are left with Cancel.
                    if (details.isVisible())
                        details.findChild<QPushButton*>("BTN_Cancel")->click();
                    return mrNone;
                });
                // Only OK and navigation show the name warning. Close and a plain end drop the row
                // without a message.
                if (!n.valid && (way == Way::OK || way == Way::Navigation))
                    responder.expectMessage("Please choose another name.");
                runVariableMaintenance(dm(), nullptr);
            }
            responder.verifyAllUsed();
            // Whatever the way, no insert or edit may be left pending.
            EXPECT_EQ(dm().TBL_VarConfig.State(), platform::db::DataSetState::Browse);
            QStringList expected = before;
            if (stores)
                expected << n.text;
            expected.sort();
            EXPECT_EQ(varNames().join(','), expected.join(','));
            for (int t = 0; t < 2; ++t) {
                const QString table = t == 0 ? "MeanData" : "MeasData";
                EXPECT_EQ(fileColumns(table).join(','),
                          (stores ? columnsBefore[t] + QStringList{n.text} : columnsBefore[t]).join(','))
                    << table.toStdString();
            }
            // Deletes the stored variable and closes the list so its column is dropped, with one
            // error box per data table. before and columnsBefore then still hold for the next
            // case.
            if (stores) {
                ASSERT_TRUE(locate(n.text));
                platform::db::deleteOrRaise(dm().TBL_VarConfig);
                ScriptedResponder dropped;
                for (int table = 0; table < 2; ++table)
                    dropped.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
                VarListModel(dm()).closed();
            }
        }
    }
}

TEST_F(VarMaintenanceTest, UnitListAddsThroughItsDetails) {
    ScriptedResponder responder;
    responder.expectModal("TFrm_Units", [](QDialog& list) {
        EXPECT_EQ(list.windowTitle(), "Unit Maintenance");
        list.findChild<QPushButton*>("Cmd_Add")->click();
        list.findChild<QPushButton*>("Cmd_Close")->click();
        return mrNone;
    });
    responder.expectModal("TFrm_UnitEdit", [](QDialog& details) {
        EXPECT_EQ(details.findChild<QLabel*>("LBL_Header")->text(), "Add a new unit.");
        QTest::keyClicks(details.findChild<QLineEdit*>("DBE_UnitName"), "kPa");
        QTest::keyClicks(details.findChild<QLineEdit*>("DBE_FactorPos"), "100");
        details.findChild<QPushButton*>("BTN_OK")->click();
        return mrNone;
    });
    {
        // The inner scope destroys the form before the unit row is looked up.
        TFrm_Units units(dm(), nullptr);
        platform::ui::execModal(units);
    }
    responder.verifyAllUsed();
    // The typed name and factor must have been posted through the details' OK.
    ASSERT_TRUE(dm().TBL_UnitsConfig.Locate("UnitName", "kPa"));
    EXPECT_DOUBLE_EQ(dm().TBL_UnitsConfig.FieldByName("FactorPos").AsFloat(), 100);
}

} // namespace
} // namespace qvnw::setuptest
