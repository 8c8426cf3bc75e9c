// The tool window's decisions without its widget: the chooser of the chart page, the reference hint, the
// docking value and the TDC page's cylinder buttons; and the views' titles and enabling rules.

#include "app/views/ToolBoxModel.h"
#include "app/QVNW_MainRules.h"
#include "app/views/ViewRules.h"
#include "common/CorvelErrorFallback.h"
#include "common/Corvel_DM.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

using qvnw::CylinderChooser;
using Move = CylinderChooser::Move;

// Six cylinders, all present; the fuel list is the same six when fuel is true and empty otherwise.
// apply(false) settles the derived enable and visible flags before any move is made.
CylinderChooser sixCylinders(bool fuel) {
    CylinderChooser c;
    const QList<bool> all(6, true);
    c.setItems(all, fuel ? all : QList<bool>{}, fuel);
    c.apply(false);
    return c;
}

// Last goes to index 5 and three Previous steps go back to 2. Three Next steps then reach 5 again.
// At the end Next and Last are off, First and Previous are on, and "All" stays enabled while one
// cylinder is shown.
TEST(CylinderChooser, NextStopsAtTheLastCylinder) {
    CylinderChooser c = sixCylinders(false);
    c.manoeuvre(Move::Last);
    c.manoeuvre(Move::Previous);
    c.manoeuvre(Move::Previous);
    c.manoeuvre(Move::Previous);
    EXPECT_EQ(c.index, 2);
    for (int i = 0; i < 3; ++i)
        c.manoeuvre(Move::Next);
    EXPECT_EQ(c.index, 5);
    EXPECT_FALSE(c.nextEnabled);
    EXPECT_FALSE(c.lastEnabled);
    EXPECT_TRUE(c.firstEnabled);
    EXPECT_TRUE(c.previousEnabled);
    // Only the current cylinder's curve is visible, so at index 5 only the sixth entry is true.
    EXPECT_EQ(c.cylVisible, (QList<bool>{false, false, false, false, false, true}));
    EXPECT_TRUE(c.allEnabled);
}

// Reset returns to index 0 and checks only the first entry of both the cylinder and the fuel
// lists.
TEST(CylinderChooser, FirstAndResetShowTheFirstCylinder) {
    CylinderChooser c = sixCylinders(true);
    c.manoeuvre(Move::Reset);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.cylChecked.indexOf(true), 0);
    EXPECT_EQ(c.fuelChecked, (QList<bool>{true, false, false, false, false, false}));
    EXPECT_FALSE(c.firstEnabled);
    EXPECT_FALSE(c.previousEnabled);
    EXPECT_TRUE(c.nextEnabled);
    // At index 0, Previous does not wrap to the last cylinder; the index stays 0.
    c.manoeuvre(Move::Previous); // stays on the first
    EXPECT_EQ(c.index, 0);
}

// all() sets index to -1, meaning no single cylinder is current. Every cylinder and fuel curve is
// shown. Previous, Next and All are off, while First and Last stay on to go back to one cylinder.
TEST(CylinderChooser, AllShowsEveryCurveAndDisablesItself) {
    CylinderChooser c = sixCylinders(true);
    c.manoeuvre(Move::Next);
    c.all();
    EXPECT_EQ(c.index, -1);
    EXPECT_FALSE(c.cylVisible.contains(false));
    EXPECT_FALSE(c.fuelSeriesVisible.contains(false));
    EXPECT_FALSE(c.allEnabled);
    EXPECT_FALSE(c.previousEnabled);
    EXPECT_FALSE(c.nextEnabled);
    EXPECT_TRUE(c.firstEnabled);
    EXPECT_TRUE(c.lastEnabled);
}

// Unchecking "Cyl" hides every cylinder curve and disables the cylinder list. It also disables
// "Fuel", so the fuel curves, all of them visible, cannot be hidden too.
TEST(CylinderChooser, UncheckingCylHidesCylindersAndLocksFuel) {
    CylinderChooser c = sixCylinders(true);
    c.clickCyl(false);
    EXPECT_FALSE(c.cylVisible.contains(true));
    EXPECT_FALSE(c.cylListEnabled);
    EXPECT_FALSE(c.fuelEnabled); // the two boxes can never both be unchecked
    EXPECT_FALSE(c.fuelSeriesVisible.contains(false));
    // Checking it again takes the fuel list's choice.
    c.fuelChecked = {false, false, true, false, false, false};
    // Re-checking "Cyl" copies fuelChecked into cylChecked, here only the third entry, and enables
    // "Fuel" again.
    c.clickCyl(true);
    EXPECT_EQ(c.cylChecked, c.fuelChecked);
    EXPECT_TRUE(c.fuelEnabled);
}

// No item is checked and the fuel list is empty, so there is nothing to copy; clickCyl(true) falls
// back to checking the first cylinder.
TEST(CylinderChooser, CylWithNothingToCopyChecksTheFirst) {
    CylinderChooser c;
    c.setItems({false, false, false}, {}, false);
    c.clickCyl(true);
    EXPECT_EQ(c.cylChecked, (QList<bool>{true, false, false}));
    EXPECT_FALSE(c.cylEnabled); // "Cyl" is enabled only beside a visible "Fuel"
}

// Unchecking "Fuel" hides every fuel curve, shows every cylinder curve and disables "Cyl", which
// is the mirror of the case above.
TEST(CylinderChooser, UncheckingFuelLocksCyl) {
    CylinderChooser c = sixCylinders(true);
    c.clickFuel(false);
    EXPECT_FALSE(c.fuelSeriesVisible.contains(true));
    EXPECT_FALSE(c.cylEnabled);
    EXPECT_FALSE(c.cylVisible.contains(false));
}

// With a single cylinder and apply(false), both boxes are disabled and their values are forced
// back to false even though they were set. With two cylinders and apply(true), both boxes are
// enabled.
TEST(CylinderChooser, ReferenceBoxesFollowCylindersAndReferenceRows) {
    CylinderChooser c;
    c.setItems({true}, {}, false);
    c.engineMean = true;
    c.reference = true;
    c.apply(false);
    EXPECT_FALSE(c.engineMeanEnabled);
    EXPECT_FALSE(c.engineMean);
    EXPECT_FALSE(c.referenceEnabled);
    EXPECT_FALSE(c.reference);
    c.setItems({true, true}, {}, false);
    c.apply(true);
    EXPECT_TRUE(c.engineMeanEnabled);
    EXPECT_TRUE(c.referenceEnabled);
}

// With no row, the hint reads "(none selected)". Otherwise it is the name, the date as dd MMM yyyy
// and the time as hh:mm, joined by " - ".
TEST(ToolBoxModel, ReferenceHint) {
    EXPECT_EQ(qvnw::refCurveHint(std::nullopt), "Reference curve (none selected)");
    EXPECT_EQ(qvnw::refCurveHint(qvnw::ReferenceRow{"ME 'Aft'", QDate(2026, 3, 7), QTime(14, 5)}),
              "Reference curve (ME 'Aft' - 07 Mar 2026 - 14:05)");
    // A set stored without its time (or date) shows the blank field as the list does.
    EXPECT_EQ(qvnw::refCurveHint(qvnw::ReferenceRow{"ME", QDate(2026, 3, 7), QTime()}),
              "Reference curve (ME - 07 Mar 2026 - )");
    // A null date gives an empty field, which leaves two spaces between the dashes.
    EXPECT_EQ(qvnw::refCurveHint(qvnw::ReferenceRow{"ME", QDate(), QTime(14, 5)}),
              "Reference curve (ME -  - 14:05)");
}

// In a folder of its own: the invalid value's row goes to the fallback log of its temporary folder.
class ToolBoxDocking : public qvnw::apptest::ViewsEnv {};

// Stored values map as follows: none gives Left, 0 gives Floating, 1 gives Left and 2 gives Right.
// Any other value also gives Left, but it logs a row and shows an error box.
TEST_F(ToolBoxDocking, StoredValues) {
    corvel::freeDataModule();
    EXPECT_EQ(qvnw::dockingFromSetting(std::nullopt), qvnw::ToolBoxDock::Left);
    EXPECT_EQ(qvnw::dockingFromSetting(0), qvnw::ToolBoxDock::Floating);
    EXPECT_EQ(qvnw::dockingFromSetting(1), qvnw::ToolBoxDock::Left);
    EXPECT_EQ(qvnw::dockingFromSetting(2), qvnw::ToolBoxDock::Right);
    // The invalid value opens the modal TFrm_SimpleError. The responder must be set up before the
    // call so that the box is answered with OK and the call can return.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    EXPECT_EQ(qvnw::dockingFromSetting(7), qvnw::ToolBoxDock::Left);
    // Exactly one fallback row is written, carrying the value, 7, and criticality 1.
    ASSERT_EQ(corvel::readFallbackRows().size(), 1);
    EXPECT_EQ(corvel::readFallbackRows().first().message,
              "Invalid ToolBox option read from Registry. Value = 7");
    EXPECT_EQ(corvel::readFallbackRows().first().criticality, 1);
    // Written and read back through the user's settings.
    qvnw::SaveToolBoxDocking(qvnw::ToolBoxDock::Right);
    EXPECT_EQ(qvnw::ReadToolBoxDocking(), qvnw::ToolBoxDock::Right);
}

// Arguments are the measured rows, the current cylinder and Cylinders. With six rows, position 1
// turns off the first two flags, position 6 turns off the last two, and a middle position turns on
// all four.
TEST(ToolBoxModel, TDCCylinderButtonsByRowCount) {
    // One measured row: all four off, even when Cylinders says more.
    EXPECT_EQ(qvnw::tdcCylinderButtons(1, 1, 6), (qvnw::TDCCylinderButtons{}));
    EXPECT_EQ(qvnw::tdcCylinderButtons(6, 1, 6), (qvnw::TDCCylinderButtons{false, false, true, true}));
    EXPECT_EQ(qvnw::tdcCylinderButtons(6, 6, 6), (qvnw::TDCCylinderButtons{true, true, false, false}));
    EXPECT_EQ(qvnw::tdcCylinderButtons(6, 3, 6), (qvnw::TDCCylinderButtons{true, true, true, true}));
}

// viewInfo maps each view to its title, help context and tool page. PressureAngle and LightSpring
// share title, help 205 and the Chart page. Diagnostics and LoadDiagram both use the Analysis
// page. None gives an empty title, help 10 and the Unchanged page.
TEST(ViewRules, TitlesHelpAndPages) {
    using V = qvnw::MainView;
    using P = qvnw::ToolPage;
    struct Case {
        V view;
        const char* title;
        int help;
        P page;
    };
    const Case cases[] = {{V::Numeric, "Measured values", 202, P::Numeric},
                          {V::Balance, "Engine Balance", 203, P::Balance},
                          {V::Diagnostics, "Diagnostics", 204, P::Analysis},
                          {V::PressureAngle, "Cylinder/Fuel Pressure vs. Crank Angle", 205, P::Chart},
                          {V::PressureVolume, "Cylinder Pressure vs. Cylinder Volume", 206, P::Chart},
                          {V::LoadDiagram, "Engine load diagram", 10, P::Analysis},
                          {V::Comments, "Comments", 207, P::Comments},
                          {V::LightSpring, "Cylinder/Fuel Pressure vs. Crank Angle", 205, P::Chart},
                          {V::RPMAngles, "Engine RPMAngles", 203, P::RPMAngles},
                          {V::None, "", 10, P::Unchanged}};
    for (const Case& c : cases) {
        const qvnw::ViewInfo info = qvnw::viewInfo(c.view);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.helpContext, c.help) << c.title;
        EXPECT_EQ(info.page, c.page) << c.title;
    }
    // Of the three views checked, only Numeric keeps its title while TDC adjustment runs.
    EXPECT_TRUE(qvnw::keepsTitleDuringTDCAdjust(V::Numeric));
    EXPECT_FALSE(qvnw::keepsTitleDuringTDCAdjust(V::Balance));
    EXPECT_FALSE(qvnw::keepsTitleDuringTDCAdjust(V::RPMAngles));
}

// The kind codes do not follow the order of the choices: PCylPos is 9 while PmaxPcomp is 8.
TEST(ViewRules, BalanceChoicesMapToKinds) {
    using C = qvnw::BalanceChoice;
    EXPECT_EQ(qvnw::balanceKindOf(C::PmiRel), 1);
    EXPECT_EQ(qvnw::balanceKindOf(C::IgnRel), 5);
    EXPECT_EQ(qvnw::balanceKindOf(C::PmaxAbs), 7);
    EXPECT_EQ(qvnw::balanceKindOf(C::PCylPos), 9);
    EXPECT_EQ(qvnw::balanceKindOf(C::PmaxPcomp), 8);
}

// The view actions for a one-cylinder set, a TDC-calibration set and no open set.
TEST(ViewRules, EnablingOfTheViewActions) {
    using A = qvnw::MainAction;
    struct Case {
        const char* name;
        int32_t key;
        int rows;
        bool numeric, balance, diagnostics, comments, rpm;
    };
    // Key 5 is an ordinary set and -2 a TDC-calibration set; key 0 with no rows means nothing is
    // open. Balance and the load diagram need more than one row and a set that is not TDC.
    // Diagnostics is off for TDC, and Comments and RPMAngles are on whenever a set is open.
    const Case cases[] = {{"one cylinder", 5, 1, true, false, true, true, true},
                          {"six cylinders", 5, 6, true, true, true, true, true},
                          {"TDC set", -2, 6, true, false, false, true, true},
                          {"none open", 0, 0, false, false, false, false, false}};
    for (const Case& c : cases) {
        qvnw::MainWindowFacts f;
        f.openMeasureKey = c.key;
        f.measRows = c.rows;
        // With includeLoadDiagram set, the load-diagram action is expected to follow the balance
        // action in every case.
        f.includeLoadDiagram = true;
        const qvnw::MainActionStates s = qvnw::mainActionStates(f);
        EXPECT_EQ(qvnw::stateOf(s, A::ViewNumeric).enabled, c.numeric) << c.name;
        EXPECT_EQ(qvnw::stateOf(s, A::ViewBalance).enabled, c.balance) << c.name;
        EXPECT_EQ(qvnw::stateOf(s, A::ViewLoadDiagram).enabled, c.balance) << c.name;
        EXPECT_EQ(qvnw::stateOf(s, A::ViewDiagnostics).enabled, c.diagnostics) << c.name;
        EXPECT_EQ(qvnw::stateOf(s, A::ViewComments).enabled, c.comments) << c.name;
        EXPECT_EQ(qvnw::stateOf(s, A::ViewRPMAngles).enabled, c.rpm) << c.name;
        // viewHasData agrees with the action states for Diagnostics and RPMAngles in all four
        // cases.
        EXPECT_EQ(qvnw::viewHasData(A::ViewDiagnostics, c.key, c.rows), c.diagnostics) << c.name;
        EXPECT_EQ(qvnw::viewHasData(A::ViewRPMAngles, c.key, c.rows), c.rpm) << c.name;
    }
    // With key 5 but no rows, RPMAngles has no data, while Numeric still counts as having data.
    EXPECT_FALSE(qvnw::viewHasData(A::ViewRPMAngles, 5, 0));
    EXPECT_TRUE(qvnw::viewHasData(A::ViewNumeric, 5, 0));
    EXPECT_EQ(qvnw::viewRoutine(A::ViewNumeric), "ACT_ViewNumericExecute");
}

TEST(ViewRules, TheShownViewsActionIsChecked) {
    qvnw::MainWindowFacts f;
    f.openMeasureKey = 5;
    f.measRows = 6;
    // currentView holds the view as its uint8_t value. Only the matching action is checked, so
    // Numeric stays unchecked.
    f.currentView = static_cast<uint8_t>(qvnw::MainView::Balance);
    const qvnw::MainActionStates s = qvnw::mainActionStates(f);
    EXPECT_TRUE(qvnw::stateOf(s, qvnw::MainAction::ViewBalance).checked);
    EXPECT_FALSE(qvnw::stateOf(s, qvnw::MainAction::ViewNumeric).checked);
}

} // namespace
