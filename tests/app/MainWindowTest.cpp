// The main window's creation steps, its system screens, placement, and the extended menus and their
// password.

#include "tests/app/MainWindowTestEnv.h"

namespace mainwindowtest {
namespace {

// Before the window exists, a logged row goes only to the fallback store. Creating the window
// makes Corvel's module, opens ErrSystem and moves the waiting row into ErrLog, which empties the
// fallback.
TEST_F(MainWindowTest, CreationMakesCorvelsModuleAndWaitingRowsReachErrLog) {
    // Reported before the window exists: only the fallback log can take it.
    corvel::logError("QVN", "Start", "written before the window", corvel::errLogOnly);
    ASSERT_EQ(corvel::readFallbackRows().size(), 1);
    ASSERT_EQ(rowCount(ventrix::schema::kErrLogTable), 0);
    ScriptedResponder responder;
    {
        // The inner block bounds the window's life, so the freeing of the module can be checked
        // after it.
        auto window = createWindow(responder);
        ASSERT_NE(corvel::DM_Corvel(), nullptr);
        EXPECT_TRUE(corvel::DM_Corvel()->Tab_ErrSystem.Active());
        EXPECT_EQ(sql(ventrix::schema::kErrLogTable, "SELECT MessageStr FROM ErrLog"),
                  QStringList{"written before the window"});
        EXPECT_TRUE(corvel::readFallbackRows().isEmpty());
        // From now on rows go straight into the table.
        corvel::logError("FRM_QVNMain", "Test", "written with the window", corvel::errLogOnly);
        // Two rows now: the one moved from the fallback, and this one written straight into the
        // table.
        EXPECT_EQ(rowCount(ventrix::schema::kErrLogTable), 2);
        EXPECT_TRUE(corvel::readFallbackRows().isEmpty());
        // The title carries the ship name set in createVessel, and creating the window opens no
        // set.
        EXPECT_EQ(window->windowTitle(), "Ventrix - Nordic Star");
        EXPECT_EQ(window->statusPanelText(0), "");
        EXPECT_EQ(dm().OpenMeasureKey, 0);
    }
    EXPECT_EQ(corvel::DM_Corvel(), nullptr) << "freed with the window";
}

// With no General.db, each mode's recorded calls show which module number the creation made, if
// any.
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
        // The binding is attached after create() and before the window, so every call the creation
        // makes is recorded.
        create();
        RecordingBinding binding;
        dm().setDataloggerBinding(&binding);
        ScriptedResponder responder;
        auto window = createWindow(responder);
        EXPECT_EQ(binding.calls, c.created) << "mode " << c.mode;
        // Destroying the window frees the module. The call after the creation calls is
        // CorvelFreeDM, at index 0 for the offices that made none; value() gives an empty string
        // if no such call exists.
        window.reset();
        EXPECT_EQ(binding.calls.value(c.created.size()), "CorvelFreeDM") << "mode " << c.mode;
    }
}

TEST_F(MainWindowTest, SecondGenerationMakesTheFullModuleAndUpdatesTheDataTables) {
    // A second-generation logger type in General makes FirstGenDatalogger false once create()
    // runs.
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
    // A System Constants row with tab Engine makes SetManualInputs visible. It also supplies the
    // only tab the manual-input set-up shows.
    platform::db::appendAndPost(dm().TBL_ScreenSystem, [&] {
        dm().TBL_ScreenSystem.FieldByName("Screen").setAsString("System Constants");
        dm().TBL_ScreenSystem.FieldByName("Tab").setAsString("Engine");
        dm().TBL_ScreenSystem.FieldByName("Label").setAsString("Temperatures");
    });
    platform::db::appendAndPost(
        dm().TBL_VarConfig, [&] { dm().TBL_VarConfig.FieldByName("VarName").setAsString("TempExhaust"); });
    ScriptedResponder responder;
    auto window = createWindow(responder);
    // Both items open the same input-settings form, told apart only by its caption, and each is
    // cancelled.
    for (const auto& [action, caption] : {std::pair{MainAction::SetOnlineOffline, "Set Input OnLine/OffLine"},
                                          std::pair{MainAction::SetManualInputs, "Set Manual Input"}}) {
        EXPECT_TRUE(visible(*window, action)) << caption;
        QString shown;
        // The handler is queued before trigger, because the modal form runs inside the triggered
        // action.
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
        // The variable-status screen has no rows here, so its editor shows no tabs.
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
    // Fails if any queued modal or message was never used.
    responder.verifyAllUsed();
}

TEST_F(MainWindowTest, PlacementIsRestoredAndAPlaceOffEveryScreenMovesOntoThePrimary) {
    // The expectations are relative to the real primary screen's available area, so they hold on
    // any display.
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect stored;
        QRect expected;
    };
    // In the last case x is right - 99 with width 400, so the window ends 300 past the screen. It
    // is pulled back to right - 399, which puts its last column on the screen's last column.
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
        // State 2 restores maximised, yet the normal geometry underneath is still checked.
        registry.writeInteger("WindowState", 2);
        ScriptedResponder responder;
        auto window = createWindow(responder);
        EXPECT_EQ(QRect(window->pos(), window->size()), c.expected);
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    }
}

// Destroying the window at the end of the inner block writes its placement.
TEST_F(MainWindowTest, PlacementIsStoredAndAMinimizedWindowComesBackNormal) {
    ScriptedResponder responder;
    {
        auto window = createWindow(responder);
        window->move(70, 80);
        window->resize(500, 350);
        window->setWindowState(Qt::WindowMinimized);
    }
    const platform::os::Registry registry;
    // A minimised window is stored as state 0, so it opens normal next time. The -1 default makes
    // a missing value fail.
    EXPECT_EQ(registry.readInteger("WindowState", -1), 0);
    EXPECT_EQ(registry.readInteger("Left"), 70);
    EXPECT_EQ(registry.readInteger("Top"), 80);
    EXPECT_EQ(registry.readInteger("Width"), 500);
    EXPECT_EQ(registry.readInteger("Height"), 350);
}

// State 7 is not a known state, so a message is shown and the window opens in no special state.
// The window is built directly because createWindow would queue the help message ahead of this
// one.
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
    // Each attempt releases F9 with Shift+Alt. okEnabled records whether OK could be pressed for
    // the typed text.
    responder.expectModal("FRM_Password", typePassword("pelmo", &okEnabled));
    releaseKeys(*window, kChord);
    // One letter short: OK stays disabled, the handler cancels, and nothing switches.
    EXPECT_FALSE(okEnabled) << "one letter short";
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_FALSE(window->action(MainAction::ExtendedMenus)->isChecked());
    EXPECT_FALSE(dm().ExtendedMenus);

    responder.expectModal("FRM_Password", typePassword("pelmotx", &okEnabled));
    // With the menus still off, the chord shows the password form again.
    releaseKeys(*window, kChord); // asks again
    EXPECT_FALSE(okEnabled) << "one letter too many";
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));

    responder.expectModal("FRM_Password", typePassword("PelMot", &okEnabled));
    releaseKeys(*window, kChord);
    EXPECT_TRUE(okEnabled) << "letter case does not matter";
    EXPECT_TRUE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_TRUE(window->action(MainAction::ExtendedMenus)->isChecked());
    EXPECT_TRUE(dm().ExtendedMenus);
    // Switching extended menus on also enables printing without an open set.
    EXPECT_TRUE(enabled(*window, MainAction::PrintReport)) << "the switch also enables printing";

    // Switching off asks nothing.
    releaseKeys(*window, kChord);
    // Switching back off hides the menu again without a password form.
    EXPECT_FALSE(visible(*window, MainAction::AdministrationMenu));
    EXPECT_FALSE(dm().ExtendedMenus);
    responder.verifyAllUsed();
    // No prompt shown during the test contains the password, in any letter case.
    for (const platform::ui::Prompt& p : responder.prompts())
        EXPECT_FALSE(p.text.contains("pelmot", Qt::CaseInsensitive)) << "the password is never shown";
}

TEST_F(MainWindowTest, TheChordAlsoWorksWithCtrlAndNothingElseSwitches) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    // Shift, Alt, or Shift+Alt+Meta on F9 switch nothing and ask nothing. F8 with the chord does
    // nothing either, so the only prompt is the help message from the creation.
    for (const Qt::KeyboardModifiers other :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)})
        releaseKeys(*window, other);
    releaseKeys(*window, kChord, Qt::Key_F8);
    EXPECT_TRUE(responder.prompts().size() == 1) << "only the help message";

    responder.expectModal("FRM_Password", typePassword("pelmot"));
    // Adding Ctrl to the chord still opens the password form.
    releaseKeys(*window, kChord | Qt::ControlModifier);
    EXPECT_TRUE(dm().ExtendedMenus);
    // The keypad modifier is accepted alongside the chord as well.
    EXPECT_TRUE(qvnw::TFRM_QVNMain::isExtendedMenusChord(Qt::Key_F9, kChord | Qt::KeypadModifier));
}

TEST_F(MainWindowTest, TheSystemWideHashReplacesThePasswordAndTheUsersOwnDoesNot) {
    // The digest covers the salt followed by the password text, and the setting joins scheme, salt
    // and hex digest with colons.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash("s4ltNEWSECRET", QCryptographicHash::Sha256).toHex());
    // A user who writes a hash of his own choosing into his settings gets nothing from it.
    platform::os::Registry().writeString(qvnw::ExtendedMenusPassword::settingName(), "sha256:s4lt:" + hash);
    // The user's registry setting is ignored: the built-in password still matches and the new one
    // does not.
    EXPECT_TRUE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("newsecret"));

    // Nor from a system folder of his own in XDG_CONFIG_DIRS: only the fixed system file counts.
    writeSystemSetting(qvnw::ExtendedMenusPassword::settingName(), "sha256:s4lt:" + hash);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_DIRS"), root_.filePath("sysconfig"));
    EXPECT_EQ(qvnw::ExtendedMenusPassword::systemSettingsFile(), "/etc/xdg/Vesk/Ventrix.conf");
    EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured().matches("newsecret"));

    // Given that same file directly, its hash replaces the built-in password.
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
    // Each case puts something unreadable at the system file's path: a FIFO, a folder, and, when
    // not running as root, a file with no permissions.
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
        // Each case refuses even the built-in password, and the error form names the file's path.
        EXPECT_FALSE(qvnw::ExtendedMenusPassword::configured(systemFile()).matches("pelmot"));
        EXPECT_TRUE(shown.contains(systemFile())) << shown.toStdString();
        EXPECT_TRUE(shown.contains("no password opens the extended menus")) << shown.toStdString();
        responder.verifyAllUsed();
        // Both removals run so that the next case starts with nothing at the path; only the one
        // matching what was made has anything to remove.
        QFile::remove(systemFile());
        QDir().rmdir(systemFile());
    }
}

} // namespace
} // namespace mainwindowtest
