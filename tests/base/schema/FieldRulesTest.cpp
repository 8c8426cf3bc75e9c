// Defaults, required fields, maxima and lookups of the declared tables, through a cursor on a real file.

#include "SchemaTestSupport.h"

#include "platform/db/DbErrors.h"

using platform::db::FieldDef;
using platform::db::TableDef;

namespace ventrix::schema::test {
namespace {

// One expected outcome for a new row: the table to open, the field to read after Append, and the
// value a declared default should put there.
struct DefaultCase {
    const char* table;
    const char* field;
    QVariant value; // invalid: the new row leaves the field blank
};

// Lets GoogleTest print a case as table.field in failure messages, so a failing case reads like
// "Reports.DB.IncludeTable".
std::ostream& operator<<(std::ostream& os, const DefaultCase& c) {
    return os << c.table << "." << c.field;
}
// Builds each case's test name by joining table and field with an underscore, so "C-Boxes.DB" and
// "CylTSensorLimitValue" pass through testName as "C-Boxes.DB_CylTSensorLimitValue".
std::string defaultName(const ::testing::TestParamInfo<DefaultCase>& info) {
    return testName(QString(info.param.table) + "_" + info.param.field);
}

// Parameterised fixture: DataFolder setup plus one DefaultCase per instance.
class NewRowDefault : public DataFolder, public ::testing::WithParamInterface<DefaultCase> {};

// Nothing is set on the appended row, so any non-null value in the field can only come from what
// the table declares for new rows.
TEST_P(NewRowDefault, AppearsOnANewRow) {
    const DefaultCase& c = GetParam();
    auto t = openDeclared(c.table);
    t->Append();
    const platform::db::Field& f = t->FieldByName(c.field);
    // An invalid expected value means the field must stay blank; printing AsString shows what
    // value appeared instead.
    if (!c.value.isValid()) {
        EXPECT_TRUE(f.IsNull()) << f.AsString().toStdString();
        return;
    }
    // Stops here on a blank field, so the typed comparison below never reads a null.
    ASSERT_FALSE(f.IsNull());
    // Cases built from true or false hold a Bool QVariant and are compared as booleans; every
    // other case is compared as an integer, e.g. 170 through AsInteger.
    if (c.value.typeId() == QMetaType::Bool)
        EXPECT_EQ(f.AsBoolean(), c.value.toBool());
    else
        EXPECT_EQ(f.AsInteger(), c.value.toInt());
}

// Each case names a field that carries a default: the false and true literals become Bool
// QVariants and 170 becomes an int.
INSTANTIATE_TEST_SUITE_P(Declared, NewRowDefault,
                         ::testing::Values(DefaultCase{"EngineTypes.DB", "CheckIndPower", false},
                                           DefaultCase{"EngineTypes.DB", "ExtenedDiagnostics", false},
                                           DefaultCase{"Engines.DB", "FilterActivated", false},
                                           DefaultCase{"Engines.DB", "ISOCorrectionActivated", false},
                                           DefaultCase{"ShipList", "Autoimport", false},
                                           DefaultCase{"Reports.DB", "IncludeTable", true},
                                           DefaultCase{"Reports.DB", "IncludeBalance", true},
                                           DefaultCase{"Reports.DB", "IncludeAnalysis", true},
                                           DefaultCase{"Reports.DB", "IncludeComments", true},
                                           DefaultCase{"Reports.DB", "IncludeCurves", true},
                                           DefaultCase{"Reports.DB", "BalanceIncludePmiRel", true},
                                           DefaultCase{"C-Boxes.DB", "CylTSensorLimitValue", 170}),
                         defaultName);

// Values that the start-up writes into empty rows, and fields of the same name elsewhere, are no defaults:
// a default would hide the empty rows those steps look for.
INSTANTIATE_TEST_SUITE_P(NotDeclared, NewRowDefault,
                         ::testing::Values(DefaultCase{"EngineTypes.DB", "PointPSegMultRpmPulsePRev", {}},
                                           DefaultCase{"EngineTypes.DB", "NumRevs", {}},
                                           DefaultCase{"EngineTypes.DB", "TrendRPMLimit", {}},
                                           DefaultCase{"General.DB", "DataloggerType", {}},
                                           DefaultCase{"General.DB", "CheckIndPower", {}},
                                           DefaultCase{"Reports.DB", "BalanceIncludePmaxRel", {}},
                                           DefaultCase{"Reports.DB", "IncludeTableDynamic", {}},
                                           DefaultCase{"MeanData.DB", "Approved", {}}),
                         defaultName);

// Plain fixture for single rule checks; each test opens its own declared table.
class DeclaredRules : public DataFolder {};

// The first Post, with TrendRPMLimit left blank, must throw. The same appended row then posts once
// the field is set to 40, and a RecordCount of 1 shows the refused Post added no row.
TEST_F(DeclaredRules, EngineTypeWithoutTrendRpmLimitIsRefused) {
    auto t = openDeclared("EngineTypes.DB");
    t->Append();
    t->FieldByName("Name").setAsString("6S50");
    EXPECT_THROW((void)t->Post(), platform::db::EDatabaseError);
    t->FieldByName("TrendRPMLimit").setAsInteger(40);
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(t->RecordCount(), 1);
}

// 99.5 must be refused and 99.0 accepted and read back exactly, so the upper bound 99 is itself
// allowed.
TEST_F(DeclaredRules, IndexPulsePositionAtMost99) {
    auto t = openDeclared("Engines.DB");
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    t->FieldByName("RpmIndexPulsePos").setAsFloat(99.5);
    EXPECT_THROW((void)t->Post(), platform::db::EDatabaseError);
    t->FieldByName("RpmIndexPulsePos").setAsFloat(99.0);
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(t->FieldByName("RpmIndexPulsePos").AsFloat(), 99.0);
}

TEST_F(DeclaredRules, CylindersHoldTwoLongBankNamesWithNumbers) {
    // Bank names of 10 characters and two-digit positions on a vee engine with separate bank numbering.
    const QString cylinders = "PortBankAB12..StbdBankXY12";
    // Pins the literal at 26 characters, so the test cannot pass with a shorter string.
    ASSERT_EQ(cylinders.size(), 26);
    auto t = openDeclared("MeanData.DB");
    t->Append();
    t->FieldByName("MeasureKey").setAsInteger(1);
    t->FieldByName("Cylinders").setAsString(cylinders);
    ASSERT_TRUE(t->Post());
    // Close and reopen so the value is read back from the table rather than from the edit buffer.
    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName("Cylinders").AsString(), cylinders);
}

// A 25-character unit name is stored without an error but read back as its first 20 characters;
// the field names are used exactly as the table declares them.
TEST_F(DeclaredRules, ErrorLogTextsAreCutToTheirColumns) {
    auto t = openDeclared("ErrLog.DB");
    t->Append();
    t->FieldByName("UnitName").setAsString("ABCDEFGHIJKLMNOPQRSTUVWXY"); // 25 characters
    t->FieldByName("Critial").setAsInteger(3);
    ASSERT_TRUE(t->Post());
    t->Close();
    t->Open();
    EXPECT_EQ(t->FieldByName("UnitName").AsString(), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(t->FieldByName("Critial").AsInteger(), 3);
}

// Every lookup field of the registry: a row of its lookup table with a key value, a row of its own table
// pointing at that key; the lookup shows the result field, and a key without a row shows blank.
class LookupResolves : public DataFolder,
                       public ::testing::WithParamInterface<std::pair<QString, QString>> {};

// Runs once for each lookup field that allLookupFields finds in the declared tables.
TEST_P(LookupResolves, ToTheResultFieldOfTheMatchingRow) {
    const auto& [tableName, fieldName] = GetParam();
    const TableDef& def = declared(tableName);
    // Dereferencing is sound here because every parameter comes from a field whose lookup is set;
    // only the first key field on each side is used, which assumes each list has at least one
    // entry.
    const platform::db::LookupDef lookup = *def.field(fieldName)->lookup;
    const QString key = platform::db::splitFieldList(lookup.keyFields).first();
    const QString targetKey = platform::db::splitFieldList(lookup.lookupKeyFields).first();

    {
        // The braces end the target cursor's lifetime before the owning table is opened.
        auto target = openDeclared(lookup.lookupTable);
        target->Append();
        target->FieldByName(targetKey).setAsString("bar");
        // When the result field is the lookup key itself, writing "shown" would overwrite the key
        // "bar", so it is skipped.
        if (lookup.resultField.compare(targetKey, Qt::CaseInsensitive) != 0)
            target->FieldByName(lookup.resultField).setAsString("shown");
        ASSERT_TRUE(target->Post());
    }
    auto own = openDeclared(tableName);
    own->Append();
    // Other primary-key fields get 1 so that only the lookup key varies between rows.
    for (const QString& k : def.primaryKey)
        if (k.compare(key, Qt::CaseInsensitive) != 0)
            own->FieldByName(k).setAsInteger(1);
    own->FieldByName(key).setAsString("bar");
    ASSERT_TRUE(own->Post());
    // Expected display: "bar" when the result field is the key, otherwise "shown" from the
    // matching row.
    const bool keyIsResult = lookup.resultField.compare(targetKey, Qt::CaseInsensitive) == 0;
    EXPECT_EQ(own->FieldByName(fieldName).AsString(), keyIsResult ? "bar" : "shown");

    // Changing the key to "none", which has no row in the lookup table, must leave the lookup
    // field blank.
    own->Edit();
    own->FieldByName(key).setAsString("none");
    ASSERT_TRUE(own->Post());
    EXPECT_TRUE(own->FieldByName(fieldName).IsNull());
}

// Walks every declared table and field and collects the (table, field) pairs that carry a lookup;
// it feeds both the parameterised test and the count check below.
std::vector<std::pair<QString, QString>> allLookupFields() {
    std::vector<std::pair<QString, QString>> out;
    for (const QString& name : declaredTableNames())
        for (const FieldDef& f : declared(name).fields)
            if (f.lookup)
                out.emplace_back(name, f.name);
    return out;
}

// Names each lookup case "table_field" through testName.
std::string lookupParamName(const ::testing::TestParamInfo<std::pair<QString, QString>>& info) {
    return testName(info.param.first + "_" + info.param.second);
}

INSTANTIATE_TEST_SUITE_P(EveryLookupField, LookupResolves, ::testing::ValuesIn(allLookupFields()),
                         lookupParamName);

// One expected lookup, with the same parts LookupDef is compared on below.
struct DocumentedLookup {
    QString table;
    QString field;
    QString keyFields;
    QString lookupTable;
    QString lookupKeyFields;
    QString resultField;
};

TEST(LookupFields, AreTheDocumentedOnes) {
    // Every lookup shows the name it matched: a variable name or a unit name.
    const QList<DocumentedLookup> documented{
        {"AnalogConfig.DB", "UnitLookup", "RangeUnit", "UnitsConfig.DB", "UnitName", "UnitName"},
        {"CounterConfig.DB", "InstantUnitLookup", "InstUnit", "UnitsConfig.DB", "UnitName", "UnitName"},
        {"CounterConfig.DB", "UnitLookup", "Unit", "UnitsConfig.DB", "UnitName", "UnitName"},
        {"EngineChannels.DB", "VariableLookup", "Variable", "VarConfig.DB", "VarName", "VarName"},
        {"Screen_System.DB", "VarLookup", "Variable", "VarConfig.DB", "VarName", "VarName"},
        {"TrendConfig.DB", "UnitNameLookup", "UnitName", "UnitsConfig.DB", "UnitName", "UnitName"},
        {"TrendConfig.DB", "XVariableLookup", "XVariable", "PerformanceVariables.DB", "VarName", "VarName"},
        {"TrendConfig.DB", "YvariableLookup", "YVariable", "PerformanceVariables.DB", "VarName", "VarName"},
    };
    // Comparing counts first makes an extra lookup in the registry fail even when all documented
    // entries match.
    const auto found = allLookupFields();
    ASSERT_EQ(found.size(), size_t(documented.size()));
    for (const DocumentedLookup& d : documented) {
        // Tags every failure inside the loop with the table.field being checked.
        SCOPED_TRACE((d.table + "." + d.field).toStdString());
        const FieldDef* f = declared(d.table).field(d.field);
        // Asserts stop this test before a missing field or an unset lookup is dereferenced.
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->lookup.has_value());
        EXPECT_EQ(f->name, d.field);
        EXPECT_EQ(f->lookup->keyFields, d.keyFields);
        EXPECT_EQ(f->lookup->lookupTable, d.lookupTable);
        EXPECT_EQ(f->lookup->lookupKeyFields, d.lookupKeyFields);
        EXPECT_EQ(f->lookup->resultField, d.resultField);
    }
}

} // namespace
} // namespace ventrix::schema::test
