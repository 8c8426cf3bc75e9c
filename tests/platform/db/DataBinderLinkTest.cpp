/*
 * Tests EventLink, which adds a handler to a table's AfterScroll or AfterPost event to run after
 * the handler already there and restores the chain when it ends, and openCompanionCursor, which
 * opens a second cursor on the table of t. Each test reads from log the names of the handlers that
 * ran, in order.
 */
#include "TableFixture.h"

#include "platform/dbwidgets/DataBinderLink.h"

namespace platform::db::test {

class EventLinkTest : public ThreeEnginesTest {
protected:
    void SetUp() override {
        ThreeEnginesTest::SetUp();
        // The cursor's own handler, set before any link, so every link must call it first.
        t->setAfterScroll([this](Table&) { log.append("own"); });
    }

    std::function<void(Table&)> record(const QString& name) {
        return [this, name](Table&) { log.append(name); };
    }

    // Moves (First always scrolls) and returns who heard it.
    QStringList scroll() {
        // Cleared first so the result holds only this one move.
        log.clear();
        t->First();
        return log;
    }

    QStringList log;
};

TEST_F(EventLinkTest, RunsAfterThePreviousHandlerAndPutsItBack) {
    {
        // The link lives only in this block; ending it leaves the cursor's own handler alone.
        auto link = EventLink::afterScroll(*t, record("a"));
        EXPECT_EQ(scroll(), QStringList({"own", "a"}));
    }
    EXPECT_EQ(scroll(), QStringList({"own"}));
}

// Links end in any order; the rest of the chain keeps working and the first handler comes back.
TEST_F(EventLinkTest, EndsInAnyOrder) {
    auto a = EventLink::afterScroll(*t, record("a"));
    auto b = EventLink::afterScroll(*t, record("b"));
    auto c = EventLink::afterScroll(*t, record("c"));
    EXPECT_EQ(scroll(), QStringList({"own", "a", "b", "c"}));
    // Ending the middle link drops only its name; a and c keep running.
    b.reset();
    EXPECT_EQ(scroll(), QStringList({"own", "a", "c"}));
    a.reset();
    EXPECT_EQ(scroll(), QStringList({"own", "c"}));
    c.reset();
    EXPECT_EQ(scroll(), QStringList({"own"}));
}

TEST_F(EventLinkTest, UnderAForeignHandlerItGoesQuiet) {
    auto a = EventLink::afterScroll(*t, record("a"));
    // A dialog swaps in its own handler that calls the one it found, and puts it back later.
    const Table::Event found = t->AfterScroll();
    t->setAfterScroll([this, found](Table& table) {
        found(table);
        log.append("dialog");
    });
    // The link ends while the dialog's handler is on top; it must not overwrite that handler, so
    // it only stops logging "a".
    a.reset();
    EXPECT_EQ(scroll(), QStringList({"own", "dialog"}));
    t->setAfterScroll(found);
    // With found restored, the ended link still passes the call on to "own".
    EXPECT_EQ(scroll(), QStringList({"own"}));
}

TEST_F(EventLinkTest, AfterPostLinkHearsPosts) {
    auto link = EventLink::afterPost(*t, record("posted"));
    t->Edit();
    t->FieldByName("Name").setAsString("Main 2");
    log.clear();
    ASSERT_TRUE(t->Post());
    EXPECT_EQ(log, QStringList({"posted"}));
}

TEST_F(EventLinkTest, CompanionCursorFollowsOrderAndFilterWhenAsked) {
    t->setIndexName("ByName");
    t->setFilter("Power < 1000");
    t->setFiltered(true);
    // true copies the ByName index and the filter, so only Aux and Bow, the engines under 1000,
    // appear.
    auto same = openCompanionCursor(*t, true);
    EXPECT_EQ(column(*same, "Name"), QStringList({"Aux", "Bow"}));
    // false gives the primary order without the filter.
    auto plain = openCompanionCursor(*t, false);
    EXPECT_EQ(column(*plain, "Name"), QStringList({"Main", "Aux", "Bow"}));
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Aux") << "the original cursor stays";
}

} // namespace platform::db::test
