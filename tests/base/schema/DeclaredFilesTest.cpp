// Every declared table, created through the table engine in an empty folder, describes itself exactly as
// declared: stored columns in order with kinds, sizes and rules, primary key and secondary indexes.

#include "SchemaTestSupport.h"

#include "base/schema/Tables.h"
#include "platform/db/FieldDef.h"

using platform::db::FieldDef;
using platform::db::IndexDef;
using platform::db::TableDef;

namespace ventrix::schema::test {
namespace {

// Keeps the declared order and drops fields that are not stored, since only stored columns reach
// the created file and the comparison below goes by position.
QList<FieldDef> storedFields(const TableDef& def) {
    QList<FieldDef> out;
    for (const FieldDef& f : def.fields)
        if (f.isStored())
            out.append(f);
    return out;
}

// Rules compare by value: a file gives back an integer default as a 64-bit number.
bool sameRule(const QVariant& declaredValue, const QVariant& readValue) {
    // An absent rule matches only an absent rule; when both exist, QVariant::compare compares
    // numbers across types, so a declared int 5 equals a read-back qlonglong 5.
    if (!declaredValue.isValid() || !readValue.isValid())
        return declaredValue.isValid() == readValue.isValid();
    return QVariant::compare(declaredValue, readValue) == QPartialOrdering::Equivalent;
}

std::string describe(const QVariant& v) {
    return v.isValid() ? v.toString().toStdString() : "(none)";
}

// DataFolder supplies folder(), and each instance runs once per declared table name.
class DeclaredFileTest : public DataFolder, public ::testing::WithParamInterface<QString> {};

TEST_P(DeclaredFileTest, CreatedFileReadsBackAsDeclared) {
    const TableDef& def = declared(GetParam());
    platform::db::createTable(folder(), def);
    // Creating the file and reading it back through the table engine makes the file itself, not
    // the declaration, the thing under test.
    const TableDef file = platform::db::readTableDef(folder(), def.name);

    EXPECT_EQ(file.name, platform::db::tableFileName(def.name));
    const QList<FieldDef> expected = storedFields(def);
    // ASSERT, because the loop below indexes file.fields by the expected positions.
    ASSERT_EQ(file.fields.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i) + " " + expected[i].name.toStdString());
        const FieldDef& got = file.fields[i];
        EXPECT_EQ(got.name, expected[i].name);
        // Kinds are compared by name so that a failure prints readable kinds.
        EXPECT_EQ(platform::db::kindName(got.kind), platform::db::kindName(expected[i].kind));
        EXPECT_EQ(got.size, expected[i].size);
        EXPECT_EQ(got.required, expected[i].required);
        EXPECT_TRUE(sameRule(expected[i].defaultValue, got.defaultValue))
            << describe(expected[i].defaultValue) << " vs " << describe(got.defaultValue);
        EXPECT_TRUE(sameRule(expected[i].minimum, got.minimum));
        EXPECT_TRUE(sameRule(expected[i].maximum, got.maximum))
            << describe(expected[i].maximum) << " vs " << describe(got.maximum);
    }
    EXPECT_EQ(file.primaryKey, def.primaryKey);
    ASSERT_EQ(file.indexes.size(), def.indexes.size());
    for (int i = 0; i < def.indexes.size(); ++i) {
        const IndexDef& want = def.indexes[i];
        // Indexes are found by name, so their order in the file does not matter; with equal counts
        // every declared index must appear.
        const IndexDef* got = file.index(want.name);
        ASSERT_NE(got, nullptr) << want.name.toStdString();
        EXPECT_EQ(got->name, want.name);
        EXPECT_EQ(got->fields, want.fields);
        EXPECT_EQ(got->unique, want.unique);
        EXPECT_EQ(got->descending, want.descending);
        EXPECT_EQ(got->caseInsensitive, want.caseInsensitive);
    }
}

TEST_P(DeclaredFileTest, CursorWithTheDeclarationShowsEveryFieldAndMissesNone) {
    const TableDef& def = declared(GetParam());
    // Lookup tables must exist for a cursor to resolve its lookups.
    for (const FieldDef& f : def.fields)
        if (f.lookup && !platform::db::tableExists(folder(), f.lookup->lookupTable))
            platform::db::createTable(folder(), declared(f.lookup->lookupTable));
    auto t = openDeclared(def.name);
    QStringList names;
    for (const FieldDef& f : def.fields)
        names << f.name;
    // The cursor lists every declared field, stored or not, in declaration order, unlike the file
    // compared in the test above.
    EXPECT_EQ(t->fieldNames(), names);
    for (const FieldDef& f : def.fields) {
        const platform::db::Field& field = t->FieldByName(f.name);
        EXPECT_FALSE(field.isMissing()) << f.name.toStdString();
        // A field is a lookup on the cursor exactly when its declaration carries a lookup.
        EXPECT_EQ(field.isLookup(), f.lookup.has_value()) << f.name.toStdString();
    }
}

std::string tableParamName(const ::testing::TestParamInfo<QString>& info) {
    return testName(info.param);
}

INSTANTIATE_TEST_SUITE_P(EveryDeclaredTable, DeclaredFileTest, ::testing::ValuesIn(declaredTableNames()),
                         tableParamName);

TEST(DeclaredTables, EachFileIsDeclaredOnce) {
    const QList<TableDef> all = allDeclaredTables();
    QStringList files;
    for (const TableDef& def : all)
        files << platform::db::tableFileName(def.name).toLower();
    files.removeDuplicates();
    EXPECT_EQ(files.size(), all.size());
    // declaredTableNames must list the same number of tables, since it feeds the parameterized
    // tests above.
    EXPECT_EQ(declaredTableNames().size(), all.size());
}

TEST(DeclaredTables, LookupsNameDeclaredFieldsOfDeclaredTables) {
    for (const TableDef& def : allDeclaredTables()) {
        for (const FieldDef& f : def.fields) {
            if (!f.lookup)
                continue;
            SCOPED_TRACE(def.name.toStdString() + "." + f.name.toStdString());
            // Each key field on the looking-up side must be a stored field of the same table.
            for (const QString& key : platform::db::splitFieldList(f.lookup->keyFields)) {
                const FieldDef* own = def.field(key);
                ASSERT_NE(own, nullptr) << key.toStdString();
                EXPECT_TRUE(own->isStored());
            }
            // The lookup target must be a declared table that has every named key field and the
            // result field.
            const TableDef* target = declaredTable(f.lookup->lookupTable);
            ASSERT_NE(target, nullptr) << f.lookup->lookupTable.toStdString();
            for (const QString& key : platform::db::splitFieldList(f.lookup->lookupKeyFields))
                EXPECT_NE(target->field(key), nullptr) << key.toStdString();
            EXPECT_NE(target->field(f.lookup->resultField), nullptr);
        }
    }
}

} // namespace
} // namespace ventrix::schema::test
