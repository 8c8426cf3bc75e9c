// The main window's frame: its construction in named steps (the items of the action table, the menus, the
// tool bar, the status bar and the client area), its creation steps at the start and its end, its placement
// on the screens, the state it shows (caption, status bar, the items' states, the view in the client area),
// and the keys and the close it sees. What each item runs is the action table's (MainActionTable.cpp); the
// handlers of each menu have a file of their own.

#include "app/main/QVNW_Main.h"

#include "app/QVNW_Progress.h"
#include "app/main/MainWindowCommon.h"
#include "app/trend/ShopTestReference.h"
#include "app/trend/TrendAnalysis.h"
#include "app/views/QVNW_ToolBox.h"
#include "base/contracts/DataloggerContract.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using platform::db::Table;
using platform::db::row::flag;

namespace qvnw {

using namespace mainwindow;

namespace {

// The measurement's topic, as the datalogger's status window has it.
constexpr int kMeasureHelpContext = 19;

// Fixes the unit to kUnit, so every row this file writes to the error log is filed under the main
// window.
void logError(const QString& routine, const QString& message, uint8_t criticality) {
    corvel::logError(kUnit, routine, message, criticality);
}

// placementOnScreens on the screens of this session.
QRect onTheScreens(const QRect& placement) {
    // Collects each screen's available geometry; placementOnScreens fits the rectangle onto those
    // areas. With no primary screen, the placement is returned unchanged.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? qvnw::placementOnScreens(placement, screens, primary->availableGeometry()) : placement;
}

} // namespace

// The steps run in a fixed order. buildActions fills actions_, which the menus, the tool bar and
// connectActions read. buildMenus swaps in the menus' own actions before connectActions runs. The
// application-wide event filter lets eventFilter see key releases from any child widget. Without a
// data module, applyActionStates works from the facts fixed at construction.
TFRM_QVNMain::TFRM_QVNMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FRM_QVNMain");
    setWindowTitle("Ventrix");
    resize(1024, 720);
    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildClientArea();
    buildViewPanels();
    buildCurveViewPanels();
    buildTrendPanel();
    connectActions();
    if (qApp)
        qApp->installEventFilter(this);
    applyActionStates();
}

// Sets dm_ after the shared construction and applies the states again, because facts reads the
// data module only when dm_ is set.
TFRM_QVNMain::TFRM_QVNMain(qvnw::TDM_QVNW& dm, QWidget* parent) : TFRM_QVNMain(parent) {
    dm_ = &dm;
    applyActionStates();
}

// The filter is removed first so that no events reach a window being destroyed. A failure of
// FormDestroy is only logged, because an exception must not leave the destructor.
TFRM_QVNMain::~TFRM_QVNMain() {
    if (qApp)
        qApp->removeEventFilter(this);
    try {
        FormDestroy();
    } catch (const std::exception& e) {
        logError(QStringLiteral("FormDestroy"), QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
}

// Makes one QAction per MainAction, stored at the action's enum value; action(), connectActions
// and applyActionStates all index actions_ that way.
void TFRM_QVNMain::buildActions() {
    for (int i = 0; i < qvnw::kMainActionCount; ++i) {
        const auto a = static_cast<MainAction>(i);
        const qvnw::MainActionText& text = qvnw::mainActionText(a);
        auto* action = new QAction(QString::fromLatin1(text.caption), this);
        action->setObjectName(QString::fromLatin1(text.objectName));
        action->setStatusTip(plainCaption(a));
        action->setToolTip(plainCaption(a));
        actions_[static_cast<std::size_t>(i)] = action;
    }
    // A separator with a text is drawn as a heading reading "-".
    action(MainAction::OfficeDivider)->setSeparator(true);
    action(MainAction::OfficeDivider)->setText(QString());
    action(MainAction::ExtendedMenus)->setCheckable(true);
    // The action of the view shown is checked.
    for (int i = 0; i <= static_cast<int>(qvnw::MainView::RPMAngles); ++i)
        if (const auto a = qvnw::viewAction(static_cast<qvnw::MainView>(i)))
            action(*a)->setCheckable(true);
    action(MainAction::ViewLightSpring)->setToolTip("View LightSpring pressure vs. crank angle diagrams");
    action(MainAction::ViewLightSpring)->setStatusTip("View LightSpring pressure vs. crank angle diagrams");
}

void TFRM_QVNMain::buildMenus() {
    using A = MainAction;
    // Adds actions to a menu in the order given; the same QAction can sit in a menu and on the
    // tool bar.
    const auto add = [this](QMenu* menu, std::initializer_list<A> items) {
        for (A a : items)
            menu->addAction(action(a));
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("MNU_File");
    add(file, {A::SelectShip, A::ImportData, A::ConfigureShips, A::OfficeDivider, A::Open, A::Close});
    file->addSeparator();
    add(file, {A::ExportData, A::PrinterSetup, A::PrintReport});
    file->addSeparator();
    add(file, {A::SetOnlineOffline, A::SetManualInputs, A::Options, A::SensorTest, A::ErrorLog});
    file->addSeparator();
    add(file, {A::Exit});

    // A menu's own action stands for the menu in the rules, so hiding it hides the menu.
    const auto submenu = [this](QMenu* parent, A a) {
        // Each submenu is named by the caption and object name of its MainAction.
        auto* menu = new QMenu(QString::fromLatin1(qvnw::mainActionText(a).caption), this);
        menu->setObjectName(QString::fromLatin1(qvnw::mainActionText(a).objectName));
        // The QAction made by buildActions is deleted and the menu's own action takes its slot.
        // From then on, applyActionStates hides or disables the whole menu through that slot.
        delete actions_[static_cast<std::size_t>(a)];
        actions_[static_cast<std::size_t>(a)] = menu->menuAction();
        if (parent)
            parent->addMenu(menu);
        else
            menuBar()->addMenu(menu);
        return menu;
    };
    // With no parent, the menu joins the menu bar in call order, so Measure sits between File and
    // View.
    QMenu* measure = submenu(nullptr, A::MeasureMenu);
    add(measure, {A::MeasureEngine});

    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("MNU_View");
    add(view,
        {A::ViewNumeric, A::ViewBalance, A::ViewDiagnostics, A::ViewPressureAngle, A::ViewPressureVolume,
         A::ViewLightSpring, A::ViewLoadDiagram, A::ViewComments, A::ViewRPMAngles});
    view->addSeparator();
    add(view, {A::TrendAndAnalysis});

    QMenu* admin = submenu(nullptr, A::AdministrationMenu);
    add(admin, {A::Variables, A::Units});
    // The report setup and screen setup menus nest inside Administration because their parent is
    // admin.
    add(submenu(admin, A::ReportSetupMenu), {A::DynamicVariables});
    add(admin, {A::SystemSetup});
    add(submenu(admin, A::ScreenSetupMenu), {A::ScreenSetupOnlineOffline, A::ScreenSetupManualInput,
                                             A::PerformanceVariableSetup, A::TrendAnalysisRangeSetup});
    admin->addSeparator();
    add(admin, {A::TDCCalibration, A::ViewInternalData, A::RecalculateData});
    admin->addSeparator();
    add(admin, {A::ExtendedMenus});

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("MNU_Help");
    add(help, {A::HelpContents, A::About});
}

void TFRM_QVNMain::buildToolBar() {
    using A = MainAction;
    // The tool bar shares the menus' QAction objects, so each visible, enabled or checked state
    // set on an action shows in both places.
    QToolBar* tools = addToolBar("Tools");
    tools->setObjectName("ToolBar1");
    for (A a :
         {A::SelectShip, A::ImportData, A::Open, A::MeasureEngine, A::PrintReport, A::ViewNumeric,
          A::ViewBalance, A::ViewDiagnostics, A::ViewPressureAngle, A::ViewPressureVolume, A::ViewLightSpring,
          A::ViewLoadDiagram, A::ViewComments, A::ViewRPMAngles, A::TrendAndAnalysis})
        tools->addAction(action(a));
}

// Three panels: the engine, the measurement time or the trend variable, and one left empty.
void TFRM_QVNMain::buildStatusBar() {
    QFont bold = statusBar()->font();
    bold.setBold(true);
    statusBar()->setObjectName("StatusBar1");
    // The third panel is given a width but no code here ever gives it text.
    const int widths[] = {250, 350, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFont(bold);
        panel->setFixedWidth(widths[i]);
        statusBar()->addWidget(panel);
        statusPanels_[static_cast<std::size_t>(i)] = panel;
    }
}

// The client area: the title bar, the program's name and the area the views' panels fill (setView).
void TFRM_QVNMain::buildClientArea() {
    // The title label starts hidden; setView shows it only when the title text is not empty.
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    viewTitle_ = new QLabel(client);
    viewTitle_->setObjectName("PAN_ViewTitle");
    viewTitle_->setAlignment(Qt::AlignCenter);
    viewTitle_->hide();
    programName_ = new QLabel("V E N T R I X", client);
    programName_->setObjectName("PAN_ProgramName");
    programName_->setAlignment(Qt::AlignCenter);
    viewArea_ = new QWidget(client);
    viewArea_->setObjectName("PAN_Views");
    auto* views = new QVBoxLayout(viewArea_);
    views->setContentsMargins(0, 0, 0, 0);
    // The comments view's panel; opening and closing a set fill and read it whether it is shown or not.
    commentEditor_ = new QTextEdit(viewArea_);
    commentEditor_->setObjectName("RE_Comments");
    commentEditor_->hide();
    views->addWidget(commentEditor_);
    layout->addWidget(viewTitle_);
    layout->addWidget(programName_);
    layout->addWidget(viewArea_, 1);
    setCentralWidget(client);
}

// Menu actions and the separator are skipped, so they trigger nothing. Every other action calls
// trigger with its own enum value, captured by value in the lambda.
void TFRM_QVNMain::connectActions() {
    for (int i = 0; i < qvnw::kMainActionCount; ++i) {
        const auto a = static_cast<MainAction>(i);
        QAction* act = action(a);
        if (act->menu() || act->isSeparator())
            continue;
        connect(act, &QAction::triggered, this, [this, a] { trigger(a); });
    }
}

// Stored at the action's index, where runSupplied looks for it. An empty function makes that
// action report that it is not available.
void TFRM_QVNMain::setActionHandler(MainAction a, std::function<void()> handler) {
    handlers_[static_cast<std::size_t>(a)] = std::move(handler);
}

// ---- creation and destruction ----

void TFRM_QVNMain::FormCreate() {
    // Runs only once a data module is set, and only once per window.
    if (!dm_ || created_)
        return;
    created_ = true;
    qvnw::TDM_QVNW& dm = *dm_;
    restorePlacement();
    // A second-generation datalogger brings more tables to open and update: the user sees progress.
    std::unique_ptr<TFRM_Progress> progress;
    // A first-generation datalogger shows no progress window, and every later stepIt call checks
    // for a null progress pointer.
    if (!dm.FirstGenDatalogger) {
        progress = std::make_unique<TFRM_Progress>(QCoreApplication::applicationFilePath(), this);
        progress->show();
        progress->stepIt();
    }
    // Must come before the first applyActionStates, because facts reads the values fixed here.
    fixItemsAtCreation();
    // The series colours are the chart layer's palette (platform::chart::palette), which every diagram
    // takes; there is no other palette to replace.
    dm.OpenMeasureKey = 0;
    // Clears the view and the title, and sets the contents help topic while no data set is open.
    showEmptyView();
    UpdateCaption();
    hookHelp();
    // Bound before the Corvel data module is created; FormDestroy frees the plug-in only if this
    // call bound it.
    bindDatalogger();
    if (progress)
        progress->stepIt();
    createCorvelDataModule(progress.get());
    applyActionStates();
}

// The plug-in DataloggerType names, with its copy of the main data module; one that cannot be loaded is
// told, and the window opens without it.
void TFRM_QVNMain::bindDatalogger() {
    // The plug-in stays unbound in three cases: DataloggerType is empty, no loader is set, or the
    // loader returns false. A thrown failure is logged with a box, and the window goes on opening.
    qvnw::TDM_QVNW& dm = *dm_;
    const QString datalogger = hasRow(dm.TBL_General)
                                   ? dm.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString()
                                   : QString();
    dataloggerBound_ = false;
    if (!datalogger.isEmpty() && dataloggerLoader_) {
        try {
            dataloggerBound_ = dataloggerLoader_(datalogger);
        } catch (const std::exception& e) {
            logError(QStringLiteral("FormCreate"),
                     QStringLiteral("The datalogger plug-in %1 could not be loaded: %2")
                         .arg(datalogger, QString::fromUtf8(e.what())),
                     corvel::errSimpleBox);
        }
    }
}

// Which items exist is decided once: a vessel selected later does not change which items exist.
void TFRM_QVNMain::fixItemsAtCreation() {
    // manualInputScreen_ is true only for a second-generation datalogger whose active
    // TBL_ScreenSystem has a row for the 'System Constants' screen.
    qvnw::TDM_QVNW& dm = *dm_;
    createdFirstGen_ = dm.FirstGenDatalogger;
    includeRPMAngles_ =
        hasRow(dm.TBL_General) && dm.TBL_General.FieldByName(QStringLiteral("IncludeRPMAngles")).AsBoolean();
    manualInputScreen_ = false;
    if (!createdFirstGen_ && dm.TBL_ScreenSystem.Active()) {
        platform::db::SavedCursorState saved(dm.TBL_ScreenSystem);
        dm.TBL_ScreenSystem.setFilter(QStringLiteral("Screen = 'System Constants'"));
        dm.TBL_ScreenSystem.setFiltered(true);
        manualInputScreen_ = !dm.TBL_ScreenSystem.IsEmpty();
    }
}

void TFRM_QVNMain::createCorvelDataModule(TFRM_Progress* progress) {
    qvnw::TDM_QVNW& dm = *dm_;
    // An office has no vessel yet: its test looks in the working folder.
    const QString folder = dm.DataFolder.isEmpty() ? QDir::currentPath() : dm.DataFolder;
    // existingPathCaseInsensitive returns an empty string when no such file exists, so an empty
    // result means no General table.
    const bool generalExists =
        !platform::os::existingPathCaseInsensitive(
             platform::os::joinPath(folder, QString::fromLatin1(ventrix::schema::kGeneralTable)))
             .isEmpty();
    // With no mode, no Corvel data module is created and the mean and measure tables are left as
    // they are.
    const std::optional<uint8_t> mode =
        qvnw::corvelModeAtCreation(dm.ProgramMode, createdFirstGen_, generalExists);
    if (!mode)
        return;
    qvnw::DataloggerBinding& binding = dm.dataloggerBinding();
    // Failures are logged by Corvel itself; the window opens either way.
    binding.CorvelCreateDM(*mode);
    // Only the all-tables mode goes on to update TBL_Mean and TBL_Measure; the progress window
    // takes one step before each of the three stages.
    if (*mode != corvel::dmAllTables)
        return;
    if (progress)
        progress->stepIt();
    dm.UpdateMeanMeasTables(dm.TBL_Mean, {}, {});
    if (progress)
        progress->stepIt();
    dm.UpdateMeanMeasTables(dm.TBL_Measure, {}, {});
    if (progress)
        progress->stepIt();
    // Only tables that are active are refreshed.
    for (Table* table : {&dm.TBL_Mean, &dm.TBL_Measure})
        if (table->Active())
            table->Refresh();
}

// Does nothing without a FormCreate, and runs only once, because the destructor calls it again
// after any earlier call.
void TFRM_QVNMain::FormDestroy() {
    if (!created_ || destroyed_)
        return;
    destroyed_ = true;
    // The placement is stored first, while the window still has its geometry.
    storePlacement();
    unhookHelp();
    if (dataloggerBound_ && dataloggerFreer_)
        dataloggerFreer_();
    dataloggerBound_ = false;
    dm_->dataloggerBinding().CorvelFreeDM();
}

// Each of the four values falls back to the current geometry when it is not stored. For example,
// with only Width stored, the window keeps its current height and position. The result is then
// fitted to the screens. WindowState 0, 1 and 2 map to normal, minimized and maximized; any other
// value shows a message and keeps the geometry. Registry failures are logged with a box.
void TFRM_QVNMain::restorePlacement() {
    try {
        const platform::os::Registry registry;
        QRect stored(pos(), size());
        const auto read = [&registry](const char* name, int fallback) {
            const QString key = QString::fromLatin1(name);
            return registry.valueExists(key) ? registry.readInteger(key) : fallback;
        };
        stored.setHeight(read("Height", stored.height()));
        stored.setWidth(read("Width", stored.width()));
        stored.moveTop(read("Top", stored.top()));
        stored.moveLeft(read("Left", stored.left()));
        const QRect placed = onTheScreens(stored);
        resize(placed.size());
        move(placed.topLeft());
        if (!registry.valueExists(QStringLiteral("WindowState")))
            return;
        switch (registry.readInteger(QStringLiteral("WindowState"))) {
        case 0:
            setWindowState(Qt::WindowNoState);
            break;
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        default:
            platform::ui::ShowMessage(QStringLiteral("Unknown window state retrieved from registry"));
        }
    } catch (const platform::Exception& e) {
        logError(QStringLiteral("FormCreate"), e.message(), corvel::errSimpleBox);
    }
}

// A maximized window is stored as state 2, and any other state, minimized included, as 0. The
// rectangle stored is the normal geometry of a maximized or minimized window when that geometry is
// valid, fitted to the current screens.
void TFRM_QVNMain::storePlacement() {
    try {
        platform::os::Registry registry;
        // A minimized window starts normal next time; a maximized one keeps the size it returns to.
        const bool maximized = isMaximized();
        registry.writeInteger(QStringLiteral("WindowState"), maximized ? 2 : 0);
        // What the next start restores lies on the screens as they are now.
        const QRect normal = onTheScreens((maximized || isMinimized()) && normalGeometry().isValid()
                                              ? QRect(normalGeometry().topLeft(), normalGeometry().size())
                                              : QRect(pos(), size()));
        registry.writeInteger(QStringLiteral("Height"), normal.height());
        registry.writeInteger(QStringLiteral("Width"), normal.width());
        registry.writeInteger(QStringLiteral("Top"), normal.top());
        registry.writeInteger(QStringLiteral("Left"), normal.left());
    } catch (const platform::Exception& e) {
        logError(QStringLiteral("FormDestroy"), e.message(), corvel::errLogOnly);
    }
}

// ---- state shown ----

qvnw::MainWindowFacts TFRM_QVNMain::facts() const {
    // The first five facts come from members, so they are filled even without a data module; the
    // other facts keep their defaults until dm_ is set.
    qvnw::MainWindowFacts f;
    f.firstGenDatalogger = createdFirstGen_;
    f.includeRPMAngles = includeRPMAngles_;
    f.manualInputScreen = manualInputScreen_;
    f.tandASelectedCount = tandASelectedCount_;
    f.currentView = static_cast<uint8_t>(currentView_);
    if (!dm_)
        return f;
    qvnw::TDM_QVNW& dm = *dm_;
    f.programMode = dm.ProgramMode;
    f.meanDataOpen = dm.TBL_Mean.Active();
    f.generalOpen = dm.TBL_General.Active();
    // In office mode, the office vessel facts are read from which files exist in the data folder.
    if (dm.isOfficeMode() && !dm.DataFolder.isEmpty()) {
        const auto holds = [&dm](const char* name) {
            return platform::os::fileExistsCaseInsensitive(platform::os::joinPath(dm.DataFolder, name));
        };
        f.officeVessel = qvnw::MainWindowFacts::OfficeVessel{
            holds("AnalyzeRangeSetup.db"), holds("ErrLog.db"),
            hasRow(dm.TBL_General) && !dm.FirstGenDatalogger &&
                dm.TBL_General.FieldByName(QStringLiteral("IncludeRPMAngles")).AsBoolean()};
    }
    f.extendedMenus = dm.ExtendedMenus;
    f.openMeasureKey = dm.OpenMeasureKey;
    // Measurement facts apply only while a set is open. Otherwise, in Pro mode, the facts ask
    // whether TBL_Mean holds a data set with MeasureKey above 1.
    if (dm.OpenMeasureKey != 0) {
        f.measRows = dm.TBL_Measure.Active() ? dm.TBL_Measure.RecordCount() : 0;
        f.includeLoadDiagram =
            hasRow(dm.TBL_EngineTypes) &&
            dm.TBL_EngineTypes.FieldByName(QStringLiteral("IncludeLoadDiagram")).AsBoolean();
    } else if (dm.ProgramMode == qvnw::ProgramMode::Pro && dm.TBL_Mean.Active()) {
        // An existing filter is kept and narrowed. For example, "ShipKey = 3" becomes "(ShipKey =
        // 3) and MeasureKey > 1". An unfiltered table or a blank filter gives just "MeasureKey >
        // 1".
        Table& mean = dm.TBL_Mean;
        platform::db::SavedCursorState saved(mean);
        const QString filter = mean.Filtered() && !mean.Filter().trimmed().isEmpty()
                                   ? QStringLiteral("(%1) and MeasureKey > 1").arg(mean.Filter())
                                   : QStringLiteral("MeasureKey > 1");
        mean.setFilter(filter);
        mean.setFiltered(true);
        f.meanHasLaterDataSets = !mean.IsEmpty();
    }
    return f;
}

// Runs the rules over the current facts and sets each action at its index. Only checkable actions
// take the checked state; the view actions were made checkable in buildActions.
void TFRM_QVNMain::applyActionStates() {
    const qvnw::MainActionStates states = qvnw::mainActionStates(facts());
    for (int i = 0; i < qvnw::kMainActionCount; ++i) {
        const qvnw::ActionState& s = states[static_cast<std::size_t>(i)];
        QAction* act = actions_[static_cast<std::size_t>(i)];
        act->setVisible(s.visible);
        act->setEnabled(s.enabled);
        if (act->isCheckable())
            act->setChecked(s.checked);
    }
}

// at() throws for a panel outside 0 to 2.
QString TFRM_QVNMain::statusPanelText(int panel) const {
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

// The caption is "Ventrix - " followed by the ship name, or just "Ventrix" when there is no
// General row or the name is empty.
void TFRM_QVNMain::UpdateCaption() {
    QString caption = QStringLiteral("Ventrix");
    if (dm_ && hasRow(dm_->TBL_General)) {
        const QString ship = dm_->TBL_General.FieldByName(QStringLiteral("ShipName")).AsString();
        if (!ship.isEmpty())
            caption += QStringLiteral(" - ") + ship;
    }
    setWindowTitle(caption);
}

// A selected trend takes precedence over an open measurement. With neither, panels 0 and 1 are
// cleared; panel 2 is never written here.
void TFRM_QVNMain::UpdateStatusBar() {
    try {
        QString engine, second;
        if (dm_) {
            qvnw::TDM_QVNW& dm = *dm_;
            const QString engineName = hasRow(dm.TBL_Engines)
                                           ? dm.TBL_Engines.FieldByName(QStringLiteral("Name")).AsString()
                                           : QString();
            if (tandASelectedCount_ >= 1) {
                engine = engineName;
                // The trend's variable, also where two rows share its name.
                if (trendModel_)
                    second = trendModel_->statusText();
                else if (hasRow(dm.TBL_PerformanceVariables))
                    second =
                        dm.TBL_PerformanceVariables.FieldByName(QStringLiteral("Description")).AsString();
            } else if (dm.OpenMeasureKey != 0 && hasRow(dm.TBL_Mean)) {
                engine = engineName;
                const QDate date = dm.TBL_Mean.FieldByName(QStringLiteral("MeasureDate")).AsDateTime().date();
                const QTime time = dm.TBL_Mean.FieldByName(QStringLiteral("MeasureTime")).AsDateTime().time();
                second = QStringLiteral("Measured: ") +
                         platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy"), date) +
                         QStringLiteral("   ") + platform::rtl::FormatDateTime(QStringLiteral("hh:nn"), time);
            }
        }
        statusPanels_[0]->setText(engine);
        statusPanels_[1]->setText(second);
    } catch (const std::exception& e) {
        logError(QStringLiteral("UpdateStatusBar"),
                 QStringLiteral("Cannot update statusbar") + QString::fromUtf8(e.what()),
                 corvel::errSimpleBox);
    }
}

void TFRM_QVNMain::showEmptyView() {
    setView(qvnw::MainView::None, QString(), kContentsHelpContext);
}

// The previous panel is hidden unless it is the panel being shown. A panel is moved into viewArea_
// the first time it is shown. Leaving the trend view drops trendModel_. The tool box is shown for
// an open set or either trend view, and the data set counts as approved only while a set is open.
void TFRM_QVNMain::setView(qvnw::MainView view, const QString& title, int helpContext, QWidget* panel) {
    if (viewPanel_ && viewPanel_ != panel)
        viewPanel_->hide();
    // The trend's sets go with its view.
    if (view != qvnw::MainView::TrendAndAnalysis)
        trendModel_.reset();
    currentView_ = view;
    viewPanel_ = panel;
    if (panel) {
        if (panel->parentWidget() != viewArea_) {
            panel->setParent(viewArea_);
            viewArea_->layout()->addWidget(panel);
        }
        panel->show();
    }
    const QString text = qvnw::viewTitleText(title, dm_ && dm_->isOfficeMode());
    viewTitle_->setText(text);
    viewTitle_->setVisible(!text.isEmpty());
    showProgramName();
    helpContext_ = helpContext;
    if (toolBox_) {
        toolBox_->setHelpContext(helpContext);
        const bool open = dm_ && dm_->OpenMeasureKey != 0;
        if (open || view == qvnw::MainView::TrendAndAnalysis || view == qvnw::MainView::Trend) {
            toolBox_->showApproval(flag(dm_->TBL_General, "ActivateDatasetApproved"),
                                   open && flag(dm_->TBL_Mean, "Approved"));
            toolBox_->showIsoLabels(flag(dm_->TBL_Engines, "ISOCorrectionActivated"));
            toolBox_->ShowToolBox(*this);
        }
    }
    applyActionStates();
}

// Whether the program name shows depends on the current view and the open measure key; without a
// data module the key is taken as 0.
void TFRM_QVNMain::showProgramName() {
    programName_->setVisible(qvnw::programNameShown(currentView_, dm_ ? dm_->OpenMeasureKey : 0));
}

// ---- keys and closing ----

bool TFRM_QVNMain::eventFilter(QObject* watched, QEvent* event) {
    // Only key releases from widgets inside this window are handled; everything else passes on
    // unchanged.
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeats are ignored, so holding the chord toggles the menus once. Returning true
    // consumes the release.
    if (!key->isAutoRepeat() && isExtendedMenusChord(key->key(), key->modifiers())) {
        // Switching on asks for the password; switching off does not.
        runGuarded(QStringLiteral("FormKeyUp"), QStringLiteral("The extended menus could not be switched"),
                   [this] { SetExtendedMenus(!(dm_ && dm_->ExtendedMenus)); });
        return true;
    }
    // While extended menus are on, each key release in the window re-enables Internal data only
    // when a set is open.
    if (dm_ && dm_->ExtendedMenus)
        action(MainAction::ViewInternalData)->setEnabled(dm_->OpenMeasureKey != 0);
    return QMainWindow::eventFilter(watched, event);
}

// F1 opens the help topic of the current view; any other key goes to the base class.
void TFRM_QVNMain::keyPressEvent(QKeyEvent* event) {
    if (!platform::ui::helpOnF1(*event, helpContext_))
        QMainWindow::keyPressEvent(event);
}

void TFRM_QVNMain::closeEvent(QCloseEvent* event) {
    // During a run the close is always refused. The user is asked about aborting only while
    // closeAfterRun_ is not set, and a Yes goes to endProgram.
    if (runActive_) {
        // The run's loop still uses this window: it may abort the run, and the window closes after it.
        event->ignore();
        using namespace platform::ui;
        if (!closeAfterRun_ &&
            MessageDlg(QString::fromLatin1(ventrix::kAbortMeasurementQuestion), DialogType::Warning,
                       Buttons::YesNo.withHelp(), kMeasureHelpContext) == mrYes)
            endProgram();
        return;
    }
    // FormCloseQuery, then FormClose.
    if (!tdcCheck()) {
        // A refused TDC check keeps the window open.
        event->ignore();
        return;
    }
    // An open data set is closed before the window accepts the close.
    if (dm_ && dm_->OpenMeasureKey != 0)
        ACT_CloseExecute();
    event->accept();
    // closed is emitted only when the close is accepted.
    emit closed();
}

void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Vesk"));
    // Also the display name (the boxes' caption): a display name of its own would make the desktop append
    // " — Ventrix" to the main window's title, which names the program already.
    QCoreApplication::setApplicationName(QStringLiteral("Ventrix"));
}

void ShowMainWindowForMode(TFRM_QVNMain& window, bool officeMode) {
    // In office mode, the ship selection runs right after the window is shown.
    window.show();
    if (officeMode)
        window.ACT_OfficeSelectShipExecute();
}

} // namespace qvnw
