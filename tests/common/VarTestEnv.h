#pragma once
// A data folder for variable values: the data module with all tables, MeanData.DB and MeasData.DB with a
// variable column "ExhTemp" beside their declared ones, a few VarConfig.DB and UnitsConfig.DB rows, two
// data sets, and the caller's own cursors on them.

#include "base/schema/FieldBuilders.h"
#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "tests/common/UnitTestEnv.h"

#include <memory>

namespace corvel::test {

struct VarRow {
    const char* name;
    const char* instUnit;
    int decimals;
    double instMin;
    double instMax;
};

inline const VarRow kTestVars[] = {
    {"Pmi", "", 2, 10, 20},       // a range, no unit
    {"ExhTemp", "degC", 2, 0, 0}, // no range, a unit
    {"Pcomp", "pct", 0, 0, 20},   // only a maximum: the range is 0 to 20
    {"RPM", "furlong", 1, 0, 0},  // a unit UnitsConfig.DB lacks
    {"Orphan", "", 0, 0, 0},      // no column in either table
};

class VarEnv : public UnitEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        for (const char* name : {ventrix::schema::kMeanDataTable, ventrix::schema::kMeasDataTable}) {
            platform::db::TableDef def = *ventrix::schema::declaredTable(QString::fromLatin1(name));
            def.fields.append(ventrix::schema::decl::number(QStringLiteral("ExhTemp")));
            platform::db::createTable(dataDir(), def);
        }
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        for (const UnitRow& u : kTestUnits)
            addUnit(u);
        for (const VarRow& v : kTestVars)
            run(ventrix::schema::kVarConfigTable,
                "INSERT INTO VarConfig (VarName, InstUnit, InstDecimals, InstMin, InstMax, DataStatus) "
                "VALUES (?, ?, ?, ?, ?, 0)",
                {QString::fromLatin1(v.name), QString::fromLatin1(v.instUnit), v.decimals, v.instMin,
                 v.instMax});
        const char* meas = "INSERT INTO MeasData (MeasureKey, CylinderNo, Pmi, Pcomp, ExhTemp, RPM) "
                           "VALUES (?, ?, ?, ?, ?, ?)";
        run(ventrix::schema::kMeasDataTable, meas, {1, 1, 12.3456, 1234, 573.15, 96});
        run(ventrix::schema::kMeasDataTable, meas, {1, 2, 15, 250, 300, 97});
        run(ventrix::schema::kMeasDataTable, meas, {2, 1, QVariant(), QVariant(), QVariant(), QVariant()});
        run(ventrix::schema::kMeanDataTable, "INSERT INTO MeanData (MeasureKey, ExhTemp) VALUES (?, ?)",
            {1, 580});
        run(ventrix::schema::kMeanDataTable, "INSERT INTO MeanData (MeasureKey, ExhTemp) VALUES (?, ?)",
            {2, 590});
    }

    void TearDown() override {
        callers_.clear();
        UnitEnv::TearDown();
    }

    void run(const char* table, const char* statement, const QVariantList& params) const {
        platform::db::Connection c = platform::db::Connection::open(tablePath(QString::fromLatin1(table)));
        c.execute(QString::fromLatin1(statement), params);
    }

    // The caller's cursor on a table file of the data folder (named as given), on the row of the key.
    platform::db::Table& caller(const QString& tableName, const QVariantList& key = {}) {
        auto& t = *callers_.emplace_back(std::make_unique<platform::db::Table>());
        t.setDatabaseName(dataDir());
        t.setTableName(tableName);
        t.Open();
        if (!key.isEmpty()) {
            EXPECT_TRUE(t.FindKey(key));
        }
        return t;
    }

    QString cell(const char* table, const QString& column, const QString& where) const {
        return sql(QString::fromLatin1(table),
                   QStringLiteral("SELECT COALESCE(\"%1\", 'null') FROM %2 WHERE %3")
                       .arg(column, platform::db::tableBaseName(table), where))
            .value(0);
    }
    QString dataStatus(const QString& var) const {
        return cell(ventrix::schema::kVarConfigTable, QStringLiteral("DataStatus"),
                    QStringLiteral("VarName = '%1'").arg(var));
    }

private:
    std::vector<std::unique_ptr<platform::db::Table>> callers_;
};

// GetValue through the entry point: the text and the result.
inline std::pair<QString, bool> getValue(platform::db::Table* table, const QString& var, uint8_t mode) {
    const ShortString name = toShortString(var);
    ShortString result = toShortString("unset");
    const bool done = GetValue(table, &name, mode, &result);
    return {fromShortString(result), done};
}

inline bool setValue(platform::db::Table* table, const QString& var, uint8_t& status, double value) {
    const ShortString name = toShortString(var);
    return SetValue(table, &name, &status, value);
}

} // namespace corvel::test
