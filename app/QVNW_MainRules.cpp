/*
 * Holds the main window's menu rules as plain functions of plain facts. The action table gives
 * each action's object name and menu text. mainActionStates turns a MainWindowFacts snapshot into
 * visible, enabled and checked flags for every action, and actionGuard gives the flag and prompt
 * text attached to an action. The remaining helpers choose the Corvel mode at creation, the menu
 * item of a view, the title text and a window placement that stays on a screen.
 */
#include "app/QVNW_MainRules.h"

#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <algorithm>

namespace qvnw {

namespace {

// The table is indexed by the numeric value of MainAction, so its entries must stay in the enum's
// order.
constexpr std::array<MainActionText, kMainActionCount> kTexts = {{
    {"ACT_OfficeSelectShip", "Se&lect ship"},
    {"ACT_ImportData", "&Import data"},
    {"ACT_ConfigureShips", "Confi&gure ships"},
    {"MNU_OfficeDivider", "-"},
    {"ACT_Open", "&Open"},
    {"ACT_Close", "&Close"},
    {"ACT_ExportData", "&Export data"},
    {"ACT_PrinterSetup", "Printer set&up"},
    {"ACT_PrintReport", "&Print report"},
    {"ACT_SetOnlineOffline", "Set Online/Offline"},
    {"ACT_SetManualInputs", "Set Manual Inputs"},
    {"ACT_Options", "Optio&ns"},
    {"ACT_SensorTest", "&Sensor test"},
    {"ACT_ErrorLog", "Error Log"},
    {"ACT_Exit", "E&xit"},
    {"MNU_Measure", "&Measure"},
    {"ACT_MeasureEngine", "&Measure engine"},
    {"ACT_ViewNumeric", "&Numeric results"},
    {"ACT_ViewBalance", "Engine &balance"},
    {"ACT_ViewAnalysis", "&Diagnostics"},
    {"ACT_ViewPressureAngle", "Pressure vs. Crank &angle"},
    {"ACT_ViewPressureVolume", "Pressure vs. Cylinder &volume"},
    {"ACT_ViewPressureLightSpring", "Pressure vs. Crank angle for LightSpring"},
    {"ACT_ViewEngineLoadDiagram", "Engine load diagram"},
    {"ACT_ViewComments", "&Comments"},
    {"ACT_ViewRPMAngles", "RPM Angles"},
    {"ACT_ViewTrendandAnalyzes", "Trend and Analysis"},
    {"MNU_Administration", "&Administration"},
    {"ACT_Variables", "Variables ..."},
    {"ACT_Units", "Units ..."},
    {"MNU_ReportSetup", "Report Setup"},
    {"ACT_DynamicVariables", "Dynamic Variables"},
    {"ACT_SystemSetup", "S&ystem Setup"},
    {"MNU_ScreenSetup", "Screen Setup"},
    {"ACT_ScreenSetupOnlineOffline", "Online/Offline"},
    {"ACT_ScreenSetupManualInput", "Manual Input"},
    {"ACT_PerformanceVariableSetup", "Performance Variable Setup"},
    {"ACT_TrendAnalysisRangeSetup", "Trend and Analysis Range Setup"},
    {"ACT_TDCCalibration", "&TDC calibration"},
    {"ACT_ViewInternalData", "&View internal data"},
    {"ACT_RecalculateData", "&Recalculate data"},
    {"ACT_ExtendedMenus", "Extended &menus"},
    {"ACT_HelpContents", "&Contents"},
    {"ACT_About", "&About"},
}};

// These are the two endings of the guard prompts: the first asks whether to continue, the second
// asks whether closing is OK.
const QString kContinue = QStringLiteral(", the open dataset must be closed now.\rContinue ?");
const QString kOkToClose = QStringLiteral(", the open dataset must be closed now.\rOK to close ?");

} // namespace

const MainActionText& mainActionText(MainAction action) {
    return kTexts[static_cast<std::size_t>(action)];
}

MainActionStates mainActionStates(const MainWindowFacts& f) {
    // Every flag starts value-initialized, and the rules below set only what they decide.
    MainActionStates states{};
    const auto set = [&states](MainAction a) -> ActionState& { return states[static_cast<std::size_t>(a)]; };
    using A = MainAction;
    using M = ProgramMode;
    const M mode = f.programMode;
    const bool office = isOfficeMode(mode);
    const bool secondGen = !f.firstGenDatalogger;
    // The open key is 0 with no data set open, nonzero when one is open, and positive only when
    // that set is measured, so a key of -1 counts as open but not measured.
    const bool open = f.openMeasureKey != 0;
    const bool measured = f.openMeasureKey > 0;

    // Which items exist: decided by the mode and the generation the window was created with.
    for (A a : {A::MeasureMenu, A::MeasureEngine, A::SensorTest})
        set(a).visible = isMeasuringMode(mode);
    // The office-only items show in both office modes; Export data shows only outside them.
    for (A a : {A::SelectShip, A::ImportData, A::ConfigureShips, A::OfficeDivider})
        set(a).visible = office;
    set(A::ExportData).visible = !office;
    // These three need exactly Pro; OfficePro does not show them.
    for (A a : {A::ScreenSetupMenu, A::PerformanceVariableSetup, A::TrendAnalysisRangeSetup})
        set(a).visible = mode == M::Pro;
    set(A::TrendAndAnalysis).visible = isProMode(mode);
    set(A::ErrorLog).visible = mode == M::Pro || mode == M::OfficePro;
    set(A::ViewRPMAngles).visible =
        f.includeRPMAngles && secondGen && (mode == M::Pro || mode == M::OfficePro);
    for (A a : {A::SetOnlineOffline, A::ScreenSetupOnlineOffline, A::ScreenSetupManualInput, A::Variables,
                A::Units, A::ReportSetupMenu, A::DynamicVariables})
        set(a).visible = secondGen;
    set(A::SetManualInputs).visible = secondGen && f.manualInputScreen;
    set(A::AdministrationMenu).visible = f.extendedMenus;
    set(A::ViewLoadDiagram).visible = f.includeLoadDiagram;
    // This block must follow the general rules: with an office vessel selected, its own settings
    // overwrite three flags set above. For example, OfficePro with the vessel's rpmAngles set
    // shows RPM angles whatever includeRPMAngles and the generation say.
    if (office && f.officeVessel) {
        set(A::TrendAndAnalysis).visible = isProMode(mode) && f.officeVessel->analyzeRangeSetup;
        // The office's own rows (an import's files left out) go into the selected vessel's log in both
        // office modes, so both show it.
        set(A::ErrorLog).visible = f.officeVessel->errLog;
        set(A::ViewRPMAngles).visible = mode == M::OfficePro && f.officeVessel->rpmAngles;
    }

    // What can run: decided by the open data set.
    set(A::Open).enabled = f.meanDataOpen;
    set(A::Options).enabled = f.generalOpen;
    set(A::Close).enabled = open || f.tandASelectedCount > 0;
    set(A::PrintReport).enabled = measured || f.extendedMenus;
    set(A::ViewDiagnostics).enabled = measured;
    set(A::ViewBalance).enabled = measured && f.measRows > 1;
    set(A::ViewLoadDiagram).enabled = measured && f.measRows > 1;
    // These views need only an open set, measured or not. Balance and load diagram above also need
    // more than one measurement row, so a set with one row leaves them disabled.
    for (A a : {A::ViewNumeric, A::ViewPressureAngle, A::ViewPressureVolume, A::ViewLightSpring,
                A::ViewComments, A::ViewRPMAngles, A::ViewInternalData})
        set(a).enabled = open;
    // Only Pro re-decides this flag; with no set open, it is enabled when the mean data has later
    // data sets.
    if (mode == M::Pro)
        set(A::TrendAndAnalysis).enabled = measured || (f.openMeasureKey == 0 && f.meanHasLaterDataSets);
    set(A::ExtendedMenus).checked = f.extendedMenus;
    // The stored view number is cast to MainView; a view with no menu item checks nothing.
    if (const std::optional<A> shown = viewAction(static_cast<MainView>(f.currentView)))
        set(*shown).checked = true;
    return states;
}

// Unlisted actions get a value-initialized guard. Options, Variables, Units, System setup,
// Recalculate and the listed no-message actions carry true; Import, Configure ships, Export and
// Trend and Analysis carry false.
ActionGuard actionGuard(MainAction action) {
    using A = MainAction;
    switch (action) {
    case A::ImportData:
        return {false, QStringLiteral("In order to import data") + kContinue};
    case A::ConfigureShips:
        return {false, QStringLiteral("In order to configure ships") + kContinue};
    case A::ExportData:
        return {false, QStringLiteral("In order to export data") + kContinue};
    case A::Options:
        return {true, QStringLiteral("In order to enter Options") + kContinue};
    case A::TrendAndAnalysis:
        return {false, QStringLiteral("In order to enter Trend and Analysis") + kContinue};
    case A::Variables:
    case A::Units:
    case A::SystemSetup:
        return {true, QStringLiteral("In order to enter system setup") + kOkToClose};
    case A::RecalculateData:
        return {true, QStringLiteral("In order to recalculate datasets") + kOkToClose};
    case A::Open:
    case A::Close:
    case A::SensorTest:
    case A::MeasureEngine:
    case A::TDCCalibration:
    case A::ExtendedMenus:
        return {true, {}};
    default:
        return {};
    }
}

// Office gives 0 and OfficePro gives 1, but only when General.DB exists. Other modes give 1 for a
// first-generation datalogger even without the file, and otherwise 2 with the file, so Normal mode
// with a second-generation datalogger and no General.DB gives nullopt.
std::optional<uint8_t> corvelModeAtCreation(ProgramMode programMode, bool firstGenDatalogger,
                                            bool generalDbExists) {
    if (programMode == ProgramMode::Office)
        return generalDbExists ? std::optional<uint8_t>(0) : std::nullopt;
    // At start the office has no vessel open, so it counts as first generation.
    if (programMode == ProgramMode::OfficePro)
        return generalDbExists ? std::optional<uint8_t>(1) : std::nullopt;
    if (firstGenDatalogger)
        return 1;
    return generalDbExists ? std::optional<uint8_t>(2) : std::nullopt;
}

// None and Trend have no menu item and give nullopt; every other view names its action.
std::optional<MainAction> viewAction(MainView view) {
    using A = MainAction;
    switch (view) {
    case MainView::Numeric:
        return A::ViewNumeric;
    case MainView::Balance:
        return A::ViewBalance;
    case MainView::Diagnostics:
        return A::ViewDiagnostics;
    case MainView::PressureAngle:
        return A::ViewPressureAngle;
    case MainView::PressureVolume:
        return A::ViewPressureVolume;
    case MainView::LoadDiagram:
        return A::ViewLoadDiagram;
    case MainView::Comments:
        return A::ViewComments;
    case MainView::TrendAndAnalysis:
        return A::TrendAndAnalysis;
    case MainView::LightSpring:
        return A::ViewLightSpring;
    case MainView::RPMAngles:
        return A::ViewRPMAngles;
    case MainView::None:
    case MainView::Trend:
        break;
    }
    return std::nullopt;
}

QString viewTitleText(const QString& title, bool officeMode) {
    // Only an empty title in an office mode is replaced; any other title, or an empty one outside
    // the office, passes unchanged.
    return title.isEmpty() && officeMode ? QStringLiteral("Office Program") : title;
}

bool programNameShown(MainView view, int32_t openMeasureKey) {
    // This is true only with no data set open and a view other than the two trend views.
    return view != MainView::TrendAndAnalysis && view != MainView::Trend && openMeasureKey == 0;
}

QRect placementOnScreens(const QRect& stored, const QList<QRect>& availableScreens, const QRect& primary) {
    // Overlap is measured as area, in 64 bits, so a large width times a large height cannot
    // overflow int.
    const auto overlap = [&stored](const QRect& screen) {
        const QRect common = screen.intersected(stored);
        return common.isEmpty() ? 0LL : qint64(common.width()) * common.height();
    };
    const QRect* home = nullptr;
    // The strict comparison keeps the earlier screen on a tie, and a window touching no screen
    // leaves home null.
    for (const QRect& screen : availableScreens)
        if (overlap(screen) > 0 && (!home || overlap(screen) > overlap(*home)))
            home = &screen;
    // The size is cut down to the chosen screen, or to the primary one when no screen overlaps.
    const QSize size(std::min(stored.width(), (home ? *home : primary).width()),
                     std::min(stored.height(), (home ? *home : primary).height()));
    // A screen that was unplugged since, or a value edited by hand: the window would open where nobody
    // sees it.
    if (!home)
        return QRect(primary.topLeft(), size);
    // A window wider than its screen (a view once widened it) would hide its own edge and buttons.
    const int left = std::clamp(stored.left(), home->left(), home->left() + home->width() - size.width());
    // Clamping keeps the whole rectangle on its screen. On a 1920 by 1080 screen at the origin, a
    // window 400 wide stored at left 1800 moves to left 1520. Because the size never exceeds the
    // screen, the lower bound never passes the upper.
    const int top = std::clamp(stored.top(), home->top(), home->top() + home->height() - size.height());
    return QRect(QPoint(left, top), size);
}

} // namespace qvnw
