// The SQL type text of each declared kind, and which declared columns an older file gets.

#include "platform/db/FieldDef.h"
#include "shared/general/QVNW_General.h"

#include <gtest/gtest.h>

namespace qvnw::test {
namespace {

using platform::db::FieldDef;
using platform::db::FieldKind;

// Builds a FieldDef from a name, kind and size, with size 0 by default. All other members keep
// their defaults.
FieldDef field(const char* name, FieldKind kind, int size = 0) {
    FieldDef f;
    f.name = QLatin1String(name);
    f.kind = kind;
    f.size = size;
    return f;
}

struct TypeCase {
    FieldKind kind;
    int size;
    // A null text means columnTypeText must return no value for that kind.
    const char* text; // nullptr: no column
};

class ColumnTypeTextTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ColumnTypeTextTest, EachKindHasItsText) {
    const TypeCase& c = GetParam();
    const std::optional<QString> text = columnTypeText(field("F", c.kind, c.size));
    if (c.text)
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    else
        EXPECT_FALSE(text.has_value());
}

// Alpha and Bytes put their size in parentheses. The blob-family kinds become BLOB(size, n) with a
// second number fixed per kind. AutoInc gets no column type at all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ColumnTypeTextTest,
    ::testing::Values(
        TypeCase{FieldKind::Alpha, 40, "CHAR(40)"}, TypeCase{FieldKind::Short, 0, "SMALLINT"},
        TypeCase{FieldKind::Long, 0, "INTEGER"}, TypeCase{FieldKind::Logical, 0, "BOOLEAN"},
        TypeCase{FieldKind::Number, 0, "NUMERIC"}, TypeCase{FieldKind::Money, 0, "MONEY"},
        TypeCase{FieldKind::Date, 0, "DATE"}, TypeCase{FieldKind::Time, 0, "TIME"},
        TypeCase{FieldKind::Timestamp, 0, "TIMESTAMP"}, TypeCase{FieldKind::Bytes, 16, "BYTES(16)"},
        TypeCase{FieldKind::Blob, 10, "BLOB(10, 2)"}, TypeCase{FieldKind::Memo, 240, "BLOB(240, 1)"},
        TypeCase{FieldKind::Graphic, 1, "BLOB(1, 5)"}, TypeCase{FieldKind::FmtMemo, 1, "BLOB(1, 3)"},
        TypeCase{FieldKind::AutoInc, 0, nullptr}));

// Although its kind is Alpha, a field with a lookup definition gets no column type and is never
// added to an old table.
TEST(ColumnTypeText, ALookupFieldGetsNoColumn) {
    FieldDef lookup = field("VariableLookup", FieldKind::Alpha, 30);
    lookup.lookup = platform::db::LookupDef{"Variable", "VarConfig.DB", "VarName", "VarName"};
    EXPECT_FALSE(columnTypeText(lookup).has_value());
    EXPECT_FALSE(isColumnAddedToOldTable("EngineChannels.DB", lookup));
}

struct AddedCase {
    const char* table;
    const char* field;
    // `standard` and `shaftPower` give the result expected under each variant.
    bool standard;   // added by the main program's and datalogger plug-ins' copy
    bool shaftPower; // added by the shaft-power plug-ins' copy
};

class ColumnAddedTest : public ::testing::TestWithParam<AddedCase> {
protected:
    // The variant stays set after a test, so TearDown restores Standard for the tests that follow.
    void TearDown() override { setGeneralVariant(GeneralVariant::Standard); }
};

TEST_P(ColumnAddedTest, OnlyLateColumnsReachTheDataTables) {
    const AddedCase& c = GetParam();
    const FieldDef f = field(c.field, FieldKind::Number);
    setGeneralVariant(GeneralVariant::Standard);
    // Each case is checked under both variants within one test.
    EXPECT_EQ(isColumnAddedToOldTable(c.table, f), c.standard);
    setGeneralVariant(GeneralVariant::ShaftPower);
    EXPECT_EQ(isColumnAddedToOldTable(c.table, f), c.shaftPower);
}

// "meandata.db" shows that table names match regardless of letter case. PcompCorr is added to
// MeasData but not to MeanData, so the choice depends on both table and column. ShipList needs no
// .DB ending.
INSTANTIATE_TEST_SUITE_P(Tables, ColumnAddedTest,
                         ::testing::Values(AddedCase{"MeanData.DB", "Approved", true, false},
                                           AddedCase{"meandata.db", "MeanPcompCorr", true, false},
                                           AddedCase{"MeanData.DB", "IncludeAnalyze", false, false},
                                           AddedCase{"MeanData.DB", "PcompCorr", false, false},
                                           AddedCase{"MeasData.DB", "PcompCorr", true, false},
                                           AddedCase{"MeasData.DB", "CylinderRAWFilter", true, false},
                                           AddedCase{"MeasData.DB", "TDCOffset", false, false},
                                           AddedCase{"Engines.DB", "FilterOrder", true, true},
                                           AddedCase{"ShipList", "Autoimport", true, true}));

} // namespace
} // namespace qvnw::test
