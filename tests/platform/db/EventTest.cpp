/*
 * Table callbacks are checked for the order in which Open, Append, Edit, Post, moves and Delete
 * fire them. EAbort thrown from BeforePost or BeforeDelete is checked to be quiet, while other
 * exceptions are checked to reach the caller. The fixture hooks every handler to a recorder that
 * appends the event's name to log, so each test compares log against an expected list. The
 * parameterised part drives appendAndPost, editAndPost and deleteOrRaise, which turn a refusal
 * into EDatabaseError and always leave the table browsing.
 */
#include "TableFixture.h"

namespace platform::db::test {

class EventTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        create(enginesDef());
        t = std::make_unique<Table>();
        t->setDatabaseName(folder());
        t->setTableName("Engines.DB");
        // The outer lambda makes one recorder per event, and the inner lambda captures the literal
        // name by pointer, which lives for the whole program.
        auto record = [this](const char* name) { return [this, name](Table&) { log.append(name); }; };
        t->setBeforeOpen(record("BeforeOpen"));
        t->setAfterOpen(record("AfterOpen"));
        t->setOnNewRecord(record("OnNewRecord"));
        t->setBeforeEdit(record("BeforeEdit"));
        t->setAfterEdit(record("AfterEdit"));
        t->setBeforePost(record("BeforePost"));
        t->setAfterPost(record("AfterPost"));
        t->setBeforeDelete(record("BeforeDelete"));
        t->setAfterScroll(record("AfterScroll"));
    }
    std::unique_ptr<Table> t;
    QStringList log;
};

TEST_F(EventTest, OrderOfTheEvents) {
    t->Open();
    // Open reports a scroll even though the table has no rows yet.
    EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
    log.clear();
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    EXPECT_TRUE(t->Post());
    // Neither Append nor Post fires AfterScroll here; only OnNewRecord and the post pair appear.
    EXPECT_EQ(log, QStringList({"OnNewRecord", "BeforePost", "AfterPost"}));
    log.clear();
    t->Edit();
    t->FieldByName("Name").setAsString("x");
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    log.clear();
    t->Next(); // already on the last row: no move, no scroll
    EXPECT_EQ(log, QStringList());
    // Deleting the only row still fires AfterScroll, even though the table is left empty.
    EXPECT_TRUE(t->Delete());
    EXPECT_EQ(log, QStringList({"BeforeDelete", "AfterScroll"}));
}

TEST_F(EventTest, BeforePostAbortIsQuietAndLeavesTheEditOpen) {
    t->Open();
    bool abort = true;
    t->setBeforePost([&](Table&) {
        if (abort)
            throw EAbort();
    });
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(7);
    // Post returns false instead of raising, keeps the typed value, stays in Insert and writes no
    // row.
    EXPECT_FALSE(t->Post());
    EXPECT_EQ(t->State(), DataSetState::Insert);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 7);
    EXPECT_EQ(t->RecordCount(), 0);
    // A move posts implicitly; the abort stops the move as well.
    EXPECT_THROW(t->First(), EAbort);
    EXPECT_EQ(t->State(), DataSetState::Insert);
    // The same pending insert is posted once the handler stops aborting.
    abort = false;
    EXPECT_TRUE(t->Post());
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(EventTest, BeforeDeleteAbortKeepsTheRow) {
    t->Open();
    addEngines(*t, {{1, "a", 1}});
    t->setBeforeDelete([](Table&) { throw EAbort(); });
    EXPECT_FALSE(t->Delete());
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST_F(EventTest, AHandlerCanBeSwappedAndRestored) {
    t->Open();
    // Table::Event is a value, so the fixture's recorder can be saved here and put back later.
    const Table::Event saved = t->AfterScroll();
    int dialogScrolls = 0;
    t->setAfterScroll([&](Table&) { ++dialogScrolls; });
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    t->First();
    t->Next();
    // Two scrolls come from First and Next, so the appends and posts in addEngines are expected to
    // fire no AfterScroll.
    EXPECT_EQ(dialogScrolls, 2);
    log.clear();
    t->setAfterScroll(saved);
    t->Prior();
    EXPECT_EQ(log, QStringList({"AfterScroll"}));
    EXPECT_EQ(dialogScrolls, 2);
    // Passing nullptr removes the handler, so the following Next records nothing and log keeps its
    // one entry.
    t->setAfterScroll(nullptr);
    t->Next();
    EXPECT_EQ(log.size(), 1);
}

TEST_F(EventTest, AnExceptionInBeforePostOtherThanAbortReachesTheCaller) {
    t->Open();
    t->setBeforePost([](Table&) { throw EDatabaseError("refused"); });
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    // Post swallows only EAbort: EDatabaseError passes through and leaves the insert open.
    EXPECT_THROW((void)t->Post(), EDatabaseError);
    EXPECT_EQ(t->State(), DataSetState::Insert);
}

// The helpers around Post and Delete: a refused post or delete raises naming the table and leaves no
// edit open; a change that raises leaves none either.
struct PostHelperCase {
    const char* name;
    // Each flag picks one branch of the test; name becomes the suffix of the generated test name.
    bool refuse;      // BeforePost raises EAbort
    bool changeFails; // the change itself raises
    bool append;      // appendAndPost (else editAndPost on the row "a")
};

class PostHelperTest : public EventTest, public ::testing::WithParamInterface<PostHelperCase> {};

TEST_P(PostHelperTest, APostIsSavedOrRaisesWithNoEditLeftOpen) {
    const PostHelperCase& c = GetParam();
    t->Open();
    addEngines(*t, {{1, "a", 1}});
    t->setBeforePost([&c](Table&) {
        if (c.refuse)
            throw EAbort();
    });
    const auto change = [&] {
        if (c.append)
            t->FieldByName("IDNumber").setAsInteger(2);
        t->FieldByName("Name").setAsString("changed");
        if (c.changeFails)
            throw std::runtime_error("change failed");
    };
    const auto run = [&] { c.append ? appendAndPost(*t, change) : editAndPost(*t, change); };
    // A change is saved only when it is neither refused nor failing; for example, AppendRefused
    // gives false.
    const bool saved = !c.refuse && !c.changeFails;
    if (saved) {
        EXPECT_NO_THROW(run());
    } else if (c.changeFails) {
        EXPECT_THROW(run(), std::runtime_error);
    } else {
        // A refusal is EAbort inside BeforePost, which the helper reports as EDatabaseError naming
        // Engines.DB.
        try {
            run();
            ADD_FAILURE() << "a refused post was not reported";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("Engines.DB")) << e.what();
        }
    }
    // Whatever happened, the helper leaves no Insert or Edit state behind.
    EXPECT_EQ(t->State(), DataSetState::Browse);
    // Only AppendSaved adds row 2; every other case keeps the single row "a".
    EXPECT_EQ(t->RecordCount(), c.append && saved ? 2 : 1);
    // The handler is removed before the lookup so no further EAbort can fire.
    t->setBeforePost(nullptr);
    ASSERT_TRUE(t->FindKey({1}));
    // Only EditSaved changes row 1. AppendSaved writes "changed" to the new row 2, and a failed or
    // refused edit leaves "a".
    EXPECT_EQ(t->FieldByName("Name").AsString(), !c.append && saved ? "changed" : "a");
}

INSTANTIATE_TEST_SUITE_P(Cases, PostHelperTest,
                         ::testing::Values(PostHelperCase{"EditSaved", false, false, false},
                                           PostHelperCase{"EditRefused", true, false, false},
                                           PostHelperCase{"EditChangeFails", false, true, false},
                                           PostHelperCase{"AppendSaved", false, false, true},
                                           PostHelperCase{"AppendRefused", true, false, true},
                                           PostHelperCase{"AppendFillFails", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTest, ARefusedDeleteRaisesAndKeepsTheRow) {
    t->Open();
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    t->setBeforeDelete([](Table&) { throw EAbort(); });
    t->First();
    // Unlike Delete, which returns false on EAbort, deleteOrRaise raises EDatabaseError and leaves
    // both rows in place.
    EXPECT_THROW(deleteOrRaise(*t), EDatabaseError);
    EXPECT_EQ(t->RecordCount(), 2);
    t->setBeforeDelete(nullptr);
    deleteOrRaise(*t);
    EXPECT_EQ(t->RecordCount(), 1);
}

} // namespace platform::db::test
