// The main window's rules without a window: which items each program mode and datalogger generation shows,
// which the open data set enables, the Corvel module the creation makes, and where a stored placement lands.

#include "app/QVNW_MainRules.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using qvnw::ActionState;
using qvnw::MainAction;
using qvnw::MainWindowFacts;
using qvnw::programModeFromNumber;
using A = MainAction;

// Any lets the row's modes alone decide; SecondOnly also needs a second-generation datalogger,
// which the test checks as row->gen == Gen::Any || secondGen.
enum class Gen { Any, SecondOnly };

// The visibility table, item by item, written out apart from the rules under test: the modes that show
// it and whether it needs a second-generation datalogger. Items not listed are always shown.
struct ShownRow {
    MainAction action;
    // Program mode numbers as passed to programModeFromNumber. An empty set hides the item in
    // every mode, as AdministrationMenu's row does while extended menus are off.
    std::set<int> modes;
    Gen gen;
};
// Every mode the parameterized test runs, matching Range(0, 6), so a row with this set depends
// only on the generation.
const std::set<int> kAllModes{0, 1, 2, 3, 4, 5};
// shownRow returns the first matching row, so each action should appear at most once. An action
// with no row here is expected visible in every mode and generation.
const std::vector<ShownRow> kShown = {
    {A::MeasureMenu, {0, 3}, Gen::Any},
    {A::MeasureEngine, {0, 3}, Gen::Any},
    {A::SensorTest, {0, 3}, Gen::Any},
    {A::SelectShip, {2, 4}, Gen::Any},
    {A::ImportData, {2, 4}, Gen::Any},
    {A::ConfigureShips, {2, 4}, Gen::Any},
    {A::OfficeDivider, {2, 4}, Gen::Any},
    {A::ExportData, {0, 1, 3, 5}, Gen::Any},
    {A::ScreenSetupMenu, {3}, Gen::Any},
    {A::PerformanceVariableSetup, {3}, Gen::Any},
    {A::TrendAnalysisRangeSetup, {3}, Gen::Any},
    {A::TrendAndAnalysis, {3, 4, 5}, Gen::Any},
    {A::ErrorLog, {3, 4}, Gen::Any},
    {A::ViewRPMAngles, {3, 4}, Gen::SecondOnly}, // with IncludeRPMAngles on
    {A::SetOnlineOffline, kAllModes, Gen::SecondOnly},
    {A::ScreenSetupOnlineOffline, kAllModes, Gen::SecondOnly},
    {A::ScreenSetupManualInput, kAllModes, Gen::SecondOnly},
    {A::Variables, kAllModes, Gen::SecondOnly},
    {A::Units, kAllModes, Gen::SecondOnly},
    {A::ReportSetupMenu, kAllModes, Gen::SecondOnly},
    {A::DynamicVariables, kAllModes, Gen::SecondOnly},
    {A::SetManualInputs, kAllModes, Gen::SecondOnly}, // with a "System Constants" screen row
    {A::AdministrationMenu, {}, Gen::Any},            // only with the extended menus on
};

// Enabled only while a data set is open; every other item is enabled either way (mode 3's trend item is
// checked on its own).
const std::set<MainAction> kNeedOpenSet = {
    A::Close,           A::PrintReport,  A::ViewDiagnostics,   A::ViewBalance,
    A::ViewLoadDiagram, A::ViewNumeric,  A::ViewPressureAngle, A::ViewPressureVolume,
    A::ViewLightSpring, A::ViewComments, A::ViewRPMAngles,     A::ViewInternalData,
};

// Linear search of kShown. nullptr means the action has no row, and the test reads that as always
// shown.
const ShownRow* shownRow(MainAction a) {
    for (const ShownRow& row : kShown)
        if (row.action == a)
            return &row;
    return nullptr;
}

// Parameters are the mode number, whether the datalogger is second generation, and whether a data
// set is open. Combine yields 6 × 2 × 2 = 24 cases.
class MainActionTable : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(MainActionTable, VisibilityAndEnablingFollowModeGenerationAndOpenSet) {
    const auto [mode, secondGen, setOpen] = GetParam();
    MainWindowFacts f;
    f.programMode = programModeFromNumber(mode);
    // The facts hold first generation, so the parameter is inverted: secondGen true gives
    // firstGenDatalogger false.
    f.firstGenDatalogger = !secondGen;
    // These settings are switched on so that the conditional items (RPM angles, manual inputs,
    // load diagram) follow only the table's mode and generation. With mean and general data open,
    // no item is disabled for lack of them.
    f.includeRPMAngles = true;
    f.manualInputScreen = true;
    f.includeLoadDiagram = true;
    f.meanDataOpen = true;
    f.generalOpen = true;
    // A positive key with six rows counts as an open measured set, and key 0 with no rows as none.
    // A negative key is covered by the TDC calibration test.
    f.openMeasureKey = setOpen ? 5 : 0;
    f.measRows = setOpen ? 6 : 0;
    const qvnw::MainActionStates states = qvnw::mainActionStates(f);

    // Visits every action by index from 0 to kMainActionCount - 1, so the cast relies on the
    // enumerators running contiguously from zero.
    for (int i = 0; i < qvnw::kMainActionCount; ++i) {
        const auto a = static_cast<MainAction>(i);
        const ActionState& s = qvnw::stateOf(states, a);
        const ShownRow* row = shownRow(a);
        // Example: ViewRPMAngles in mode 3 with a first-generation logger finds its row, passes
        // the mode check and fails the generation check, so shown is false. In mode 1 it already
        // fails the mode check.
        const bool shown = !row || (row->modes.count(mode) && (row->gen == Gen::Any || secondGen));
        EXPECT_EQ(s.visible, shown) << qvnw::mainActionText(a).objectName;
        // Mode 3's TrendAndAnalysis is enabled exactly when a set is open, and that overrides the
        // general rule. Any other action needs an open set only if kNeedOpenSet lists it.
        const bool enabled =
            a == A::TrendAndAnalysis && mode == 3 ? setOpen : !kNeedOpenSet.count(a) || setOpen;
        EXPECT_EQ(s.enabled, enabled) << qvnw::mainActionText(a).objectName;
        // extendedMenus keeps its default here, so no item is checked, ExtendedMenus included. Its
        // checked case is in SmallCasesOfTheEnablingRules.
        EXPECT_FALSE(s.checked) << qvnw::mainActionText(a).objectName;
    }
}

// Names are built from the three tuple elements in order, for example Mode3SecondGenSetOpen.
INSTANTIATE_TEST_SUITE_P(ModesGenerationsOpenSet, MainActionTable,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<MainActionTable::ParamType>& info) {
                             return "Mode" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "SecondGen" : "FirstGen") +
                                    (std::get<2>(info.param) ? "SetOpen" : "NoSet");
                         });

// Mode 3 on a second-generation logger, with every optional setting left at its default. The three
// setting-dependent items hide, while a plain second-generation item still shows.
TEST(MainActionRules, SettingsThatHideItemsOfTheSecondGeneration) {
    MainWindowFacts f;
    f.programMode = programModeFromNumber(3);
    f.firstGenDatalogger = false;
    const qvnw::MainActionStates states = qvnw::mainActionStates(f);
    EXPECT_FALSE(qvnw::stateOf(states, A::ViewRPMAngles).visible) << "IncludeRPMAngles off";
    EXPECT_FALSE(qvnw::stateOf(states, A::SetManualInputs).visible) << "no System Constants screen";
    EXPECT_FALSE(qvnw::stateOf(states, A::ViewLoadDiagram).visible) << "engine type without load diagram";
    EXPECT_TRUE(qvnw::stateOf(states, A::SetOnlineOffline).visible);
}

// In the office modes the selected vessel decides these three items. Each case's three expected
// booleans are the visibility of trend, error log and RPM angles.
TEST(MainActionRules, TheOfficesSelectedVesselDecidesTrendErrorLogAndRpmAngles) {
    using V = MainWindowFacts::OfficeVessel;
    struct Case {
        int mode;
        std::optional<V> vessel;
        bool trend, errorLog, rpmAngles;
    };
    // With no vessel in mode 4, the items keep the state the creation gave them: trend and error
    // log shown, RPM angles hidden. Mode 2 never shows trend or RPM angles, whatever the vessel.
    const Case cases[] = {
        // No vessel yet: as the window was created.
        {4, std::nullopt, true, true, false},
        {4, V{true, true, true}, true, true, true},
        {4, V{false, false, false}, false, false, false},
        {4, V{true, false, false}, true, false, false},
        // Mode 2 has no trend and no RPM angles; the error log of a vessel that has one, as mode 4.
        {2, V{true, true, true}, false, true, false},
        {2, V{true, false, true}, false, false, false},
        {2, std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        MainWindowFacts f;
        f.programMode = programModeFromNumber(c.mode);
        f.officeVessel = c.vessel;
        const qvnw::MainActionStates states = qvnw::mainActionStates(f);
        // Label for failure messages, so each case can be told apart.
        const std::string at = "mode " + std::to_string(c.mode) + (c.vessel ? " with vessel" : " no vessel");
        EXPECT_EQ(qvnw::stateOf(states, A::TrendAndAnalysis).visible, c.trend) << at;
        EXPECT_EQ(qvnw::stateOf(states, A::ErrorLog).visible, c.errorLog) << at;
        EXPECT_EQ(qvnw::stateOf(states, A::ViewRPMAngles).visible, c.rpmAngles) << at;
    }
}

// Key -3 is the TDC calibration set, as addCalibrationSet also uses. It has rows, so the views
// that only read it enable. Report, diagnostics, balance, load diagram and mode 3's trend stay
// disabled even though later data sets exist.
TEST(MainActionRules, TDCCalibrationSetEnablesTheViewsButNotWhatNeedsAMeasuredSet) {
    MainWindowFacts f;
    f.programMode = programModeFromNumber(3);
    f.openMeasureKey = -3;
    f.measRows = 6;
    f.includeLoadDiagram = true;
    f.meanHasLaterDataSets = true;
    const qvnw::MainActionStates states = qvnw::mainActionStates(f);
    for (A a : {A::Close, A::ViewNumeric, A::ViewPressureAngle, A::ViewComments, A::ViewInternalData})
        EXPECT_TRUE(qvnw::stateOf(states, a).enabled) << qvnw::mainActionText(a).objectName;
    for (A a : {A::PrintReport, A::ViewDiagnostics, A::ViewBalance, A::ViewLoadDiagram, A::TrendAndAnalysis})
        EXPECT_FALSE(qvnw::stateOf(states, a).enabled) << qvnw::mainActionText(a).objectName;
}

// Each case changes a few facts on a base with mean data and General open. It compares the full
// state, ordered visible, enabled, checked, as the one-row balance case {true, false, false}
// shows.
TEST(MainActionRules, SmallCasesOfTheEnablingRules) {
    struct Case {
        const char* name;
        MainWindowFacts facts;
        MainAction action;
        ActionState expected;
    };
    // Builds the base facts, then applies the case's own change. The case lambdas use the comma
    // operator to set several fields in one statement.
    const auto with = [](auto change) {
        MainWindowFacts f;
        f.meanDataOpen = true;
        f.generalOpen = true;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"extended menus print without a set",
         with([](MainWindowFacts& f) { f.extendedMenus = true; }),
         A::PrintReport,
         {true, true, false}},
        {"extended menus show administration",
         with([](MainWindowFacts& f) { f.extendedMenus = true; }),
         A::AdministrationMenu,
         {true, true, false}},
        {"extended menus item checked",
         with([](MainWindowFacts& f) { f.extendedMenus = true; }),
         A::ExtendedMenus,
         {true, true, true}},
        {"one cylinder row: no balance",
         with([](MainWindowFacts& f) { f.openMeasureKey = 4, f.measRows = 1; }),
         A::ViewBalance,
         {true, false, false}},
        {"one cylinder row: no load diagram",
         with([](MainWindowFacts& f) { f.openMeasureKey = 4, f.measRows = 1, f.includeLoadDiagram = true; }),
         A::ViewLoadDiagram,
         {true, false, false}},
        {"trend selection closes like a set",
         with([](MainWindowFacts& f) { f.tandASelectedCount = 2; }),
         A::Close,
         {true, true, false}},
        {"mode 3 trend with later sets",
         with([](MainWindowFacts& f) {
             f.programMode = programModeFromNumber(3), f.meanHasLaterDataSets = true;
         }),
         A::TrendAndAnalysis,
         {true, true, false}},
        {"mode 5 trend always",
         with([](MainWindowFacts& f) { f.programMode = programModeFromNumber(5); }),
         A::TrendAndAnalysis,
         {true, true, false}},
        {"office without a vessel cannot open",
         with([](MainWindowFacts& f) { f.programMode = programModeFromNumber(2), f.meanDataOpen = false; }),
         A::Open,
         {true, false, false}},
        {"office without General.DB has no options",
         with([](MainWindowFacts& f) { f.programMode = programModeFromNumber(4), f.generalOpen = false; }),
         A::Options,
         {true, false, false}},
    };
    // ActionState is compared whole, so an unexpected checked flag fails as much as a wrong
    // enabling.
    for (const Case& c : cases)
        EXPECT_EQ(qvnw::stateOf(qvnw::mainActionStates(c.facts), c.action), c.expected) << c.name;
}

// Actions that need the open set closed carry a prompt whose two lines are joined by \r. tdcCheck
// marks those that also run a TDC check. Variables reuses SystemSetup's text, and an empty
// askClose means no prompt is shown.
TEST(MainActionRules, GuardsOfTheActionsThatCloseTheSet) {
    EXPECT_EQ(qvnw::actionGuard(A::ImportData).askClose,
              "In order to import data, the open dataset must be closed now.\rContinue ?");
    EXPECT_FALSE(qvnw::actionGuard(A::ImportData).tdcCheck);
    EXPECT_EQ(qvnw::actionGuard(A::SystemSetup).askClose,
              "In order to enter system setup, the open dataset must be closed now.\rOK to close ?");
    EXPECT_EQ(qvnw::actionGuard(A::Variables).askClose, qvnw::actionGuard(A::SystemSetup).askClose);
    EXPECT_TRUE(qvnw::actionGuard(A::RecalculateData).tdcCheck);
    EXPECT_EQ(qvnw::actionGuard(A::RecalculateData).askClose,
              "In order to recalculate datasets, the open dataset must be closed now.\rOK to close ?");
    EXPECT_TRUE(qvnw::actionGuard(A::MeasureEngine).tdcCheck);
    EXPECT_TRUE(qvnw::actionGuard(A::MeasureEngine).askClose.isEmpty());
    EXPECT_FALSE(qvnw::actionGuard(A::About).tdcCheck);
    EXPECT_TRUE(qvnw::actionGuard(A::About).askClose.isEmpty());
}

// A non-empty title passes through unchanged whatever the office flag is. Only an empty title
// becomes the office label, and only for an office.
TEST(MainViewRules, TheTitleBarShowsTheViewsTitleAndAnOfficeSaysItIsOne) {
    EXPECT_EQ(qvnw::viewTitleText("Measured values", false), "Measured values");
    EXPECT_EQ(qvnw::viewTitleText("Measured values", true), "Measured values");
    EXPECT_EQ(qvnw::viewTitleText(QString(), false), QString());
    EXPECT_EQ(qvnw::viewTitleText(QString(), true), "Office Program");
}

// Views 0 to 11 are checked, and 8 and 10 are the trend views. Key 0 (no set) shows the program's
// name except beside those two; keys 11 and -3 never show it.
TEST(MainViewRules, TheProgramsNameShowsWithoutASetExceptBesideTheTrendViews) {
    for (int id = 0; id <= 11; ++id) {
        const auto view = static_cast<qvnw::MainView>(id);
        const bool trend = id == 8 || id == 10;
        for (int32_t key : {0, 11, -3}) {
            SCOPED_TRACE(testing::Message() << "view " << id << " key " << key);
            EXPECT_EQ(qvnw::programNameShown(view, key), key == 0 && !trend);
        }
    }
}

// The first-generation non-office modes give module 1 with or without General.db. Second
// generation gives 2 but none without General.db. The offices give 0 in mode 2 and 1 in mode 4,
// and none without General.db.
TEST(CorvelModeAtCreation, ByModeGenerationAndGeneralDb) {
    struct Case {
        int mode;
        bool firstGen;
        bool general;
        std::optional<uint8_t> expected;
    };
    const Case cases[] = {
        {0, true, false, 1}, {0, true, true, 1},
        {1, true, true, 1},  {3, true, false, 1},
        {5, true, true, 1},  {0, false, true, 2},
        {3, false, true, 2}, {0, false, false, std::nullopt},
        {2, true, true, 0},  {2, true, false, std::nullopt},
        {4, true, true, 1},  {4, true, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvnw::corvelModeAtCreation(qvnw::programModeFromNumber(c.mode), c.firstGen, c.general),
                  c.expected)
            << "mode " << c.mode << " firstGen " << c.firstGen << " General.db " << c.general;
}

TEST(PlacementOnScreens, OffEveryScreenMovesOntoThePrimary) {
    // Primary at the origin, and the second screen directly right of it from x = 1920, 1280 wide
    // and 1024 high.
    const QRect primary(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);
    const QList<QRect> screens{primary, second};
    // Wholly on one screen: kept as stored, whether that screen is the primary or the second one.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(100, 50, 800, 600), screens, primary), QRect(100, 50, 800, 600));
    EXPECT_EQ(qvnw::placementOnScreens(QRect(2300, 100, 800, 600), screens, primary),
              QRect(2300, 100, 800, 600))
        << "on the second screen";
    // Off every screen: moved to the primary's origin, with the stored size kept because it fits.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(5000, 3000, 800, 600), screens, primary), QRect(0, 0, 800, 600));
    EXPECT_EQ(qvnw::placementOnScreens(QRect(-3000, 10, 800, 600), {primary}, primary), QRect(0, 0, 800, 600))
        << "a screen that was left of the primary and is gone";
    // Also off every screen; its 4000 × 3000 size is cut down to the primary's 1920 × 1040.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(-5000, -5000, 4000, 3000), {primary}, primary),
              QRect(0, 0, 1920, 1040))
        << "no larger than the primary screen";
    // A place that overlaps a screen is kept only as far as it lies on that screen.
    EXPECT_EQ(
        qvnw::placementOnScreens(QRect(0, 0, 1748, 900), {QRect(0, 0, 1600, 870)}, QRect(0, 0, 1600, 870)),
        QRect(0, 0, 1600, 870))
        << "wider and higher than its screen";
    // The window spans x 1500 to 2300. That passes the primary's right edge at 1920 by 380, but
    // more of it lies on the primary, so x moves back to 1920 - 800 = 1120.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(1500, 100, 800, 600), screens, primary),
              QRect(1120, 100, 800, 600))
        << "mostly on the primary, hanging over its right edge";
    // Its overlap with the second screen, 680 × 124, beats its overlap with the primary, 120 ×
    // 140, so it moves onto the second screen. It goes left to x = 1920, and its bottom is pulled
    // up to 1024, giving y = 1024 - 600 = 424.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(1800, 900, 800, 600), screens, primary),
              QRect(1920, 424, 800, 600))
        << "mostly on the second screen: onto it";
    // The width is cut to the second screen's 1280 and the top is pulled from -300 to 0. The
    // height of 600 fits, so it stays.
    EXPECT_EQ(qvnw::placementOnScreens(QRect(2000, -300, 2000, 600), screens, primary),
              QRect(1920, 0, 1280, 600))
        << "above and wider than the second screen";
}

} // namespace
