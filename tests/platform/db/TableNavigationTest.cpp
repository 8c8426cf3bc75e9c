/*
 * Tests how a cursor moves over the Engines table: the edges of empty and one-row tables, primary
 * and secondary index orders in both directions, blank keys, key searches and ranges, MoveBy's
 * counts and a table with no key. Each test builds the table from a fixture definition, opens a
 * cursor, adds rows through addEngines and compares the values that column reads in the cursor's
 * order. The last test opens a fresh cursor for each kind of first look, so no look sees another's
 * moves.
 */
#include "TableFixture.h"

namespace platform::db::test {

using NavigationTest = TableTest;

TEST_F(NavigationTest, EmptyTableIsAtBothEnds) {
    create(enginesDef());
    auto t = open("Engines.DB");
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->IsEmpty());
    EXPECT_EQ(t->RecordCount(), 0);
    t->Next();
    EXPECT_TRUE(t->Eof());
    t->Last();
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->Bof());
    // With no rows there is nowhere to go, so MoveBy(3) reports 0 rows moved and every field reads
    // as null.
    EXPECT_EQ(t->MoveBy(3), 0);
    EXPECT_TRUE(t->FieldByName("Name").IsNull());
}

TEST_F(NavigationTest, OneRowEdges) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "ME1", 100}});
    t->First();
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    t->Next();
    EXPECT_TRUE(t->Eof());
    // Next past the single row sets Eof but leaves the cursor on that row, and Prior back sets Bof
    // on the same row.
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1) << "Eof stays on the last row";
    t->Prior();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1);
}

TEST_F(NavigationTest, PrimaryOrderWhateverTheInsertOrder) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{3, "c", 1}, {1, "a", 1}, {10, "J", 1}, {2, "B", 1}});
    // The rows were inserted as 3, 1, 10, 2; the order is numeric, so 10 comes last rather than
    // right after 1 as text would sort.
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"1", "2", "3", "10"}));
    EXPECT_EQ(t->RecordCount(), 4);
    t->Last();
    QStringList backwards;
    // Prior on the first row sets Bof, so the loop reads row 1 before it stops.
    while (!t->Bof()) {
        backwards.append(t->FieldByName("IDNumber").AsString());
        t->Prior();
    }
    EXPECT_EQ(backwards, QStringList({"10", "3", "2", "1"}));
}

TEST_F(NavigationTest, SecondaryCaseInsensitiveAndDescendingIndexes) {
    create(enginesWithPowerIndex());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "charlie", 30}, {2, "Alpha", 10}, {3, "bravo", 30}, {4, "Delta", 20}});
    t->setIndexName("ByName");
    // A byte sort would put Alpha and Delta before the lower-case names; this index ignores case.
    EXPECT_EQ(column(*t, "Name"), QStringList({"Alpha", "bravo", "charlie", "Delta"}));
    t->setIndexName("ByPowerDesc");
    // Equal powers keep the primary key's direction of the index: descending.
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"3", "1", "4", "2"}));
    t->setIndexName("");
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"1", "2", "3", "4"}));
    // A failed index change throws and leaves the primary order, so IndexName stays empty.
    EXPECT_THROW(t->setIndexName("NoSuchIndex"), EDatabaseError);
    EXPECT_EQ(t->IndexName(), "");
    t->setIndexFieldNames("Power;IDNumber");
    // Power ascends and IDNumber breaks the tie: 10 gives 2, 20 gives 4, then 30 gives 1 before 3.
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"2", "4", "1", "3"}));
}

TEST_F(NavigationTest, BlankKeysSortFirstAndAreWalkedBothWays) {
    create(enginesDef());
    auto t = open("Engines.DB");
    t->setIndexName("ByName");
    addEngines(*t, {{1, "b", 1}, {2, "a", 1}});
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(3);
    ASSERT_TRUE(t->Post()); // Name blank
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(4);
    ASSERT_TRUE(t->Post());
    // Rows 3 and 4 have no Name, sort ahead of "a" and tie by IDNumber, the index's second field;
    // the backwards walk is the exact reverse.
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"3", "4", "2", "1"}));
    t->Last();
    QStringList back;
    while (!t->Bof()) {
        back.append(t->FieldByName("IDNumber").AsString());
        t->Prior();
    }
    EXPECT_EQ(back, QStringList({"1", "2", "4", "3"}));
}

TEST_F(NavigationTest, CaseInsensitiveIndexFindsWhateverTheCase) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "Alpha", 1}, {2, "bravo", 1}});
    t->setIndexName("ByName");
    EXPECT_EQ(t->indexFields(), QStringList({"Name", "IDNumber"}));
    // ALPHA finds Alpha because the index compares without case; B lands on bravo, the first name
    // at or after it, and the range a .. ALPHA holds only Alpha.
    ASSERT_TRUE(t->FindKey({"ALPHA"}));
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 1);
    t->FindNearest({"B"});
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
    t->SetRange({"a"}, {"ALPHA"});
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(NavigationTest, DescendingIndexRangeAndNearestFollowTheIndexOrder) {
    create(enginesWithPowerIndex());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 10}, {2, "b", 20}, {3, "c", 30}, {4, "d", 40}});
    t->setIndexName("ByPowerDesc");
    // The index runs 40, 30, 20, 10; 25 falls between 30 and 20, so the nearest row going down is
    // 20.
    t->FindNearest({25.0});
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 20.0) << "the first row at or after 25 going down";
    // The range is given high to low, in the index's own direction.
    t->SetRange({30.0}, {20.0});
    EXPECT_EQ(column(*t, "Power"), QStringList({"30", "20"}));
}

TEST_F(NavigationTest, MoveByCountsRowsMovedAndStopsAtTheEnds) {
    create(enginesDef());
    auto t = open("Engines.DB");
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}, {3, "c", 1}, {4, "d", 1}});
    t->First();
    EXPECT_EQ(t->MoveBy(2), 2);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 3);
    // From row 3, +5 moves only to row 4 and sets Eof, so it counts 1; -9 from row 2 likewise
    // counts -1 and sets Bof.
    EXPECT_EQ(t->MoveBy(5), 1);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->MoveBy(-2), -2);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
    EXPECT_EQ(t->MoveBy(-9), -1);
    EXPECT_TRUE(t->Bof());
}

TEST_F(NavigationTest, TableWithoutKeyKeepsInsertionOrder) {
    TableDef def = enginesDef();
    // Without a primary key or index the rows keep the order they were inserted in, and FindKey
    // has no key to search, so it throws.
    def.primaryKey.clear();
    def.indexes.clear();
    create(def);
    auto t = open("Engines.DB");
    addEngines(*t, {{3, "c", 1}, {1, "a", 1}, {2, "b", 1}});
    EXPECT_EQ(column(*t, "IDNumber"), QStringList({"3", "1", "2"}));
    EXPECT_THROW(t->FindKey({1}), EDatabaseError);
}

} // namespace platform::db::test

namespace platform::db::test {

using FreshCursorTest = ThreeEnginesTest;

// Open stands on the first row whatever looks at the cursor first; a search that fails leaves it there, and
// a change of order keeps it.
TEST_F(FreshCursorTest, StandsOnItsFirstRowWhateverLooksFirst) {
    const auto id = [](Table& c) { return c.FieldByName("IDNumber").AsInteger(); };
    // Each entry names a look and holds the checks run as the first call on a freshly opened
    // cursor.
    const std::vector<std::pair<const char*, std::function<void(Table&)>>> looks = {
        {"Eof",
         [&](Table& c) {
             EXPECT_FALSE(c.Eof());
             EXPECT_EQ(id(c), 1);
         }},
        {"Bof",
         [&](Table& c) {
             EXPECT_TRUE(c.Bof());
             EXPECT_EQ(id(c), 1);
         }},
        {"IsEmpty", [&](Table& c) { EXPECT_FALSE(c.IsEmpty()); }},
        {"a field", [&](Table& c) { EXPECT_EQ(c.FieldByName("Name").AsString(), "Main"); }},
        {"Next",
         [&](Table& c) {
             c.Next();
             EXPECT_EQ(id(c), 2);
         }},
        {"Prior",
         [&](Table& c) {
             c.Prior();
             EXPECT_TRUE(c.Bof());
             EXPECT_EQ(id(c), 1);
         }},
        {"RecNo", [&](Table& c) { EXPECT_EQ(c.RecNo(), 1); }},
        {"a bookmark",
         [&](Table& c) {
             const Bookmark mark = c.GetBookmark();
             c.Last();
             // A bookmark taken before any move still leads back to row 1 after Last.
             c.GotoBookmark(mark);
             EXPECT_EQ(id(c), 1);
         }},
        {"Edit",
         [&](Table& c) {
             c.Edit();
             EXPECT_EQ(c.State(), DataSetState::Edit);
             EXPECT_EQ(c.FieldByName("Power").AsFloat(), 7000);
             c.Cancel();
         }},
        {"Append and Cancel",
         [&](Table& c) {
             c.Append();
             c.Cancel();
             EXPECT_EQ(id(c), 1);
         }},
        {"a failed Locate",
         [&](Table& c) {
             EXPECT_FALSE(c.Locate("Name", "Stern"));
             EXPECT_EQ(id(c), 1);
         }},
        {"a new order",
         [&](Table& c) {
             c.setIndexFieldNames("Power");
             EXPECT_EQ(id(c), 1);
         }},
        {"Delete",
         [&](Table& c) {
             // Delete stays last in the list: it removes row 1 from the file, and any cursor
             // opened after it would start on row 2.
             ASSERT_TRUE(c.Delete());
             EXPECT_EQ(id(c), 2);
             // t is the fixture's own cursor: the row deleted through another cursor is gone for
             // it too.
             EXPECT_FALSE(t->FindKey({1}));
         }},
    };
    for (const auto& [look, check] : looks) {
        SCOPED_TRACE(look);
        check(*open("Engines.DB"));
    }
}

} // namespace platform::db::test
