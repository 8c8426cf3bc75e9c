// The main window on a vessel of its own (mode 0 unless a test says otherwise): its creation steps, the
// extended menus and their password, placement, the guards of the actions that close the open set, the
// seams the datalogger fills, the TDC calibration and opening a set from the list.

#include "app/Password.h"
#include "app/main/QVNW_Main.h"
#include "app/views/QVNW_ToolBox.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "common/Corvel_DM.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/os/Termination.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "tests/app/VesselTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using platform::db::Table;

namespace {

using platform::ui::ModalResult;
using platform::ui::mrCancel;
using platform::ui::mrNo;
using platform::ui::mrNone;
using platform::ui::mrOk;
using qvnw::MainAction;
using ventrix::test::ScriptedResponder;

const QString kHelpMissing = QStringLiteral("The help file could not be found: ");

// Records what the window asks of the plug-in binding and Corvel, and passes Corvel's calls on.
class RecordingBinding : public qvnw::DataloggerBinding {
public:
    void FreeDataloggerDLL(bool) override { calls << "FreeDataloggerDLL"; }
    void LoadDataloggerDLL(const QString&, bool) override { calls << "LoadDataloggerDLL"; }
    void CorvelFreeDatafilesDM() override { calls << "CorvelFreeDatafilesDM"; }
    void CorvelFreeDM() override {
        calls << "CorvelFreeDM";
        corvel::freeDataModule();
    }
    bool CorvelCreateDM(uint8_t mode) override {
        calls << QStringLiteral("CorvelCreateDM %1").arg(mode);
        return ::CorvelCreateDM(mode);
    }
    QStringList calls;
};

class MainWindowTest : public qvnw::apptest::VesselEnv {
protected:
    void SetUp() override {
        VesselEnv::SetUp();
        corvel::freeDataModule();
        // A program folder without help pages: the window says the help file is missing (the shipped pages
        // are HelpFilesTest's).
        ASSERT_TRUE(QDir().mkpath(root_.filePath("program")));
        platform::os::setProgramFolder(root_.filePath("program"));
        createVessel();
    }
    void TearDown() override {
        corvel::freeDataModule();
        platform::os::setProgramFolder({});
        VesselEnv::TearDown();
    }

    void createVessel() {
        create();
        setShipName("Nordic Star");
        // Opening a set shows its pressure diagram in these units.
        setDisplayUnits();
        addType("Inline6", 6);
        addEngine(1, "ME Port", "Inline6");
        addDataSet({11, 1, QDate(2026, 12, 5), QTime(8, 30)});
        addDataSet({10, 1, QDate(2026, 12, 1), QTime(10, 0)});
        dm().TBL_Engines.First();
        dm().TBL_Mean.First();
    }
    void addCalibrationSet() { addDataSet({-3, 1, QDate(2026, 10, 1), QTime(7, 0)}); }

    // The window after its creation steps; the missing help file is told once.
    std::unique_ptr<qvnw::TFRM_QVNMain>
    createWindow(ScriptedResponder& responder,
                 const std::function<void(qvnw::TFRM_QVNMain&)>& beforeCreate = {}) {
        responder.expectMessage(kHelpMissing);
        auto window = std::make_unique<qvnw::TFRM_QVNMain>(dm());
        if (beforeCreate)
            beforeCreate(*window);
        window->FormCreate();
        return window;
    }

    // Opens the set at the given row of the list through "&Open".
    static void openSetAtRow(ScriptedResponder& responder, qvnw::TFRM_QVNMain& window, int row) {
        responder.expectModal("FRM_OpenDataSet", [row](QDialog& d) {
            d.findChild<QTableView*>("DBGrid_Mean")->selectRow(row);
            d.findChild<QPushButton*>("BTN_OK")->click();
            return mrNone;
        });
        window.trigger(MainAction::Open);
    }

    static void releaseKeys(QWidget& target, Qt::KeyboardModifiers modifiers, int key = Qt::Key_F9) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&target, &release);
    }
    static constexpr Qt::KeyboardModifiers kChord = Qt::ShiftModifier | Qt::AltModifier;

    // A password dialog that types text and presses OK when OK is enabled, else Cancel; okSeen tells which.
    static ScriptedResponder::FormHandler typePassword(const QString& text, bool* okSeen = nullptr) {
        return [text, okSeen](QDialog& d) -> ModalResult {
            d.findChild<QLineEdit*>("Edit_Password")->setText(text);
            QPushButton* ok = d.findChild<QPushButton*>("BTN_OK");
            if (okSeen)
                *okSeen = ok->isEnabled();
            if (!ok->isEnabled())
                return mrCancel;
            ok->click();
            return mrNone;
        };
    }

    // Answers a form with OK after adding the text of its labels to shown.
    static ScriptedResponder::FormHandler collectLabels(QString& shown) {
        return [&shown](QDialog& d) {
            for (const QLabel* label : d.findChildren<QLabel*>())
                shown += label->text();
            return mrOk;
        };
    }
    QString systemFile() const { return root_.filePath("sysconfig/Vesk/Ventrix.conf"); }
    void writeSystemSetting(const QString& name, const QString& value) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(systemFile()).path()));
        QSettings system(systemFile(), QSettings::IniFormat);
        system.setValue(name, value);
        system.sync();
    }

    static bool visible(const qvnw::TFRM_QVNMain& w, MainAction a) { return w.action(a)->isVisible(); }
    static bool enabled(const qvnw::TFRM_QVNMain& w, MainAction a) { return w.action(a)->isEnabled(); }
};

TEST_F(MainWindowTest, CreationMakesCorvelsModuleAndWaitingRowsReachErrLog) {
    // Reported before the window exists: only the fallback log can take it.
    corvel::logError("QVN", "Start", "written before the window", corvel::errLogOnly);
    ASSERT_EQ(corvel::readFallbackRows().size(), 1);
    ASSERT_EQ(rowCount(ventrix::schema::kErrLogTable), 0);
    ScriptedResponder responder;
    {
        auto window = createWindow(responder);
        ASSERT_NE(corvel::DM_Corvel(), nullptr);
        EXPECT_TRUE(corvel::DM_Corvel()->Tab_ErrSystem.Active());
        EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog"),
                  QStringList{"written before the window"});
        EXPECT_TRUE(corvel::readFallbackRows().isEmpty());
        // From now on rows go straight into the table.
        corvel::logError("FRM_QVNMain", "Test", "written with the window", corvel::errLogOnly);
        EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 2);
        EXPECT_TRUE(corvel::readFallbackRows().isEmpty());
        EXPECT_EQ(window->windowTitle(), "Ventrix - Nordic Star");
        EXPECT_EQ(window->statusPanelText(0), "");
        EXPECT_EQ(dm().OpenMeasureKey, 0);
    }
    EXPECT_EQ(corvel::DM_Corvel(), nullptr) << "freed with the window";
}

TEST_F(MainWindowTest, CorvelModuleByProgramModeAndGeneration) {
    struct Case {
        int mode;
        QStringList created;
    };
    // No General.db in the working folder: the offices make none until a vessel is chosen.
    const Case cases[] = {
        {0, {"CorvelCreateDM 1"}}, {1, {"CorvelCreateDM 1"}}, {2, {}}, {3, {"CorvelCreateDM 1"}}, {4, {}},
        {5, {"CorvelCreateDM 1"}}};
    for (const Case& c : cases) {
        setProgramMode(c.mode);
        create();
        RecordingBinding binding;
        dm().setDataloggerBinding(&binding);
        ScriptedResponder responder;
        auto window = createWindow(responder);
        EXPECT_EQ(binding.calls, c.created) << "mode " << c.mode;
        window.reset();
        EXPECT_EQ(binding.calls.value(c.created.size()), "CorvelFreeDM") << "mode " << c.mode;
    }
}

TEST_F(MainWindowTest, SecondGenerationMakesTheFullModuleAndUpdatesTheDataTables) {
    platform::db::editAndPost(dm().TBL_General, [&] {
        dm().TBL_General.FieldByName("DataloggerType").setAsString("QVNDLog_RT6000.dll");
    });
    create();
    ASSERT_FALSE(dm().FirstGenDatalogger);
    RecordingBinding binding;
    dm().setDataloggerBinding(&binding);
    // A variable the data tables do not have yet: the creation adds its column to both.
    platform::db::appendAndPost(
        dm().TBL_VarConfig, [&] { dm().TBL_VarConfig.FieldByName("VarName").setAsString("TempExhaust"); });
    ScriptedResponder responder;
    auto window = createWindow(responder);
    ASSERT_FALSE(binding.calls.isEmpty());
    EXPECT_EQ(binding.calls.first(), "CorvelCreateDM 2");
    // Each table's update lets go of the module and makes it again with 2.
    EXPECT_EQ(binding.calls.count("CorvelCreateDM 2"), 3) << binding.calls.join(", ").toStdString();
    EXPECT_TRUE(visible(*window, MainAction::SetOnlineOffline));
    for (Table* table : {&dm().TBL_Mean, &dm().TBL_Measure}) {
        EXPECT_TRUE(table->Active());
        EXPECT_NE(table->FindField("TempExhaust"), nullptr) << table->TableName().toStdString();
    }
}

// The two system screens of a second-generation vessel open from the File menu, their set-ups from
// Administration.
TEST_F(MainWindowTest, SystemScreensOpenFromTheFileMenu) {
    platform::db::editAndPost(dm().TBL_General, [&] {
        dm().TBL_General.FieldByName("DataloggerType").setAsString("QVNDLog_RT6000.dll");
    });
    create();
    RecordingBinding binding;
    dm().setDataloggerBinding(&binding);
    platform::db::appendAndPost(dm().TBL_ScreenSystem, [&] {
        dm().TBL_ScreenSystem.FieldByName("Screen").setAsString("System Constants");
        dm().TBL_ScreenSystem.FieldByName("Tab").setAsString("Engine");
        dm().TBL_ScreenSystem.FieldByName("Label").setAsString("Temperatures");
    });
    platform::db::appendAndPost(
        dm().TBL_VarConfig, [&] { dm().TBL_VarConfig.FieldByName("VarName").setAsString("TempExhaust"); });
    ScriptedResponder responder;
    auto window = createWindow(responder);
    for (const auto& [action, caption] : {std::pair{MainAction::SetOnlineOffline, "Set Input OnLine/OffLine"},
                                          std::pair{MainAction::SetManualInputs, "Set Manual Input"}}) {
        EXPECT_TRUE(visible(*window, action)) << caption;
        QString shown;
        responder.expectModal("Frm_InputSettings", [&shown](QDialog& d) {
            shown = d.windowTitle();
            return mrCancel;
        });
        window->trigger(action);
        EXPECT_EQ(shown, caption);
    }
    // Their set-ups open the editor on each screen's own rows.
    for (const auto& [action, heading, tabs] :
         {std::tuple{MainAction::ScreenSetupOnlineOffline, "Variable Status", QStringList{}},
          std::tuple{MainAction::ScreenSetupManualInput, "System Constants", QStringList{"Engine"}}}) {
        EXPECT_TRUE(visible(*window, action)) << heading;
        QString shown;
        QStringList shownTabs;
        responder.expectModal("TFrm_ScreenSystem", [&](QDialog& d) {
            shown = d.findChild<QLabel*>("Lbl_Heading")->text();
            const QTabBar* bar = d.findChild<QTabBar*>("TabCtr");
            for (int i = 0; i < bar->count(); ++i)
                shownTabs << bar->tabText(i);
            return mrCancel;
        });
        window->trigger(action);
        EXPECT_EQ(shown, heading);
        EXPECT_EQ(shownTabs, tabs) << heading;
    }
    responder.verifyAllUsed();
}

TEST_F(MainWindowTest, PlacementIsRestoredAndAPlaceOffEveryScreenMovesOntoThePrimary) {
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect stored;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(primary.left() + 30, primary.top() + 40, 400, 300),
         QRect(primary.left() + 30, primary.top() + 40, 400, 300)},
        {QRect(primary.right() + 5000, primary.bottom() + 4000, 400, 300),
         QRect(primary.topLeft(), QSize(400, 300))},
        // Wider and higher than the screen, as a window widened by a view once was.
        {QRect(primary.left(), primary.top(), primary.width() + 948, primary.height() + 200), primary},
        // Hanging over the right edge: pulled back onto the screen.
        {QRect(primary.right() - 99, primary.top() + 40, 400, 300),
         QRect(primary.right() - 399, primary.top() + 40, 400, 300)},
    };
    for (const Case& c : cases) {
        platform::os::Registry registry;
        registry.writeInteger("Left", c.stored.left());
        registry.writeInteger("Top", c.stored.top());
        registry.writeInteger("Width", c.stored.width());
        registry.writeInteger("Height", c.stored.height());
        registry.writeInteger("WindowState", 2);
        ScriptedResponder responder;
        auto window = createWindow(responder);
        EXPECT_EQ(QRect(window->pos(), window->size()), c.expected);
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    }
}

TEST_F(MainWindowTest, PlacementIsStoredAndAMinimizedWindowComesBackNormal) {
    ScriptedResponder responder;
    {
        auto window = createWindow(responder);
        window->move(70, 80);
        window->resize(500, 350);
        window->setWindowState(Qt::WindowMinimized);
    }
    const platform::os::Registry registry;
    EXPECT_EQ(registry.readInteger("WindowState", -1), 0);
    EXPECT_EQ(registry.readInteger("Left"), 70);
    EXPECT_EQ(registry.readInteger("Top"), 80);
    EXPECT_EQ(registry.readInteger("Width"), 500);
    EXPECT_EQ(registry.readInteger("Height"), 350);
}

TEST_F(MainWindowTest, AnUnknownWindowStateIsToldAndTheWindowStillOpens) {
    platform::os::Registry().writeInteger("WindowState", 7);
    ScriptedResponder responder;
    responder.expectMessage("Unknown window state retrieved from registry");
    responder.expectMessage(kHelpMissing);
    qvnw::TFRM_QVNMain window(dm());
    window.FormCreate();
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
}

TEST_F(MainWindowTest, TheRightPasswordShowsTheAdministrationAndAWrongOneIsRefused) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    ASSERT_FALSE(visible(*window, MainAction::AdministrationMenu));

    bool okEnabled = true;
    responder.expectModal("FRM_Password", typePassword("pelmo", &okEnabled));
    releaseKeys(*window, kChord);
    EXPECT_FALSE(okEnabled) << "one letter short";
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_FALSE(window->action(MainAction::ExtendedMenus)->isChecked());
    EXPECT_FALSE(dm().ExtendedMenus);

    responder.expectModal("FRM_Password", typePassword("pelmotx", &okEnabled));
    releaseKeys(*window, kChord); // asks again
    EXPECT_FALSE(okEnabled) << "one letter too many";
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));

    responder.expectModal("FRM_Password", typePassword("PelMot", &okEnabled));
    releaseKeys(*window, kChord);
    EXPECT_TRUE(okEnabled) << "letter case does not matter";
    EXPECT_TRUE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_TRUE(window->action(MainAction::ExtendedMenus)->isChecked());
    EXPECT_TRUE(dm().ExtendedMenus);
    EXPECT_TRUE(enabled(*window, MainAction::PrintReport)) << "the switch also enables printing";

    // Switching off asks nothing.
    releaseKeys(*window, kChord);
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_FALSE(dm().ExtendedMenus);
    responder.verifyAllUsed();
    for (const platform::ui::Prompt& p : responder.prompts())
        EXPECT_FALSE(p.text.contains("pelmot", Qt::CaseInsensitive)) << "the password is never shown";
}

TEST_F(MainWindowTest, TheChordAlsoWorksWithCtrlAndNothingElseSwitches) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    for (const Qt::KeyboardModifiers other :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)})
        releaseKeys(*window, other);
    releaseKeys(*window, kChord, Qt::Key_F8);
    EXPECT_TRUE(responder.prompts().size() == 1) << "only the help message";

    responder.expectModal("FRM_Password", typePassword("pelmot"));
    releaseKeys(*window, kChord | Qt::ControlModifier);
    EXPECT_TRUE(dm().ExtendedMenus);
    EXPECT_TRUE(qvnw::TFRM_QVNMain::isExtendedMenusChord(Qt::Key_F9, kChord | Qt::KeypadModifier));
}

TEST_F(MainWindowTest, TheSystemWideHashReplacesThePasswordAndTheUsersOwnDoesNot) {
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash("s4ltNEWSECRET", QCryptographicHash::Sha256).toHex());
    // A user who writes a hash of his own choosing into his settings gets nothing from it.
    platform::os::Registry().writeString(qvnw::ExtendedMenusPassword::settingName(), "sha256:s4lt:" + hash);
    EXPECT_TRUE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("newsecret"));

    // Nor from a system folder of his own in XDG_CONFIG_DIRS: only the fixed system file counts.
    writeSystemSetting(qvnw::ExtendedMenusPassword::settingName(), "sha256:s4lt:" + hash);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_DIRS"), root_.filePath("sysconfig"));
    EXPECT_EQ(qvnw::ExtendedMenusPassword::systemSettingsFile(), "/etc/xdg/Vesk/Ventrix.conf");
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured().matches("newsecret"));

    EXPECT_TRUE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("newsecret"));
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));

    // A setting that is no hash opens nothing, and the row about it does not repeat it.
    writeSystemSetting(qvnw::ExtendedMenusPassword::settingName(), "pelmot");
    ScriptedResponder responder;
    QString shown;
    responder.expectModal("TFrm_SimpleError", collectLabels(shown));
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));
    const QList<corvel::ErrLogRow> rows = corvel::readFallbackRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].message.contains(qvnw::ExtendedMenusPassword::settingName()));
    EXPECT_FALSE(rows[0].message.contains("pelmot")) << rows[0].message.toStdString();
    EXPECT_TRUE(shown.contains("is not a password hash")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("pelmot"));
}

// An administrator's file that is there but cannot be read opened the menus with the built-in password.
TEST_F(MainWindowTest, ASystemFileThatCannotBeReadRefusesEveryPassword) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(systemFile()).path()));
    std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(systemFile()).constData(), 0600), 0); }},
        {"a folder", [this] { ASSERT_TRUE(QDir().mkdir(systemFile())); }}};
    if (::geteuid() != 0) // root reads every file
        cases.emplace_back("unreadable", [this] {
            writeSystemSetting(qvnw::ExtendedMenusPassword::settingName(), "x");
            ASSERT_TRUE(QFile::setPermissions(systemFile(), {}));
        });
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make();
        ScriptedResponder responder;
        QString shown;
        responder.expectModal("TFrm_SimpleError", collectLabels(shown));
        EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));
        EXPECT_TRUE(shown.contains(systemFile())) << shown.toStdString();
        EXPECT_TRUE(shown.contains("no password opens the extended menus")) << shown.toStdString();
        responder.verifyAllUsed();
        QFile::remove(systemFile());
        QDir().rmdir(systemFile());
    }
}

TEST_F(MainWindowTest, ClosingWithChangedTDCOffsetsAsksAndCancelKeepsTheSetOpen) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    qvnw::TFRM_ToolBox toolBox(window.get());
    window->setToolBox(&toolBox);
    openSetAtRow(responder, *window, 0);
    ASSERT_EQ(dm().OpenMeasureKey, 11);
    toolBox.setTDCAdjustPageActive(true);
    toolBox.setSaveOffsetEnabled(true);

    responder.expectMessage("TDC offsets have changed", mrCancel);
    EXPECT_FALSE(window->ACT_CloseExecute());
    EXPECT_EQ(dm().OpenMeasureKey, 11);
    EXPECT_EQ(window->statusPanelText(0), "ME Port");

    responder.expectMessage("TDC offsets have changed", mrNo);
    EXPECT_TRUE(window->ACT_CloseExecute());
    EXPECT_EQ(dm().OpenMeasureKey, 0);
    EXPECT_EQ(window->statusPanelText(0), "");
    EXPECT_EQ(window->statusPanelText(1), "");
}

TEST_F(MainWindowTest, AnActionThatMustCloseTheSetStopsWhenTheCloseIsRefused) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    qvnw::TFRM_ToolBox toolBox(window.get());
    window->setToolBox(&toolBox);
    int imports = 0;
    window->setActionHandler(MainAction::ImportData, [&] { ++imports; });
    openSetAtRow(responder, *window, 0);
    toolBox.setTDCAdjustPageActive(true);
    toolBox.setSaveOffsetEnabled(true);

    responder.expectMessage("In order to import data, the open dataset must be closed now.", mrOk);
    responder.expectMessage("TDC offsets have changed", mrCancel);
    window->trigger(MainAction::ImportData);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(dm().OpenMeasureKey, 11);
}

TEST_F(MainWindowTest, AskToCloseRunsTheActionOnlyAfterOKAndClosesFirst) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    int32_t keyWhenRun = -1;
    int runs = 0;
    window->setActionHandler(MainAction::RecalculateData, [&] {
        ++runs;
        keyWhenRun = dm().OpenMeasureKey;
    });
    openSetAtRow(responder, *window, 0);

    responder.expectMessage(
        "In order to recalculate datasets, the open dataset must be closed now.\rOK to close ?", mrCancel);
    window->trigger(MainAction::RecalculateData);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(dm().OpenMeasureKey, 11);

    responder.expectMessage("In order to recalculate datasets", mrOk);
    window->trigger(MainAction::RecalculateData);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(keyWhenRun, 0) << "closed before the action ran";

    // With nothing open nothing is asked.
    window->trigger(MainAction::RecalculateData);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainWindowTest, ActionsWithoutTheirWindowSaySoAndCloseNothing) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    openSetAtRow(responder, *window, 0);
    for (MainAction a : {MainAction::Options, MainAction::ExportData, MainAction::SystemSetup,
                         MainAction::ViewInternalData}) {
        responder.expectMessage(qvnw::notAvailableText(a));
        window->trigger(a);
    }
    EXPECT_EQ(qvnw::notAvailableText(MainAction::Options),
              "\"Options\" is not available in this version yet.");
    EXPECT_EQ(dm().OpenMeasureKey, 11);
}

TEST_F(MainWindowTest, MeasureSaysSoWithoutADataloggerAndRunsTheBoundMeasurement) {
    ScriptedResponder responder;
    {
        auto window = createWindow(responder);
        EXPECT_TRUE(visible(*window, MainAction::MeasureEngine));
        EXPECT_FALSE(window->isDataloggerBound());
        responder.expectMessage("No datalogger plug-in is bound");
        window->trigger(MainAction::MeasureEngine);
    }
    int measured = 0;
    QStringList loaded;
    bool freed = false;
    {
        auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
            w.setDataloggerLoader([&](const QString& type) {
                loaded << type;
                return true;
            });
            w.setDataloggerFreer([&] { freed = true; });
            w.setMeasureEngine([&](qvnw::TFRM_QVNMain&) { ++measured; });
        });
        EXPECT_EQ(loaded, QStringList{"QVNDLog_RT40.dll"});
        EXPECT_TRUE(window->isDataloggerBound());
        window->trigger(MainAction::MeasureEngine);
        EXPECT_EQ(measured, 1);
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed) << "freed with the window";
}

// "&Sensor test" hands over to the bound plug-in's window, after the TDC check; without a plug-in it says
// what is missing and calls nothing.
TEST_F(MainWindowTest, SensorTestRunsTheBoundPluginsWindowOrSaysWhyNot) {
    ScriptedResponder responder;
    int tests = 0;
    {
        auto window =
            createWindow(responder, [&](qvnw::TFRM_QVNMain& w) { w.setSensorTest([&] { ++tests; }); });
        EXPECT_FALSE(window->isDataloggerBound());
        responder.expectMessage("No datalogger plug-in is bound, so the sensors cannot be tested");
        window->trigger(MainAction::SensorTest);
        EXPECT_EQ(tests, 0);
    }
    auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
        w.setDataloggerLoader([](const QString&) { return true; });
        w.setSensorTest([&] { ++tests; });
    });
    const std::size_t promptsBefore = responder.prompts().size();
    window->trigger(MainAction::SensorTest);
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(responder.prompts().size(), promptsBefore) << "nothing asked on the way";
}

// The run's loop still uses the window: a close during a run asks whether to abort, and the window goes only
// after the run has returned. Yes, or a termination signal (which asks nothing), aborts the run as the
// status window's Abort does; No lets it go on and the window stays.
TEST_F(MainWindowTest, EndingDuringARunAbortsItAndClosesTheWindowAfterIt) {
    struct Case {
        const char* name;
        bool signal;        // the program is told to end instead of the user closing the window
        ModalResult answer; // to the abort question
        bool aborted;
    };
    const QString question =
        QStringLiteral("Datalogger warning: (0107)\rAre you sure that you want to abort the "
                       "measurement ?\rData measured up to this point will be deleted.");
    for (const Case& c : {Case{"close, Yes", false, platform::ui::mrYes, true},
                          Case{"close, No", false, mrNo, false}, Case{"signal", true, mrNone, true}}) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        bool abortSeen = false;
        bool visibleInRun = false;
        bool closedInRun = false;
        auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
            w.setDataloggerLoader([](const QString&) { return true; });
            w.setMeasureEngine([&](qvnw::TFRM_QVNMain& main) {
                main.setEnabled(false);
                if (c.signal) {
                    main.endProgram();
                } else {
                    responder.expectMessage(question, c.answer);
                    closedInRun = main.close();
                }
                // What the plug-in's next wait sees.
                abortSeen = platform::os::runAbortRequested();
                visibleInRun = main.isVisible();
            });
        });
        window->show();
        int closed = 0;
        QObject::connect(window.get(), &qvnw::TFRM_QVNMain::closed, [&closed] { ++closed; });
        window->trigger(MainAction::MeasureEngine);
        EXPECT_EQ(abortSeen, c.aborted);
        EXPECT_FALSE(closedInRun);
        EXPECT_TRUE(visibleInRun) << "the window went while the run still used it";
        EXPECT_EQ(window->isVisible(), !c.aborted);
        EXPECT_EQ(closed, c.aborted ? 1 : 0) << "a closed window ends the program";
        EXPECT_FALSE(window->isRunActive());
        EXPECT_EQ(platform::os::runAbortRequested(), c.aborted) << "device waits end while the program ends";
        platform::os::clearRunAbortRequest();
        responder.verifyAllUsed();
        if (!c.signal) {
            EXPECT_EQ(responder.prompts().back().type, platform::ui::DialogType::Warning);
        }
    }

    // Without a run the window closes at once and asks nothing.
    ScriptedResponder responder;
    auto window = createWindow(responder);
    window->show();
    int closed = 0;
    QObject::connect(window.get(), &qvnw::TFRM_QVNMain::closed, [&closed] { ++closed; });
    window->endProgram();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
    platform::os::clearRunAbortRequest();
}

TEST_F(MainWindowTest, TDCCalibrationWithoutADataloggerOnlyAdjusts) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    qvnw::TFRM_ToolBox toolBox(window.get());
    window->setToolBox(&toolBox);
    responder.expectMessage("TDC calibration cannot measure here: no datalogger plug-in is bound");
    window->ACT_TDCCalibrationExecute();

    addCalibrationSet();
    // Offsets stored for every cylinder: nothing is pending when the adjustment opens.
    platform::db::editAndPost(dm().TBL_Engines, [&] {
        dm().TBL_Engines.FieldByName("TDCOffsets").setAsString("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    });
    responder.expectModal("TDCCalibrate", [](QDialog& d) {
        const QCheckBox* adjust = d.findChild<QCheckBox*>("CHK_AdjustExisting");
        EXPECT_TRUE(adjust->isChecked());
        EXPECT_FALSE(adjust->isEnabled()) << "measuring cannot be chosen";
        EXPECT_FALSE(d.findChild<QRadioButton*>("RB_MeasureAllCylinders")->isEnabled());
        d.findChild<QPushButton*>("BTN_OK")->click();
        return mrNone;
    });
    window->ACT_TDCCalibrationExecute();
    EXPECT_TRUE(toolBox.isTDCAdjustPageActive());
    EXPECT_FALSE(toolBox.isSaveOffsetEnabled());
    EXPECT_EQ(dm().CurrentCylinder, 1);
    EXPECT_EQ(dm().TDCOffsetList.size(), 6);
}

TEST_F(MainWindowTest, TDCCalibrationMeasuresThroughTheBoundDatalogger) {
    ScriptedResponder responder;
    QList<QList<int>> runs;
    qvnw::TFRM_QVNMain* measuring = nullptr;
    QList<bool> enabledDuringRun;
    auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
        measuring = &w;
        w.setDataloggerLoader([](const QString&) { return true; });
        w.setMeasureCylData([&](int first, int last, bool tdcMode, bool withFuel) {
            runs << QList<int>{first, last, tdcMode, withFuel};
            // The run lets events through: "&Open" and the other actions must not reach the tables.
            enabledDuringRun << measuring->isEnabled();
            return true;
        });
    });
    qvnw::TFRM_ToolBox toolBox(window.get());
    window->setToolBox(&toolBox);
    responder.expectModal("TDCCalibrate", [](QDialog& d) {
        d.findChild<QRadioButton*>("RB_FuelPumpNormal")->click();
        d.findChild<QRadioButton*>("RB_MeasureAllCylinders")->click();
        d.findChild<QPushButton*>("BTN_OK")->click();
        return mrNone;
    });
    window->ACT_TDCCalibrationExecute();
    EXPECT_EQ(runs, (QList<QList<int>>{{1, 6, 1, 0}}));
    EXPECT_EQ(enabledDuringRun, QList<bool>{false});
    EXPECT_TRUE(window->isEnabled()) << "enabled again after the run";
    EXPECT_TRUE(toolBox.isTDCAdjustPageActive());
    EXPECT_TRUE(toolBox.isSaveOffsetEnabled());
}

TEST_F(MainWindowTest, OpeningASetShowsItInTheStatusBarAndEnablesItsViews) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    EXPECT_FALSE(enabled(*window, MainAction::Close));
    EXPECT_FALSE(enabled(*window, MainAction::ViewNumeric));
    openSetAtRow(responder, *window, 0);
    EXPECT_EQ(dm().OpenMeasureKey, 11);
    EXPECT_EQ(window->statusPanelText(0), "ME Port");
    EXPECT_EQ(window->statusPanelText(1), "Measured: 05 Dec 2026   08:30");
    EXPECT_TRUE(enabled(*window, MainAction::Close));
    EXPECT_TRUE(enabled(*window, MainAction::ViewNumeric));
    EXPECT_TRUE(enabled(*window, MainAction::ViewBalance)) << "six cylinder rows";
    EXPECT_EQ(dm().TBL_Measure.RecordCount(), 6);

    window->trigger(MainAction::Close);
    EXPECT_EQ(dm().OpenMeasureKey, 0);
    EXPECT_FALSE(enabled(*window, MainAction::Close));
    EXPECT_EQ(window->statusPanelText(1), "");
}

// The help context F1 last asked for.
int& askedHelpContext() {
    static int context = 0;
    return context;
}

TEST_F(MainWindowTest, SetViewPutsTheViewsPanelInTheClientAreaAndHidesTheOneBefore) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    openSetAtRow(responder, *window, 0);
    const QLabel* title = window->findChild<QLabel*>("PAN_ViewTitle");
    const QLabel* name = window->findChild<QLabel*>("PAN_ProgramName");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isVisibleTo(window.get())) << "a set is open";
    const platform::ui::HelpHandler previousHelp = platform::ui::helpHandler();
    platform::ui::setHelpHandler([](int context) { askedHelpContext() = context; });
    const auto pressF1 = [&] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &f1);
        return askedHelpContext();
    };

    QPointer<QLabel> numeric = new QLabel("numeric");
    QPointer<QLabel> balance = new QLabel("balance");
    window->setView(qvnw::MainView::Numeric, "Measured values", 202, numeric);
    EXPECT_EQ(window->CurrentView(), 1);
    EXPECT_EQ(window->viewPanel(), numeric.data());
    EXPECT_EQ(numeric->parentWidget()->objectName(), "PAN_Views") << "the window owns the panel";
    EXPECT_TRUE(numeric->isVisibleTo(window.get()));
    EXPECT_TRUE(title->isVisibleTo(window.get()));
    EXPECT_EQ(title->text(), "Measured values");
    EXPECT_EQ(pressF1(), 202);

    window->setView(qvnw::MainView::Balance, "Engine Balance", 203, balance);
    EXPECT_EQ(window->CurrentView(), 2);
    EXPECT_FALSE(numeric->isVisibleTo(window.get()));
    EXPECT_TRUE(balance->isVisibleTo(window.get()));
    EXPECT_EQ(title->text(), "Engine Balance");
    EXPECT_EQ(pressF1(), 203);
    // Shown again, as a view that only redraws does.
    window->setView(qvnw::MainView::Balance, "Engine Balance - Pmi", 203, balance);
    EXPECT_TRUE(balance->isVisibleTo(window.get()));
    EXPECT_EQ(title->text(), "Engine Balance - Pmi");
    EXPECT_FALSE(name->isVisibleTo(window.get()));

    window->trigger(MainAction::Close);
    EXPECT_EQ(window->CurrentView(), 0);
    EXPECT_EQ(window->viewPanel(), nullptr);
    EXPECT_FALSE(balance->isVisibleTo(window.get()));
    EXPECT_FALSE(title->isVisibleTo(window.get()));
    EXPECT_TRUE(name->isVisibleTo(window.get()));
    EXPECT_EQ(pressF1(), 10);

    // A panel that goes while it is shown is no longer the window's.
    window->setView(qvnw::MainView::Numeric, "Measured values", 202, numeric);
    delete numeric.data();
    EXPECT_EQ(window->viewPanel(), nullptr);
    window->setView(qvnw::MainView::None, QString(), 10);
    platform::ui::setHelpHandler(previousHelp);
    window.reset();
    EXPECT_TRUE(balance.isNull()) << "went with the window";
}

TEST_F(MainWindowTest, CommentsAreLoadedWithTheSetAndAnEmptyOneIsStoredAsNone) {
    platform::db::editAndPost(dm().TBL_Mean,
                              [&] { dm().TBL_Mean.FieldByName("Comments").setAsString("[None]"); });
    ScriptedResponder responder;
    auto window = createWindow(responder);
    openSetAtRow(responder, *window, 0);
    EXPECT_TRUE(window->commentEditor()->toPlainText().isEmpty()) << "[None] shows as empty";
    QTest::keyClicks(window->commentEditor(), "Scavenge air cooler cleaned");
    window->trigger(MainAction::Close);
    const QString stored =
        sql(ventrix::schema::kMeanDataTable, "SELECT Comments FROM MeanData WHERE MeasureKey = 11").value(0);
    EXPECT_TRUE(stored.startsWith("{\\rtf")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Scavenge air cooler cleaned"));

    openSetAtRow(responder, *window, 0);
    EXPECT_EQ(window->commentEditor()->toPlainText(), "Scavenge air cooler cleaned");
    QTest::keyClick(window->commentEditor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window->commentEditor(), Qt::Key_Delete);
    window->trigger(MainAction::Close);
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable, "SELECT Comments FROM MeanData WHERE MeasureKey = 11"),
              QStringList{"[None]"});
}

TEST_F(MainWindowTest, PrintWithoutASetWarnsUnlessTheExtendedMenusAreOn) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    responder.expectMessage("No data to print!");
    window->trigger(MainAction::PrintReport);
    responder.expectModal("FRM_Password", typePassword("pelmot"));
    ASSERT_TRUE(window->SetExtendedMenus(true));
    responder.expectMessage(qvnw::notAvailableText(MainAction::PrintReport));
    window->trigger(MainAction::PrintReport);
}

TEST_F(MainWindowTest, OfficeModesHideTheShipItemsUntilAVesselIsOpen) {
    setProgramMode(2);
    create();
    ScriptedResponder responder;
    auto window = createWindow(responder);
    EXPECT_TRUE(visible(*window, MainAction::SelectShip));
    EXPECT_FALSE(visible(*window, MainAction::MeasureMenu));
    EXPECT_FALSE(visible(*window, MainAction::ExportData));
    EXPECT_FALSE(enabled(*window, MainAction::Open)) << "no vessel's MeanData.DB yet";
    EXPECT_EQ(window->windowTitle(), "Ventrix");
    const QLabel* title = window->findChild<QLabel*>("PAN_ViewTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisibleTo(window.get()));
    EXPECT_EQ(title->text(), "Office Program");
}

// The divider above "&Open" is a line, not an item reading "-".
TEST_F(MainWindowTest, TheOfficeFileMenuShowsNoDashItem) {
    setProgramMode(2);
    create();
    ScriptedResponder responder;
    auto window = createWindow(responder);
    const QMenu* file = window->findChild<QMenu*>("MNU_File");
    ASSERT_NE(file, nullptr);
    QStringList shown;
    for (const QAction* a : file->actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("|") + a->text() : a->text());
    EXPECT_TRUE(visible(*window, MainAction::OfficeDivider));
    EXPECT_FALSE(shown.contains("-")) << shown.join(", ").toStdString();
    EXPECT_FALSE(shown.contains("|-")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("|")) << "the divider is still there";
}

} // namespace
