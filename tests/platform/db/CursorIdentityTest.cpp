// A cursor and the rows other cursors and other programs change under it: the row it is on is the row it
// read (SQLite hands the rowid of a deleted last row to the next new row), and every move but a plain
// Next/Prior sees what others committed.
#include "TableFixture.h"

#include <functional>
#include <sqlite3.h>

namespace platform::db::test {

// One way of putting a cursor somewhere, named for the failure trace.
struct CursorStep {
    const char* name;
    std::function<void(Table&)> act;
};

// Two cursors a and b on the same file, plus a raw SQLite connection, other, that acts as a second
// program; each test starts with rows 1, 5 and 9.
class CursorIdentityTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        a = open("Engines.DB");
        b = open("Engines.DB");
        // Row 9 goes in last, so its rowid is the one the next insert takes over once row 9 is
        // deleted.
        addEngines(*a, {{1, "one", 1}, {5, "five", 5}, {9, "nine", 9}});
        // Another program: a connection of its own on the file, as a second process would have.
        ASSERT_EQ(sqlite3_open_v2(a->filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
    }
    // Only the raw connection is closed here; the cursors a and b are released by their
    // unique_ptr.
    void TearDown() override { sqlite3_close(other); }

    void otherSql(const char* sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, &error);
        // The message is copied before sqlite3_free releases it, and the free comes before the
        // assert, so a failing assert returns without leaking it.
        const std::string text = error ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    // Cursor b deletes the last row (9) and appends 3, which gets the deleted row's rowid.
    void replaceLastRow() {
        ASSERT_TRUE(b->FindKey({9}));
        // The rowid of row 9 is kept so the check below can prove row 3 took it over.
        const qint64 rowid = b->GetBookmark().rowid;
        ASSERT_TRUE(b->Delete());
        b->Append();
        b->FieldByName("IDNumber").setAsInteger(3);
        b->FieldByName("Name").setAsString("three");
        b->FieldByName("Notes").setAsString("notes of three");
        ASSERT_TRUE(b->Post());
        ASSERT_EQ(b->GetBookmark().rowid, rowid)
            << "the new row must reuse the rowid for the test to mean much";
    }

    // A fresh cursor reads the file rather than a's state: rows 1, 5 and 3 remain, and row 3 still
    // holds what b wrote, so nothing a tried landed on it.
    void expectRowThreeUntouched() {
        auto c = open("Engines.DB");
        ASSERT_TRUE(c->FindKey({3}));
        EXPECT_EQ(c->FieldByName("Name").AsString(), "three");
        EXPECT_EQ(c->FieldByName("Notes").AsString(), "notes of three");
        EXPECT_EQ(c->RecordCount(), 3);
    }

    static int id(Table& t) { return t.FieldByName("IDNumber").AsInteger(); }

    std::unique_ptr<Table> a, b;
    sqlite3* other = nullptr;
};

// Each case puts a on row 9, lets b replace row 9 with row 3 under the same rowid, then acts on a;
// the act must throw a deleted-by-another-user error and never reach row 3.
TEST_F(CursorIdentityTest, ACursorOnADeletedRowNeverReachesTheRowThatTookItsRowid) {
    struct Case {
        const char* name;
        // Optional; for example, it begins the edit that the after step then posts.
        std::function<void(Table&)> before; // on row 9, before the row is replaced
        // Gets the bookmark taken on row 9, for the case that returns to it.
        std::function<void(Table&, const Bookmark&)> after;
    };
    const Case cases[] = {
        {"Edit", {}, [](Table& t, const Bookmark&) { t.Edit(); }},
        {"Post of an edit begun before", [](Table& t) { t.Edit(); },
         [](Table& t, const Bookmark&) {
             t.FieldByName("Name").setAsString("mine");
             EXPECT_TRUE(t.Post());
         }},
        {"Delete", {}, [](Table& t, const Bookmark&) { (void)t.Delete(); }},
        {"reading a memo", {}, [](Table& t, const Bookmark&) { t.FieldByName("Notes").AsString(); }},
        {"GotoBookmark",
         {},
         [](Table& t, const Bookmark& nine) {
             t.First();
             t.GotoBookmark(nine);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 9 back as the last row, under the rowid the case before gave to row 3.
        a->Cancel();
        // Removes the row 3 of the previous case and row 9, so that row 9 added again takes the
        // largest rowid; on the first pass row 3 does not exist yet.
        otherSql("DELETE FROM \"Engines\" WHERE \"IDNumber\" IN (3, 9)");
        addEngines(*b, {{9, "nine", 9}});
        // Refresh lets a see the rows changed through the other connections before it searches for
        // 9.
        a->Refresh();
        ASSERT_TRUE(a->FindKey({9}));
        const Bookmark nine = a->GetBookmark();
        if (c.before)
            c.before(*a);
        replaceLastRow();
        try {
            c.after(*a, nine);
            ADD_FAILURE() << "the cursor reached row " << b->FieldByName("IDNumber").AsInteger()
                          << " through the rowid of row 9";
        } catch (const EDatabaseError& e) {
            // Every case fails the same way, whether it writes, deletes, reads a memo or only
            // moves by bookmark.
            EXPECT_TRUE(e.message().contains("deleted by another user")) << e.message().toStdString();
        }
        // Even after the failure, the bookmark of row 9 is not valid, because its rowid now
        // belongs to row 3.
        EXPECT_FALSE(a->BookmarkValid(nine));
        expectRowThreeUntouched();
    }
}

// Refresh finds the row again by its key rather than by its rowid; 9 is gone and no key follows
// it, so the cursor lands on 5 with Eof set.
TEST_F(CursorIdentityTest, RefreshOnADeletedRowGoesByKeyNotByTheReusedRowid) {
    ASSERT_TRUE(a->FindKey({9}));
    replaceLastRow();
    a->Refresh();
    EXPECT_EQ(id(*a), 5) << "9 is gone and nothing follows it: the row before it";
    EXPECT_TRUE(a->Eof());
}

// The same rowid reuse, done by the other connection in plain SQL instead of through a cursor.
TEST_F(CursorIdentityTest, ARowAnotherProgramReplacedIsDeletedForTheCursor) {
    ASSERT_TRUE(a->FindKey({9}));
    otherSql("DELETE FROM \"Engines\" WHERE \"IDNumber\" = 9;"
             "INSERT INTO \"Engines\" (\"IDNumber\", \"Name\") VALUES (3, 'three')");
    // Edit on the replaced row throws rather than editing row 3.
    EXPECT_THROW(a->Edit(), EDatabaseError);
    a->Refresh();
    EXPECT_EQ(id(*a), 5);
}

// Deleting row 5 after the other connection removed it must throw instead of returning true, and
// the message names the table.
TEST_F(CursorIdentityTest, DeletingARowAnotherProgramDeletedIsAnError) {
    ASSERT_TRUE(a->FindKey({5}));
    otherSql("DELETE FROM \"Engines\" WHERE \"IDNumber\" = 5");
    try {
        EXPECT_TRUE(a->Delete());
        FAIL() << "a row that is gone was reported as deleted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("deleted by another user")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Engines")) << e.message().toStdString();
    }
    // After the refresh, the cursor is on 9, the row that followed 5, and two rows remain.
    a->Refresh();
    EXPECT_EQ(id(*a), 9);
    EXPECT_EQ(a->RecordCount(), 2);
}

// The data set's delete removes its rows in one transaction from BeforeDelete; the cursor's own delete that
// follows is part of the same user action, not a row someone else took away.
TEST_F(CursorIdentityTest, ABeforeDeleteThatRemovesTheRowItselfStillDeletes) {
    // Here the row disappears during the cursor's own Delete, inside BeforeDelete, so Delete still
    // returns true rather than raising the deleted-by-another-user error.
    ASSERT_TRUE(a->FindKey({5}));
    a->setBeforeDelete([](Table& t) {
        Connection c = Connection::open(t.filePath());
        c.execute("DELETE FROM \"Engines\" WHERE \"IDNumber\" = 5");
    });
    EXPECT_TRUE(a->Delete());
    EXPECT_EQ(id(*a), 9);
    EXPECT_EQ(a->RecordCount(), 2);
}

// Each step leaves the cursor on row 1; the other connection then inserts a lower key, and First
// must show it, even after a step that has already read rows.
TEST_F(CursorIdentityTest, FirstSeesRowsAnotherProgramCommittedWhateverCameBefore) {
    const CursorStep cases[] = {
        {"Open",
         [](Table& t) {
             t.Close();
             t.Open();
         }},
        {"First", [](Table& t) { t.First(); }},
        {"First after Next",
         [](Table& t) {
             t.First();
             t.Next();
             t.First();
         }},
        {"filter",
         [](Table& t) {
             t.setFilter("IDNumber < 6");
             t.setFiltered(true);
         }},
        {"range", [](Table& t) { t.SetRange({-100}, {6}); }},
        {"CancelRange",
         [](Table& t) {
             t.SetRange({5}, {9});
             t.CancelRange();
         }},
    };
    // Each pass inserts a new lower key, -1 on the first pass, -2 on the second, and the pass
    // deletes it again at its end.
    int newId = 0;
    for (const CursorStep& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*a);
        // Checked before the insert: every step, filter and range included, leaves row 1 in view.
        ASSERT_EQ(id(*a), 1);
        --newId;
        otherSql(
            QString("INSERT INTO \"Engines\" (\"IDNumber\") VALUES (%1)").arg(newId).toUtf8().constData());
        a->First();
        EXPECT_EQ(id(*a), newId) << "another program's row is the first row now";
        EXPECT_TRUE(a->Bof());
        otherSql("DELETE FROM \"Engines\" WHERE \"IDNumber\" < 1");
        // Clears the filter or range the step set, so the next step starts from the whole table.
        a->setFiltered(false);
        a->CancelRange();
    }
}

// With row 1 outside the filter or range, the bookmark taken on it beforehand is neither valid nor
// reachable.
TEST_F(CursorIdentityTest, GotoBookmarkOutsideTheFilterOrRangeFailsWithoutMoving) {
    const CursorStep cases[] = {
        {"filter",
         [](Table& t) {
             t.setFilter("IDNumber > 1");
             t.setFiltered(true);
         }},
        {"range", [](Table& t) { t.SetRange({5}, {9}); }},
    };
    for (const CursorStep& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(a->FindKey({1}));
        const Bookmark one = a->GetBookmark();
        c.act(*a);
        ASSERT_TRUE(a->FindKey({9}));
        EXPECT_FALSE(a->BookmarkValid(one)) << "where GotoBookmark cannot go, the bookmark is not valid";
        try {
            a->GotoBookmark(one);
            ADD_FAILURE() << "went to row " << id(*a) << ", which the cursor does not show";
        } catch (const EDatabaseError& e) {
            // The case names are the words the message must contain, naming what hides the row.
            EXPECT_TRUE(e.message().contains(c.name)) << e.message().toStdString();
        }
        EXPECT_EQ(id(*a), 9) << "the cursor stays where it was";
        // The filter IDNumber > 1 and the range 5..9 both leave rows 5 and 9.
        EXPECT_EQ(a->RecordCount(), 2);
        a->setFiltered(false);
        a->CancelRange();
        // Without the filter or range, the same bookmark is valid again and leads back to row 1.
        EXPECT_TRUE(a->BookmarkValid(one));
        a->GotoBookmark(one);
        EXPECT_EQ(id(*a), 1);
    }
}

// Every search gets the full 26-letter text and must land on row 20, not on row 21 where it
// starts.
TEST_F(CursorIdentityTest, SearchValuesForAnAlphaFieldAreCutToItsSize) {
    // Name is alpha 20: a post cuts the text, so a search with the uncut text must find the row.
    const QString full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    addEngines(*a, {{20, full, 20}, {21, "Z", 21}});
    ASSERT_TRUE(a->FindKey({20}));
    ASSERT_EQ(a->FieldByName("Name").AsString(), full.left(20));
    struct Case {
        const char* name;
        std::function<bool(Table&)> search;
    };
    const Case cases[] = {
        {"FindKey",
         [&](Table& t) {
             t.setIndexName("ByName");
             return t.FindKey({full});
         }},
        {"FindNearest",
         [&](Table& t) {
             t.setIndexName("ByName");
             // FindNearest returns nothing; the common id check after it does the work.
             t.FindNearest({full});
             return true;
         }},
        {"SetRange",
         [&](Table& t) {
             t.setIndexName("ByName");
             // A range from the full text to itself must hold exactly row 20.
             t.SetRange({full}, {full});
             return t.RecordCount() == 1;
         }},
        {"Locate", [&](Table& t) { return t.Locate("Name", full); }},
        {"Locate, case-insensitive",
         [&](Table& t) { return t.Locate("Name", full.toLower(), LocateOption::CaseInsensitive); }},
        {"Locate, partial",
         [&](Table& t) { return t.Locate("Name", full.left(22), LocateOption::PartialKey); }},
        {"Lookup",
         [&](Table& t) {
             const QVariant found = t.Lookup("Name", {full}, "IDNumber");
             // The id that Lookup returns is used to move with FindKey, so the common id check
             // covers Lookup too.
             return found.isValid() && t.FindKey({found});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the primary key so FindKey on 21 works; each case switches to ByName itself
        // where it needs it.
        a->setIndexName("");
        // Starting on row 21 means a search that fails and leaves the cursor in place is caught by
        // the id check.
        ASSERT_TRUE(a->FindKey({21}));
        EXPECT_TRUE(c.search(*a));
        EXPECT_EQ(id(*a), 20);
    }
}

} // namespace platform::db::test
