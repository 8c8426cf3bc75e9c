// The variable columns of MeanData.DB and MeasData.DB, the report-data tables, the trend-and-analysis
// report table and the data module's value and curve routines.

#include "base/schema/TableNames.h"
#include "tests/shared/datamodule/CreationTestEnv.h"

#include "base/schema/FieldBuilders.h"
#include "base/schema/SchemaRegistry.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Errors.h"
#include "tests/support/ScriptedResponder.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <sqlite3.h>

using platform::db::Table;

namespace qvnw::test {
namespace {

using platform::db::TableDef;
using ventrix::test::ScriptedResponder;

const QString kRT40 = QStringLiteral("QVNDLog_RT40.dll");

// Records the plug-in and Corvel calls around a restructure, in order.
class RecordingBinding : public DataloggerBinding {
public:
    void FreeDataloggerDLL(bool withMainDataModule) override {
        calls << QStringLiteral("FreeDataloggerDLL(%1)").arg(int(withMainDataModule));
    }
    void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) override {
        calls << QStringLiteral("LoadDataloggerDLL(%1,%2)").arg(fileName).arg(int(withMainDataModule));
    }
    void CorvelFreeDatafilesDM() override { calls << QStringLiteral("CorvelFreeDatafilesDM"); }
    void CorvelFreeDM() override { calls << QStringLiteral("CorvelFreeDM"); }
    bool CorvelCreateDM(uint8_t mode) override {
        calls << QStringLiteral("CorvelCreateDM(%1)").arg(mode);
        return true;
    }
    QStringList calls;
};

QStringList bindingCalls(const QString& datalogger, int createMode) {
    return {"FreeDataloggerDLL(1)", "CorvelFreeDatafilesDM", "CorvelFreeDM",
            QStringLiteral("LoadDataloggerDLL(%1,1)").arg(datalogger),
            QStringLiteral("CorvelCreateDM(%1)").arg(createMode)};
}

struct ErrRow {
    QString unit, routine, message, names, values;
    int criticality = -1;
};

// A vessel with a second-generation datalogger: MeanData.DB (two data sets) and MeasData.DB (two cylinders
// of set 1) with the variable columns a test asks for, VarConfig.DB with the test's variable names, and
// Corvel's error log open. The data module is created with a recording binding.
class VarColumnsEnv : public CreationEnv {
protected:
    void SetUp() override {
        CreationEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(privateFolder()));
    }
    void TearDown() override {
        platform::db::setRestructureStepHook({});
        dm_.reset();
        CorvelFreeDM();
        CreationEnv::TearDown();
    }

    void makeTables(const QStringList& variableColumns, const QStringList& varNames,
                    const QString& datalogger = kSecondGenDatalogger) {
        createWith(ventrix::schema::kMeanDataTable, variableColumns);
        createWith(ventrix::schema::kMeasDataTable, variableColumns);
        platform::db::createTable(dataDir(),
                                  *ventrix::schema::declaredTable(ventrix::schema::kVarConfigTable));
        for (const QString& name : varNames)
            exec(ventrix::schema::kVarConfigTable, "INSERT INTO VarConfig (VarName) VALUES (?)", {name});
        exec(ventrix::schema::kMeanDataTable, "INSERT INTO MeanData (MeasureKey, Approved) VALUES (1, 1)");
        exec(ventrix::schema::kMeanDataTable, "INSERT INTO MeanData (MeasureKey, Approved) VALUES (2, 0)");
        exec(ventrix::schema::kMeasDataTable,
             "INSERT INTO MeasData (MeasureKey, CylinderNo, CylinderRAWFilter) VALUES (1, 1, '1')");
        exec(ventrix::schema::kMeasDataTable,
             "INSERT INTO MeasData (MeasureKey, CylinderNo, CylinderRAWFilter) VALUES (1, 2, '2')");
        {
            TDM_QVNWTables tables;
            tables.setPrivateFolder(privateFolder());
            tables.activateDeclared(tables.TBL_General, true);
            tables.TBL_General.Append();
            tables.TBL_General.FieldByName("DataloggerType").setAsString(datalogger);
            ASSERT_TRUE(tables.TBL_General.Post());
        }
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    }

    void createWith(const QString& table, const QStringList& variableColumns) {
        TableDef def = *ventrix::schema::declaredTable(table);
        for (const QString& column : variableColumns)
            def.fields.append(ventrix::schema::decl::number(column));
        platform::db::createTable(dataDir(), def);
    }

    TDM_QVNW& start() {
        TDM_QVNW& dm = create();
        dm.setDataloggerBinding(&binding_);
        return dm;
    }

    void exec(const QString& table, const QString& statement, const QVariantList& params = {}) const {
        platform::db::Connection c = platform::db::Connection::open(tablePath(table));
        c.execute(statement, params);
    }

    // The columns of a table file beyond its declared ones, in file order.
    QStringList variableColumns(const QString& table) const {
        QStringList out;
        const TableDef* declared = ventrix::schema::declaredTable(table);
        for (const platform::db::FieldDef& f : platform::db::readTableDef(dataDir(), table).fields)
            if (!declared->field(f.name))
                out << f.name;
        return out;
    }
    QStringList columns(const QString& table) const {
        QStringList out;
        for (const platform::db::FieldDef& f : platform::db::readTableDef(dataDir(), table).fields)
            out << f.name;
        return out;
    }
    // A column's values in key order, "null" for a blank.
    QStringList values(const QString& table, const QString& column) const {
        const QString base = platform::db::tableBaseName(table);
        const QString order = base == "MeanData" ? "MeasureKey" : "MeasureKey, CylinderNo";
        return sql(table, QStringLiteral("SELECT COALESCE(CAST(\"%1\" AS TEXT), 'null') FROM %2 ORDER BY %3")
                              .arg(column, base, order));
    }

    // ErrLog.DB rows below criticality 3 (the log-only rows are notes, not warnings).
    QList<ErrRow> errRows() const {
        QList<ErrRow> rows;
        platform::db::Connection c = platform::db::Connection::open(tablePath(ventrix::schema::kErrLogTable));
        platform::db::Statement st = c.prepare("SELECT UnitName, FunctionName, MessageStr, COALESCE(VarName, "
                                               "''), COALESCE(VarValue, ''), Critial "
                                               "FROM ErrLog WHERE Critial < 3 ORDER BY rowid");
        while (st.next())
            rows.append({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), int(st.int64(5))});
        return rows;
    }
    QStringList errMessages() const {
        QStringList out;
        for (const ErrRow& r : errRows())
            out << r.message;
        return out;
    }

    static void expectSimpleErrors(ScriptedResponder& responder, int count) {
        for (int i = 0; i < count; ++i)
            responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    }

    void updateBoth(const QString& oldName = {}, const QString& newName = {}) {
        dm_->UpdateMeanMeasTables(dm_->TBL_Mean, oldName, newName);
        dm_->UpdateMeanMeasTables(dm_->TBL_Measure, oldName, newName);
    }

    // Backup copies of table files made in the user's backup folder.
    QStringList backups() const {
        QStringList out;
        QDirIterator it(backupDir(), {"*.DB"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    RecordingBinding binding_;
};

QString dropMessage(const QString& column, const QString& table) {
    return "Warning: Table missmatch\rCould not find Field:  \"" + column +
           "\"\rin configuration table VarConfig.DB database table. \rThe field is therfore deleted from "
           "table " +
           table;
}

// ---- which variable columns a run leaves ----

struct ColumnCase {
    const char* name;
    QStringList before;   // variable columns the files have
    QStringList varNames; // VarConfig.DB rows, inserted in this order
    QStringList after;    // variable columns afterwards, in file order
    int dialogsPerTable;  // rows of criticality 1 (simple error box) per table
};

class VariableColumns : public VarColumnsEnv, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(VariableColumns, FollowVarConfig) {
    const ColumnCase& c = GetParam();
    makeTables(c.before, c.varNames);
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    expectSimpleErrors(responder, 2 * c.dialogsPerTable);
    updateBoth();
    EXPECT_EQ(variableColumns(ventrix::schema::kMeanDataTable), c.after);
    EXPECT_EQ(variableColumns(ventrix::schema::kMeasDataTable), c.after);
    for (Table* table : {&dm.TBL_Mean, &dm.TBL_Measure}) {
        EXPECT_TRUE(table->Active());
        for (const QString& column : c.after) {
            // A column kept for want of a variable list gets no field object.
            if (c.varNames.contains(column, Qt::CaseInsensitive)) {
                EXPECT_NE(table->FindField(column), nullptr) << column.toStdString();
            }
        }
        for (const QString& column : c.before) {
            if (!c.after.contains(column)) {
                EXPECT_EQ(table->FindField(column), nullptr) << column.toStdString();
            }
        }
    }
    EXPECT_EQ(errRows().size(), 2 * c.dialogsPerTable);
    EXPECT_EQ(rowCount(ventrix::schema::kMeanDataTable), 2);
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "Approved"), (QStringList{"1", "0"}));
    EXPECT_EQ(values(ventrix::schema::kMeasDataTable, "CylinderRAWFilter"), (QStringList{"1", "2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VariableColumns,
    ::testing::Values(ColumnCase{"NewVariableGetsAColumn", {}, {"TExh1"}, {"TExh1"}, 0},
                      ColumnCase{"NewColumnsFollowTheKeyOrder", {}, {"B", "A"}, {"A", "B"}, 0},
                      ColumnCase{"UpToDateStaysAsItIs", {"TExh1"}, {"TExh1"}, {"TExh1"}, 0},
                      ColumnCase{"OrphanIsDropped", {"Old", "TExh1"}, {"TExh1"}, {"TExh1"}, 1},
                      ColumnCase{"ColumnInAnotherLetterCaseIsKept", {"TExh"}, {"texh"}, {"TExh"}, 0},
                      ColumnCase{"CaseTwinIsSkipped", {}, {"TExh", "texh"}, {"TExh"}, 1},
                      ColumnCase{"FixedFieldNameIsSkipped", {}, {"MeanPmi", "Pcomp", "X"}, {"X"}, 2},
                      ColumnCase{"EmptyNameIsSkipped", {}, {"", "X"}, {"X"}, 1},
                      ColumnCase{"SemicolonIsSkipped", {}, {"a;b", "X"}, {"X"}, 1},
                      // SQLite's own names of a row's id can name no column.
                      ColumnCase{"RowIdNamesAreSkipped", {}, {"oid", "ROWID", "_rowid_", "X"}, {"X"}, 3},
                      ColumnCase{"EmptyVarConfigDropsNothing", {"Old"}, {}, {"Old"}, 1},
                      ColumnCase{"OnlyEmptyNamesDropNothing", {"Old"}, {""}, {"Old"}, 2}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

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

TEST_F(VarColumnsEnv, OrphanIsDroppedWithItsRowAndABackup) {
    makeTables({"Old", "TExh1"}, {"TExh1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET Old = 7.5 WHERE MeasureKey = 2");
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1);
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

TEST_F(VarColumnsEnv, DroppingKeepsTheOtherFieldsHandlers) {
    makeTables({"Old"}, {"X"});
    TDM_QVNW& dm = start();
    bool called = false;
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
    return "Warning: Field Renaming\rField:  \"" + oldName + "\"\ris renamed to: \"" + newName +
           "\" in database table: " + table;
}

TEST_F(VarColumnsEnv, RenameMovesTheValuesAndWritesOneWarning) {
    makeTables({"TExh1"}, {"TExhCyl1"});
    exec(ventrix::schema::kMeanDataTable, "UPDATE MeanData SET TExh1 = 512.25 WHERE MeasureKey = 1");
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
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    EXPECT_EQ(dm.TBL_Mean.FieldByName("TExhCyl1").AsFloat(), 512.25);
}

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

struct NoMoveCase {
    const char* name;
    QStringList before;
    QStringList varNames;
    QString oldName, newName;
    QStringList after;
    int dialogs;
};

class RenameWithoutMove : public VarColumnsEnv, public ::testing::WithParamInterface<NoMoveCase> {};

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
        NoMoveCase{"OntoADeclaredFieldName", {"A"}, {"MeanPmi"}, "A", "MeanPmi", {"A"}, 2}),
    [](const ::testing::TestParamInfo<NoMoveCase>& info) { return std::string(info.param.name); });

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
    QString step;   // the restructure step that raises
    int occurrence; // its n-th call in the run
};

class FailureInTheMiddle : public VarColumnsEnv, public ::testing::WithParamInterface<FailingStep> {};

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
    platform::db::setRestructureStepHook([&](const QString& step) {
        if (step == failing.step && ++seen == failing.occurrence)
            throw platform::db::EDatabaseError("injected failure");
    });
    ScriptedResponder responder;
    expectSimpleErrors(responder, 2);
    dm.UpdateMeanMeasTables(dm.TBL_Mean, "TExh1", "TExhCyl1");
    seen = 0; // the second table fails at the same place
    dm.UpdateMeanMeasTables(dm.TBL_Measure, "TExh1", "TExhCyl1");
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
    EXPECT_EQ(binding_.calls, bindingCalls(kSecondGenDatalogger, 2) + bindingCalls(kSecondGenDatalogger, 2));
    EXPECT_TRUE(dm.TBL_Mean.Active());
    EXPECT_TRUE(dm.TBL_Measure.Active());
    EXPECT_EQ(dm.TBL_Mean.FindField("TExhCyl1"), nullptr);
    EXPECT_EQ(watcher.fieldNames(), columns(ventrix::schema::kMeanDataTable));
    // Afterwards the same run goes through.
    expectSimpleErrors(responder, 2);
    updateBoth("TExh1", "TExhCyl1");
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
    QString datalogger;
    int createMode;
};

class BindingOrder : public VarColumnsEnv, public ::testing::WithParamInterface<BindingCase> {};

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
    uint8_t status = 0;
    const ShortString name = corvel::toShortString("X");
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

TEST_P(ReopenAfterRun, RebuildsOnceOrLogsWhyTheTableStaysClosed) {
    const ReopenCase& c = GetParam();
    makeTables({}, {"X"});
    TDM_QVNW& dm = start();
    int failures = c.failures;
    dm.TBL_Mean.setBeforeOpen([&](Table&) {
        if (failures > 0) {
            --failures;
            throw platform::db::EDatabaseError("cannot open on purpose", c.sqliteCode);
        }
    });
    ScriptedResponder responder;
    expectSimpleErrors(responder, c.open ? 0 : 1);
    // Beside the log row's box, a table that stays closed after its rebuild gets the box that says so.
    if (!c.open && c.sqliteCode == SQLITE_CORRUPT)
        responder.expectMessage("The table MeanData.DB could not be opened, even after it was rebuilt.");
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    EXPECT_EQ(dm.TBL_Mean.Active(), c.open);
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
    EXPECT_EQ(binding_.calls, bindingCalls(kSecondGenDatalogger, 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReopenAfterRun,
                         ::testing::Values(ReopenCase{"DamagedThenRebuilt", 1, SQLITE_CORRUPT, true},
                                           ReopenCase{"DamagedTwice", 2, SQLITE_CORRUPT, false},
                                           ReopenCase{"NotReadable", 1, SQLITE_CANTOPEN, false}),
                         [](const ::testing::TestParamInfo<ReopenCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- report-data tables ----

TEST_F(VarColumnsEnv, ReportDataTablesFollowTheVariablesInKeyOrder) {
    makeTables({}, {"B", "A", ""});
    TDM_QVNW& dm = start();
    // Made by the channel tables' activation at creation, and again on request.
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B"}));
    exec(ventrix::schema::kMeanReportDataTable, "INSERT INTO MeanReportData (MeasureKey, A) VALUES (1, 'x')");
    exec(ventrix::schema::kVarConfigTable, "INSERT INTO VarConfig (VarName) VALUES ('C')");
    dm.CreateReportDataTables();
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B", "C"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B", "C"}));
    EXPECT_EQ(rowCount(ventrix::schema::kMeanReportDataTable), 0) << "the file was replaced";
    const TableDef def = platform::db::readTableDef(dataDir(), ventrix::schema::kMeasureReportDataTable);
    EXPECT_TRUE(def.primaryKey.isEmpty());
    EXPECT_TRUE(def.field("MeasureKey")->required);
    EXPECT_EQ(def.field("MeasureKey")->kind, platform::db::FieldKind::Long);
    EXPECT_EQ(def.field("CylinderNo")->kind, platform::db::FieldKind::Short);
    EXPECT_TRUE(def.field("CylinderNo")->required);
    EXPECT_EQ(def.field("A")->kind, platform::db::FieldKind::Alpha);
    EXPECT_EQ(def.field("A")->size, 30) << "a number or a bracketed unit fits";
    dm.TBL_MeanReportData.Open();
    EXPECT_EQ(dm.TBL_MeanReportData.fieldNames(), (QStringList{"MeasureKey", "A", "B", "C"}));
}

TEST_F(VarColumnsEnv, ReportDataTablesTakeEveryNameAColumnCanHave) {
    // Key order: A, B, MeasureKey, Pmi, _rowid_, a;b, b, oid.
    makeTables({}, {"B", "A", "Pmi", "MeasureKey", "b", "a;b", "oid", "_rowid_"});
    start();
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B", "Pmi"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B", "Pmi"}));
    EXPECT_TRUE(errRows().isEmpty()) << "the report tables log nothing";
}

TEST_F(VarColumnsEnv, TheDataloggerCopyBuildsNoReportDataTables) {
    makeTables({}, {"A"});
    dm_ = std::make_unique<TDM_QVNW>(DataModuleVariant::DataloggerCopy);
    dm_->DM_QVNWCreate();
    EXPECT_FALSE(tableExists(ventrix::schema::kMeanReportDataTable));
    EXPECT_FALSE(tableExists(ventrix::schema::kMeasureReportDataTable));
}

// ---- storing a value ----

TEST_F(VarColumnsEnv, StoreMeasMeanAnalogDataStoresOrLogsTheStatus) {
    makeTables({"TExh1"}, {"TExh1"});
    exec(ventrix::schema::kVarConfigTable, "UPDATE VarConfig SET InstMin = 0, InstMax = 1000");
    TDM_QVNW& dm = start();
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    ScriptedResponder responder;

    EXPECT_TRUE(dm.StoreMeasMeanAnalogData(dm.TBL_Mean, "TExh1", 612.5));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"612.5", "null"}));
    EXPECT_TRUE(errRows().isEmpty());

    // Out of range: not stored, logged, and the caller still sees success.
    EXPECT_TRUE(dm.StoreMeasMeanAnalogData(dm.TBL_Mean, "TExh1", 1234.5));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"612.5", "null"}));
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unit, "QVNW_VarMain");
    EXPECT_EQ(rows[0].routine, "StoreMeasMeanAnalogData");
    EXPECT_EQ(rows[0].criticality, 0);
    EXPECT_EQ(rows[0].message, "Error when storing Data value. DataStatus = 2");
    EXPECT_EQ(rows[0].names, "TExh1,");
    EXPECT_EQ(rows[0].values, "1234.5,");
    EXPECT_EQ(responder.beeps(), 1);
}

TEST_F(VarColumnsEnv, StoreMeasMeanAnalogDataOfAnUnknownVariableFails) {
    makeTables({"TExh1"}, {"TExh1"});
    TDM_QVNW& dm = start();
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    ASSERT_TRUE(dm.TBL_Measure.FindKey({1, 2}));
    ScriptedResponder responder;
    expectSimpleErrors(responder, 1); // Corvel's own row
    EXPECT_FALSE(dm.StoreMeasMeanAnalogData(dm.TBL_Measure, "Nowhere", 1));
    ASSERT_EQ(errRows().size(), 1);
    EXPECT_EQ(errRows()[0].unit, "CorvelVar");
}

// ---- trend-and-analysis report table ----

TEST_F(VarColumnsEnv, TandAReportTableHoldsOneRowPerGridColumn) {
    makeTables({}, {"A"});
    TDM_QVNW& dm = start();
    const TDM_QVNW::StringGridColumns grid{{"Date", "Time", "Pmax", "Pcomp"},
                                           {"2026-01-31", "12:30:00", "100.5", "80"},
                                           {"2026-02-01", "13:00:00", "101", ""}};
    EXPECT_TRUE(dm.CreateTandAReportTable(true, grid));
    EXPECT_EQ(columns(ventrix::schema::kTempTableTandAReportTable),
              (QStringList{"Date", "Time", "Value1", "Value2"}));
    const TableDef def = platform::db::readTableDef(dataDir(), ventrix::schema::kTempTableTandAReportTable);
    EXPECT_EQ(def.field("Date")->kind, platform::db::FieldKind::Date);
    EXPECT_TRUE(def.field("Date")->required);
    EXPECT_EQ(def.field("Time")->kind, platform::db::FieldKind::Time);
    EXPECT_TRUE(def.field("Time")->required);
    EXPECT_EQ(def.field("Value2")->kind, platform::db::FieldKind::Number);
    const QString rows =
        "SELECT Date || ' ' || Time || ' ' || COALESCE(CAST(Value1 AS TEXT), 'null') || ' ' || "
        "COALESCE(CAST(Value2 AS TEXT), 'null') FROM TempTableTandAReport ORDER BY rowid";
    const QStringList two{"2026-01-31 12:30:00.000 100.5 80.0", "2026-02-01 13:00:00.000 101.0 null"};
    EXPECT_EQ(sql(ventrix::schema::kTempTableTandAReportTable, rows), two);
    EXPECT_TRUE(dm.TBL_TempTableTandAReport.Active());

    // Without Recreate the rows go on; with it the table starts anew.
    EXPECT_TRUE(dm.CreateTandAReportTable(false, grid));
    EXPECT_EQ(rowCount(ventrix::schema::kTempTableTandAReportTable), 4);
    EXPECT_TRUE(dm.CreateTandAReportTable(true, grid));
    EXPECT_EQ(sql(ventrix::schema::kTempTableTandAReportTable, rows), two);
    EXPECT_TRUE(errRows().isEmpty());
}

struct GridCase {
    const char* name;
    TDM_QVNW::StringGridColumns grid;
    QStringList columns;
    int rows;
};

class TandAGridShapes : public VarColumnsEnv, public ::testing::WithParamInterface<GridCase> {};

TEST_P(TandAGridShapes, GiveTheFieldsAndRows) {
    const GridCase& c = GetParam();
    makeTables({}, {"A"});
    TDM_QVNW& dm = start();
    EXPECT_TRUE(dm.CreateTandAReportTable(true, c.grid));
    EXPECT_EQ(columns(ventrix::schema::kTempTableTandAReportTable), c.columns);
    EXPECT_EQ(rowCount(ventrix::schema::kTempTableTandAReportTable), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TandAGridShapes,
    ::testing::Values(GridCase{"Empty", {}, {"Date", "Time"}, 0},
                      GridCase{"OnlyTheLabelColumn", {{"Date", "Time", "V"}}, {"Date", "Time", "Value1"}, 0},
                      GridCase{"DateAndTimeOnly", {{"D", "T"}, {"2026-03-01", "08:00"}}, {"Date", "Time"}, 1},
                      GridCase{"ShortColumnReadsEmpty",
                               {{"D", "T", "a", "b"}, {"2026-03-01", "08:00", "1"}},
                               {"Date", "Time", "Value1", "Value2"},
                               1}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(VarColumnsEnv, TandAReportTableLogsABadCellAndKeepsNoHalfRow) {
    makeTables({}, {"A"});
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    const TDM_QVNW::StringGridColumns grid{
        {"D", "T", "V"}, {"2026-01-31", "12:30", "1"}, {"not a date", "12:31", "2"}};
    EXPECT_FALSE(dm.CreateTandAReportTable(true, grid));
    EXPECT_EQ(rowCount(ventrix::schema::kTempTableTandAReportTable), 1);
    const QList<ErrRow> rows = errRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unit, "QVNW_TrendConfig");
    EXPECT_EQ(rows[0].routine, "CreateTrendDataTable");
    EXPECT_EQ(rows[0].criticality, 0);
    EXPECT_FALSE(rows[0].message.isEmpty());
    EXPECT_EQ(responder.beeps(), 1);
}

TEST_F(VarColumnsEnv, TandAReportTableWithMoreRowsThanFieldsIsLogged) {
    makeTables({}, {"A"});
    TDM_QVNW& dm = start();
    ScriptedResponder responder;
    EXPECT_TRUE(dm.CreateTandAReportTable(true, {{"D", "T"}, {"2026-01-31", "12:30"}}));
    EXPECT_FALSE(dm.CreateTandAReportTable(false, {{"D", "T", "V"}, {"2026-01-31", "12:30", "1"}}));
    EXPECT_EQ(rowCount(ventrix::schema::kTempTableTandAReportTable), 1);
    EXPECT_EQ(errRows().size(), 1);
}

// ---- values and curves ----

struct ZeroCase {
    const char* name;
    QStringList list;
    int index;
};

class ZeroAngleIndex : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(ZeroAngleIndex, IsTheFirstEntryNearestToZero) {
    EXPECT_EQ(TDM_QVNW::FindZeroAngleIndex(GetParam().list), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroAngleIndex,
                         ::testing::Values(ZeroCase{"TieKeepsTheFirst", {"-0.5", "0.25", "0.25"}, 1},
                                           ZeroCase{"NegativeNearest", {"3", "-1", "1"}, 1},
                                           ZeroCase{"ExactZero", {"5", "0", "-0"}, 1},
                                           ZeroCase{"Empty", {}, 0},
                                           ZeroCase{"AllFarAway", {"100000", "-99999"}, 0},
                                           ZeroCase{"ExponentAndBlanks", {" 1e2 ", "-2.5E-1"}, 1}),
                         [](const ::testing::TestParamInfo<ZeroCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZeroAngleIndexText, ANonNumberRaises) {
    EXPECT_THROW(TDM_QVNW::FindZeroAngleIndex({"1", "0,5"}), platform::EConvertError);
    EXPECT_THROW(TDM_QVNW::FindZeroAngleIndex({"abc"}), platform::EConvertError);
}

struct MinMaxCase {
    const char* name;
    QStringList list;
    double min, max;
};

class MinMaxValues : public ::testing::TestWithParam<MinMaxCase> {};

TEST_P(MinMaxValues, StartFromTheFixedBounds) {
    double min = -1, max = -1;
    TDM_QVNW::GetMinMaxValues(GetParam().list, min, max);
    EXPECT_EQ(min, GetParam().min);
    EXPECT_EQ(max, GetParam().max);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinMaxValues,
                         ::testing::Values(MinMaxCase{"Mixed", {"3", "-2", "7"}, -2, 7},
                                           MinMaxCase{"Empty", {}, 2147483647.0, 0},
                                           MinMaxCase{"OnlyNegative", {"-3", "-1"}, -3, 0},
                                           MinMaxCase{"AboveTheStartingMin", {"3e9"}, 2147483647.0, 3e9},
                                           MinMaxCase{"NonNumbersPassedOver", {"x", "4.5", "1,5"}, 4.5, 4.5}),
                         [](const ::testing::TestParamInfo<MinMaxCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qvnw::test
