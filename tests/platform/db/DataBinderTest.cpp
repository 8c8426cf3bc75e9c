/*
 * Tests the data binders that tie Qt widgets to one field of the cursor t: line edits, check
 * boxes, combo boxes, radio groups, memos and spin boxes, singly and in a DataBinderGroup. A
 * binder shows the current row's value and refreshes on each scroll; a user's change puts the
 * cursor into Edit, or Insert on an empty table, and writes the field, while posting is left to
 * the group, whose post first writes text still being typed. Tests check the field through t and
 * the file through stored(), which uses a separate cursor and so sees only posted rows.
 */
#include "TableFixture.h"
#include "TableModelCases.h"

#include "platform/db/DbErrors.h"
#include "platform/dbwidgets/DataBinder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

namespace platform::db::test {

class DataBinderTest : public ThreeEnginesTest {
protected:
    void SetUp() override {
        ThreeEnginesTest::SetUp();
        // Row 2, Aux, gets a true Active and a two-line Notes, while row 1, Main, where First
        // leaves the cursor, keeps both blank, so tests can compare a blank row with a filled one.
        t->FindKey({2});
        t->Edit();
        t->FieldByName("Active").setAsBoolean(true);
        t->FieldByName("Notes").setAsString("line 1\nline 2");
        ASSERT_TRUE(t->Post());
        t->First();
    }

    // What the file holds for engine id, read by a cursor of its own.
    QString stored(int id, const QString& field) {
        // A cursor of its own reads the file, not the edit buffer of t, so unposted changes do not
        // show here.
        auto other = open("Engines.DB");
        // A missing row yields a marker text instead of throwing, so the comparison fails
        // readably.
        if (!other->FindKey({id}))
            return "<no row>";
        return other->FieldByName(field).AsString();
    }

    // Types text into a line edit as a user would, and finishes with Return.
    static void type(QLineEdit& edit, const QString& text) {
        // Selecting all first makes the typed text replace the old value rather than extend it.
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        // Return finishes the edit, which is when a line edit writes to the field.
        QTest::keyClick(&edit, Qt::Key_Return);
    }
};

// ---- line edit ----

TEST_F(DataBinderTest, LineEditShowsDisplayTextAndFollowsTheCursor) {
    // The display format reaches the widget: 7000 shows as 7000.00, and later rows follow on each
    // move.
    t->FieldByName("Power").setDisplayFormat("0.00");
    QLineEdit edit;
    LineEditBinder binder(*t, "Power", &edit);
    EXPECT_EQ(edit.text(), "7000.00");
    t->Next();
    EXPECT_EQ(edit.text(), "800.50");
    t->Last();
    EXPECT_EQ(edit.text(), "300.00");
}

TEST_F(DataBinderTest, LineEditTypingEditsAndWritesThroughTheTextSetter) {
    // The OnSetText handler trims, so the field receives the typed text through it and loses the
    // two leading spaces and the trailing one.
    t->FieldByName("Name").setOnSetText([](Field& f, const QString& text) { f.setAsString(text.trimmed()); });
    QLineEdit edit;
    LineEditBinder binder(*t, "Name", &edit);
    edit.selectAll();
    QTest::keyClicks(&edit, "  Main engine ");
    EXPECT_EQ(t->State(), DataSetState::Edit) << "the first key puts the cursor into Edit";
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Main") << "nothing written before editing finishes";
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Main engine");
    EXPECT_EQ(edit.text(), "Main engine");
    EXPECT_EQ(stored(1, "Name"), "Main") << "posting is the form's business";
}

TEST_F(DataBinderTest, LineEditRefusedTextIsReportedAndTheFieldShownAgain) {
    QLineEdit edit;
    LineEditBinder binder(*t, "Power", &edit);
    QSignalSpy errors(&binder, &DataBinder::errorOccurred);
    // Power is a number field, so "fast" cannot be written; the binder reports once, naming the
    // field, and shows 7000 again.
    type(edit, "fast");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("Power"))
        << errors.at(0).at(0).toString().toStdString();
    EXPECT_EQ(edit.text(), "7000");
    EXPECT_EQ(t->FieldByName("Power").AsFloat(), 7000.0);
}

TEST_F(DataBinderTest, LineEditReadOnlyNeitherEditsNorWrites) {
    QLineEdit edit;
    LineEditBinder binder(*t, "Name", &edit);
    // A read-only binder makes the widget read-only, so typed keys are dropped and the cursor
    // stays in Browse.
    binder.setReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(edit.text(), "Main");
}

TEST_F(DataBinderTest, TypingIntoAnEmptyTableAppends) {
    // With no rows to edit, the first typed value starts a new row (Insert) instead of an edit.
    t->EmptyTable();
    DataBinderGroup form(*t);
    QLineEdit id, name;
    form.bind(&id, "IDNumber");
    form.bind(&name, "Name");
    EXPECT_EQ(id.text(), "");
    type(id, "12");
    EXPECT_EQ(t->State(), DataSetState::Insert);
    name.setText("Aft"); // not finished: the group writes it before posting
    // post writes the unfinished name together with id 12, so stored(12, ...) finds the new row.
    ASSERT_TRUE(form.post());
    EXPECT_EQ(stored(12, "Name"), "Aft");
}

TEST_F(DataBinderTest, NewRowShowsWhatOnNewRecordSet) {
    // Values set by OnNewRecord must be in the widgets once Append returns; Power, which it leaves
    // unset, shows empty.
    t->setOnNewRecord([](Table& table) { table.FieldByName("Name").setAsString("New engine"); });
    QLineEdit name, power;
    LineEditBinder nameBinder(*t, "Name", &name);
    LineEditBinder powerBinder(*t, "Power", &power);
    t->Append();
    EXPECT_EQ(name.text(), "New engine");
    EXPECT_EQ(power.text(), "");
    // After Cancel and First the binder shows row 1 again.
    t->Cancel();
    t->First();
    EXPECT_EQ(name.text(), "Main");
}

// ---- check box ----

TEST_F(DataBinderTest, CheckBoxOnALogicalField) {
    QCheckBox box;
    CheckBoxBinder binder(*t, "Active", &box);
    EXPECT_FALSE(box.isChecked()) << "blank shows unchecked";
    t->Next();
    EXPECT_TRUE(box.isChecked());
    // Aux holds true, so the click unchecks: the field gets a real false rather than blank, and
    // the cursor enters Edit.
    box.click();
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_FALSE(t->FieldByName("Active").AsBoolean());
    EXPECT_FALSE(t->FieldByName("Active").IsNull());
}

TEST_F(DataBinderTest, CheckBoxOnATextFieldUsesItsTwoTexts) {
    QCheckBox box;
    CheckBoxBinder binder(*t, "Name", &box);
    // The first text means checked and the second unchecked; Main shows unchecked and each click
    // swaps the text.
    binder.setValues("Aux", "Main");
    EXPECT_FALSE(box.isChecked());
    box.click();
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Aux");
    box.click();
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Main");
}

TEST_F(DataBinderTest, CheckBoxReadOnlyIsDisabled) {
    QCheckBox box;
    CheckBoxBinder binder(*t, "Active", &box);
    binder.setReadOnly(true);
    EXPECT_FALSE(box.isEnabled());
}

// ---- combo box ----

TEST_F(DataBinderTest, ComboBoxFromAList) {
    QComboBox combo;
    ComboBoxBinder binder(*t, "Name", &combo);
    binder.setItems({"Aux", "Bow", "Main"});
    EXPECT_EQ(combo.currentText(), "Main");
    t->Next();
    EXPECT_EQ(combo.currentText(), "Aux");
    // activated is the signal for a user's pick, so emitting it writes item 1, Bow.
    combo.setCurrentIndex(1);
    emit combo.activated(1); // the user's choice
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Bow");
}

TEST_F(DataBinderTest, ComboBoxShowsNoItemForAValueNotInTheList) {
    QComboBox combo;
    ComboBoxBinder binder(*t, "Name", &combo);
    binder.setItems({"Aux", "Bow"});
    // Main is not among the items, so no item is current.
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(DataBinderTest, EditableComboBoxTakesTypedText) {
    QComboBox combo;
    combo.setEditable(true);
    DataBinderGroup form(*t);
    // bind returns the combo's binder so items can be set on it; text typed into an editable combo
    // is taken by the group's post.
    form.bind(&combo, "Name").setItems({"Aux", "Bow"});
    EXPECT_EQ(combo.currentText(), "Main");
    combo.setEditText("Centre");
    ASSERT_TRUE(form.post());
    EXPECT_EQ(stored(1, "Name"), "Centre");
}

TEST_F(DataBinderTest, ComboBoxFromALookupTable) {
    TableDef kinds;
    kinds.name = "Kinds.DB";
    kinds.fields = {field("Code", FieldKind::Alpha, 10), field("Title", FieldKind::Alpha, 30)};
    kinds.primaryKey = {"Code"};
    create(kinds);
    auto lookup = open("Kinds.DB");
    // The lookup table's key order is Aux, Bow, Main, which becomes the item order.
    for (const auto& [code, title] :
         {std::pair{"Main", "Main engine"}, {"Aux", "Auxiliary"}, {"Bow", "Bow thruster"}}) {
        lookup->Append();
        lookup->FieldByName("Code").setAsString(code);
        lookup->FieldByName("Title").setAsString(title);
        ASSERT_TRUE(lookup->Post());
    }
    QComboBox combo;
    ComboBoxBinder binder(*t, "Name", &combo);
    // Items show Title while the field stores Code, so Main's row shows "Main engine".
    binder.setLookup(*lookup, "Code", "Title");
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "Auxiliary") << "in the lookup table's key order";
    EXPECT_EQ(combo.currentText(), "Main engine");
    // Picking item 2, Main engine, writes its Code, Main; item 0 writes Aux.
    emit combo.activated(2);
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Main");
    emit combo.activated(0);
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Aux");
    // A display field the lookup table lacks throws EDatabaseError.
    EXPECT_THROW(binder.setLookup(*lookup, "Code", "Nope"), EDatabaseError);
}

// ---- radio group ----

class RadioGroupBinderTest : public DataBinderTest {
protected:
    // Fixture members, so each test gets new buttons in one group.
    QRadioButton off{"Off"}, on{"On"};
    QButtonGroup group;
    void SetUp() override {
        DataBinderTest::SetUp();
        group.addButton(&off);
        group.addButton(&on);
    }
};

TEST_F(RadioGroupBinderTest, ShowsTheButtonOfTheValue) {
    // Each button maps to the field text that checks it; row 1's blank Active matches neither.
    RadioGroupBinder binder(*t, "Active", &group, {{&off, "False"}, {&on, "True"}});
    EXPECT_FALSE(off.isChecked()) << "blank checks no button";
    EXPECT_FALSE(on.isChecked());
    t->Next();
    EXPECT_TRUE(on.isChecked());
    // Back on row 1 the blank value unchecks the button.
    t->Prior();
    EXPECT_FALSE(on.isChecked());
}

TEST_F(RadioGroupBinderTest, ClickWritesTheButtonsValue) {
    RadioGroupBinder binder(*t, "Active", &group, {{&off, "False"}, {&on, "True"}});
    // A click writes the button's value and moves the cursor into Edit.
    on.click();
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_TRUE(t->FieldByName("Active").AsBoolean());
    off.click();
    EXPECT_FALSE(t->FieldByName("Active").AsBoolean());
}

TEST_F(RadioGroupBinderTest, ButtonWithoutValueIsReported) {
    // Only on has a value, Main, which is row 1's text; off has none.
    RadioGroupBinder binder(*t, "Name", &group);
    binder.setButtonValue(&on, "Main");
    EXPECT_TRUE(on.isChecked()) << "text values compare ignoring case";
    QSignalSpy errors(&binder, &DataBinder::errorOccurred);
    // A button with no value cannot be written: one error is emitted and the field's button is
    // shown again.
    off.click();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(on.isChecked()) << "shows the field again";
    EXPECT_EQ(t->FieldByName("Name").AsString(), "Main");
}

// ---- memo ----

TEST_F(DataBinderTest, PlainTextMemoShowsAndWritesAsTheUserTypes) {
    QPlainTextEdit edit;
    // Unlike a line edit, a memo writes to the field on each change, with no finishing key.
    MemoBinder binder(*t, "Notes", &edit);
    EXPECT_EQ(edit.toPlainText(), "");
    t->Next();
    EXPECT_EQ(edit.toPlainText(), "line 1\nline 2");
    edit.moveCursor(QTextCursor::End);
    edit.insertPlainText("\nline 3");
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName("Notes").AsString(), "line 1\nline 2\nline 3");
}

TEST_F(DataBinderTest, RichTextMemoReadOnly) {
    QTextEdit edit;
    MemoBinder binder(*t, "Notes", &edit);
    binder.setReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    t->Next();
    EXPECT_EQ(edit.toPlainText(), "line 1\nline 2");
    // A program change to a read-only memo is undone by showing the field again, and nothing is
    // edited.
    edit.setPlainText("changed by code");
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(edit.toPlainText(), "line 1\nline 2") << "a read-only binder shows the field again";
}

// ---- the group ----

TEST_F(DataBinderTest, GroupPostsTogether) {
    DataBinderGroup form(*t);
    QLineEdit name;
    QCheckBox active;
    form.bind(&name, "Name");
    form.bind(&active, "Active");
    // The name stays unfinished, yet post writes it along with the click, and both reach the file.
    name.selectAll();
    QTest::keyClicks(&name, "Main 2"); // still being typed
    active.click();
    EXPECT_TRUE(form.isEditing());
    ASSERT_TRUE(form.post());
    EXPECT_FALSE(form.isEditing());
    EXPECT_EQ(stored(1, "Name"), "Main 2");
    EXPECT_EQ(stored(1, "Active"), "True");
}

TEST_F(DataBinderTest, GroupCancelShowsTheRowAgain) {
    DataBinderGroup form(*t);
    QLineEdit name;
    QCheckBox active;
    form.bind(&name, "Name");
    form.bind(&active, "Active");
    // Both edits are in the buffer when cancel runs; it returns to Browse and the widgets show row
    // 1 again.
    type(name, "Other");
    active.click();
    form.cancel();
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(name.text(), "Main");
    EXPECT_FALSE(active.isChecked());
    EXPECT_EQ(stored(1, "Name"), "Main");
}

// A refused post keeps the edit open so the form can be corrected.
struct GroupFailure : ArrangedCase {
    // idText is typed into IDNumber of row 1; inMessage is a piece the error text must contain.
    QString idText;
    QString inMessage;
};

class DataBinderGroupFailureTest : public DataBinderTest,
                                   public ::testing::WithParamInterface<GroupFailure> {};

TEST_P(DataBinderGroupFailureTest, ReportsAndKeepsTheEdit) {
    // Applies the case's preparation to t before the form is built.
    GetParam().arrange(*t);
    DataBinderGroup form(*t);
    QSignalSpy errors(&form, &DataBinderGroup::errorOccurred);
    QLineEdit id;
    form.bind(&id, "IDNumber");
    id.selectAll();
    QTest::keyClicks(&id, GetParam().idText); // still being typed: the group writes it
    // post writes the unfinished id and tries to post; on failure it returns false, emits one
    // error and keeps the edit open.
    EXPECT_FALSE(form.post());
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(GetParam().inMessage))
        << errors.at(0).at(0).toString().toStdString();
    EXPECT_EQ(form.lastError(), errors.at(0).at(0).toString());
    EXPECT_TRUE(form.isEditing());
    // Neither row changed in the file, so the failed post wrote nothing.
    EXPECT_EQ(stored(1, "Name"), "Main");
    EXPECT_EQ(stored(2, "Name"), "Aux");
}

// Id 2 collides with Aux's key; a BeforePost that throws EAbort refuses id 9; "one" is no number,
// so the message names IDNumber.
INSTANTIATE_TEST_SUITE_P(
    Post, DataBinderGroupFailureTest,
    ::testing::Values(GroupFailure{{"key_violation", [](Table&) {}}, "2", "Key violation"},
                      GroupFailure{{"before_post_abort",
                                    [](Table& t) { t.setBeforePost([](Table&) { throw EAbort(); }); }},
                                   "9",
                                   "refused before posting"},
                      GroupFailure{{"refused_text", [](Table&) {}}, "one", "IDNumber"}),
    caseName<::testing::TestParamInfo<GroupFailure>>);

// A value the program puts into a bound widget is the field's value, as a user's choice would be: a form
// that sets "STA" for a four-stroke engine must not store the "DYN" it showed before.
struct ProgramSetCase {
    const char* name;
    const char* field;
    // Binds a widget of the group to the field and returns what sets a value in it, as the program would.
    std::function<std::function<void()>(DataBinderGroup&, QWidget& parent)> bindAndSet;
    QString expected; // the field's text afterwards
    // Makes gtest print a case by its name.
    friend void PrintTo(const ProgramSetCase& c, std::ostream* os) { *os << c.name; }
};

class DataBinderProgramSetTest : public DataBinderTest,
                                 public ::testing::WithParamInterface<ProgramSetCase> {};

TEST_P(DataBinderProgramSetTest, ReachesTheFieldAndIsPosted) {
    QWidget parent;
    DataBinderGroup form(*t);
    // Binding happens inside bindAndSet, and the returned function makes the change later, so the
    // state can be checked in between.
    const std::function<void()> set = GetParam().bindAndSet(form, parent);
    EXPECT_EQ(t->State(), DataSetState::Browse) << "binding alone changes nothing";
    set();
    EXPECT_EQ(t->State(), DataSetState::Edit);
    EXPECT_EQ(t->FieldByName(GetParam().field).Text(), GetParam().expected);
    ASSERT_TRUE(form.post());
    EXPECT_EQ(stored(1, GetParam().field), GetParam().expected);
    // Showing another row is no change of the program's.
    t->Next();
    t->First();
    EXPECT_EQ(t->State(), DataSetState::Browse);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, DataBinderProgramSetTest,
    ::testing::Values(ProgramSetCase{"combo_current_text", "Name",
                                     [](DataBinderGroup& form, QWidget& parent) -> std::function<void()> {
                                         // Each widget has parent as its Qt parent, which deletes
                                         // it when the test ends.
                                         auto* combo = new QComboBox(&parent);
                                         form.bind(combo, "Name").setItems({"Aux", "Bow", "Main"});
                                         // setCurrentText changes the item without the activated
                                         // signal of a user's pick, yet must still reach the
                                         // field.
                                         return [combo] { combo->setCurrentText("Bow"); };
                                     },
                                     "Bow"},
                      ProgramSetCase{"check_box_checked", "Active",
                                     [](DataBinderGroup& form, QWidget& parent) -> std::function<void()> {
                                         auto* box = new QCheckBox(&parent);
                                         form.bind(box, "Active");
                                         return [box] { box->setChecked(true); };
                                     },
                                     "True"},
                      ProgramSetCase{"radio_button_checked", "Name",
                                     [](DataBinderGroup& form, QWidget& parent) -> std::function<void()> {
                                         auto* group = new QButtonGroup(&parent);
                                         auto* main = new QRadioButton("Main", &parent);
                                         auto* aux = new QRadioButton("Aux", &parent);
                                         group->addButton(main);
                                         group->addButton(aux);
                                         form.bind(group, "Name", {{main, "Main"}, {aux, "Aux"}});
                                         // Checking aux from code, without a click, must still
                                         // write its value.
                                         return [aux] { aux->setChecked(true); };
                                     },
                                     "Aux"},
                      ProgramSetCase{"line_edit_text", "Name",
                                     [](DataBinderGroup& form, QWidget& parent) -> std::function<void()> {
                                         auto* edit = new QLineEdit(&parent);
                                         form.bind(edit, "Name");
                                         return [edit] { edit->setText("Centre"); };
                                     },
                                     "Centre"},
                      ProgramSetCase{"spin_box_value", "Power",
                                     [](DataBinderGroup& form, QWidget& parent) -> std::function<void()> {
                                         auto* spin = new QSpinBox(&parent);
                                         // Row 1's Power, 7000, lies outside 0..99, so the Browse
                                         // check after binding also covers a widget that cannot
                                         // show the value as it is.
                                         spin->setRange(0, 99);
                                         form.bind(spin, "Power");
                                         return [spin] { spin->setValue(7); };
                                     },
                                     "7"}),
    [](const ::testing::TestParamInfo<ProgramSetCase>& info) { return std::string(info.param.name); });

TEST_F(DataBinderTest, FillingAComboBoxWritesNothing) {
    QComboBox combo;
    ComboBoxBinder binder(*t, "Name", &combo);
    binder.setItems({"Aux", "Bow"}); // the row's "Main" is not offered: no item is current
    // Main becomes current only because the items changed, which is no user choice, so nothing is
    // edited.
    binder.setItems({"Main", "Aux"});
    EXPECT_EQ(combo.currentText(), "Main");
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(stored(1, "Name"), "Main");
}

TEST_F(DataBinderTest, BindersKeepAndRestoreTheCursorsHandler) {
    int calls = 0;
    // A handler already on AfterScroll, which the binders must keep calling while they live and
    // leave in place when they end.
    t->setAfterScroll([&](Table&) { ++calls; });
    QLineEdit name;
    {
        DataBinderGroup form(*t);
        form.bind(&name, "Name");
        t->Next();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(name.text(), "Aux");
    }
    // With the group ended, the handler still runs but the widget is no longer updated.
    t->Next();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(name.text(), "Aux") << "an ended binder leaves the widget alone";
}

TEST_F(DataBinderTest, WidgetDeletedFirstLeavesAQuietBinder) {
    auto edit = std::make_unique<QLineEdit>();
    LineEditBinder binder(*t, "Name", edit.get());
    // The widget dies while the binder lives: scrolling must not touch it, and commit has nothing
    // to write, so it succeeds and the cursor stays in Browse.
    edit.reset();
    t->Next();
    EXPECT_TRUE(binder.commit());
    EXPECT_EQ(t->State(), DataSetState::Browse);
}

TEST_F(DataBinderTest, ClosedTableShowsBlank) {
    QLineEdit edit;
    LineEditBinder binder(*t, "Name", &edit);
    // With the table closed, refresh shows an empty text rather than the last value.
    t->Close();
    binder.refresh();
    EXPECT_EQ(edit.text(), "");
}

} // namespace platform::db::test
