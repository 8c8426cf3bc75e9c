// Finding declarations by name, and the late columns of the two data tables.

#include "SchemaTestSupport.h"

using platform::db::TableDef;

namespace ventrix::schema::test {
namespace {

// One lookup: the name asked for and the declared name expected back. A null found means
// declaredTable must return nullptr.
struct NameCase {
    const char* asked;
    const char* found; // nullptr: not declared
};

// Prints only the asked name, so a failing case in gtest output shows which lookup went wrong.
std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << '"' << c.asked << '"';
}
// Test name from the case index and the asked name. For example, case 6 "b-boxes.db" gives
// "6_b_boxes_db" and the empty name gives "9_empty". The index keeps names unique even where two
// asked names reduce to the same characters.
std::string askedName(const ::testing::TestParamInfo<NameCase>& info) {
    return std::to_string(info.index) + "_" + testName(info.param.asked);
}

class DeclaredTableByName : public ::testing::TestWithParam<NameCase> {};

// Besides letter case, the lookup tolerates a missing or extra ".DB": "MEANDATA" finds
// "MeanData.DB" and "shiplist.db" finds "ShipList". It always returns the declared spelling.
TEST_P(DeclaredTableByName, FindsTheFileWhateverTheLetterCase) {
    const NameCase& c = GetParam();
    const TableDef* def = declaredTable(c.asked);
    // A case that expects no declaration stops after the null check, before def would be
    // dereferenced.
    if (!c.found) {
        EXPECT_EQ(def, nullptr);
        return;
    }
    // ASSERT rather than EXPECT, so a null def ends the test before its name is read.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->name, QString(c.found));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeclaredTableByName,
    ::testing::Values(NameCase{"MeanData.DB", "MeanData.DB"}, NameCase{"meandata.db", "MeanData.DB"},
                      NameCase{"MEANDATA", "MeanData.DB"}, NameCase{"MeasData.DB", "MeasData.DB"},
                      NameCase{"ShipList", "ShipList"}, NameCase{"shiplist.db", "ShipList"},
                      NameCase{"b-boxes.db", "B-Boxes.DB"}, NameCase{"Screen_System", "Screen_System.DB"},
                      NameCase{"Unknown.DB", nullptr}, NameCase{"", nullptr},
                      NameCase{"MeanData.db.bak", nullptr},
                      // Built at run time: never created from a declaration.
                      NameCase{"TrendData.DB", nullptr}, NameCase{"MeanReportData.DB", nullptr},
                      NameCase{"MeasureReportData.DB", nullptr}, NameCase{"TempTableTandAReport.DB", nullptr},
                      NameCase{"MeanDataIncremental", nullptr}, NameCase{"MeasDataIncremental", nullptr}),
    askedName);

// A table and field pair, and whether isLateColumn must report that field as late for that table.
struct LateCase {
    const char* table;
    const char* field;
    bool late;
};

std::ostream& operator<<(std::ostream& os, const LateCase& c) {
    return os << c.table << "." << c.field;
}
// For example, case 0 becomes "0_MeasData_DB_CylinderRAWFilter".
std::string lateName(const ::testing::TestParamInfo<LateCase>& info) {
    return std::to_string(info.index) + "_" + testName(QString(info.param.table) + "_" + info.param.field);
}

class LateColumn : public ::testing::TestWithParam<LateCase> {};

// True only for a field named in the late list of one of the two data tables; the table and field
// are matched whatever their letter case.
TEST_P(LateColumn, OnlyTheListedFieldsOfTheTwoDataTables) {
    const LateCase& c = GetParam();
    EXPECT_EQ(isLateColumn(c.table, c.field), c.late);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LateColumn,
    ::testing::Values(
        LateCase{"MeasData.DB", "CylinderRAWFilter", true}, LateCase{"MeanData.DB", "Approved", true},
        LateCase{"MeasData.DB", "Approved", true}, LateCase{"meandata.db", "approved", true},
        LateCase{"MeanData.DB", "MeanPcompCorr", true}, LateCase{"MeanData.DB", "MeanScavPressCorr", true},
        LateCase{"MeanData.DB", "MeanPCylMaxCorr", true}, LateCase{"MeasData.DB", "PcompCorr", true},
        LateCase{"MeasData.DB", "ScavPressCorr", true}, LateCase{"MeasData.DB", "PCylMaxCorr", true},
        // Declared, but older files never get them.
        LateCase{"MeanData.DB", "IncludeAnalyze", false}, LateCase{"MeasData.DB", "RPMAngles", false},
        // A late name that the other table does not declare.
        LateCase{"MeanData.DB", "CylinderRAWFilter", false}, LateCase{"MeasData.DB", "MeanPcompCorr", false},
        // Other tables have no late columns: every missing declared field is added.
        LateCase{"Engines.DB", "Approved", false}, LateCase{"Reports.DB", "Description", false}),
    lateName);

// The eight names are the true cases above, with Approved counted once. A name added to
// lateColumns without a declaration in either data table fails here.
TEST(LateColumns, EachIsDeclaredByOneOfTheDataTables) {
    ASSERT_EQ(lateColumns().size(), 8);
    for (const QString& name : lateColumns()) {
        const bool inMean = isLateColumn("MeanData.DB", name);
        const bool inMeas = isLateColumn("MeasData.DB", name);
        EXPECT_TRUE(inMean || inMeas) << name.toStdString();
    }
}

// Names are matched ignoring case and with or without ".DB". Report, incremental and temporary
// tables whose names start the same way are excluded.
TEST(MeasurementDataTables, AreTheTwoDataSetTables) {
    EXPECT_TRUE(isMeasurementDataTable("MeanData.DB"));
    EXPECT_TRUE(isMeasurementDataTable("measdata"));
    EXPECT_FALSE(isMeasurementDataTable("MeanReportData.DB"));
    EXPECT_FALSE(isMeasurementDataTable("MeanDataIncremental"));
    EXPECT_FALSE(isMeasurementDataTable("TempRefData.DB"));
}

} // namespace
} // namespace ventrix::schema::test
