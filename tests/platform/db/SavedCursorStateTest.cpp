// A lookup under another filter gives the cursor back as it found it.
#include "TableFixture.h"

#include "platform/db/SavedCursorState.h"

#include <stdexcept>

namespace platform::db::test {
namespace {

class SavedCursorStateTest : public TableTest {
protected:
    // Five rows with keys -3 to 7. Only key 5 belongs to engine 2, so the filter EngineNo=1 leaves
    // four rows and the cursor starts at key 2.
    void SetUp() override {
        TableTest::SetUp();
        TableDef def;
        def.name = "MeanData.DB";
        def.fields = {field("MeasureKey", FieldKind::Long), field("EngineNo", FieldKind::Short)};
        def.primaryKey = {"MeasureKey"};
        create(def);
        t = open("MeanData");
        for (int key : {-3, 1, 2, 5, 7}) {
            t->Append();
            t->FieldByName("MeasureKey").setAsInteger(key);
            t->FieldByName("EngineNo").setAsInteger(key == 5 ? 2 : 1);
            ASSERT_TRUE(t->Post());
        }
        t->setFilter("EngineNo=1");
        t->setFiltered(true);
        ASSERT_TRUE(t->FindKey({2}));
    }
    int key() const { return t->FieldByName("MeasureKey").AsInteger(); }
    // Switches to a filter that leaves only key 5 and moves there, giving the saved state
    // something to undo.
    void lookUpOtherEngine() {
        t->setFilter("(EngineNo=2) and (MeasureKey > 0)");
        t->First();
        ASSERT_EQ(key(), 5);
    }
    std::unique_ptr<Table> t;
};

TEST_F(SavedCursorStateTest, FilterAndRowComeBackAtTheEndOfTheScope) {
    {
        // The saved state covers the filter text, the Filtered flag and the current row. Leaving
        // the block restores all three, even after Filtered was switched off.
        SavedCursorState saved(*t);
        lookUpOtherEngine();
        t->setFiltered(false);
    }
    EXPECT_EQ(t->Filter(), "EngineNo=1");
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 4);
    EXPECT_EQ(key(), 2);
}

TEST_F(SavedCursorStateTest, AnExceptionOnItsWayStillRestores) {
    try {
        SavedCursorState saved(*t);
        lookUpOtherEngine();
        // The throw unwinds through saved's destructor before the catch runs, so the restore
        // happens during unwinding.
        throw std::runtime_error("lookup failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(t->Filter(), "EngineNo=1");
    EXPECT_EQ(key(), 2);
}

TEST_F(SavedCursorStateTest, KeepPutsBackOnlyTheFilter) {
    {
        // With Row::Keep only the filter is put back; the filter is unchanged here, so nothing
        // moves and key 7 stays current.
        SavedCursorState saved(*t, SavedCursorState::Row::Keep);
        ASSERT_TRUE(t->FindKey({7}));
    }
    EXPECT_EQ(key(), 7) << "an unchanged filter is not set again, so the cursor stays";
    {
        SavedCursorState saved(*t, SavedCursorState::Row::Keep);
        // Switching Filtered off makes Keep set the filter again. That change puts the cursor on
        // the first filtered row, key -3, not on key 5.
        t->setFiltered(false);
        ASSERT_TRUE(t->FindKey({5}));
    }
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(key(), -3) << "the filter coming back moves the cursor as any filter change does";
}

TEST_F(SavedCursorStateTest, ARowThatIsGoneIsNotLookedFor) {
    SavedCursorState saved(*t);
    // The saved row, key 2, is deleted. restore then puts back the filter and leaves the cursor at
    // key 7, where FindKey put it.
    EXPECT_TRUE(t->Delete()); // the saved row
    ASSERT_TRUE(t->FindKey({7}));
    saved.restore();
    EXPECT_EQ(t->Filter(), "EngineNo=1");
    EXPECT_EQ(key(), 7);
}

} // namespace
} // namespace platform::db::test
