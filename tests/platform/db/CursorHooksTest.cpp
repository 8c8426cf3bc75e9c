/*
 * Checks the hooks a CursorHooks object adds to a cursor. Its handlers run after the cursor's own
 * handler and stop running when the hooks go out of scope or are removed. A BeforePost handler can
 * refuse a post by throwing EAbort, and a suspension silences the handlers while it lives. A spin
 * box bound through SpinBoxBinder shows the current row and edits it.
 */
#include "TableFixture.h"

#include "platform/db/DbErrors.h"
#include "platform/dbwidgets/CursorHooks.h"
#include "platform/dbwidgets/DataBinder.h"

#include <QSpinBox>

namespace platform::db::test {

// As these tests read them, the fixture's rows begin with Main (id 1), then Aux (id 2), then Bow.
class CursorHooksTest : public ThreeEnginesTest {};

TEST_F(CursorHooksTest, HandlersRunAfterTheCursorsOwnAndLeaveWithTheHooks) {
    QStringList calls;
    t->setAfterScroll([&](Table& table) { calls << "own " + table.FieldByName("Name").AsString(); });
    {
        CursorHooks hooks(*t);
        hooks.setAfterScroll([&](Table& table) { calls << "form " + table.FieldByName("Name").AsString(); });
        t->Next();
        // One Next runs both handlers, the cursor's own first and the form's second.
        EXPECT_EQ(calls, QStringList({"own Aux", "form Aux"}));
    }
    calls.clear();
    t->Next();
    // Once the hooks are destroyed, only the cursor's own handler is left.
    EXPECT_EQ(calls, QStringList({"own Bow"})) << "the form's handler left with the hooks";
}

TEST_F(CursorHooksTest, BeforePostCanRefuseAndSuspensionLetsChangesPass) {
    CursorHooks hooks(*t);
    int asked = 0;
    hooks.setBeforePost([&](Table&) {
        ++asked;
        // Throwing EAbort makes Post return false instead of passing the exception on, and the row
        // stays in edit until Cancel.
        throw EAbort();
    });
    t->Edit();
    t->FieldByName("Name").setAsString("Refused");
    EXPECT_FALSE(t->Post());
    EXPECT_EQ(asked, 1);
    t->Cancel();
    {
        // The suspension is a guard: handlers stay silent until quiet is destroyed at the closing
        // brace.
        const CursorHooks::Suspension quiet = hooks.suspend();
        EXPECT_TRUE(hooks.isSuspended());
        editAndPost(*t, [&] { t->FieldByName("Name").setAsString("Renamed"); });
    }
    EXPECT_EQ(asked, 1) << "a suspended handler does not run";
    EXPECT_FALSE(hooks.isSuspended());
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Renamed");
}

TEST_F(CursorHooksTest, RunAfterScrollCallsTheHandlerOnceOnTheCurrentRow) {
    CursorHooks hooks(*t);
    QStringList seen;
    hooks.setAfterScroll([&](Table& table) { seen << table.FieldByName("Name").AsString(); });
    // The handler runs on the current row without the cursor moving.
    hooks.runAfterScroll();
    EXPECT_EQ(seen, QStringList({"Main"}));
    // remove detaches the handler before the hooks object is destroyed.
    hooks.remove();
    t->Next();
    EXPECT_EQ(seen, QStringList({"Main"}));
}

TEST_F(CursorHooksTest, SpinBoxShowsTheRowAndWritesEachStep) {
    QSpinBox spin;
    spin.setRange(-100, 100000);
    SpinBoxBinder binder(*t, "IDNumber", &spin);
    EXPECT_EQ(spin.value(), 1);
    t->Next();
    EXPECT_EQ(spin.value(), 2);
    // A step writes 2 + 1 = 3 into the field and leaves the row unposted in Edit, so Cancel
    // restores 2.
    spin.stepUp();
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 3);
    t->Cancel();
    EXPECT_EQ(t->FieldByName("IDNumber").AsInteger(), 2);
}

} // namespace platform::db::test
