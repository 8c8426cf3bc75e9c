// SetValue through the library's entry point: the range check, DataStatus and the stored column.

#include "base/schema/TableNames.h"
#include "tests/common/VarTestEnv.h"

#include <limits>

#include <ostream>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// key picks the row the caller's table stands on, MeasureKey and CylinderNo for MeasData or
// MeasureKey alone for MeanData; stored is what the column must hold afterwards, whether or not
// the value was accepted.
struct StoreCase {
    const char* name;
    const char* table;
    QVariantList key;
    const char* var;
    uint8_t status; // handed in
    double value;
    uint8_t statusOut;
    double stored; // the column afterwards
};

void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.name;
}

class SetValueTest : public VarEnv, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(SetValueTest, StoresOrRejects) {
    const StoreCase& c = GetParam();
    // caller opens the named table on the key's row; SetValue writes through it, and the result is
    // read straight from the file to check what really landed.
    platform::db::Table& t = caller(QString::fromLatin1(c.table), c.key);
    uint8_t status = c.status;
    // True also for a rejected value: the rejection shows only in the status, which setValue
    // writes back.
    EXPECT_TRUE(setValue(&t, c.var, status, c.value));
    EXPECT_EQ(status, c.statusOut);
    EXPECT_EQ(dataStatus(c.var), QString::number(c.statusOut));
    const QString where = c.key.size() == 2 ? QStringLiteral("MeasureKey = %1 AND CylinderNo = %2")
                                                  .arg(c.key[0].toInt())
                                                  .arg(c.key[1].toInt())
                                            : QStringLiteral("MeasureKey = %1").arg(c.key[0].toInt());
    // The file is picked by key size, not from c.table, so the other-case name "MEASDATA.DB" is
    // checked against MeasData.
    const char* file = c.key.size() == 2 ? ventrix::schema::kMeasDataTable : ventrix::schema::kMeanDataTable;
    EXPECT_DOUBLE_EQ(cell(file, c.var, where).toDouble(), c.stored);
    EXPECT_TRUE(errRows().isEmpty()) << errRows().join("\n").toStdString();
}

// Traced: Pmi 25 or 9.99 lies outside 10 to 20, so the status becomes 2 and the column keeps
// 12.3456, while 10 and 20 themselves are stored; Pcomp -5 falls below the implied minimum 0 and
// leaves 1234; a status of 1 or 2 from the caller stops the write even for 15.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SetValueTest,
    ::testing::Values(
        // Pmi: 10 to 20, stored 12.3456.
        StoreCase{"AboveRange", "MeasData.DB", {1, 1}, "Pmi", 0, 25, 2, 12.3456},
        StoreCase{"BelowRange", "MeasData.DB", {1, 1}, "Pmi", 0, 9.99, 2, 12.3456},
        StoreCase{"AtMaximum", "MeasData.DB", {1, 1}, "Pmi", 0, 20, 0, 20},
        StoreCase{"AtMinimum", "MeasData.DB", {1, 1}, "Pmi", 0, 10, 0, 10},
        StoreCase{"InsideRange", "MeasData.DB", {1, 2}, "Pmi", 0, 13.5, 0, 13.5},
        // ExhTemp: 0 to 0 is no range.
        StoreCase{"NoRangeLarge", "MeasData.DB", {1, 1}, "ExhTemp", 0, 1e6, 0, 1e6},
        StoreCase{"NoRangeNegative", "MeasData.DB", {1, 1}, "ExhTemp", 0, -40, 0, -40},
        // Pcomp: only a maximum, so the minimum 0 counts.
        StoreCase{"OnlyMaximumBelowZero", "MeasData.DB", {1, 1}, "Pcomp", 0, -5, 2, 1234},
        StoreCase{"OnlyMaximumInside", "MeasData.DB", {1, 1}, "Pcomp", 0, 5, 0, 5},
        // A status of the caller's is recorded and the column left alone.
        StoreCase{"CallersStatusOne", "MeasData.DB", {1, 1}, "Pmi", 1, 15, 1, 12.3456},
        StoreCase{"CallersStatusTwoInRange", "MeasData.DB", {1, 1}, "Pmi", 2, 15, 2, 12.3456},
        StoreCase{"MeanRow", "MeanData.DB", {2}, "ExhTemp", 0, 612.5, 0, 612.5},
        StoreCase{"FileNameInOtherCase", "MEASDATA.DB", {1, 2}, "Pmi", 0, 19, 0, 19}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The stored value reaches only the caller's row, and the caller sees it (at the latest) after its Refresh.
TEST_F(VarEnv, StoresOnlyTheCallersRowAndShowsAfterRefresh) {
    platform::db::Table& t = caller("MeasData.DB", {1, 2});
    uint8_t status = 0;
    ASSERT_TRUE(setValue(&t, "Pmi", status, 18));
    // Row 1 of the same MeasureKey keeps its 12.3456.
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 1 AND CylinderNo = 1").toDouble(),
              12.3456);
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 1 AND CylinderNo = 2").toDouble(),
              18.0);
    // The caller's table is refreshed before reading, since the stored value is only expected to
    // show after that.
    t.Refresh();
    EXPECT_EQ(t.FieldByName("Pmi").AsFloat(), 18.0);
    // A rejected value after an accepted one leaves the accepted one and records the rejection.
    ASSERT_TRUE(setValue(&t, "Pmi", status = 0, 21));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 1 AND CylinderNo = 2").toDouble(),
              18.0);
    EXPECT_EQ(dataStatus("Pmi"), "2");
}

TEST_F(VarEnv, UnknownVariableStoresNothing) {
    platform::db::Table& t = caller("MeanData.DB", {1});
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    uint8_t status = 0;
    // Pmi is not found for MeanData, so nothing is stored and the status handed in stays 0.
    EXPECT_FALSE(setValue(&t, "Pmi", status, 15));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dataStatus("Pmi"), "0");
    EXPECT_EQ(
        errRows(),
        QStringList{"CorvelVar|SetValue|Tab_VarConfig.FindKey or Tab_Mean.FindField failed for \"Pmi\"|1"});
    EXPECT_EQ(shown, "Tab_VarConfig.FindKey or Tab_Mean.FindField failed for \"Pmi\"");
}

TEST_F(VarEnv, DeletedRowIsNotStoredElsewhere) {
    platform::db::Table& t = caller("MeasData.DB", {1, 2});
    // The row is deleted under the open caller, so SetValue cannot find it in Tab_Meas and must
    // not write to another row.
    run(ventrix::schema::kMeasDataTable, "DELETE FROM MeasData WHERE MeasureKey = 1 AND CylinderNo = 2", {});
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    uint8_t status = 0;
    EXPECT_FALSE(setValue(&t, "Pmi", status, 15.5));
    EXPECT_EQ(shown, "The row of MeasData.DB was not found in Tab_Meas for \"Pmi\"");
    // No row anywhere in MeasData got 15.5.
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable, "SELECT COUNT(*) FROM MeasData WHERE Pmi = 15.5").value(0),
              "0");
    EXPECT_EQ(dataStatus("Pmi"), "0");
}

// A value that is not a number never reaches the table; the fault is logged and told by the result.
TEST_F(VarEnv, NotANumberIsRefused) {
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    // Infinity is refused just as NaN is, each with its own row.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        uint8_t status = 0;
        EXPECT_FALSE(setValue(&t, "ExhTemp", status, bad));
    }
    // 573.15 is the value the row held before.
    EXPECT_EQ(
        cell(ventrix::schema::kMeasDataTable, "ExhTemp", "MeasureKey = 1 AND CylinderNo = 1").toDouble(),
        573.15);
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("CorvelVar|SetValue|")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("|3"));
}

TEST_F(VarEnv, MissingTablesOrArgumentsFailWithoutStoring) {
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    const ShortString name = toShortString("Pmi");
    // Each of the three calls fails for its own reason: no status pointer, no caller's table, and
    // a data module recreated with dmErrorLogAndUnits; each logs one row.
    EXPECT_FALSE(SetValue(&t, &name, nullptr, 15));
    uint8_t status = 0;
    EXPECT_FALSE(SetValue(nullptr, &name, &status, 15));
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    EXPECT_FALSE(SetValue(&t, &name, &status, 15));
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 1 AND CylinderNo = 1").toDouble(),
              12.3456);
    EXPECT_EQ(errRows().size(), 3);
}

} // namespace
} // namespace corvel::test
