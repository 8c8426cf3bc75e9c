// GetValue through the library's entry point on the caller's MeanData.DB and MeasData.DB cursors.

#include "base/schema/TableNames.h"
#include "common/Corvel_DM.h"
#include "tests/common/VarTestEnv.h"

#include <ostream>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// One read through GetValue. The key chooses the cursor's row, and decimals is written into
// VarConfig before the read. The read must return expected as its text together with a true
// result.
struct ReadCase {
    const char* name;
    const char* table; // as the caller names it
    QVariantList key;
    const char* var;
    int decimals; // set into the variable's InstDecimals first
    uint8_t mode;
    const char* expected;
};

// gtest finds this PrintTo through the parameter's namespace and uses it for failure messages;
// printing only the name keeps the QVariantList key out of the output.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each parameterized case gets a fresh VarEnv data folder, so the InstDecimals update of one case
// cannot leak into another.
class GetValueTest : public VarEnv, public ::testing::WithParamInterface<ReadCase> {};

// InstDecimals is rewritten before the cursor is opened, so the decimals come from VarConfig at
// the time of the read, not from the kTestVars values.
TEST_P(GetValueTest, FormatsTheCallersRow) {
    const ReadCase& c = GetParam();
    run(ventrix::schema::kVarConfigTable, "UPDATE VarConfig SET InstDecimals = ? WHERE VarName = ?",
        {c.decimals, QString::fromLatin1(c.var)});
    // caller already expects FindKey to succeed, so a wrong key fails here, before the read.
    platform::db::Table& t = caller(QString::fromLatin1(c.table), c.key);
    EXPECT_EQ(getValue(&t, c.var, c.mode), std::make_pair(QString::fromLatin1(c.expected), true));
    // A successful read writes no error rows; if it does, the rows are joined into the failure
    // message.
    EXPECT_TRUE(errRows().isEmpty()) << errRows().join("\n").toStdString();
}

// Pmi at row (1,1) holds 12.3456: 2, 1 and 4 decimals give "12.35", "12.3" and "12.3456", while 0
// and -1 both give "12". The NULL cell of row (2,1) reads as "0.00" and still counts as a success.
// In mode 1, Pcomp 1234 reads as "12.3", stored ExhTemp 300 as "573.15", and stored 580 with no
// decimals as "853". "measdata.db" and "MeasData" open the same file as "MeasData.DB".
INSTANTIATE_TEST_SUITE_P(
    Rows, GetValueTest,
    ::testing::Values(ReadCase{"TwoDecimals", "MeasData.DB", {1, 1}, "Pmi", 2, 0, "12.35"},
                      ReadCase{"OneDecimal", "MeasData.DB", {1, 1}, "Pmi", 1, 0, "12.3"},
                      ReadCase{"NoDecimals", "MeasData.DB", {1, 1}, "Pmi", 0, 0, "12"},
                      ReadCase{"NegativeDecimals", "MeasData.DB", {1, 1}, "Pmi", -1, 0, "12"},
                      ReadCase{"FourDecimals", "MeasData.DB", {1, 1}, "Pmi", 4, 0, "12.3456"},
                      ReadCase{"OtherCylinder", "MeasData.DB", {1, 2}, "Pmi", 2, 0, "15.00"},
                      ReadCase{"EmptyCell", "MeasData.DB", {2, 1}, "Pmi", 2, 0, "0.00"},
                      // Mode 1 converts into InstUnit: kelvin to degrees Celsius, hundredths.
                      ReadCase{"InstUnit", "MeasData.DB", {1, 2}, "ExhTemp", 2, 1, "573.15"},
                      ReadCase{"InstUnitSIMode", "MeasData.DB", {1, 2}, "ExhTemp", 2, 0, "300.00"},
                      ReadCase{"InstHundredths", "MeasData.DB", {1, 1}, "Pcomp", 1, 1, "12.3"},
                      ReadCase{"InstHundredthsNoDecimals", "MeasData.DB", {1, 1}, "Pcomp", 0, 1, "12"},
                      // No unit: mode 1 shows the value as it is.
                      ReadCase{"InstNoUnit", "MeasData.DB", {1, 1}, "Pmi", 2, 1, "12.35"},
                      ReadCase{"MeanRow", "MeanData.DB", {2}, "ExhTemp", 1, 0, "590.0"},
                      ReadCase{"MeanRowInstUnit", "MeanData.DB", {1}, "ExhTemp", 0, 1, "853"},
                      // The file decides: another spelling of MeasData.DB still reads the cylinder row.
                      ReadCase{"FileNameInOtherCase", "measdata.db", {1, 1}, "Pmi", 2, 0, "12.35"},
                      ReadCase{"NameWithoutExtension", "MeasData", {1, 2}, "Pmi", 1, 0, "15.0"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A lookup that fails. message is both the text of the logged error row and the text of the box.
struct MissCase {
    const char* name;
    const char* table;
    QVariantList key;
    const char* var;
    const char* message;
};

void PrintTo(const MissCase& c, std::ostream* os) {
    *os << c.name;
}

class GetValueMissTest : public VarEnv, public ::testing::WithParamInterface<MissCase> {};

// A failed lookup gives "0" and false. It logs exactly one row whose last field is 1, and it shows
// the same message in a box.
TEST_P(GetValueMissTest, GivesZeroWithRowAndBox) {
    const MissCase& c = GetParam();
    platform::db::Table& t = caller(QString::fromLatin1(c.table), c.key);
    // shown receives the text of the box the read opens, so the last check can compare it with the
    // logged message.
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    EXPECT_EQ(getValue(&t, c.var, 0), std::make_pair(QStringLiteral("0"), false));
    EXPECT_EQ(errRows(), QStringList{"CorvelVar|GetValue|" + QString::fromLatin1(c.message) + "|1"});
    EXPECT_EQ(shown, QString::fromLatin1(c.message));
}

// "Nope" has no VarConfig row. "Orphan" has a VarConfig row but no column. Pmi has a column only
// in MeasData, so it misses on a MeanData row. Any table other than the two data tables is looked
// up in Tab_Mean and not found there. The CounterConfig case passes an empty key, so caller skips
// FindKey.
INSTANTIATE_TEST_SUITE_P(
    Lookups, GetValueMissTest,
    ::testing::Values(MissCase{"UnknownVariable",
                               "MeasData.DB",
                               {1, 1},
                               "Nope",
                               "Tab_VarConfig.FindKey or Tab_Meas.FindField failed for \"Nope\""},
                      MissCase{"NoColumn",
                               "MeanData.DB",
                               {1},
                               "Orphan",
                               "Tab_VarConfig.FindKey or Tab_Mean.FindField failed for \"Orphan\""},
                      MissCase{"CylinderColumnOnMeanRow",
                               "MeanData.DB",
                               {1},
                               "Pmi",
                               "Tab_VarConfig.FindKey or Tab_Mean.FindField failed for \"Pmi\""},
                      // A table that is neither data table has no row there.
                      MissCase{"OtherTable",
                               "VarConfig.DB",
                               {"Pmi"},
                               "Pmi",
                               "The row of VarConfig.DB was not found in Tab_Mean for \"Pmi\""},
                      MissCase{"EmptyTable",
                               "CounterConfig.DB",
                               {},
                               "Pmi",
                               "The row of CounterConfig.DB was not found in Tab_Mean for \"Pmi\""}),
    [](const ::testing::TestParamInfo<MissCase>& info) { return std::string(info.param.name); });

// The row under the cursor is deleted through a separate connection. The read must then report the
// row as missing in Tab_Meas and must not take Pmi from another row.
TEST_F(VarEnv, RowDeletedUnderTheCallerIsNotReadFromAnotherRow) {
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    run(ventrix::schema::kMeasDataTable, "DELETE FROM MeasData WHERE MeasureKey = 1 AND CylinderNo = 1", {});
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    EXPECT_EQ(getValue(&t, "Pmi", 0), std::make_pair(QStringLiteral("0"), false));
    EXPECT_EQ(shown, "The row of MeasData.DB was not found in Tab_Meas for \"Pmi\"");
}

// Append leaves the cursor on a new row with no fields set, so there is no stored row to read and
// the same not-found box appears.
TEST_F(VarEnv, NewRowWithoutChangesHasNoValue) {
    platform::db::Table& t = caller("MeasData.DB", {1, 2});
    t.Append();
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    EXPECT_EQ(getValue(&t, "Pmi", 0), std::make_pair(QStringLiteral("0"), false));
    EXPECT_EQ(shown, "The row of MeasData.DB was not found in Tab_Meas for \"Pmi\"");
}

// The caller's pending changes are posted first, so the library reads what the caller sees.
TEST_F(VarEnv, PendingEditAndNewRowArePostedFirst) {
    // Pmi keeps its fixture InstDecimals of 2. The value 17.125 is exactly representable in
    // binary, so "17.13" shows that this tie rounds up.
    platform::db::Table& t = caller("MeasData.DB", {1, 2});
    t.Edit();
    t.FieldByName("Pmi").setAsFloat(17.125);
    EXPECT_EQ(getValue(&t, "Pmi", 0), std::make_pair(QStringLiteral("17.13"), true));
    // The state is back to Browse, and the read gave the edited value, so the edit was posted
    // rather than left pending.
    EXPECT_EQ(t.State(), platform::db::DataSetState::Browse);
    t.Append();
    t.FieldByName("MeasureKey").setAsInteger(3);
    t.FieldByName("CylinderNo").setAsInteger(1);
    t.FieldByName("Pmi").setAsFloat(11);
    EXPECT_EQ(getValue(&t, "Pmi", 0), std::make_pair(QStringLiteral("11.00"), true));
    // A separate SQL query finds the appended row in the file, which shows the insert was posted
    // and not just held in the cursor.
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 3").toDouble(), 11.0);
}

// Only modes 0 and 1 read a value. Modes 2 and 255 give "0" and false without an error row, and no
// box responder is set up for them.
TEST_F(VarEnv, OtherModesGiveZeroWithoutRow) {
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    for (uint8_t mode : {2, 255})
        EXPECT_EQ(getValue(&t, "Pmi", mode), std::make_pair(QStringLiteral("0"), false));
    EXPECT_TRUE(errRows().isEmpty());
}

// furlong is missing from UnitsConfig, so mode 1 gives zero formatted with RPM's single decimal,
// plus a box. Mode 0 needs no unit and reads the stored 96 as "96.0".
TEST_F(VarEnv, UnknownInstUnitGivesFormattedZero) {
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    ScriptedResponder responder;
    QString shown;
    expectSimpleBox(responder, shown);
    EXPECT_EQ(getValue(&t, "RPM", 1), std::make_pair(QStringLiteral("0.0"), false));
    EXPECT_EQ(shown, "The specified unit \"furlong\" was not found!");
    // In SI the value reads as usual.
    EXPECT_EQ(getValue(&t, "RPM", 0), std::make_pair(QStringLiteral("96.0"), true));
}

// Failures of the caller's or the library's tables are logged (criticality 3, no box) and told by the result.
TEST_F(VarEnv, DatabaseFailuresReachTheCallerAsResult) {
    // The first read fails on the null table. The second fails because CorvelFreeDatafilesDM has
    // released the library's tables. Each failure adds one row with criticality 3.
    platform::db::Table& t = caller("MeasData.DB", {1, 1});
    EXPECT_EQ(getValue(nullptr, "Pmi", 0), std::make_pair(QStringLiteral("0"), false));
    CorvelFreeDatafilesDM();
    EXPECT_EQ(getValue(&t, "Pmi", 0), std::make_pair(QStringLiteral("0"), false));
    const QStringList rows = errRows();
    ASSERT_EQ(rows.size(), 2);
    for (const QString& row : rows) {
        EXPECT_TRUE(row.startsWith("CorvelVar|GetValue|")) << row.toStdString();
        EXPECT_TRUE(row.endsWith("|3")) << row.toStdString();
    }
    // A null result buffer is no fault of the read.
    ASSERT_TRUE(CorvelLoadDatafilesDM());
    const ShortString name = toShortString("Pmi");
    EXPECT_TRUE(GetValue(&t, &name, 0, nullptr));
}

// VarCalc leaves both strings unchanged, accepts null pointers, logs nothing and leaves the Pmi
// cell of row (1,1) at 12.3456.
TEST_F(VarEnv, VarCalcDoesNothing) {
    ShortString a = toShortString("Pmi");
    ShortString b = toShortString("Pmi * 2");
    VarCalc(&a, &b);
    VarCalc(nullptr, nullptr);
    EXPECT_EQ(fromShortString(a), "Pmi");
    EXPECT_EQ(fromShortString(b), "Pmi * 2");
    EXPECT_TRUE(errRows().isEmpty());
    EXPECT_EQ(cell(ventrix::schema::kMeasDataTable, "Pmi", "MeasureKey = 1 AND CylinderNo = 1").toDouble(),
              12.3456);
}

} // namespace
} // namespace corvel::test
