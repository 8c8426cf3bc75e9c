/*
 * Builds, for each variable-column test, a vessel's data folder and then creates the data module
 * with a RecordingBinding, so a test can compare the plug-in and Corvel calls against
 * bindingCalls. The folder holds MeanData and MeasData with extra number columns, a VarConfig
 * table of variable names, and a General row naming the datalogger. makeTables must run before
 * start(), because start() creates the data module over the files makeTables wrote. makeTables
 * also opens Corvel's data module in error-log-and-units mode, and TearDown frees it only after
 * dropping the data module. The query helpers open their own connections on the table files.
 */
#pragma once

// A vessel whose variable columns a test sets, with a recording binding around the data module's
// restructures: the fixture of the variable-column tests.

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

namespace qvnw::test {

using platform::db::Table;
using platform::db::TableDef;
using ventrix::test::ScriptedResponder;

const QString kRT40 = QStringLiteral("QVNDLog_RT40.dll");

// Records the plug-in and Corvel calls around a restructure, in order.
class RecordingBinding : public DataloggerBinding {
public:
    // Bool arguments are recorded as 0 or 1 through int(), which matches the strings that
    // bindingCalls builds.
    void FreeDataloggerDLL(bool withMainDataModule) override {
        calls << QStringLiteral("FreeDataloggerDLL(%1)").arg(int(withMainDataModule));
    }
    void LoadDataloggerDLL(const QString& fileName, bool withMainDataModule) override {
        calls << QStringLiteral("LoadDataloggerDLL(%1,%2)").arg(fileName).arg(int(withMainDataModule));
    }
    void CorvelFreeDatafilesDM() override { calls << QStringLiteral("CorvelFreeDatafilesDM"); }
    void CorvelFreeDM() override { calls << QStringLiteral("CorvelFreeDM"); }
    // Always returns true, so the caller sees Corvel's data module as created whatever the mode.
    bool CorvelCreateDM(uint8_t mode) override {
        calls << QStringLiteral("CorvelCreateDM(%1)").arg(mode);
        return true;
    }
    QStringList calls;
};

// Gives the expected call sequence: the plug-in is freed with the main data module, Corvel's data
// files and data module are freed, the named plug-in is loaded and Corvel's data module is
// recreated in createMode. For example, bindingCalls(kRT40, 2) ends with
// "LoadDataloggerDLL(QVNDLog_RT40.dll,1)" and "CorvelCreateDM(2)".
inline QStringList bindingCalls(const QString& datalogger, int createMode) {
    return {"FreeDataloggerDLL(1)", "CorvelFreeDatafilesDM", "CorvelFreeDM",
            QStringLiteral("LoadDataloggerDLL(%1,1)").arg(datalogger),
            QStringLiteral("CorvelCreateDM(%1)").arg(createMode)};
}

// Holds one ErrLog row as errRows reads it. names and values are "" where the log column is null,
// and criticality stays -1 only in a default-built row.
struct ErrRow {
    QString unit, routine, message, names, values;
    int criticality = -1;
};

// A vessel with a second-generation datalogger: MeanData.DB (two data sets) and MeasData.DB (two cylinders
// of set 1) with the variable columns a test asks for, VarConfig.DB with the test's variable names, and
// Corvel's error log open. The data module is created with a recording binding.
class VarColumnsEnv : public CreationEnv {
protected:
    // makeTables points the General table at privateFolder(), so the folder is made first, and a
    // failure stops the test here.
    void SetUp() override {
        CreationEnv::SetUp();
        ASSERT_TRUE(QDir().mkpath(privateFolder()));
    }
    // The order is kept: the restructure hook is cleared, the data module is destroyed while
    // Corvel's data module is still up, Corvel's is freed, and only then does the base fixture
    // tear down.
    void TearDown() override {
        platform::db::setRestructureStepHook({});
        dm_.reset();
        CorvelFreeDM();
        CreationEnv::TearDown();
    }

    // Call this once, before start(). Both data tables get the same variable columns. MeanData
    // gets key 1 (approved) and key 2 (not approved), and MeasData gets two cylinders of key 1, so
    // values() returns two entries for each column.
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
        // Opens Corvel's data module with the error log and units. Tests that need Corvel's full
        // tables call CorvelCreateDM again with dmAllTables.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
    }

    // The declared fields come first, then each variable column as a number field in the given
    // order, so variableColumns() reads them back in that order.
    void createWith(const QString& table, const QStringList& variableColumns) {
        TableDef def = *ventrix::schema::declaredTable(table);
        for (const QString& column : variableColumns)
            def.fields.append(ventrix::schema::decl::number(column));
        platform::db::createTable(dataDir(), def);
    }

    // binding_ is attached only after create() returns, so it records only calls made from then
    // on.
    TDM_QVNW& start() {
        TDM_QVNW& dm = create();
        dm.setDataloggerBinding(&binding_);
        return dm;
    }

    // Each call opens its own connection to the table file and runs one statement with its
    // positional parameters.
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
        // MeanData has one row per key and MeasData one row per key and cylinder, so each gets its
        // own order. A null is read as 'null': with only key 1 set, MeanData reads
        // {"612.5","null"}.
        const QString base = platform::db::tableBaseName(table);
        const QString order = base == "MeanData" ? "MeasureKey" : "MeasureKey, CylinderNo";
        return sql(table, QStringLiteral("SELECT COALESCE(CAST(\"%1\" AS TEXT), 'null') FROM %2 ORDER BY %3")
                              .arg(column, base, order));
    }

    // ErrLog.DB rows below criticality 3 (the log-only rows are notes, not warnings).
    QList<ErrRow> errRows() const {
        QList<ErrRow> rows;
        // Critial is the log's column name as spelled. Rows at 3 are the log-only notes that
        // skipMessages reads.
        platform::db::Connection c = platform::db::Connection::open(tablePath(ventrix::schema::kErrLogTable));
        platform::db::Statement st = c.prepare("SELECT UnitName, FunctionName, MessageStr, COALESCE(VarName, "
                                               "''), COALESCE(VarValue, ''), Critial "
                                               "FROM ErrLog WHERE Critial < 3 ORDER BY rowid");
        while (st.next())
            rows.append({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), int(st.int64(5))});
        return rows;
    }
    // The messages of the log-only rows that tell of a VarConfig.DB row without a field, in order.
    QStringList skipMessages() const {
        return sql(ventrix::schema::kErrLogTable,
                   "SELECT MessageStr FROM ErrLog WHERE Critial = 3 AND UnitName = 'QVNW_VarMain' AND "
                   "MessageStr LIKE 'Warning: Variable skipped%' ORDER BY rowid");
    }
    QStringList errMessages() const {
        QStringList out;
        for (const ErrRow& r : errRows())
            out << r.message;
        return out;
    }

    // Queues count OK answers for simple error dialogs, one for each error expected to show a
    // dialog.
    static void expectSimpleErrors(ScriptedResponder& responder, int count) {
        for (int i = 0; i < count; ++i)
            responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    }

    // Runs the same update on the mean table and then on the measure table. Empty names are passed
    // on as they are.
    void updateBoth(const QString& oldName = {}, const QString& newName = {}) {
        dm_->UpdateMeanMeasTables(dm_->TBL_Mean, oldName, newName);
        dm_->UpdateMeanMeasTables(dm_->TBL_Measure, oldName, newName);
    }

    // Backup copies of table files made in the user's backup folder.
    QStringList backups() const {
        QStringList out;
        // Recurses into subfolders, so backups nested below the backup folder are found too.
        QDirIterator it(backupDir(), {"*.DB"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    RecordingBinding binding_;
};

// Builds the exact logged text for a column that is dropped because VarConfig has no row for it.
// The misspellings and the \r line breaks are part of the text, and the comparison fails without
// them.
inline QString dropMessage(const QString& column, const QString& table) {
    return "Warning: Table missmatch\rCould not find Field:  \"" + column +
           "\"\rin configuration table VarConfig.DB database table. \rThe field is therfore deleted from "
           "table " +
           table;
}

} // namespace qvnw::test
