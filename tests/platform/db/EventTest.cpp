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
    EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
    log.clear();
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    t->Post();
    EXPECT_EQ(log, QStringList({"OnNewRecord", "BeforePost", "AfterPost"}));
    log.clear();
    t->Edit();
    t->FieldByName("Name").setAsString("x");
    t->Post();
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    log.clear();
    t->Next(); // already on the last row: no move, no scroll
    EXPECT_EQ(log, QStringList());
    t->Delete();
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
    EXPECT_FALSE(t->Post());
    EXPECT_EQ(t->State(), DataSetState::Insert);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 7);
    EXPECT_EQ(t->RecordCount(), 0);
    // A move posts implicitly; the abort stops the move as well.
    EXPECT_THROW(t->First(), EAbort);
    EXPECT_EQ(t->State(), DataSetState::Insert);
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
    const Table::Event saved = t->AfterScroll();
    int dialogScrolls = 0;
    t->setAfterScroll([&](Table&) { ++dialogScrolls; });
    addEngines(*t, {{1, "a", 1}, {2, "b", 1}});
    t->First();
    t->Next();
    EXPECT_EQ(dialogScrolls, 2);
    log.clear();
    t->setAfterScroll(saved);
    t->Prior();
    EXPECT_EQ(log, QStringList({"AfterScroll"}));
    EXPECT_EQ(dialogScrolls, 2);
    t->setAfterScroll(nullptr);
    t->Next();
    EXPECT_EQ(log.size(), 1);
}

TEST_F(EventTest, AnExceptionInBeforePostOtherThanAbortReachesTheCaller) {
    t->Open();
    t->setBeforePost([](Table&) { throw EDatabaseError("refused"); });
    t->Append();
    t->FieldByName("IDNumber").setAsInteger(1);
    EXPECT_THROW(t->Post(), EDatabaseError);
    EXPECT_EQ(t->State(), DataSetState::Insert);
}

} // namespace platform::db::test
