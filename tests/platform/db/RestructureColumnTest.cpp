/*
 * Checks the column-level restructuring calls (addColumn, dropColumn, renameColumn, copyColumn,
 * restructureTable and createOrReplaceTable) against the Engines.DB table file that
 * RestructureTest provides. From the expectations below, that table has six fields, three rows
 * named ME1 to ME3 with Power 100, 200 and 300, the primary key IDNumber and a case-insensitive
 * index ByName on Name, which is 20 long. Each test runs one call on folder(), then checks the
 * stored definition through def() or readTableDef, the SQL indexes, the rowids and the values a
 * freshly opened cursor reads.
 */
#include "RestructureTestSupport.h"
#include "platform/db/Restructure.h"

namespace platform::db::test {

using RestructureColumnTest = RestructureTest;

// The new column becomes the seventh and last field and keeps its required flag and maximum; the
// three existing rows get no value, so they read as empty text.
TEST_F(RestructureColumnTest, AddColumnAppendsItWithItsRulesAndBlankValues) {
    FieldDef extra = field("MeanPcompCorr", FieldKind::Number);
    extra.required = true;
    extra.maximum = 250.0;
    addColumn(folder(), "Engines.DB", extra);

    const TableDef d = def();
    ASSERT_EQ(d.fields.size(), 7);
    EXPECT_EQ(d.fields.last().name, "MeanPcompCorr");
    EXPECT_EQ(d.fields.last().kind, FieldKind::Number);
    EXPECT_TRUE(d.fields.last().required);
    EXPECT_EQ(d.fields.last().maximum.toDouble(), 250.0);
    auto t = open("Engines.DB");
    EXPECT_EQ(column(*t, "MeanPcompCorr"), QStringList({"", "", ""}));
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

// The cursor is opened and placed on IDNumber 2 before the column exists; after Refresh it sees
// Approved, stays on the same row, and its edit writes True to that row only.
TEST_F(RestructureColumnTest, AnOpenCursorSeesTheNewColumnAndKeepsItsRow) {
    auto other = open("Engines.DB");
    ASSERT_TRUE(other->FindKey({2}));
    addColumn(folder(), "Engines.DB", field("Approved", FieldKind::Logical));
    other->Refresh();
    ASSERT_NE(other->FindField("Approved"), nullptr);
    EXPECT_EQ(other->FieldByName("IDNumber").AsInteger(), 2);
    other->Edit();
    other->FieldByName("Approved").setAsBoolean(true);
    ASSERT_TRUE(other->Post());
    auto fresh = open("Engines.DB");
    EXPECT_EQ(column(*fresh, "Approved"), QStringList({"", "True", ""}));
}

TEST_F(RestructureColumnTest, RefusesNamesAndFieldsItCannotAdd) {
    FieldDef lookup = field("EngineName", FieldKind::Alpha, 20);
    lookup.lookup = LookupDef{"IDNumber", "Other.DB", "IDNumber", "Name"};
    const QList<std::pair<const char*, FieldDef>> cases = {
        {"existing name, other case", field("power", FieldKind::Number)},
        {"empty name", field("", FieldKind::Number)},
        {"name with the list separator", field("A;B", FieldKind::Number)},
        {"lookup field", lookup},
    };
    // Each refused call must raise EDatabaseError and leave the file's dump unchanged: "power"
    // clashes with Power ignoring case, and a field with a lookup cannot be added; a missing table
    // raises too.
    const QString before = dumpTableFile(path());
    for (const auto& [what, f] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(addColumn(folder(), "Engines.DB", f), EDatabaseError);
        EXPECT_EQ(dumpTableFile(path()), before);
    }
    EXPECT_THROW(addColumn(folder(), "Missing.DB", field("X", FieldKind::Long)), EDatabaseError);
}

// The column is named with other letter case than Power; six fields become five, and the rowids
// must match the ones read before the drop.
TEST_F(RestructureColumnTest, DropColumnKeepsTheOtherValuesAndRowids) {
    const auto ids = rowids();
    dropColumn(folder(), "Engines.DB", "power");
    const TableDef d = def();
    EXPECT_EQ(d.fieldIndex("Power"), -1);
    EXPECT_EQ(d.fields.size(), 5);
    EXPECT_EQ(rowids(), ids);
    auto t = open("Engines.DB");
    EXPECT_EQ(t->FindField("Power"), nullptr);
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

// Dropping the indexed Name also drops ByName from the definition and from the SQL indexes,
// leaving only the primary key's index, while Power keeps its values.
TEST_F(RestructureColumnTest, DropIndexedColumnDropsItsIndexAndKeepsRowids) {
    const auto ids = rowids();
    dropColumn(folder(), "Engines.DB", "Name");
    const TableDef d = def();
    EXPECT_EQ(d.fieldIndex("Name"), -1);
    EXPECT_TRUE(d.indexes.isEmpty());
    EXPECT_EQ(d.primaryKey, QStringList({"IDNumber"}));
    EXPECT_EQ(sqlIndexes(), QStringList({"Engines.PRIMARY"}));
    EXPECT_EQ(rowids(), ids);
    auto t = open("Engines.DB");
    EXPECT_EQ(column(*t, "Power"), QStringList({"100", "200", "300"}));
}

// Without IDNumber the table has no primary key, but ByName survives and can still order the
// cursor.
TEST_F(RestructureColumnTest, DropKeyColumnLeavesTheTableWithoutPrimaryKey) {
    dropColumn(folder(), "Engines.DB", "IDNumber");
    const TableDef d = def();
    EXPECT_TRUE(d.primaryKey.isEmpty());
    ASSERT_EQ(d.indexes.size(), 1);
    EXPECT_EQ(d.indexes[0].fields, QStringList({"Name"}));
    EXPECT_EQ(sqlIndexes(), QStringList({"ByName"}));
    auto t = open("Engines.DB");
    t->setIndexName("ByName");
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
}

// A name that is not a column raises, and a table whose only column is the one named keeps it: the
// definition still has one field after the refused drop.
TEST_F(RestructureColumnTest, DropRefusesAMissingOrTheOnlyColumn) {
    EXPECT_THROW(dropColumn(folder(), "Engines.DB", "Nothing"), EDatabaseError);
    TableDef single;
    single.name = "Single.DB";
    single.fields = {field("Only", FieldKind::Long)};
    create(single);
    EXPECT_THROW(dropColumn(folder(), "Single.DB", "Only"), EDatabaseError);
    EXPECT_EQ(readTableDef(folder(), "Single.DB").fields.size(), 1);
}

// The renamed field keeps its size 20, and ByName now lists EngineName and stays case-insensitive.
TEST_F(RestructureColumnTest, RenameColumnMovesValuesIndexesAndRules) {
    renameColumn(folder(), "Engines.DB", "Name", "EngineName");
    const TableDef d = def();
    ASSERT_NE(d.field("EngineName"), nullptr);
    EXPECT_EQ(d.field("EngineName")->size, 20);
    EXPECT_EQ(d.field("Name"), nullptr);
    ASSERT_EQ(d.indexes.size(), 1);
    EXPECT_EQ(d.indexes[0].fields, QStringList({"EngineName"}));
    EXPECT_TRUE(d.indexes[0].caseInsensitive);
    auto t = open("Engines.DB");
    t->setIndexName("ByName");
    EXPECT_EQ(column(*t, "EngineName"), QStringList({"ME1", "ME2", "ME3"}));
}

// The key follows the rename, so FindKey on 3 still reaches the row with Name ME3.
TEST_F(RestructureColumnTest, RenameKeyColumnKeepsTheKey) {
    renameColumn(folder(), "Engines.DB", "IDNumber", "EngineNo");
    EXPECT_EQ(def().primaryKey, QStringList({"EngineNo"}));
    auto t = open("Engines.DB");
    ASSERT_TRUE(t->FindKey({3}));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "ME3");
}

// A rename that only changes letter case is allowed and keeps the field at position 2; "name" is
// refused because it matches Name ignoring case, and so is a source column that does not exist.
TEST_F(RestructureColumnTest, RenameChangesLetterCaseButRefusesATakenName) {
    renameColumn(folder(), "Engines.DB", "Power", "POWER");
    EXPECT_NE(def().fieldIndex("POWER"), -1);
    EXPECT_EQ(def().fields[2].name, "POWER");
    EXPECT_THROW(renameColumn(folder(), "Engines.DB", "POWER", "name"), EDatabaseError);
    EXPECT_THROW(renameColumn(folder(), "Engines.DB", "Nothing", "Other"), EDatabaseError);
}

// The copy takes the kind Alpha and size 20 of Name and its three values, and Name keeps them too;
// a target that matches Power ignoring case raises.
TEST_F(RestructureColumnTest, CopyColumnHoldsTheOldValuesWithTheSameKind) {
    copyColumn(folder(), "Engines.DB", "Name", "OldName");
    const TableDef d = def();
    ASSERT_NE(d.field("OldName"), nullptr);
    EXPECT_EQ(d.field("OldName")->kind, FieldKind::Alpha);
    EXPECT_EQ(d.field("OldName")->size, 20);
    auto t = open("Engines.DB");
    EXPECT_EQ(column(*t, "OldName"), QStringList({"ME1", "ME2", "ME3"}));
    EXPECT_EQ(column(*t, "Name"), QStringList({"ME1", "ME2", "ME3"}));
    EXPECT_THROW(copyColumn(folder(), "Engines.DB", "Name", "power"), EDatabaseError);
}

// Columns are matched by name: Power moves to the front with its values, IDNumber stays the key,
// Cylinders is new and empty, and Name is dropped together with ByName, so no index remains; the
// rowids are kept.
TEST_F(RestructureColumnTest, RestructureTableKeepsColumnsByNameWhateverTheirPosition) {
    TableDef to;
    to.name = "Engines.DB";
    to.fields = {field("Power", FieldKind::Number), field("IDNumber", FieldKind::Long),
                 field("Cylinders", FieldKind::Short)};
    to.primaryKey = {"IDNumber"};
    const auto ids = rowids();
    restructureTable(folder(), "Engines.DB", to);
    const TableDef d = def();
    ASSERT_EQ(d.fields.size(), 3);
    EXPECT_EQ(d.fields[0].name, "Power");
    EXPECT_EQ(d.fields[2].kind, FieldKind::Short);
    EXPECT_TRUE(d.indexes.isEmpty());
    EXPECT_EQ(rowids(), ids);
    auto t = open("Engines.DB");
    EXPECT_EQ(column(*t, "Power"), QStringList({"100", "200", "300"}));
    EXPECT_EQ(column(*t, "Cylinders"), QStringList({"", "", ""}));
}

// Two names that differ only in case, or a primary key naming a field that is not listed, raise,
// and the table keeps its six fields.
TEST_F(RestructureColumnTest, RestructureTableRefusesAnInconsistentStructure) {
    TableDef to;
    to.name = "Engines.DB";
    to.fields = {field("A", FieldKind::Long), field("a", FieldKind::Long)};
    EXPECT_THROW(restructureTable(folder(), "Engines.DB", to), EDatabaseError);
    to.fields = {field("A", FieldKind::Long)};
    to.primaryKey = {"B"};
    EXPECT_THROW(restructureTable(folder(), "Engines.DB", to), EDatabaseError);
    EXPECT_EQ(def().fields.size(), 6);
}

// The name is given without .DB and the file is created as MeanReportData.DB. Replacing it empties
// the table and adds Pcomp, and a cursor left open across the replace sees both after Refresh.
TEST_F(RestructureColumnTest, CreateOrReplaceCreatesAMissingTableAndReplacesAnExistingOne) {
    TableDef report;
    report.name = "MeanReportData";
    report.fields = {field("MeasureKey", FieldKind::Long), field("Pmax", FieldKind::Alpha, 10)};
    createOrReplaceTable(folder(), report);
    EXPECT_TRUE(tableExists(folder(), "MeanReportData.DB"));
    {
        auto t = open("MeanReportData");
        t->Append();
        t->FieldByName("MeasureKey").setAsInteger(7);
        ASSERT_TRUE(t->Post());
    }
    auto watcher = open("MeanReportData");
    report.fields.append(field("Pcomp", FieldKind::Alpha, 10));
    createOrReplaceTable(folder(), report);
    EXPECT_EQ(readTableDef(folder(), "MeanReportData.DB").fields.size(), 3);
    watcher->Refresh();
    EXPECT_TRUE(watcher->IsEmpty());
    EXPECT_NE(watcher->FindField("Pcomp"), nullptr);
}

TEST_F(RestructureColumnTest, NamesThatNeedQuotingAreSafeEverywhere) {
    TableDef group;
    group.name = "Group.DB"; // an SQL keyword as the table's name
    group.fields = {field("Order", FieldKind::Long), field("Select", FieldKind::Alpha, 10)};
    group.primaryKey = {"Order"};
    create(group);
    // A column name with quotes, a percent sign and an SQL word; it is added, copied to "Where",
    // indexed with Select, and still read and written by name afterwards.
    const QString odd = "Wear \"A\" % DROP";
    addColumn(folder(), "Group.DB", field(odd, FieldKind::Number));
    copyColumn(folder(), "Group.DB", odd, "Where");
    IndexDef ix;
    ix.name = "Index \"1\"";
    ix.fields = {odd, "Select"};
    addIndex(folder(), "Group.DB", ix);
    renameColumn(folder(), "Group.DB", "Order", "From");
    dropColumn(folder(), "Group.DB", "Select"); // indexed: the copy way
    const TableDef d = readTableDef(folder(), "Group.DB");
    QStringList names;
    for (const FieldDef& f : d.fields)
        names.append(f.name);
    // After the drop the index keeps only the column that still exists, and the primary key
    // follows the rename from Order to From.
    EXPECT_EQ(names, QStringList({"From", odd, "Where"}));
    EXPECT_EQ(d.primaryKey, QStringList({"From"}));
    ASSERT_EQ(d.indexes.size(), 1);
    EXPECT_EQ(d.indexes[0].fields, QStringList({odd}));
    auto t = open("Group.DB");
    t->Append();
    t->FieldByName("From").setAsInteger(1);
    t->FieldByName(odd).setAsFloat(2.5);
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(column(*t, odd), QStringList({"2.5"}));
}

} // namespace platform::db::test
