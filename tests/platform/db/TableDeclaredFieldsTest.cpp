/*
 * Tests how a Table cursor uses a TableDef given through setFieldDefs. Declared fields narrow what
 * a cursor shows. A declared column that an older file lacks reads blank and refuses writes.
 * Fields declared before Open stay the same objects, with their handlers, across Close and Open.
 * CreateTable builds a file from the declaration, and addFieldFromFile brings in a column added
 * after the cursor opened. Each test except the CreateTable one first creates its table in the
 * fixture's temporary folder.
 */
#include "TableFixture.h"

namespace platform::db::test {

using TableDeclaredFieldsTest = TableTest;

TEST_F(TableDeclaredFieldsTest, DeclaredFieldsAreExactlyTheFieldsShown) {
    create(enginesDef());
    TableDef declared = enginesDef();
    // The higher index goes first so that index 4 is still Built; removing 4 first would shift
    // Notes down and leave nothing at index 5.
    declared.fields.removeAt(5); // Notes
    declared.fields.removeAt(4); // Built
    auto t = open("Engines.DB", declared);
    EXPECT_EQ(t->fieldNames(), QStringList({"IDNumber", "Name", "Power", "Active"}));
    EXPECT_EQ(t->FindField("Notes"), nullptr);
    // Opened without a declaration, a cursor shows all six columns, so the narrowing above belongs
    // to the cursor and not to the file.
    auto all = open("Engines.DB");
    EXPECT_EQ(all->FieldCount(), 6);
}

TEST_F(TableDeclaredFieldsTest, AColumnMissingFromAnOlderFileReadsBlankAndRefusesWrites) {
    TableDef old = enginesDef();
    // Index 3 of enginesDef is Active, so the file is created with five columns.
    old.fields.removeAt(3); // the file predates "Active"
    create(old);
    {
        auto t = open("Engines.DB");
        addEngines(*t, {{1, "a", 10}});
    }
    // The full declaration names Active, but the file has no such column.
    auto t = open("Engines.DB", enginesDef());
    ASSERT_TRUE(t->Active());
    Field& active = t->FieldByName("Active");
    EXPECT_TRUE(active.isMissing());
    EXPECT_TRUE(active.IsNull());
    EXPECT_FALSE(active.AsBoolean());
    t->Edit();
    try {
        // The cursor is in Edit, so the only thing refusing this write is the missing column; the
        // error must name the field in quotes.
        active.setAsBoolean(true);
        FAIL() << "a write to a missing column must fail";
    } catch (const EFieldError& e) {
        EXPECT_TRUE(e.message().contains("\"Active\"")) << e.message().toStdString();
    }
    // The missing column does not keep the other fields from being posted.
    t->FieldByName("Power").setAsFloat(11);
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 11.0);
}

TEST_F(TableDeclaredFieldsTest, PersistentFieldsKeepTheirHandlersAcrossCloseAndOpen) {
    create(enginesDef());
    Table t;
    t.setDatabaseName(folder());
    t.setTableName("Engines");
    t.setFieldDefs(enginesDef());
    // Fields can be reached from the declaration before Open; this reference is compared with the
    // field found after reopening.
    Field& name = t.FieldByName("Name");
    name.setOnGetText([](Field& f, QString& text, bool) { text = "<" + f.AsString() + ">"; });
    EXPECT_TRUE(name.IsNull()) << "a closed table's field reads blank";
    t.Open();
    addEngines(t, {{1, "x", 1}});
    t.Close();
    t.Open();
    EXPECT_EQ(&t.FieldByName("Name"), &name);
    EXPECT_EQ(name.DisplayText(), "<x>");
}

TEST_F(TableDeclaredFieldsTest, CreateTableFromTheDeclaration) {
    Table t;
    t.setDatabaseName(folder());
    t.setTableName("ShipList");
    EXPECT_FALSE(t.Exists());
    EXPECT_THROW(t.CreateTable(), EDatabaseError) << "nothing declared";
    TableDef def = enginesDef();
    // With the declared name cleared, the file takes its name from setTableName, as the
    // ShipList.DB check below shows.
    def.name.clear();
    t.setFieldDefs(def);
    t.CreateTable();
    EXPECT_TRUE(t.Exists());
    EXPECT_TRUE(QFileInfo::exists(folder() + "/ShipList.DB"));
    t.Open();
    // The declared primary key becomes the cursor's index fields.
    EXPECT_EQ(t.indexFields(), QStringList({"IDNumber"}));
}

TEST_F(TableDeclaredFieldsTest, AddFieldFromFileAfterAColumnWasAdded) {
    create(enginesDef());
    TableDef declared = enginesDef();
    // Drops Notes, the last declared field.
    declared.fields.removeLast();
    auto t = open("Engines.DB", declared);
    {
        Connection c = Connection::open(t->filePath());
        // Another handle adds the column while t is open, so t's fields do not include it yet.
        c.execScript("ALTER TABLE \"Engines\" ADD \"Extra\" NUMERIC");
    }
    // The lookup ignores case: "extra" finds "Extra". The call returns true only when it adds a
    // field, so a second add and an unknown name both give false.
    EXPECT_TRUE(t->addFieldFromFile("extra"));
    EXPECT_FALSE(t->addFieldFromFile("Extra")) << "already there";
    EXPECT_FALSE(t->addFieldFromFile("NoSuchColumn"));
    addEngines(*t, {{1, "a", 1}});
    t->Edit();
    t->FieldByName("Extra").setAsFloat(2.5);
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(t->FieldByName("Extra").AsFloat(), 2.5);
    // The NUMERIC column comes in as a Number field.
    EXPECT_EQ(t->FieldByName("Extra").kind(), FieldKind::Number);
}

} // namespace platform::db::test
