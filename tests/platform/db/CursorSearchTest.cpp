/*
 * Tests the keyed searches of a table cursor on a nine-row table whose primary key is MeasureKey
 * plus CylinderNo: FindKey with whole and partial keys, FindNearest, inclusive key ranges, RecNo
 * under filters and ranges, Locate with its case and prefix options, Lookup, filter texts and
 * bookmarks shared between cursors. SetUp gives each test a freshly filled table and the cursor t,
 * and key() and cyl() report which row a search left it on. Throughout, a failed search is
 * expected to leave the cursor on the row it was on.
 */
#include "TableFixture.h"

namespace platform::db::test {

// MeasData-like table with a composite key.
inline TableDef measDef() {
    TableDef def;
    def.name = "MeasData.DB";
    def.fields = {field("MeasureKey", FieldKind::Long), field("CylinderNo", FieldKind::Short),
                  field("Pmi", FieldKind::Number), field("Source", FieldKind::Alpha, 10)};
    // FindKey, FindNearest and SetRange take their values in this key order, so {2} means
    // MeasureKey 2 with any cylinder and {2, 3} names one row.
    def.primaryKey = {"MeasureKey", "CylinderNo"};
    return def;
}

class CursorSearchTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(measDef());
        t = open("MeasData");
        // Three keys times three cylinders give nine rows, from (1, 1) to (5, 3) in key order; key
        // 3 is deliberately absent for the searches below.
        for (int key : {1, 2, 5})
            for (int cyl = 1; cyl <= 3; ++cyl) {
                t->Append();
                t->FieldByName("MeasureKey").setAsInteger(key);
                t->FieldByName("CylinderNo").setAsInteger(cyl);
                // Pmi encodes the row as key * 10 + cylinder, so key 2 cylinder 3 holds 23, which
                // lets tests identify rows by this column.
                t->FieldByName("Pmi").setAsFloat(key * 10 + cyl);
                // Only cylinder 2 gets the non-ASCII text the Locate cases need; every other row
                // holds "abc".
                t->FieldByName("Source").setAsString(cyl == 2 ? "Straße" : "abc");
                ASSERT_TRUE(t->Post());
            }
    }
    int key() const { return t->FieldByName("MeasureKey").AsInteger(); }
    int cyl() const { return t->FieldByName("CylinderNo").AsInteger(); }
    std::unique_ptr<Table> t;
};

TEST_F(CursorSearchTest, FindKeyFullAndPartial) {
    ASSERT_TRUE(t->FindKey({2, 3}));
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(cyl(), 3);
    ASSERT_TRUE(t->FindKey({5}));
    EXPECT_EQ(cyl(), 1) << "a partial key finds the first row of the group";
    // Three values for a two-field key are an error, not a miss.
    EXPECT_THROW(t->FindKey({1, 2, 3}), EDatabaseError);
}

TEST_F(CursorSearchTest, FailedFindKeyLeavesTheCursorOnItsRow) {
    ASSERT_TRUE(t->FindKey({2, 2}));
    // No row has key 3, so the search fails and must not move off (2, 2).
    EXPECT_FALSE(t->FindKey({3, 1}));
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(cyl(), 2);
}

TEST_F(CursorSearchTest, FindKeyHonoursFilterAndRange) {
    ASSERT_TRUE(t->FindKey({1, 1}));
    // The filter keeps the rows of keys 2 and 5, six of the nine.
    t->setFilter("MeasureKey > 1");
    t->setFiltered(true);
    EXPECT_EQ(t->RecordCount(), 6);
    ASSERT_TRUE(t->FindKey({2, 1}));
    EXPECT_FALSE(t->FindKey({1, 1})) << "the filter excludes the key";
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(cyl(), 1);
    // The search must not clear or change the filter it respected.
    EXPECT_EQ(t->Filter(), "MeasureKey > 1");
    EXPECT_TRUE(t->Filtered());
    t->setFiltered(false);
    // With the filter off, the range keeps the three rows of key 5 and the cursor is on one of
    // them, which is why key() is 5 after the failed search below.
    t->SetRange({5}, {5});
    EXPECT_EQ(t->RecordCount(), 3);
    // (2, 1) exists in the table but lies outside the range, so FindKey fails.
    EXPECT_FALSE(t->FindKey({2, 1}));
    EXPECT_EQ(key(), 5);
}

TEST_F(CursorSearchTest, RecNoCountsUnderFilterAndRange) {
    t->First();
    EXPECT_EQ(t->RecNo(), 1);
    ASSERT_TRUE(t->FindKey({2, 3}));
    // In key order (2, 3) is the sixth row: three rows of key 1, then (2, 1), (2, 2), (2, 3).
    EXPECT_EQ(t->RecNo(), 6);
    // 9 - 6 + 1 = 4: the current row plus the three rows of key 5.
    EXPECT_EQ(t->RecordCount() - t->RecNo() + 1, 4) << "rows from here to the end";
    t->SetRange({2}, {5});
    ASSERT_TRUE(t->FindKey({2, 3}));
    // The range drops the three key-1 rows, so (2, 3) is now third.
    EXPECT_EQ(t->RecNo(), 3);
    t->setIndexName("");
    t->setFilter("CylinderNo = 3");
    t->setFiltered(true);
    t->Last();
    // The filter keeps (1, 3), (2, 3) and (5, 3); an expected 3 means all three count, so the
    // earlier range no longer narrows the rows after the index change.
    EXPECT_EQ(t->RecNo(), 3);
}

TEST_F(CursorSearchTest, FindNearest) {
    // Key 3 does not exist, so the cursor lands on the next key in order, the first row of key 5.
    t->FindNearest({3});
    EXPECT_EQ(key(), 5);
    EXPECT_EQ(cyl(), 1);
    t->FindNearest({2, 2});
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(cyl(), 2);
    // A value past the last key leaves the cursor on the last row, (5, 3), with Eof set.
    t->FindNearest({9});
    EXPECT_EQ(key(), 5);
    EXPECT_EQ(cyl(), 3);
    EXPECT_TRUE(t->Eof());
}

TEST_F(CursorSearchTest, RangesAreInclusiveAndCancelable) {
    // Both ends are inclusive, so keys 1 and 2 give six rows.
    t->SetRange({1}, {2});
    EXPECT_EQ(t->RecordCount(), 6);
    EXPECT_EQ(key(), 1);
    t->Last();
    EXPECT_EQ(key(), 2);
    EXPECT_EQ(cyl(), 3);
    // Two-field ends bound the range at (2, 2) and (5, 1), giving Pmi 22, 23 and 51.
    t->SetRange({2, 2}, {5, 1});
    EXPECT_EQ(column(*t, "Pmi"), QStringList({"22", "23", "51"}));
    t->CancelRange();
    EXPECT_EQ(t->RecordCount(), 9);
}

// One Locate call on Source: the value sought, the options, whether it should be found and on
// which cylinder.
struct LocateCase {
    const char* name;
    QVariant value;
    LocateOptions options;
    bool found;
    int cylinder;
};

TEST_F(CursorSearchTest, LocateOptions) {
    // Case folding does not turn ß into SS, so "STRASSE" misses "Straße"; PartialKey matches only
    // a prefix and keeps case unless CaseInsensitive is added.
    const QList<LocateCase> cases = {
        {"exact", "abc", {}, true, 1},
        {"case differs", "ABC", {}, false, 0},
        {"case-insensitive", "ABC", LocateOption::CaseInsensitive, true, 1},
        {"non-ASCII case-insensitive", "STRASSE", LocateOption::CaseInsensitive, false, 0},
        {"umlaut fold", "straße", LocateOption::CaseInsensitive, true, 2},
        {"partial", "Str", LocateOption::PartialKey, true, 2},
        {"partial needs the case", "str", LocateOption::PartialKey, false, 0},
        {"partial and case-insensitive", "STR", LocateOption::PartialKey | LocateOption::CaseInsensitive,
         true, 2},
        {"partial is a prefix", "bc", LocateOption::PartialKey, false, 0},
    };
    for (const LocateCase& c : cases) {
        // Starting on (5, 3) tells a hit (key 1, the first match) apart from a miss (still key 5).
        t->Last();
        EXPECT_EQ(t->Locate("Source", c.value, c.options), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(key(), 1) << c.name << ": the first match in index order";
            EXPECT_EQ(cyl(), c.cylinder) << c.name;
        } else {
            EXPECT_EQ(key(), 5) << c.name << ": a failed Locate does not move";
        }
    }
    // Several fields are named with ";" and take one value each, in the same order.
    EXPECT_TRUE(t->Locate("MeasureKey;Source", {5, "abc"}));
    EXPECT_EQ(key(), 5);
    // An unknown field name throws instead of returning false.
    EXPECT_THROW(t->Locate("Nope", QVariant(1)), EDatabaseError);
}

TEST_F(CursorSearchTest, LookupDoesNotMove) {
    ASSERT_TRUE(t->FindKey({1, 1}));
    // Lookup reads the Pmi of (5, 2), 52, without making that row current.
    EXPECT_EQ(t->Lookup("MeasureKey;CylinderNo", {5, 2}, "Pmi").toDouble(), 52.0);
    // Two result fields come back as a list in the order named; (2, 3) is not cylinder 2, so its
    // Source is "abc".
    const QVariantList both = t->Lookup("MeasureKey;CylinderNo", {2, 3}, "Pmi;Source").toList();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].toString(), "abc");
    // No key 7 gives an invalid QVariant, not an error.
    EXPECT_FALSE(t->Lookup("MeasureKey", {7}, "Pmi").isValid());
    EXPECT_EQ(key(), 1);
    EXPECT_EQ(cyl(), 1);
}

TEST_F(CursorSearchTest, FilterTextsOfTheSystem) {
    t->setFilter("MeasureKey = 5");
    t->setFiltered(true);
    EXPECT_EQ(t->RecordCount(), 3);
    // Changing the text while Filtered is on applies it at once: keys 1 or 5 with cylinder 3 leave
    // Pmi 13 and 53.
    t->setFilter("(MeasureKey=1 OR MeasureKey=5) AND CylinderNo > 2");
    EXPECT_EQ(column(*t, "Pmi"), QStringList({"13", "53"}));
    // A filter that does not parse throws EFilterError.
    EXPECT_THROW(t->setFilter("MeasureKey = = 1"), EFilterError);
    EXPECT_EQ(t->Filter(), "(MeasureKey=1 OR MeasureKey=5) AND CylinderNo > 2")
        << "a bad filter keeps the old one";
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(CursorSearchTest, BookmarksWorkAcrossCursorsOnOneFile) {
    ASSERT_TRUE(t->FindKey({2, 2}));
    const Bookmark b = t->GetBookmark();
    // A second cursor on the same file, named with a different case and with the .db extension.
    auto other = open("measdata.db");
    // A bookmark from t leads the other cursor to the same row, (2, 2).
    other->GotoBookmark(b);
    EXPECT_EQ(other->FieldByName("Pmi").AsFloat(), 22.0);
    EXPECT_TRUE(other->BookmarkValid(b));
    // Deleting the row through t invalidates the bookmark for the other cursor as well.
    ASSERT_TRUE(t->Delete());
    EXPECT_FALSE(other->BookmarkValid(b));
    EXPECT_THROW(other->GotoBookmark(b), EDatabaseError);
}

} // namespace platform::db::test
