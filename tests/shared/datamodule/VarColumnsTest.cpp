// The variable columns of MeanData.DB and MeasData.DB: which a run leaves, renames, what is never dropped,
// failures, the plug-in and Corvel around a run, and opening a table again.

#include "tests/shared/datamodule/VarColumnsTestEnv.h"

namespace qvnw::test {
namespace {

// ---- which variable columns a run leaves ----

struct ColumnCase {
    // Also used as the test's name suffix by the name generator of INSTANTIATE_TEST_SUITE_P.
    const char* name;
    QStringList before;   // variable columns the files have
    QStringList varNames; // VarConfig.DB rows, inserted in this order
    QStringList after;    // variable columns afterwards, in file order
    int dialogsPerTable;  // rows of criticality 1 (simple error box) per table
    int skipped = 0;      // log-only rows, one for both tables, for VarConfig.DB rows that get no column
};

class VariableColumns : public VarColumnsEnv, public ::testing::WithParamInterface<ColumnCase> {};

// Runs the update on both tables, then checks the columns, field objects, boxes and skip rows, and
// that the rows survive.
TEST_P(VariableColumns, FollowVarConfig) {
    const ColumnCase& c = GetParam();
    makeTables(c.before, c.varNames);
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    // Each table raises dialogsPerTable simple boxes and both tables run, hence the doubling.
    expectSimpleErrors(responder, 2 * c.dialogsPerTable);
    updateBoth();
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), c.after);
    EXPECT_EQ(variableColumns(ventrix::schema::kMeasDataTable), c.after);
    // Both tables must be open again after the run.
    for (Table* table : {&dm.TBL_Mean, &dm.TBL_Measure}) {
        EXPECT_TRUE(table->Active());
        for (const QString& column : c.after) {
            // A column kept for want of a variable list gets no field object.
            if (c.varNames.contains(column, Qt::CaseInsensitive)) {
                EXPECT_NE(table->FindField(column), nullptr) << column.toStdString();
            }
        }
        // A column dropped from the file must also lose its field object on the reopened table.
        for (const QString& column : c.before) {
            if (!c.after.contains(column)) {
                EXPECT_EQ(table->FindField(column), nullptr) << column.toStdString();
            }
        }
    }
    // Each box has its own log row, so the log count must match the boxes; log-only skip rows are
    // counted separately.
    EXPECT_EQ(errRows().size(), 2 * c.dialogsPerTable) << errMessages().join(" | ").toStdString();
    const QStringList skips = skipMessages();
    EXPECT_EQ(skips.size(), c.skipped) << skips.join(" | ").toStdString();
    for (const QString& m : skips)
        EXPECT_TRUE(m.contains("no field in the database tables MeanData.DB and MeasData.DB"))
            << m.toStdString();
    // Both rows, and the values makeTables put in Approved and CylinderRAWFilter, must survive the
    // restructure.
    EXPECT_EQ(rowCount(ventrix::schema::kMeanDataTable), 2);
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "Approved"), (QStringList{"1", "0"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "CylinderRAWFilter"), (QStringList{"1", "2"}));
}

// Examples: B then A in VarConfig.DB gives columns A, B in key order, and "texh" keeps the file's
// "TExh". MeanPmi and Pcomp give two skip rows, but "" and " " together give only one. With no
// usable variable nothing is dropped, and one box per table is still raised.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariableColumns,
    ::testing::Values(
        ColumnCase{"NewVariableGetsAColumn", {}, {"TExh1"}, {"TExh1"}, 0},
        ColumnCase{"NewColumnsFollowTheKeyOrder", {}, {"B", "A"}, {"A", "B"}, 0},
        ColumnCase{"UpToDateStaysAsItIs", {"TExh1"}, {"TExh1"}, {"TExh1"}, 0},
        ColumnCase{"OrphanIsDropped", {"Old", "TExh1"}, {"TExh1"}, {"TExh1"}, 1},
        ColumnCase{"ColumnInAnotherLetterCaseIsKept", {"TExh"}, {"texh"}, {"TExh"}, 0},
        // A row the variable maintenance refuses, left by an older run, gets no column:
        // one log-only row tells of it, not a box per table.
        ColumnCase{"CaseTwinIsSkipped", {}, {"TExh", "texh"}, {"TExh"}, 0, 1},
        ColumnCase{"FixedFieldNameIsSkipped", {}, {"MeanPmi", "Pcomp", "X"}, {"X"}, 0, 2},
        ColumnCase{"EmptyNameIsSkipped", {}, {"", "X"}, {"X"}, 0, 1},
        ColumnCase{"NamelessRowsAreOneRow", {}, {"", "X", " "}, {"X"}, 0, 1},
        ColumnCase{"SemicolonIsSkipped", {}, {"a;b", "X"}, {"X"}, 0, 1},
        ColumnCase{"QuoteIsSkipped", {}, {"a\"b", "c'd", "[e]", "X"}, {"X"}, 0, 3},
        ColumnCase{"ControlCharacterIsSkipped", {}, {"a\nb", QString("c") + QChar(0), "X"}, {"X"}, 0, 2},
        // SQLite's own names of a row's id can name no column.
        ColumnCase{"RowIdNamesAreSkipped", {}, {"oid", "ROWID", "_rowid_", "X"}, {"X"}, 0, 3},
        ColumnCase{"EmptyVarConfigDropsNothing", {"Old"}, {}, {"Old"}, 1},
        ColumnCase{"OnlyEmptyNamesDropNothing", {"Old"}, {""}, {"Old"}, 1, 1}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// An older run made a column of a name now refused: the column stays with its values, without a field,
// and one log-only row tells of the variable.
TEST_F(VarColumnsEnv, AColumnOfARefusedNameIsKeptWithoutAField) {
    // The file already has the column a"b, with 4.5 in key 1 set below; the quote is doubled to
    // name it in SQL.
    makeTables({"a\"b"}, {"a\"b", "X"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET \"a\"\"b\" = 4.5 WHERE MeasureKey = 1");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    // No boxes are queued, because keeping the column raises none.
    updateBoth();
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), (QStringList{"a\"b", "X"}));
    EXPECT_EQ(variableColumns(ventrix::schema::kMeasDataTable), (QStringList{"a\"b", "X"}));
    // COALESCE shows null as 'null', so the untouched second row is checked too.
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT COALESCE(CAST(\"a\"\"b\" AS TEXT), 'null') FROM MeanData ORDER BY MeasureKey"),
              (QStringList{"4.5", "null"}));
    EXPECT_EQ(dm.TBL_Mean.FindField("a\"b"), nullptr);
    // X gets a field and a"b does not, though both are columns.
    EXPECT_NE(dm.TBL_Mean.FindField("X"), nullptr);
    EXPECT_EQ(skipMessages().size(), 1);
    EXPECT_TRUE(errRows().isEmpty());
    EXPECT_TRUE(backups().isEmpty()) << "nothing was dropped";
}

// A new variable column is of Number kind and null in every row of both tables.
TEST_F(VarColumnsEnv, NewColumnIsANumberWithoutValues) {
    makeTables({}, {"TExh1"});
    start();
    updateBoth();
    const platform::db::FieldDef* f =
        platform::db::readTableDef(dataDir(), ventrix::schema::kMeanDataTable).field("TExh1");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, platform::db::FieldKind::Number);
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"null", "null"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "TExh1"), (QStringList{"null", "null"}));
    EXPECT_TRUE(errRows().isEmpty());
    EXPECT_TRUE(backups().isEmpty()) << "nothing was dropped";
}

// Only MeanData.DB is updated, so one box is raised; the dropped column's data survives in a
// backup copy of the file.
TEST_F(VarColumnsEnv, OrphanIsDroppedWithItsRowAndABackup) {
    makeTables({"Old", "TExh1"}, {"TExh1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET Old = 7.5 WHERE MeasureKey = 2");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1);
    // Empty old and new names mean no rename in this run.
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unit, "QVNW_VarMain");
    EXPECT_EQ(rows[0].routine, "UpdateMeanMeasTables");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_EQ(rows[0].message, dropMessage("Old", ventrix::schema::kMeanDataTable));
    EXPECT_FALSE(columns(ventrix::schema::kMeanDataTable).contains("Old"));
    // The copy keeps the dropped column's values.
    const QStringList copies = backups();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].endsWith("/MeanData.DB"));
    platform::db::Connection c = platform::db::Connection::open(copies[0]);
    platform::db::Statement st = c.prepare("SELECT Old FROM MeanData WHERE MeasureKey = 2");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.real(0), 7.5);
}

// Dropping a column rebuilds the field list. This checks that the other fields keep their display
// format and text handlers, including one set by the test.
TEST_F(VarColumnsEnv, DroppingKeepsTheOtherFieldsHandlers) {
    makeTables({"Old"}, {"X"});
    TDM_QVNW& dm = start();
    bool called = false;
    // Installed before the run; it must still be called afterwards.
    dm.TBL_Mean.FieldByName("MeanPmi").setOnGetText([&](platform::db::Field&, QString& text, bool) {
        called = true;
        text = "shown";
    });
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    EXPECT_EQ(dm.TBL_Mean.FindField("Old"), nullptr);
    EXPECT_EQ(dm.TBL_Mean.FieldByName("MechEff").DisplayFormat(), "0.0 %");
    EXPECT_EQ(dm.TBL_Mean.FieldByName("MeanPmi").DisplayText(), "shown");
    EXPECT_TRUE(called);
    EXPECT_TRUE(dm.TBL_Mean.FieldByName("WithFuel").OnGetText() != nullptr);
}

// ---- renaming ----

QString renameMessage(const QString& oldName, const QString& newName, const QString& table) {
    // The lines of the message are separated by '\r'.
    return "Warning: Field Renaming\rField:  \"" + oldName + "\"\ris renamed to: \"" + newName +
           "\" in database table: " + table;
}

// Renaming moves the values in both files and writes one warning row per table with criticality 0.
// It beeps twice and raises no boxes.
TEST_F(VarColumnsEnv, RenameMovesTheValuesAndWritesOneWarning) {
    makeTables({"TExh1"}, {"TExhCyl1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET TExh1 = 512.25 WHERE MeasureKey = 1");
    // The MeasData rows get 100 and 200 from CylinderNo.
    exec(ventrix::schema::kMeasDataTable, "UPDATE MeasData SET TExh1 = CylinderNo * 100");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    updateBoth("TExh1", "TExhCyl1");
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExhCyl1"), (QStringList{"512.25", "null"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "TExhCyl1"), (QStringList{"100.0", "200.0"}));
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"TExhCyl1"});
    EXPECT_EQ(variableColumns(ventrix::schema::kMeasDataTable), QStringList{"TExhCyl1"});
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].unit, "QVNW_VarMain");
        EXPECT_EQ(rows[i].routine, "UpdateMeanMeasTables");
        EXPECT_EQ(rows[i].criticality, 0);
    }
    EXPECT_EQ(rows[0].message, renameMessage("TExh1", "TExhCyl1", ventrix::schema::kMeanDataTable));
    EXPECT_EQ(rows[1].message, renameMessage("TExh1", "TExhCyl1", ventrix::schema::kMeasDataTable));
    EXPECT_EQ(responder.beeps(), 2);
    ASSERT_TRUE(dm.TBL_Mean.Active());
    EXPECT_EQ(dm.TBL_Mean.FindField("TExh1"), nullptr);
    // The reopened table serves the moved value under the new field name.
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    EXPECT_EQ(dm.TBL_Mean.FieldByName("TExhCyl1").AsFloat(), 512.25);
}

// The old column's value is copied only where it is not null: key 1 gets 1.5, and key 2 keeps its
// 9.
TEST_F(VarColumnsEnv, RenameOntoAnExistingColumnStillMovesTheValues) {
    makeTables({"TExh1", "TExhCyl1"}, {"TExhCyl1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET TExh1 = 1.5 WHERE MeasureKey = 1");
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET TExhCyl1 = 9 WHERE MeasureKey = 2");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    dm.UpdateMeanMeasTables(dm.TBL_Mean, "TExh1", "TExhCyl1");
    // A blank in the old column does not wipe the new column's value.
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExhCyl1"), (QStringList{"1.5", "9.0"}));
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"TExhCyl1"});
    EXPECT_EQ(errMessages(),
              QStringList{renameMessage("TExh1", "TExhCyl1", ventrix::schema::kMeanDataTable)});
}

// A rename that must move no values; dialogs counts the simple boxes of MeanData.DB alone.
struct NoMoveCase {
    const char* name;
    QStringList before;
    QStringList varNames;
    QString oldName, newName;
    QStringList after;
    int dialogs;
};

class RenameWithoutMove : public VarColumnsEnv, public ::testing::WithParamInterface<NoMoveCase> {};

// Approved is set to 1 in both rows first and must still be 1 afterwards, so no rename touched it.
TEST_P(RenameWithoutMove, MovesNoValues) {
    const NoMoveCase& c = GetParam();
    makeTables(c.before, c.varNames);
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET Approved = 1");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    expectSimpleErrors(responder, c.dialogs);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, c.oldName, c.newName);
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), c.after);
    EXPECT_FALSE(errMessages().join(' ').contains("Field Renaming"));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "Approved"), (QStringList{"1", "1"}));
}

// Cases where the names, their configuration or the columns rule out a move. A declared field such
// as Approved is never a rename source or target.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameWithoutMove,
    ::testing::Values(
        // The new name is not in VarConfig.DB: the old column is an orphan then.
        NoMoveCase{"NewNameNotConfigured", {"A"}, {"C"}, "A", "B", {"C"}, 1},
        NoMoveCase{"SameName", {"A"}, {"A"}, "A", "A", {"A"}, 0},
        // Another variable still has the old name: its column stays its own.
        NoMoveCase{"OldNameStillConfigured", {"A"}, {"A", "B"}, "A", "B", {"A", "B"}, 0},
        NoMoveCase{"OldColumnMissing", {}, {"B"}, "A", "B", {"B"}, 0},
        NoMoveCase{"DeclaredFieldIsNeverMoved", {}, {"X"}, "Approved", "X", {"X"}, 0},
        // The variable of a fixed field's name is skipped (a log-only row); with no variable left, the
        // warning that nothing is dropped is the one box.
        NoMoveCase{"OntoADeclaredFieldName", {"A"}, {"MeanPmi"}, "A", "MeanPmi", {"A"}, 1}),
    [](const ::testing::TestParamInfo<NoMoveCase>& info) { return std::string(info.param.name); });

// A rename that only changes letter case respells the column in place. It keeps the value 3 and
// makes no backup.
TEST_F(VarColumnsEnv, RenameInLetterCaseOnlyRespellsTheColumn) {
    makeTables({"texh1"}, {"TExh1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET texh1 = 3 WHERE MeasureKey = 1");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    dm.UpdateMeanMeasTables(dm.TBL_Mean, "texh1", "TExh1");
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"TExh1"});
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"3.0", "null"}));
    EXPECT_TRUE(backups().isEmpty());
}

// ---- what is never dropped ----

TEST_F(VarColumnsEnv, DeclaredColumnsAreNeverDropped) {
    // Sets Approved in MeasData and runs both tables, then checks that every declared field of
    // each table's schema is still a column and that the values held.
    makeTables({}, {"X"});
    exec(ventrix::schema::kMeasDataTable, "UPDATE MeasData SET Approved = 1");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    updateBoth();
    for (const char* table : {ventrix::schema::kMeanDataTable, ventrix::schema::kMeasDataTable}) {
        const QStringList cols = columns(table);
        for (const platform::db::FieldDef& f : ventrix::schema::declaredTable(table)->fields)
            EXPECT_TRUE(cols.contains(f.name)) << table << " " << f.name.toStdString();
    }
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "Approved"), (QStringList{"1", "1"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "CylinderRAWFilter"), (QStringList{"1", "2"}));
    EXPECT_TRUE(dm.TBL_Measure.Active());
}

// With VarConfig.DB closed, no column changes and one box of criticality 1 says so. The plug-in
// and Corvel still go through their full release and return.
TEST_F(VarColumnsEnv, VarConfigNotOpenChangesNothing) {
    makeTables({"Old"}, {"X"});
    TDM_QVNW& dm = start();
    dm.TBL_VarConfig.Close();
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"Old"});
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(rows[0].message.contains("VarConfig.DB is not open")) << rows[0].message.toStdString();
    EXPECT_EQ(binding_.calls, bindingCalls(kSecondGenDatalogger, 2));
    EXPECT_TRUE(dm.TBL_Mean.Active());
}

// Passing a table other than MeanData.DB or MeasData.DB is refused with an error box and leaves
// VarConfig.DB's columns unchanged.
TEST_F(VarColumnsEnv, OnlyTheMeasurementTablesAreRestructured) {
    makeTables({}, {"X"});
    TDM_QVNW& dm = start();
    const QStringList before = columns(ventrix::schema::kVarConfigTable);
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1);
    dm.UpdateMeanMeasTables(dm.TBL_VarConfig, {}, {});
    EXPECT_EQ(columns(ventrix::schema::kVarConfigTable), before);
    ASSERT_EQ(errRows().size(), 1);
    EXPECT_TRUE(errRows()[0].message.startsWith("Error when updating Datatabels "));
}

// ---- failures ----

struct FailingStep {
    const char* name;
    // Compared with the step name the restructure hook receives; occurrence counts from 1.
    QString step;   // the restructure step that raises
    int occurrence; // its n-th call in the run
};

class FailureInTheMiddle : public VarColumnsEnv, public ::testing::WithParamInterface<FailingStep> {};

// A failure raised in the chosen step rolls back each table on its own. Both keep Old and TExh1
// with their values, each logs one box, and the same run succeeds afterwards.
TEST_P(FailureInTheMiddle, LeavesBothTablesAsTheyWere) {
    makeTables({"Old", "TExh1"}, {"New", "TExhCyl1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET TExh1 = MeasureKey, Old = 4");
    exec(ventrix::schema::kMeasDataTable, "UPDATE MeasData SET TExh1 = CylinderNo, Old = 5");
    TDM_QVNW& dm = start();
    // Another cursor on the file must see the file's fields again after the rollback.
    Table watcher;
    watcher.setDatabaseName(dataDir());
    watcher.setTableName(ventrix::schema::kMeanDataTable);
    watcher.Open();
    const FailingStep& failing = GetParam();
    int seen = 0;
    // Throws at the occurrence-th call of the named step, and at no other call.
    platform::db::setRestructureStepHook([&](const QString& step) {
        if (step == failing.step && ++seen == failing.occurrence)
            throw platform::db::EDatabaseError("injected failure");
    });
    ScriptedResponder responder;
    expectSimpleErrors(responder, 2);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, "TExh1", "TExhCyl1");
    seen = 0; // the second table fails at the same place
    dm.UpdateMeanMeasTables(dm.TBL_Measure, "TExh1", "TExhCyl1");
    // Cleared so the rerun below and later tests run without injected failures.
    platform::db::setRestructureStepHook({});
    for (const char* table : {ventrix::schema::kMeanDataTable, ventrix::schema::kMeasDataTable}) {
        EXPECT_EQ(variableColumns(table), (QStringList{"Old", "TExh1"})) << table;
    }
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"1.0", "2.0"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "Old"), (QStringList{"5.0", "5.0"}));
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 2);
    for (const ErrRow& r : rows) {
        EXPECT_EQ(r.message, "Error when updating Datatabels injected failure");
        EXPECT_EQ(r.criticality, 1);
        EXPECT_EQ(r.unit, "QVNW_VarMain");
        EXPECT_EQ(r.routine, "UpdateMeanMeasTables");
    }
    // The plug-in and Corvel were released and brought back once per failed run.
    EXPECT_EQ(binding_.calls, bindingCalls(kSecondGenDatalogger, 2) + bindingCalls(kSecondGenDatalogger, 2));
    EXPECT_TRUE(dm.TBL_Mean.Active());
    EXPECT_TRUE(dm.TBL_Measure.Active());
    EXPECT_EQ(dm.TBL_Mean.FindField("TExhCyl1"), nullptr);
    // After the rollback, the watcher's field list matches the file again.
    EXPECT_EQ(watcher.fieldNames(), columns(ventrix::schema::kMeanDataTable));
    // Afterwards the same run goes through.
    expectSimpleErrors(responder, 2);
    updateBoth("TExh1", "TExhCyl1");
    // The successful run puts the renamed TExhCyl1 before New, in the order the steps add them.
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), (QStringList{"TExhCyl1", "New"}));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExhCyl1"), (QStringList{"1.0", "2.0"}));
}

// The run adds TExhCyl1, copies, drops TExh1, drops Old, adds New: its first change, the middle and the last.
INSTANTIATE_TEST_SUITE_P(Steps, FailureInTheMiddle,
                         ::testing::Values(FailingStep{"FirstChange", "add", 1},
                                           FailingStep{"OrphanDrop", "drop column", 2},
                                           FailingStep{"LastChange", "add", 2}),
                         [](const ::testing::TestParamInfo<FailingStep>& info) {
                             return std::string(info.param.name);
                         });

// ---- the plug-in and Corvel around a run ----

struct BindingCase {
    const char* name;
    // The datalogger makeTables records; bindingCalls takes it together with createMode to give
    // the expected call sequence.
    QString datalogger;
    int createMode;
};

class BindingOrder : public VarColumnsEnv, public ::testing::WithParamInterface<BindingCase> {};

// Checks the binding call sequence of one run for each datalogger generation. VarConfig.DB is
// opened here if start left it closed, so the run can proceed.
TEST_P(BindingOrder, PlugInAndCorvelLetGoAndComeBack) {
    const BindingCase& c = GetParam();
    makeTables({}, {"X"}, c.datalogger);
    TDM_QVNW& dm = start();
    if (!dm.TBL_VarConfig.Active())
        dm.activateDeclared(dm.TBL_VarConfig, false);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    EXPECT_EQ(binding_.calls, bindingCalls(c.datalogger, c.createMode));
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"X"});
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingOrder,
                         ::testing::Values(BindingCase{"SecondGeneration", kSecondGenDatalogger, 2},
                                           BindingCase{"FirstGeneration", kRT40, 1}),
                         [](const ::testing::TestParamInfo<BindingCase>& info) {
                             return std::string(info.param.name);
                         });

// Uses create() rather than start(), so the default binding runs. The empty program folder makes
// the plug-in load fail with a message, yet Corvel's module is still recreated for the datalogger.
TEST_F(VarColumnsEnv, DefaultBindingRecreatesCorvelsModuleForTheDatalogger) {
    makeTables({}, {"X"});
    TDM_QVNW& dm = create();
    // The default binding loads the plug-in General.DB names from the program folder; this one has none.
    QTemporaryDir programFolder;
    platform::os::setProgramFolder(programFolder.path());
    ScriptedResponder responder;
    responder.expectMessage("Unable to load Datalogger DLL. Windows Error code=");
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    platform::os::setProgramFolder({});
    responder.verifyAllUsed();
    // Mode 2 opens the data tables in Corvel; SetValue works only then.
    dm.TBL_Mean.First();
    // status is an output of SetValue; only the return value is checked.
    uint8_t status = 0;
    const ShortString name = corvel::toShortString("X");
    // Writes 1.5 into X of the first row, which the file then shows.
    EXPECT_TRUE(SetValue(&dm.TBL_Mean, &name, &status, 1.5));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "X"), (QStringList{"1.5", "null"}));
}

// ---- opening the table again ----

struct ReopenCase {
    const char* name;
    int failures;   // opens that fail after the run
    int sqliteCode; // of their error
    bool open;      // the table is open afterwards
};

class ReopenAfterRun : public VarColumnsEnv, public ::testing::WithParamInterface<ReopenCase> {};

// BeforeOpen throws the set number of times. A single corrupt error is rebuilt and reopened; two
// of them, or a cannot-open error, leave the table closed with one log row. The data survive
// either way.
TEST_P(ReopenAfterRun, RebuildsOnceOrLogsWhyTheTableStaysClosed) {
    const ReopenCase& c = GetParam();
    makeTables({}, {"X"});
    TDM_QVNW& dm = start();
    int failures = c.failures;
    // Runs before every open of TBL_Mean, including the module's reopen after the run.
    dm.TBL_Mean.setBeforeOpen([&](Table&) {
        if (failures > 0) {
            --failures;
            throw platform::db::EDatabaseError("cannot open on purpose", c.sqliteCode);
        }
    });
    ScriptedResponder responder;
    // One box when the table stays closed, none when it reopens.
    expectSimpleErrors(responder, c.open ? 0 : 1);
    // Beside the log row's box, a table that stays closed after its rebuild gets the box that says so.
    if (!c.open && c.sqliteCode == SQLITE_CORRUPT)
        responder.expectMessage("The table MeanData.DB could not be opened, even after it was rebuilt.");
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    EXPECT_EQ(dm.TBL_Mean.Active(), c.open);
    // The run's column and both rows stay in the file whether or not the table reopened.
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), QStringList{"X"});
    EXPECT_EQ(rowCount(ventrix::schema::kMeanDataTable), 2);
    if (c.open) {
        EXPECT_TRUE(errRows().isEmpty());
    } else {
        ASSERT_EQ(errRows().size(), 1);
        EXPECT_EQ(errRows()[0].message,
                  "Warning: \rCould not activate the MeanData.DB database table. cannot open on purpose");
        EXPECT_EQ(errRows()[0].criticality, 1);
        EXPECT_EQ(errRows()[0].routine, "UpdateMeanMeasTables");
    }
    // The plug-in and Corvel come back even when the table stays closed.
    EXPECT_EQ(binding_.calls, bindingCalls(kSecondGenDatalogger, 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReopenAfterRun,
                         ::testing::Values(ReopenCase{"DamagedThenRebuilt", 1, SQLITE_CORRUPT, true},
                                           ReopenCase{"DamagedTwice", 2, SQLITE_CORRUPT, false},
                                           ReopenCase{"NotReadable", 1, SQLITE_CANTOPEN, false}),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
} // namespace qvnw::test
