// The measurement dialog, driven without exec: the engine list, the cylinder choices it offers, the fuel
// choice and what Cancel puts back.

#include "app/main/QVNW_Main.h"
#include "app/main/QVNW_MainMeasure.h"
#include "app/measure/QVNW_MeasureSelect.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

namespace qvnw::test {
namespace {

// Dialog tests build on MeasureEnv's data module and add helpers that look up the form's widgets
// by object name, read combo entries and set the fuel flag of the current engine.
class MeasureSelectTest : public MeasureEnv {
protected:
    // Finds a widget by its object name; if none is found, a non-fatal failure naming the widget
    // is recorded and the null pointer is still returned.
    template <typename W> static W* child(const QDialog& form, const char* name) {
        W* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Collects the combo box texts in index order, so they can be compared with an expected list.
    static QStringList items(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Sets DoMeasureFuel on whichever row the TBL_Engines cursor is on, then posts it.
    void setFuel(bool fuel) {
        platform::db::editAndPost(dm().TBL_Engines,
                                  [&] { dm().TBL_Engines.FieldByName("DoMeasureFuel").setAsBoolean(fuel); });
    }
};

// A single engine with DoMeasureFuel unset: OK is enabled, the fuel group is disabled with neither
// radio button checked, and the range field reads " 1 to 6 " (note the spaces). The default choice
// is cylinders 1 to 6 without fuel.
TEST_F(MeasureSelectTest, OneEngineIsSelectedAtOnceWithAllItsCylinders) {
    addEngine({.cylinders = 6});
    qvnw::TFRM_MeasureSelect form(dm());
    EXPECT_EQ(form.windowTitle(), "Measure");
    EXPECT_TRUE(child<QPushButton>(form, "BTN_OK")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(form, "GRP_Measure")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(form, "RadioGroup_Fuel")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(form, "RB_WithoutFuel")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(form, "RB_WithFuel")->isChecked());
    EXPECT_EQ(child<QLineEdit>(form, "EDT_CylinderRange")->text(), " 1 to 6 ");
    const qvnw::MeasureChoice c = form.choice();
    EXPECT_EQ(c.First, 1);
    EXPECT_EQ(c.Last, 6);
    EXPECT_FALSE(c.WithFuel);
}

// With DoMeasureFuel set, the fuel group starts on "without fuel". The cylinder combo must list
// display IDs in measuring order, not in crank order.
TEST_F(MeasureSelectTest, OneCylinderIsChosenByItsIdentifierInDisplayOrder) {
    addEngine({.layout = "Vee", .cylinders = 8, .scheme = "ContBank"});
    setFuel(true);
    qvnw::TFRM_MeasureSelect form(dm());
    auto* cylinders = child<QComboBox>(form, "CMB_Cylinder");
    EXPECT_TRUE(child<QRadioButton>(form, "RB_WithoutFuel")->isChecked());
    QStringList expected;
    int cyl = 0;
    bool bankChange = false;
    // The expected list comes from the data module's own GetNextCylinder and
    // CylNoCrankToCylDisplayID rather than being hard-coded. It therefore follows whatever order
    // and IDs those functions give for a Vee 8 on ContBank.
    for (int i = 0; i < 8; ++i) {
        dm().GetNextCylinder(cyl, 2, bankChange);
        QString id;
        dm().CylNoCrankToCylDisplayID(cyl, id);
        expected << id;
    }
    EXPECT_EQ(items(cylinders), expected);
    // In one-cylinder mode with fuel, picking combo index 1 gives a range of that one cylinder.
    // Its crank number is mapped back from the display ID, so First equals Last.
    child<QRadioButton>(form, "RB_OneCylinder")->setChecked(true);
    child<QRadioButton>(form, "RB_WithFuel")->setChecked(true);
    cylinders->setCurrentIndex(1);
    const qvnw::MeasureChoice c = form.choice();
    EXPECT_EQ(c.First, dm().CylDisplayIDToCylNoCrank(expected[1]));
    EXPECT_EQ(c.Last, c.First);
    EXPECT_TRUE(c.WithFuel);
}

// Engine 1 (6 cylinders) is current. Choosing engine 2 moves TBL_Engines and TBL_EngineTypes
// together, so the range grows to 8. reject() then moves both tables back to engine 1. OK starts
// disabled here because two engines are listed.
TEST_F(MeasureSelectTest, ClickingAnEngineMovesBothTablesAndCancelPutsThemBack) {
    addEngine({.cylinders = 6, .engineNo = 1, .name = "ME Port"});
    addEngine({.cylinders = 8, .engineNo = 2, .name = "ME Stbd"});
    selectEngine(1);
    qvnw::TFRM_MeasureSelect form(dm());
    EXPECT_FALSE(child<QPushButton>(form, "BTN_OK")->isEnabled());
    auto* list = child<QListWidget>(form, "EnginesListBox");
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(1);
    // The click handler is called directly so that it acts on the row just made current.
    form.EnginesListBoxClick();
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Stbd");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 8);
    EXPECT_EQ(form.choice().Last, 8);
    form.reject();
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Port");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 6);
}

// Engines 1 and 3: the second item is engine 3, however the user reached it; OK measures what the list shows.
struct ReachCase {
    // The name becomes the test-name suffix; chooseSecond is how the second list item gets
    // selected.
    const char* name;
    std::function<void(qvnw::TFRM_MeasureSelect&, QListWidget&)> chooseSecond;
};

class ChoosingAnEngine : public MeasureSelectTest, public ::testing::WithParamInterface<ReachCase> {};

// Engine numbers 1 and 3 make the row (1) differ from the engine number (3). Reaching IDNumber 3
// shows that the item's own engine is used, not one found from the row. No error row may be
// logged.
TEST_P(ChoosingAnEngine, MovesBothTablesToTheItemsOwnEngine) {
    addEngine({.cylinders = 6, .engineNo = 1, .name = "ME Port"});
    addEngine({.cylinders = 8, .engineNo = 3, .name = "ME Stbd"});
    selectEngine(1);
    qvnw::TFRM_MeasureSelect form(dm());
    auto* list = child<QListWidget>(form, "EnginesListBox");
    ASSERT_EQ(list->count(), 2);
    GetParam().chooseSecond(form, *list);
    ASSERT_EQ(list->currentRow(), 1);
    EXPECT_EQ(dm().TBL_Engines.FieldByName("IDNumber").AsInteger(), 3);
    EXPECT_EQ(dm().TBL_Engines.FieldByName("Name").AsString(), "ME Stbd");
    EXPECT_EQ(dm().TBL_EngineTypes.FieldByName("NoOfCylinders").AsInteger(), 8);
    EXPECT_EQ(form.choice().Last, 8);
    EXPECT_TRUE(child<QPushButton>(form, "BTN_OK")->isEnabled());
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChoosingAnEngine,
    ::testing::Values(ReachCase{"Click",
                                [](qvnw::TFRM_MeasureSelect& form, QListWidget& list) {
                                    // The form must be shown so the list is laid out; only then
                                    // does visualItemRect give a real area to click in.
                                    form.show();
                                    const QRect second = list.visualItemRect(list.item(1));
                                    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
                                }},
                      ReachCase{"Keyboard",
                                [](qvnw::TFRM_MeasureSelect&, QListWidget& list) {
                                    // Row 0 is made current first, so a single Down key always
                                    // lands on row 1, whatever row the dialog started on.
                                    list.setCurrentRow(0);
                                    QTest::keyClick(&list, Qt::Key_Down);
                                }}),
    [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.name); });

// "&Measure engine" closes the open set before the run: its edited comment is stored with it, never with the
// new set, and a failed run of another engine does not bring it back.
struct CloseCase {
    // script is fed to the fake plug-ins; measured is what RunMeasureEngine must return.
    const char* name;
    const char* script;
    bool measured;
};

class MeasuringClosesTheOpenSet : public MeasureSelectTest,
                                  public ::testing::WithParamInterface<CloseCase> {};

// Set 5 of engine 1 is open, with both tables filtered to it and a comment edited in the main
// window. Measuring engine 2 must first store the comment with set 5. On success, new set 6 has an
// empty comment and becomes the open set. On failure, no set is left open. Either way the editor
// is emptied.
TEST_P(MeasuringClosesTheOpenSet, BeforeTheRun) {
    addEngine({.engineNo = 1, .name = "ME Port"});
    addEngine({.engineNo = 2, .name = "ME Stbd"});
    // Arguments: key 5, engine 1, date, not a reference set, cylinder rows 1 to 3.
    addDataSet(5, 1, QDateTime(QDate(2026, 3, 1), QTime(8, 0)), false, {1, 2, 3});
    selectEngine(1);
    for (platform::db::Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
        t->setFilter("MeasureKey = 5");
        t->setFiltered(true);
    }
    dm().OpenMeasureKey = 5;
    writeScript(GetParam().script);
    qvnw::TFRM_QVNMain window(dm());
    window.commentEditor()->setPlainText("Liner 3 inspected");
    window.commentEditor()->document()->setModified(true);

    // The responder answers the modal named FRM_MeasureSelect by choosing row 1 (engine 2) and OK;
    // verifyAllUsed fails if that dialog never opened.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("FRM_MeasureSelect", [](QDialog& d) {
        d.findChild<QListWidget*>("EnginesListBox")->setCurrentRow(1);
        return platform::ui::mrOk;
    });
    QVNW_Measure m = measure();
    EXPECT_EQ(qvnw::RunMeasureEngine(dm(), m, window), GetParam().measured);
    responder.verifyAllUsed();

    // COALESCE turns a null comment into an empty string, so the new set reads "6|".
    const QStringList comments = sql(ventrix::schema::kMeanDataTable,
                                     "SELECT MeasureKey || '|' || COALESCE(Comments, '') FROM MeanData");
    // Two rows on success (5 and 6); on failure only set 5 remains because the new set was
    // deleted.
    ASSERT_EQ(comments.size(), GetParam().measured ? 2 : 1) << comments.join('\n').toStdString();
    EXPECT_TRUE(comments[0].startsWith("5|") && comments[0].contains("Liner 3 inspected"))
        << comments[0].toStdString();
    if (GetParam().measured) {
        EXPECT_EQ(comments[1], "6|");
    }
    EXPECT_EQ(dm().OpenMeasureKey, GetParam().measured ? 6 : 0);
    EXPECT_TRUE(window.commentEditor()->toPlainText().isEmpty());
    // After RunMeasureEngine returns, the main window must not be enabled.
    EXPECT_FALSE(window.isEnabled()) << "the run went with the main window disabled";
}

// In the failing case, DataLogger_MeasureRPM returns false.
INSTANTIATE_TEST_SUITE_P(Runs, MeasuringClosesTheOpenSet,
                         ::testing::Values(CloseCase{"Succeeds", "", true},
                                           CloseCase{"Fails", "DataLogger_MeasureRPM = false\n", false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qvnw::test
