// The tables that follow the variables (report data, the trend-and-analysis report table) and the data
// module's value and curve routines.

#include "tests/shared/datamodule/VarColumnsTestEnv.h"

namespace qvnw::test {
namespace {

// ---- report-data tables ----

TEST_F(VarColumnsEnv, ReportDataTablesFollowTheVariablesInKeyOrder) {
    // The empty name adds no column, and the report tables sort the names, so B, A become A, B
    // after the key columns.
    makeTables({}, {"B", "A", ""});
    TDM_QVNW& dm = start();
    // Made by the channel tables' activation at creation, and again on request.
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B"}));
    // A row placed in the old file shows whether recreating the file drops it.
    exec(ventrix::schema::kMeanReportDataTable, "INSERT INTO MeanReportData (MeasureKey, A) VALUES (1, 'x')");
    // C is written straight into VarConfig, so only the explicit CreateReportDataTables call picks
    // it up.
    exec(ventrix::schema::kVarConfigTable, "INSERT INTO VarConfig (VarName) VALUES ('C')");
    dm.CreateReportDataTables();
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B", "C"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B", "C"}));
    EXPECT_EQ(rowCount(ventrix::schema::kMeanReportDataTable), 0) << "the file was replaced";
    // The measure report table has no primary key. Its key columns are only required fields, and
    // each variable column is text of size 30.
    const TableDef def = platform::db::readTableDef(dataDir(), ventrix::schema::kMeasureReportDataTable);
    EXPECT_TRUE(def.primaryKey.isEmpty());
    EXPECT_TRUE(def.field("MeasureKey")->required);
    EXPECT_EQ(def.field("MeasureKey")->kind, platform::db::FieldKind::Long);
    EXPECT_EQ(def.field("CylinderNo")->kind, platform::db::FieldKind::Short);
    EXPECT_TRUE(def.field("CylinderNo")->required);
    EXPECT_EQ(def.field("A")->kind, platform::db::FieldKind::Alpha);
    EXPECT_EQ(def.field("A")->size, 30) << "a number or a bracketed unit fits";
    // Opening the dataset after the rebuild must show the new field list, C included.
    dm.TBL_MeanReportData.Open();
    EXPECT_EQ(dm.TBL_MeanReportData.fieldNames(), (QStringList{"MeasureKey", "A", "B", "C"}));
}

TEST_F(VarColumnsEnv, ReportDataTablesTakeEveryNameAColumnCanHave) {
    // Key order: A, B, MeasureKey, Pmi, _rowid_, a;b, b, oid.
    makeTables({}, {"B", "A", "Pmi", "MeasureKey", "b", "a;b", "oid", "_rowid_"});
    // Of the names, only A, B and Pmi become columns. MeasureKey is already a key column, and b,
    // a;b, oid and _rowid_ get no column; none of this writes a log row.
    start();
    EXPECT_EQ(columns(ventrix::schema::kMeanReportDataTable), (QStringList{"MeasureKey", "A", "B", "Pmi"}));
    EXPECT_EQ(columns(ventrix::schema::kMeasureReportDataTable),
              (QStringList{"MeasureKey", "CylinderNo", "A", "B", "Pmi"}));
    EXPECT_TRUE(errRows().isEmpty()) << "the report tables log nothing";
}

TEST_F(VarColumnsEnv, TheDataloggerCopyBuildsNoReportDataTables) {
    makeTables({}, {"A"});
    // The datalogger-copy variant is built directly rather than through start(), and creating it
    // makes no report data tables.
    dm_ = std::make_unique<TDM_QVNW>(DataModuleVariant::DataloggerCopy);
    dm_->DM_QVNWCreate();
    EXPECT_FALSE(tableExists(ventrix::schema::kMeanReportDataTable));
    EXPECT_FALSE(tableExists(ventrix::schema::kMeasureReportDataTable));
}

// ---- storing a value ----

TEST_F(VarColumnsEnv, StoreMeasMeanAnalogDataStoresOrLogsTheStatus) {
    // Row key 1 of MeanData takes the value, and key 2 stays null throughout.
    makeTables({"TExh1"}, {"TExh1"});
    // Limits of 0 to 1000 make 612.5 valid and 1234.5 out of range.
    exec(ventrix::schema::kVarConfigTable, "UPDATE VarConfig SET InstMin = 0, InstMax = 1000");
    TDM_QVNW& dm = start();
    // Corvel's data module is recreated with all tables, replacing the error-log-only one that
    // makeTables opened.
    ASSERT_TRUE(CorvelCreateDM(corvel::dmAllTables));
    // The value goes into the current row, so key 1 is positioned first.
    ASSERT_TRUE(dm.TBL_Mean.FindKey({1}));
    ScriptedResponder responder;

    EXPECT_TRUE(dm.StoreMeasMeanAnalogData(dm.TBL_Mean, "TExh1", 612.5));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"612.5", "null"}));
    EXPECT_TRUE(errRows().isEmpty());

    // Out of range: not stored, logged, and the caller still sees success.
    EXPECT_TRUE(dm.StoreMeasMeanAnalogData(dm.TBL_Mean, "TExh1", 1234.5));
    EXPECT_EQ(values(ventrix::schema::kMeanDataTable, "TExh1"), (QStringList{"612.5", "null"}));
    // The single log row names the variable and the value, each with a trailing comma, at
    // criticality 0, and the rejection beeps once.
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
    // Cylinder 2 of key 1 is the current row. Corvel rejects the unknown name, logs its own row
    // under CorvelVar and shows one dialog.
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
    // The first column holds the labels, and each later column is one data set: date, time, then
    // one value per label after the first two. The value fields are named Value1, Value2 whatever
    // the labels say.
    const TDM_QVNW::StringGridColumns grid{{"Date", "Time", "Pmax", "Pcomp"},
                                           {"2026-01-31", "12:30:00", "100.5", "80"},
                                           {"2026-02-01", "13:00:00", "101", ""}};
    EXPECT_TRUE(dm.CreateTandAReportTable(true, grid));
    EXPECT_EQ(columns(ventrix::schema::kTempTableTandAReportTable),
              (QStringList{"Date", "Time", "Value1", "Value2"}));
    const TableDef def = platform::db::readTableDef(dataDir(), ventrix::schema::kTempTableTandAReportTable);
    EXPECT_EQ(def.field("Date")->kind, platform::db::FieldKind::Date);
    EXPECT_EQ(def.field("Time")->kind, platform::db::FieldKind::Time);
    // A set without a date is still a line of the report.
    EXPECT_FALSE(def.field("Date")->required);
    EXPECT_FALSE(def.field("Time")->required);
    EXPECT_EQ(def.field("Value2")->kind, platform::db::FieldKind::Number);
    const QString rows =
        "SELECT Date || ' ' || Time || ' ' || COALESCE(CAST(Value1 AS TEXT), 'null') || ' ' || "
        "COALESCE(CAST(Value2 AS TEXT), 'null') FROM TempTableTandAReport ORDER BY rowid";
    // Time reads back with milliseconds and numbers as reals, and the blank cell of the second set
    // becomes null.
    const QStringList two{"2026-01-31 12:30:00.000 100.5 80.0", "2026-02-01 13:00:00.000 101.0 null"};
    EXPECT_EQ(sql(ventrix::schema::kTempTableTandAReportTable, rows), two);
    EXPECT_TRUE(dm.TBL_TempTableTandAReport.Active());

    // Without Recreate the rows go on; with it the table starts anew.
    EXPECT_TRUE(dm.CreateTandAReportTable(false, grid));
    // Two rows are appended to the two already there.
    EXPECT_EQ(rowCount(ventrix::schema::kTempTableTandAReportTable), 4);
    EXPECT_TRUE(dm.CreateTandAReportTable(true, grid));
    EXPECT_EQ(sql(ventrix::schema::kTempTableTandAReportTable, rows), two);
    EXPECT_TRUE(errRows().isEmpty());
}

// name labels the case, and columns and rows are the expected field list and row count for grid.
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

// An empty grid still gives Date and Time. A label column alone gives fields but no rows. A data
// column shorter than the labels leaves its missing cells empty.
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
    // The second set's date cannot be read, so the call fails. The first set's row stays, and no
    // partial row is kept for the second set.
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
    // The first call makes a table with only Date and Time. Appending a set with a value, without
    // Recreate, then fails and is logged once, and the one earlier row is left.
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

// Entries are compared by absolute distance from zero, and the earliest wins a tie, so
// {"-0.5","0.25","0.25"} gives 1.
TEST_P(ZeroAngleIndex, IsTheFirstEntryNearestToZero) {
    EXPECT_EQ(TDM_QVNW::FindZeroAngleIndex(GetParam().list), GetParam().index);
}

// Surrounding blanks and exponents parse. An empty list gives 0. AllFarAway also gives 0, even
// though -99999 is the nearer entry.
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
    // A comma decimal or any non-number raises EConvertError instead of being passed over as
    // GetMinMaxValues does.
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
    // Both outputs are preset to -1 to show that each case overwrites them.
    double min = -1, max = -1;
    TDM_QVNW::GetMinMaxValues(GetParam().list, min, max);
    EXPECT_EQ(min, GetParam().min);
    EXPECT_EQ(max, GetParam().max);
}

// min starts at 2147483647 and max at 0. An empty list gives those values, all-negative input
// leaves max at 0, and 3e9 raises max but leaves min. Entries that don't parse, such as x and 1,5,
// are skipped.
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
