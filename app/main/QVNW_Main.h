#pragma once
// The main window. It lives as long as the program; closing it ends the program. Its creation finishes the
// start (placement, menus by mode and datalogger generation, help, the datalogger plug-in, Corvel's data
// module); its actions open the program's dialogs. Which items exist and which are enabled is decided by
// qvnw::mainActionStates (QVNW_MainRules.h).
//
// Its files: the frame (QVNW_Main.cpp), the action table and the guard every handler runs in
// (MainActionTable.cpp), one file of handlers per menu (QVNW_MainFile, QVNW_MainMeasure, QVNW_MainView,
// QVNW_MainAdministration, QVNW_MainHelp) and the tool window's side (QVNW_MainToolActions.cpp).

#include "app/QVNW_MainRules.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QTextEdit;

namespace platform::chart {
class ChartWidget;
}
namespace platform::report {
struct PageModel;
}

namespace qvnw {

class TDM_QVNW;
class TFRM_ToolBox;
class TFRM_Progress;
class NumericGridView;
class ShopTestReference;
class TrendAnalysisModel;
class TrendGridView;

class TFRM_QVNMain : public QMainWindow {
    Q_OBJECT
public:
    // A window without a data module (nothing to open, no creation steps).
    explicit TFRM_QVNMain(QWidget* parent = nullptr);
    explicit TFRM_QVNMain(qvnw::TDM_QVNW& dm, QWidget* parent = nullptr);
    ~TFRM_QVNMain() override;

    // ---- seams the datalogger binding and the measurement connect ----
    // Loads the datalogger plug-in DataloggerType names (with its copy of the main data module); true when
    // a plug-in is bound afterwards. Unset: no plug-in is bound.
    using DataloggerLoader = std::function<bool(const QString& dataloggerType)>;
    void setDataloggerLoader(DataloggerLoader loader) { dataloggerLoader_ = std::move(loader); }
    // Frees the plug-in the loader bound.
    void setDataloggerFreer(std::function<void()> freer) { dataloggerFreer_ = std::move(freer); }
    // "&Measure engine" after its TDC check: the measurement selection and the run.
    void setMeasureEngine(std::function<void(TFRM_QVNMain&)> measure) { measureEngine_ = std::move(measure); }
    // "&Sensor test" after its TDC check: the bound plug-in's sensor-test window.
    void setSensorTest(std::function<void()> sensorTest) { sensorTest_ = std::move(sensorTest); }
    // The TDC-calibration run: MeasureCylData(first, last, TDC mode, with fuel); true on success.
    using MeasureCylData = std::function<bool(int first, int last, bool tdcMode, bool withFuel)>;
    void setMeasureCylData(MeasureCylData measure) { measureCylData_ = std::move(measure); }
    // The tool window, whose TDC-adjust page the TDC check looks at.
    void setToolBox(TFRM_ToolBox* toolBox);
    // Runs instead of "not available yet" for an action whose window later work supplies; the action's TDC
    // check and close question run first.
    void setActionHandler(qvnw::MainAction action, std::function<void()> handler);
    // Runs first inside the guard of every handler, with the handler's routine name ("ACT_OpenExecute",
    // "BTN_PrintClick"): the seam through which a test makes any handler fail.
    void setHandlerProbe(std::function<void(const QString& routine)> probe) {
        handlerProbe_ = std::move(probe);
    }

    // "Select ship" of the office modes. The vessel list installs what it does; until then the office
    // program opens on its empty main window.
    void ACT_OfficeSelectShipExecute();
    void setOfficeShipSelection(std::function<void(TFRM_QVNMain&)> selection) {
        officeShipSelection_ = std::move(selection);
    }

    // The creation steps (placement, progress, menus, empty view, help, plug-in, Corvel's data module).
    void FormCreate();
    // Stores the placement, frees the plug-in and Corvel's data module; runs once, at the latest on
    // destruction.
    void FormDestroy();

    void UpdateCaption();
    void UpdateStatusBar();
    // Switching on asks for the password; the result is what is on afterwards.
    bool SetExtendedMenus(bool value);
    void SaveComments();

    // The TDC-adjust state for CurrentCylinder. Enter: the tool window's TDC page with the cylinder's
    // offsets and buttons, the title naming the cylinder. Leave (false): the cylinder recalculated with its
    // TDC-offset list line and the engine means. Both then draw the current view again.
    void ShowTDCAdjust(bool Enter);
    // The recalculation ShowTDCAdjust (false) runs; unset: RecalculateTDCCylinder.
    void setTDCRecalculation(std::function<void(qvnw::TDM_QVNW&, int cylNo)> recalculate) {
        tdcRecalculation_ = std::move(recalculate);
    }

    // The actions. Those returning bool tell whether they went through (false: the user stopped them).
    void ACT_OpenExecute();
    bool ACT_CloseExecute();
    void ACT_TDCCalibrationExecute();
    void ACT_SensorTestExecute();
    void ACT_MeasureEngineExecute();
    void ACT_PrintReportExecute();
    void ACT_ExtendedMenusExecute();
    // The views of the open data set. Each first checks that there is data to show; without, it logs "No
    // data to display!" and shows the empty view. The balance called from the tool window keeps the view.
    void ACT_ViewNumericExecute();
    void ACT_ViewBalanceExecute(bool fromToolBox = false);
    void ACT_ViewAnalysisExecute();
    void ACT_ViewCommentsExecute();
    void ACT_ViewRPMAnglesExecute();
    // The pressure diagrams fill the tool window's cylinder and fuel lists from the curves drawn.
    void ACT_ViewPressureAngleExecute();
    void ACT_ViewPressureVolumeExecute();
    void ACT_ViewPressureLightSpringExecute();
    void ACT_ViewEngineLoadDiagramExecute();
    // The reference list of the open data set built anew (this engine's or its type's, as RefCurvesType
    // says) and the tool window's reference hint after it; a failure is told and logged.
    void refreshReferenceData();
    // The tool window's "Select": the reference-data dialog, then the hint; referenceSelected on OK.
    void selectReferenceData();
    // The tool window's export of the numeric grid: the save dialog, then the file; a file that cannot be
    // written is a message naming it.
    void exportNumeric();
    // The tool window's approval images: Approved of the open set's rows in one transaction, then the
    // image; a refused row is told and logged and nothing changes.
    void setOpenSetApproved(bool approved);
    // The tool window's "Load template": after the warning, the comments editor gets the engine type's
    // template; a file that is missing or unreadable is a message naming it.
    void loadCommentTemplate();
    // The tool window's "Print": what the page shown prints (PagePrint.h), on the printer the run prints on.
    void printToolPage();
    // Runs an action as its menu item does, in the guard: a failure ends in the error box and an error-log
    // row under the handler's name ("ACT_OpenExecute"), never leaves the call. Menus and the divider run
    // nothing.
    void trigger(qvnw::MainAction action);

    // ---- trend and analysis ----
    // "Trend and Analysis" (the window's own handler of the action, after its close question): the selection
    // dialog, then on OK the view of the picked sets with the tool window's trend page. Cancel changes
    // nothing.
    void ACT_TrendAndAnalysisExecute();
    // The shop-test reference the trend asks; unset: the program folder's library (NavbaseReference).
    void setShopTestReference(std::shared_ptr<qvnw::ShopTestReference> reference) {
        shopTest_ = std::move(reference);
    }
    // The pages of the trend-and-analysis report of the view shown (the reports layer supplies them); unset,
    // "Print" and "Create" on the trend page say that the report is not available.
    using TrendReport = std::function<platform::report::PageModel(const qvnw::TrendAnalysisModel&)>;
    void setTrendReport(TrendReport report) { trendReport_ = std::move(report); }
    // The view's model while the view is shown, else none.
    qvnw::TrendAnalysisModel* trendModel() const { return trendModel_.get(); }
    qvnw::TrendGridView* trendGrid() const { return trendGrid_; }
    platform::chart::ChartWidget* trendChart() const { return trendChart_; }
    // The tool window's "Create": the save dialog, then the report as a PDF file; a file that cannot be
    // written is told, one written is named in the status line.
    void createTrendPdf();

    // The program is to end (a termination signal). A measurement run in progress is aborted as the status
    // window's Abort does; the window closes once the run has finished (lights and boxes off, the run's rows
    // gone), since the run's loop still uses it. Without a run the window closes now. Until the window has
    // closed, every device wait of the plug-ins ends at its next poll (platform::os::requestRunAbort).
    void endProgram();
    bool isRunActive() const { return runActive_; }

    QAction* action(qvnw::MainAction a) const { return actions_[static_cast<std::size_t>(a)]; }
    // The facts the rules see now, and applying the rules' result to the items.
    qvnw::MainWindowFacts facts() const;
    void applyActionStates();
    QString statusPanelText(int panel) const;
    int CurrentView() const { return static_cast<int>(currentView_); }
    // The panel setView shows in the client area, or none.
    QWidget* viewPanel() const { return viewPanel_; }
    int TandASelectedCount() const { return tandASelectedCount_; }
    bool isDataloggerBound() const { return dataloggerBound_; }
    QTextEdit* commentEditor() const { return commentEditor_; }
    qvnw::NumericGridView* numericGrid() const { return numericGrid_; }
    platform::chart::ChartWidget* balanceChart() const { return balanceChart_; }
    platform::chart::ChartWidget* rpmChart() const { return rpmChart_; }
    platform::chart::ChartWidget* pressureChart() const { return pressureChart_; }
    platform::chart::ChartWidget* loadChart() const { return loadChart_; }
    QTextEdit* analysisEditor() const { return analysisEditor_; }
    QString viewTitle() const;
    int helpContext() const { return helpContext_; }
    TFRM_ToolBox* toolBox() const;

    // The key chord of the extended menus: Shift+Alt+F9, also with Ctrl on desktops that take
    // Shift+Alt+F-keys for themselves.
    static bool isExtendedMenusChord(int key, Qt::KeyboardModifiers modifiers);

public slots:
    // Shows a view in the client area: the panel of another view is hidden and panel (the view's own, or
    // none) fills the area; the title bar shows title (viewTitleText), the program's name shows or not
    // (programNameShown), F1 opens helpContext and the actions' states follow. The view fills its panel.
    void setView(qvnw::MainView view, const QString& title, int helpContext, QWidget* panel = nullptr);

signals:
    // The window has closed: the program ends, whatever other window is still open.
    void closed();
    // Another reference data set was chosen: the diagrams that draw it follow.
    void referenceSelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // F1 opens the help topic of the view shown.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // ---- the frame ----
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void showWrittenFile(const QString& file);
    void buildClientArea();
    void connectActions();
    void restorePlacement();
    void storePlacement();
    void fixItemsAtCreation();
    void bindDatalogger();
    void createCorvelDataModule(TFRM_Progress* progress);
    void showEmptyView();
    void showProgramName();

    // ---- the action table and its guard ----
    // One row of the action table: the handler the action runs, or none for the window a later layer
    // supplies (runSupplied); outOfMemoryRoutine names the "ViewMenu" row an out-of-memory failure adds.
    struct ActionEntry {
        qvnw::MainAction action;
        void (*run)(TFRM_QVNMain&);
        const char* outOfMemoryRoutine;
    };
    static const std::array<ActionEntry, qvnw::kMainActionCount>& actionTable();
    static bool isMenuOrDivider(qvnw::MainAction action);
    static QString actionRoutine(qvnw::MainAction action);
    // The supplied window after the action's checks, then the caption and the items' states afresh.
    void runSupplied(qvnw::MainAction action);
    // Runs body; a failure of any kind is told as what, with its reason, in the error box and kept in the
    // error log under routine.
    void runGuarded(const QString& routine, const QString& what, const std::function<void()>& body,
                    const char* outOfMemoryRoutine = nullptr);
    void showNotAvailable(qvnw::MainAction action);
    bool tdcCheck();
    bool askToClose(const QString& question);

    // ---- File ----
    void selectShip();
    void loadComments();

    // ---- Measure ----
    // Runs a measurement (the selection dialog included): meanwhile the window does not close, and a
    // request to end the program aborts the run and closes the window after it.
    // An exception is logged for routine as "Cannot measure engine".
    void runMeasurement(const QString& routine, const std::function<void()>& run);
    // The error box of an action that needs the plug-in: what cannot be done, and what to check.
    void sayNoDatalogger(const QString& cannot);

    // ---- Administration ----
    bool anyTDCCalibrationSet() const;
    void enterTDCAdjust(bool saveOffsetEnabled);

    // ---- Help ----
    // The help file named by HelpFileName becomes what every help button opens; a missing one is told.
    void hookHelp();
    void unhookHelp();
    static void openContents();
    void showAbout();

    // ---- View ----
    void buildViewPanels();
    void buildCurveViewPanels();
    // SwitchView: the view's panel, title, help context and tool-window page; during TDC adjustment the
    // views that keep the cylinder's title keep it and the page.
    void switchView(qvnw::MainView view, QWidget* panel);
    bool viewDataCheck(qvnw::MainAction action);
    void showBalanceHint(int series, int point);
    // A pressure view: kind outside TDC adjustment, tdcKind during it.
    void showPressureView(qvnw::MainView view, qvnw::MainAction action, uint8_t kind, uint8_t tdcKind);
    // The tool window's chooser on the pressure chart's curves.
    void applyChartChoice();
    // After a measurement or opening a set: the reference box, the cylinder buttons and the pressure diagram.
    void showOpenedDataSet();

    // ---- trend and analysis ----
    void buildTrendPanel();
    void connectTrendPage();
    // Runs a change of the view's model from the tool window in the guard, then shows the result.
    void onTrend(const char* routine, const std::function<void(qvnw::TrendAnalysisModel&)>& change,
                 bool wholeChart = true);
    // The model in the grid, the chart (whole, or only which series show) and the tool window's page.
    void presentTrend(bool wholeChart);
    void layoutTrendPanel();
    // The report's pages of the view shown, or none (told why).
    std::optional<platform::report::PageModel> trendReportPages();

    qvnw::TDM_QVNW* dm_ = nullptr;
    QPointer<TFRM_ToolBox> toolBox_;
    std::array<QAction*, qvnw::kMainActionCount> actions_{};
    std::array<std::function<void()>, qvnw::kMainActionCount> handlers_{};
    std::array<QLabel*, 3> statusPanels_{};
    QTextEdit* commentEditor_ = nullptr;
    QLabel* viewTitle_ = nullptr;
    QLabel* programName_ = nullptr;
    QWidget* viewArea_ = nullptr;
    QWidget* numericPanel_ = nullptr;
    std::array<QLabel*, 5> numericFields_{};
    qvnw::NumericGridView* numericGrid_ = nullptr;
    platform::chart::ChartWidget* balanceChart_ = nullptr;
    platform::chart::ChartWidget* rpmChart_ = nullptr;
    platform::chart::ChartWidget* pressureChart_ = nullptr;
    platform::chart::ChartWidget* loadChart_ = nullptr;
    QTextEdit* analysisEditor_ = nullptr;
    QWidget* trendPanel_ = nullptr;
    qvnw::TrendGridView* trendGrid_ = nullptr;
    platform::chart::ChartWidget* trendChart_ = nullptr;
    std::unique_ptr<qvnw::TrendAnalysisModel> trendModel_;
    std::shared_ptr<qvnw::ShopTestReference> shopTest_;
    TrendReport trendReport_;
    uint8_t balanceUnitKind_ = 0;
    QPointer<QWidget> viewPanel_;

    // Fixed at creation.
    bool createdFirstGen_ = true;
    bool includeRPMAngles_ = false;
    bool manualInputScreen_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    bool dataloggerBound_ = false;
    bool runActive_ = false;
    bool closeAfterRun_ = false;

    qvnw::MainView currentView_ = qvnw::MainView::None;
    int helpContext_ = 10;
    int tandASelectedCount_ = 0;

    DataloggerLoader dataloggerLoader_;
    std::function<void()> dataloggerFreer_;
    std::function<void(TFRM_QVNMain&)> measureEngine_;
    std::function<void()> sensorTest_;
    MeasureCylData measureCylData_;
    std::function<void(qvnw::TDM_QVNW&, int)> tdcRecalculation_;
    std::function<void(TFRM_QVNMain&)> officeShipSelection_;
    std::function<void(const QString&)> handlerProbe_;
};

// "\"Trend and Analysis\" is not available in this version yet." for the action's caption.
QString notAvailableText(qvnw::MainAction action);

// The organisation and application names of the settings, the boxes' captions and the window titles.
void nameApplication();

// Shows the main window and, in the office modes, runs the ship selection before anything else.
void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode);

} // namespace qvnw
