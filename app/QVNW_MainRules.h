#pragma once
// The main window's rules without the window: which menus and actions exist for a program mode and
// datalogger generation, which are enabled for the open data set, what an action asks before it runs,
// which Corvel data module the creation makes, and where a stored placement lands on the screens.

#include "base/programmode/ProgramMode.h"

#include <QList>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qvnw {

// Every action, menu item and menu of the main window whose state a rule sets.
enum class MainAction {
    // File
    SelectShip,
    ImportData,
    ConfigureShips,
    OfficeDivider, // the divider above "&Open"
    Open,
    Close,
    ExportData,
    PrinterSetup,
    PrintReport,
    SetOnlineOffline,
    SetManualInputs,
    Options,
    SensorTest,
    ErrorLog,
    Exit,
    // Measure
    MeasureMenu,
    MeasureEngine,
    // View
    ViewNumeric,
    ViewBalance,
    ViewDiagnostics,
    ViewPressureAngle,
    ViewPressureVolume,
    ViewLightSpring,
    ViewLoadDiagram,
    ViewComments,
    ViewRPMAngles,
    TrendAndAnalysis,
    // Administration
    AdministrationMenu,
    Variables,
    Units,
    ReportSetupMenu,
    DynamicVariables,
    SystemSetup,
    ScreenSetupMenu,
    ScreenSetupOnlineOffline,
    ScreenSetupManualInput,
    PerformanceVariableSetup,
    TrendAnalysisRangeSetup,
    TDCCalibration,
    ViewInternalData,
    RecalculateData,
    ExtendedMenus,
    // Help
    HelpContents,
    About,
};
inline constexpr int kMainActionCount = static_cast<int>(MainAction::About) + 1;

// Object name ("ACT_Open", "MNU_Measure") and caption ("&Open") of an action.
struct MainActionText {
    const char* objectName;
    const char* caption;
};
const MainActionText& mainActionText(MainAction action);

// What the rules read. The first group is fixed when the window is created; the rest changes as data sets
// are opened and closed.
struct MainWindowFacts {
    ProgramMode programMode = ProgramMode::Normal;
    bool firstGenDatalogger = true;
    bool includeRPMAngles = false;  // General.DB IncludeRPMAngles
    bool manualInputScreen = false; // Screen_System.DB has a "System Constants" row

    bool meanDataOpen = false; // MeanData.DB is open (the office modes open it with a vessel)
    bool generalOpen = false;  // General.DB is open
    bool extendedMenus = false;
    int32_t openMeasureKey = 0; // 0 none, negative a TDC-calibration set
    int tandASelectedCount = 0;
    int measRows = 0;                  // rows MeasData.DB shows
    bool includeLoadDiagram = false;   // the current engine type's IncludeLoadDiagram
    bool meanHasLaterDataSets = false; // MeanData.DB as filtered has a row with MeasureKey above 1
    uint8_t currentView = 0;           // CurrentView: its action is checked

    // The office's selected vessel decides a few items afresh; unset while none is selected.
    struct OfficeVessel {
        bool analyzeRangeSetup = false; // its folder holds AnalyzeRangeSetup.db
        bool errLog = false;            // its folder holds ErrLog.db
        bool rpmAngles = false;         // its IncludeRPMAngles, with a second-generation datalogger
    };
    std::optional<OfficeVessel> officeVessel;
};

struct ActionState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    bool operator==(const ActionState&) const = default;
};
using MainActionStates = std::array<ActionState, kMainActionCount>;

MainActionStates mainActionStates(const MainWindowFacts& facts);
inline const ActionState& stateOf(const MainActionStates& states, MainAction action) {
    return states[static_cast<std::size_t>(action)];
}

// The views of the client area, by the number CurrentView holds.
enum class MainView : uint8_t {
    None = 0,
    Numeric = 1,
    Balance = 2,
    Diagnostics = 3,
    PressureAngle = 4,
    PressureVolume = 5,
    LoadDiagram = 6,
    Comments = 7,
    TrendAndAnalysis = 8,
    LightSpring = 9,
    Trend = 10,
    RPMAngles = 11,
};
// The action that shows a view (checked while it is shown), or none.
std::optional<MainAction> viewAction(MainView view);
// The title bar above a view: the view's title, or "Office Program" in an office where the view gives none.
// Empty: no title bar.
QString viewTitleText(const QString& title, bool officeMode);
// The program's name shows while no data set is open, except beside the trend views.
bool programNameShown(MainView view, int32_t openMeasureKey);

// What an action checks before it runs: the TDC-offset check and the question whether the open data set
// may be closed (askClose empty: none).
struct ActionGuard {
    bool tdcCheck = false;
    QString askClose;
};
ActionGuard actionGuard(MainAction action);

// The Corvel data module the window's creation makes (CorvelCreateDM's mode), or none. generalDbExists
// tells whether "General.db" lies in the data folder (the working folder while an office has no vessel).
std::optional<uint8_t> corvelModeAtCreation(ProgramMode programMode, bool firstGenDatalogger,
                                            bool generalDbExists);

// Where a stored placement goes: onto the available area of the screen it overlaps most, no larger than
// that area and moved only as far as it must to lie on it; a place that overlaps no screen goes to the
// primary screen's top left. The window never stands past the edge of its screen.
QRect placementOnScreens(const QRect& stored, const QList<QRect>& availableScreens, const QRect& primary);

} // namespace qvnw
