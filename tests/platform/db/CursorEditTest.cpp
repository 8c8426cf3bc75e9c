/*
 * Exercises Table cursors editing, posting, refreshing and validating rows, on tables created in
 * the TableTest fixture's folder. Each test creates a table, opens one or more cursors on it,
 * writes through Edit, Append or Insert followed by Post, and checks the result through the same
 * or another cursor, Lookup or RecordCount. The two-cursor tests show that a cursor keeps the row
 * as it read it until Edit, Refresh or rereadField reads it again. The validation tests expect
 * EFieldError, EKeyViolation or EDatabaseError and check that a failed Post leaves the cursor in
 * its edit state.
 */
#include "TableFixture.h"

#include <QFileInfo>

namespace platform::db::test {

using CursorEditTest = TableTest;

TEST_F(CursorEditTest, TwoCursorsEditDifferentFieldsOfOneRow) {
    create(enginesDef());
    Session s1("one"), s2("two");
    // Each cursor has its own session, so both edits of the same row are pending at once.
    Table a(&s1), b(&s2);
    for (Table* t : {&a, &b}) {
        t->setDatabaseName(folder());
        t->setTableName("Engines");
    }
    a.Open();
    addEngines(a, {{1, "ME1", 100}});
    b.Open();
    ASSERT_TRUE(b.FindKey({1}));
    a.Edit();
    b.Edit();
    a.FieldByName("Name").setAsString("Main");
    b.FieldByName("Power").setAsFloat(250);
    ASSERT_TRUE(a.Post());
    // Both posts succeed, and neither undoes the other's field, because Post writes only the
    // fields its cursor changed.
    ASSERT_TRUE(b.Post());
    a.Refresh();
    EXPECT_EQ(a.FieldByName("Name").AsString(), "Main");
    EXPECT_EQ(a.FieldByName("Power").AsFloat(), 250.0);
}

TEST_F(CursorEditTest, EditReReadsTheRowAndPostWritesOnlyChangedFields) {
    create(enginesDef());
    auto a = open("Engines.DB");
    auto b = open("Engines.DB");
    addEngines(*a, {{1, "ME1", 100}});
    // b was opened before the row existed, so it must refresh to find it.
    b->Refresh();
    ASSERT_TRUE(b->FindKey({1}));
    EXPECT_EQ(b->FieldByName("Power").AsFloat(), 100.0);
    a->Edit();
    a->FieldByName("Power").setAsFloat(300);
    ASSERT_TRUE(a->Post());
    // After a's post, b still shows 100.
    EXPECT_EQ(b->FieldByName("Power").AsFloat(), 100.0) << "the cursor's row is as it read it";
    b->Edit();
    EXPECT_EQ(b->FieldByName("Power").AsFloat(), 300.0) << "Edit reads the row again";
    b->Cancel();
}

// Rows sort 2, 3, 4; after key 3 is added, b stays on key 4 and not on the second row, which would
// now be key 3.
TEST_F(CursorEditTest, RefreshSeesOtherCursorsRowsAndKeepsThePositionByKey) {
    create(enginesDef());
    auto a = open("Engines.DB");
    auto b = open("Engines.DB");
    addEngines(*a, {{2, "b", 1}, {4, "d", 1}});
    b->Refresh();
    EXPECT_EQ(b->RecordCount(), 2);
    ASSERT_TRUE(b->FindKey({4}));
    addEngines(*a, {{3, "c", 1}});
    b->Refresh();
    EXPECT_EQ(b->FieldByName("IDNumber").AsInteger(), 4);
    EXPECT_EQ(b->RecordCount(), 3);
    b->Prior();
    EXPECT_EQ(b->FieldByName("IDNumber").AsInteger(), 3);
    ASSERT_TRUE(a->FindKey({3}));
    ASSERT_TRUE(a->Delete());
    b->Refresh();
    // After Prior, b was on key 3; once a deletes it, Refresh moves b to key 4.
    EXPECT_EQ(b->FieldByName("IDNumber").AsInteger(), 4) << "a deleted row gives its successor";
}

TEST_F(CursorEditTest, RefreshAtTheEndLetsTheScanGoOnToNewRows) {
    create(enginesDef());
    auto a = open("Engines.DB");
    auto b = open("Engines.DB");
    addEngines(*a, {{1, "a", 1}});
    b->Refresh();
    b->Next();
    // b went past its only row.
    ASSERT_TRUE(b->Eof());
    addEngines(*a, {{2, "b", 1}});
    b->Refresh();
    // Refresh clears Eof once a has added a row, so the next Next reaches key 2.
    EXPECT_FALSE(b->Eof());
    b->Next();
    EXPECT_EQ(b->FieldByName("IDNumber").AsInteger(), 2);
}

// A field another cursor wrote is read again alone: the rest of the row stays as this cursor read it.
TEST_F(CursorEditTest, RereadFieldReadsOnlyThatFieldAgain) {
    TableDef def;
    def.name = "Curves.DB";
    def.fields = {field("ID", FieldKind::Long), field("Label", FieldKind::Alpha, 10),
                  field("Curve", FieldKind::Memo)};
    def.primaryKey = {"ID"};
    create(def);
    auto reader = open("Curves.DB");
    reader->Append();
    reader->FieldByName("ID").setAsInteger(1);
    reader->FieldByName("Label").setAsString("old");
    reader->FieldByName("Curve").setAsString("1\r\n2");
    ASSERT_TRUE(reader->Post());
    // The memo keeps its CR LF line break as written.
    ASSERT_EQ(reader->FieldByName("Curve").AsString(), "1\r\n2");
    ASSERT_EQ(reader->FieldByName("Label").AsString(), "old");
    auto writer = open("Curves.DB");
    writer->Edit();
    writer->FieldByName("Label").setAsString("new");
    writer->FieldByName("Curve").setAsString("3\r\n4");
    ASSERT_TRUE(writer->Post());

    reader->rereadField("Curve");
    EXPECT_EQ(reader->FieldByName("Curve").AsString(), "3\r\n4");
    // Only Curve was read again, so Label keeps the "old" value this cursor read, though the
    // writer stored "new".
    EXPECT_EQ(reader->FieldByName("Label").AsString(), "old");
    reader->rereadField("Label");
    EXPECT_EQ(reader->FieldByName("Label").AsString(), "new");
    EXPECT_THROW(reader->rereadField("Missing"), EDatabaseError);

    // Without a current row it reads the cursor's first row, as Refresh does.
    auto empty = open("Curves.DB");
    // The filter ID = 2 leaves this cursor with no rows until the writer appends ID 2 below.
    empty->setFilter("ID = 2");
    empty->setFiltered(true);
    ASSERT_TRUE(empty->IsEmpty());
    writer->Append();
    writer->FieldByName("ID").setAsInteger(2);
    writer->FieldByName("Curve").setAsString("5");
    ASSERT_TRUE(writer->Post());
    empty->rereadField("Curve");
    EXPECT_EQ(empty->FieldByName("Curve").AsString(), "5");
}

TEST_F(CursorEditTest, RecordCountFollowsWritesOfOtherCursorsInThisProcess) {
    create(enginesDef());
    auto a = open("Engines.DB");
    auto b = open("Engines.DB");
    // b sees a's inserts and deletes without a Refresh.
    EXPECT_EQ(b->RecordCount(), 0);
    addEngines(*a, {{1, "a", 1}, {2, "b", 1}});
    EXPECT_EQ(b->RecordCount(), 2);
    ASSERT_TRUE(a->Delete());
    EXPECT_EQ(b->RecordCount(), 1);
}

TEST_F(CursorEditTest, RefreshPostsAModifiedEditElseCancels) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    t->Edit();
    t->FieldByName("Name").setAsString("changed");
    // The modified edit is posted, not dropped, and the cursor returns to Browse.
    t->Refresh();
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(t->Lookup("IDNumber", {1}, "Name").toString(), "changed");
    t->Append();
    t->Refresh();
    // An Append with no field set is cancelled by Refresh, leaving one row.
    EXPECT_EQ(t->RecordCount(), 1) << "an untouched new row is dropped";
}

TEST_F(CursorEditTest, AlphaIsCutToItsSizeInCharacters) {
    TableDef def = enginesDef();
    def.fields[1].size = 5;
    create(def);
    auto t = open("Engines.DB");
    // Size 5 counts characters: "ÄÖÜßéabc" keeps "ÄÖÜßé", and six emoji, two UTF-16 units each,
    // keep five.
    addEngines(*t, {{1, "ÄÖÜßéabc", 1}, {2, "😀😀😀😀😀😀", 1}, {3, "abc", 1}});
    EXPECT_EQ(column(*t, "Name"), QStringList({"ÄÖÜßé", "😀😀😀😀😀", "abc"}));
}

TEST_F(CursorEditTest, RequiredDefaultMinimumMaximum) {
    TableDef def = enginesDef();
    // Name is required; Power defaults to 75.5 within 0..1000; Active defaults to true.
    def.fields[1].required = true;
    def.fields[2].defaultValue = 75.5;
    def.fields[2].minimum = 0.0;
    def.fields[2].maximum = 1000.0;
    def.fields[3].defaultValue = true;
    create(def);
    auto t = open("Engines.DB");
    double powerSeenByHandler = -1;
    t->setOnNewRecord([&](Table& tab) { powerSeenByHandler = tab.FieldByName("Power").AsFloat(); });
    t->Append();
    // Defaults are set before the OnNewRecord handler runs.
    EXPECT_EQ(powerSeenByHandler, 75.5) << "OnNewRecord sees the defaults";
    EXPECT_TRUE(t->FieldByName("Active").AsBoolean());
    t->FieldByName("IDNumber").setAsInteger(1);
    try {
        // Post throws here, so FAIL is reached only if it returns.
        EXPECT_TRUE(t->Post());
        FAIL() << "a blank required field must not post";
    } catch (const EFieldError& e) {
        EXPECT_TRUE(e.message().contains("\"Name\"")) << e.message().toStdString();
    }
    // The failed post keeps the insert, so the row can be corrected and posted again.
    EXPECT_EQ(t->State(), DataSetState::Insert);
    t->FieldByName("Name").setAsString("x");
    t->FieldByName("Power").setAsFloat(1000.5);
    try {
        EXPECT_TRUE(t->Post());
        FAIL() << "above the maximum";
    } catch (const EFieldError& e) {
        EXPECT_TRUE(e.message().contains("\"Power\"") && e.message().contains("maximum"))
            << e.message().toStdString();
    }
    t->FieldByName("Power").setAsFloat(-1);
    EXPECT_THROW((void)t->Post(), EFieldError);
    t->FieldByName("Power").setAsFloat(1000);
    // The limits are inclusive: exactly 1000 posts, while 1000.5 and -1 do not.
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(t->RecordCount(), 1);
    // The rules are in the file: a cursor without declarations applies them too.
    auto plain = open("Engines.DB");
    plain->Append();
    plain->FieldByName("IDNumber").setAsInteger(2);
    EXPECT_EQ(plain->FieldByName("Power").AsFloat(), 75.5);
    // Name is blank, so the rule stored in the file rejects the row.
    EXPECT_THROW((void)plain->Post(), EFieldError);
}

TEST_F(CursorEditTest, BlankIsDistinctFromZeroEmptyAndFalse) {
    create(enginesDef());
    auto t = open("Engines.DB");
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    t->FieldByName("Name").setAsString("");
    t->FieldByName("Power").setAsFloat(0);
    t->FieldByName("Active").setAsBoolean(false);
    ASSERT_TRUE(t->Post());
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(2);
    ASSERT_TRUE(t->Post());
    auto u = open("Engines.DB");
    ASSERT_TRUE(u->FindKey({1}));
    for (const char* name : {"Name", "Power", "Active"})
        EXPECT_FALSE(u->FieldByName(name).IsNull()) << name;
    // Built was never set, so it stays blank even in the row where the other fields were set.
    EXPECT_TRUE(u->FieldByName("Built").IsNull());
    ASSERT_TRUE(u->FindKey({2}));
    for (const char* name : {"Name", "Power", "Active"})
        EXPECT_TRUE(u->FieldByName(name).IsNull()) << name;
    // A blank field reads as 0 and as an empty string, so IsNull is the only way to tell blank
    // from zero.
    EXPECT_EQ(u->FieldByName("Power").AsFloat(), 0.0);
    EXPECT_EQ(u->FieldByName("Name").AsString(), "");
    u->Edit();
    u->FieldByName("Power").setAsFloat(5);
    // Clear after a set returns the field to blank.
    u->FieldByName("Power").Clear();
    ASSERT_TRUE(u->Post());
    EXPECT_TRUE(u->FieldByName("Power").IsNull());
}

TEST_F(CursorEditTest, LargeMemoAndBytesRoundTrip) {
    TableDef def = enginesDef();
    def.fields.append(field("Picture", FieldKind::Blob));
    create(def);
    auto t = open("Engines.DB");
    QStringList lines;
    for (int i = 0; i < 3600; ++i)
        lines.append(QString::number(i * 0.125, 'f', 3));
    const QString curve = lines.join("\r\n");
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 256));
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    t->FieldByName("Notes").setAsString(curve);
    t->FieldByName("Picture").setAsBytes(bytes);
    ASSERT_TRUE(t->Post());
    auto u = open("Engines.DB");
    // A freshly opened cursor is already on its first row, so no First is needed.
    EXPECT_EQ(u->FieldByName("Notes").AsString(), curve);
    EXPECT_EQ(u->FieldByName("Picture").AsBytes(), bytes);
}

TEST_F(CursorEditTest, KeyViolationIsAClearErrorAndKeepsTheInsert) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    try {
        EXPECT_TRUE(t->Post());
        FAIL() << "a second row with key 1";
    } catch (const EKeyViolation& e) {
        // The message names the key field and its value.
        EXPECT_TRUE(e.message().contains("IDNumber = 1")) << e.message().toStdString();
    }
    EXPECT_EQ(t->State(), DataSetState::Insert);
    t->Cancel();
    // Cancel drops the rejected row; the table keeps its one row.
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(CursorEditTest, ABlankKeyIsAValueThatMayExistOnce) {
    create(enginesDef());
    auto t = open("Engines.DB");
    t->Append();
    t->FieldByName("Name").setAsString("first");
    ASSERT_TRUE(t->Post());
    t->Append();
    t->FieldByName("Name").setAsString("second");
    // A blank key counts as a value: a second row with a blank IDNumber violates the key.
    EXPECT_THROW((void)t->Post(), EKeyViolation);
    t->FieldByName("IDNumber").setAsInteger(2);
    ASSERT_TRUE(t->Post());
    t->Edit();
    t->FieldByName("IDNumber").Clear();
    EXPECT_THROW((void)t->Post(), EKeyViolation) << "an edit may not make a second blank key either";
    t->Cancel();
    // FindKey with a null variant finds the row whose key is blank.
    ASSERT_TRUE(t->FindKey({QVariant()}));
    t->Edit();
    t->FieldByName("Name").setAsString("still first");
    EXPECT_TRUE(t->Post()) << "the row with the blank key can be edited";
}

TEST_F(CursorEditTest, DeleteMovesToTheNextRowOrTheLastAtEof) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}, {3, "c", 1}});
    ASSERT_TRUE(t->FindKey({2}));
    ASSERT_TRUE(t->Delete());
    // Deleting key 2 moves the cursor to key 3.
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 3);
    EXPECT_FALSE(t->Eof());
    ASSERT_TRUE(t->Delete());
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1);
    // Deleting the last row moves the cursor back to key 1 and sets Eof.
    EXPECT_TRUE(t->Eof());
    // The usual loop: delete every row while not at the end.
    addEngines(*t, {{5, "e", 1}, {6, "f", 1}});
    t->First();
    // Works because each Delete leaves the cursor on the next row, and deleting the last one sets
    // Eof.
    while (!t->Eof())
        EXPECT_TRUE(t->Delete());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->IsEmpty());
    // Delete on an empty table throws.
    EXPECT_THROW((void)t->Delete(), EDatabaseError);
}

TEST_F(CursorEditTest, EmptyTableAndEditOnEmptyAppends) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    t->EmptyTable();
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
    t->Edit();
    // Edit on an empty table starts an insert.
    EXPECT_EQ(t->State(), DataSetState::Insert);
    t->Cancel();
}

TEST_F(CursorEditTest, SettingAFieldOutsideEditModeFails) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    // A field can be set only while editing or inserting.
    EXPECT_THROW(t->FieldByName("Name").setAsString("x"), EDatabaseError);
    t->Edit();
    EXPECT_THROW(t->FieldByName("Power").setAsString("1,5"), EFieldError) << "a comma is not a decimal point";
    EXPECT_THROW(t->FieldByName("Built").setAsString("not a date"), EFieldError);
    // Dates are read as ISO text; 2024-02-29 is a valid leap day.
    t->FieldByName("Built").setAsString("2024-02-29");
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(t->FieldByName("Built").AsDateTime().date(), QDate(2024, 2, 29));
}

TEST_F(CursorEditTest, CancelOfAnInsertReturnsToTheRowBefore) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    ASSERT_TRUE(t->FindKey({1}));
    t->Insert();
    // IDNumber has no default, so the new row starts blank.
    EXPECT_TRUE(t->FieldByName("IDNumber").IsNull()) << "a new row starts blank";
    t->FieldByName("IDNumber").setAsInteger(9);
    t->Cancel();
    // Cancel returns the cursor to key 1, where Insert started.
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1);
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(CursorEditTest, CloseDropsAPendingEdit) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}});
    t->Edit();
    t->FieldByName("Name").setAsString("lost");
    t->Close();
    t->Open();
    // Reopening reads the stored "a", not the dropped "lost".
    EXPECT_EQ(t->FieldByName("Name").AsString(), "a");
}

TEST_F(CursorEditTest, AutoIncrementFieldsNumberNewRows) {
    TableDef def;
    def.name = "ErrLog.DB";
    def.fields = {field("ID", FieldKind::AutoInc), field("Message", FieldKind::Memo)};
    def.primaryKey = {"ID"};
    create(def);
    auto t = open("ErrLog.DB");
    for (const char* m : {"one", "two"}) {
        t->Append();
        t->FieldByName("Message").setAsString(m);
        ASSERT_TRUE(t->Post());
    }
    // After Post the cursor stays on the new row, numbered 2.
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 2);
    t->First();
    EXPECT_EQ(t->FieldByName("ID").AsInteger(), 1);
}

TEST_F(CursorEditTest, MovingPostsAModifiedEdit) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    t->First();
    t->Edit();
    t->FieldByName("Name").setAsString("A");
    t->Next();
    EXPECT_EQ(t->State(), DataSetState::Browse);
    // Leaving the row with Next posted the pending change.
    EXPECT_EQ(t->Lookup("IDNumber", {1}, "Name").toString(), "A");
}

} // namespace platform::db::test
