// The main window's actions: the guards of those that close the open set, the seams the datalogger fills,
// the TDC calibration, opening a set and its views, printing and the office modes.

#include "tests/app/MainWindowTestEnv.h"

namespace mainwindowtest {
namespace {

// Changed offsets are the tool window's TDC adjust page being active with saving enabled. On
// Cancel, ACT_CloseExecute returns false and set 11 and its status text stay. On No, it returns
// true and both status panels are cleared.
TEST_F(MainWindowTest, ClosingWithChangedTDCOffsetsAsksAndCancelKeepsTheSetOpen) {
    ScriptedResponder responder;
    auto window = createWindow(responder);
    qvnw::TFRM_ToolBox toolBox(window.get());
    window->setToolBox(&toolBox);
    openSetAtRow(responder, *window, 0);
    ASSERT_EQ(dm().OpenMeasureKey, 11);
    toolBox.setTDCAdjustPageActive(true);
    toolBox.setSaveOffsetEnabled(true);

    // expectMessage matches a part of the message text, as the short and full forms of one
    // question in these tests show. The answer given is what that message returns.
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

    // Expectations are used in the order the window asks: first whether to close, then the TDC
    // question. Cancel on the second stops the whole action, so the import handler never runs.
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
    // The handler records the open key at the moment it runs, which shows whether the close came
    // first.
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
    // Each of these actions only shows its not-available message. None of them asks to close the
    // set, so key 11 stays open afterwards.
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
        // The seams are set in the creation callback because the loader is already consulted while
        // the window is built. Right after createWindow it has been called once, with
        // QVNDLog_RT40.dll.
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
        // The plug-in stays loaded through the run; the freer runs only when the window goes at
        // the end of this block.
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
        // A loader that reports success is enough to count as bound. The sensor test then runs
        // once, and with this fixture nothing is asked before it.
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
        // Whether the plug-in's next wait should see an abort request, and whether the window is
        // gone after the run.
        bool aborted;
    };
    const QString question =
        QStringLiteral("Datalogger warning: (0107)\rAre you sure that you want to abort the "
                       "measurement ?\rData measured up to this point will be deleted.");
    // Yes aborts and No lets the run go on. The signal case queues no question, and its answer
    // field is never read.
    for (const Case& c : {Case{"close, Yes", false, platform::ui::mrYes, true},
                          Case{"close, No", false, mrNo, false}, Case{"signal", true, mrNone, true}}) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        bool abortSeen = false;
        bool visibleInRun = false;
        bool closedInRun = false;
        auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
            w.setDataloggerLoader([](const QString&) { return true; });
            // The stub plays the plug-in's run. It disables the window as the measuring run in the
            // calibration test does, then ends or closes it from inside, and records what the run
            // would see next.
            w.setMeasureEngine([&](qvnw::TFRM_QVNMain& main) {
                main.setEnabled(false);
                if (c.signal) {
                    main.endProgram();
                } else {
                    responder.expectMessage(question, c.answer);
                    // close() inside a run returns false in every case, even when Yes aborts; the
                    // window goes only after the run has returned.
                    closedInRun = main.close();
                }
                // What the plug-in's next wait sees.
                abortSeen = platform::os::runAbortRequested();
                visibleInRun = main.isVisible();
            });
        });
        window->show();
        int closed = 0;
        // closed is counted to check that it is emitted exactly once when the run was aborted, and
        // not at all otherwise.
        QObject::connect(window.get(), &qvnw::TFRM_QVNMain::closed, [&closed] { ++closed; });
        window->trigger(MainAction::MeasureEngine);
        EXPECT_EQ(abortSeen, c.aborted);
        EXPECT_FALSE(closedInRun);
        EXPECT_TRUE(visibleInRun) << "the window went while the run still used it";
        EXPECT_EQ(window->isVisible(), !c.aborted);
        EXPECT_EQ(closed, c.aborted ? 1 : 0) << "a closed window ends the program";
        EXPECT_FALSE(window->isRunActive());
        // The abort request is read through platform::os, not the window, and it stays set after
        // the run, so it is cleared by hand before the next case.
        EXPECT_EQ(platform::os::runAbortRequested(), c.aborted) << "device waits end while the program ends";
        platform::os::clearRunAbortRequest();
        // Every queued answer must have been used: the abort question in the close cases, none in
        // the signal case.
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
    // Without a bound plug-in, the first call only shows why it cannot measure.
    window->ACT_TDCCalibrationExecute();

    addCalibrationSet();
    // Offsets stored for every cylinder: nothing is pending when the adjustment opens.
    platform::db::editAndPost(dm().TBL_Engines, [&] {
        // Six CRLF-separated values, one per cylinder; TDCOffsetList ends with six entries.
        dm().TBL_Engines.FieldByName("TDCOffsets").setAsString("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    });
    // The dialog is driven through its own OK button, as a user would close it.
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
    // Set in the creation callback so the measuring seam can read the window's enabled state in
    // the middle of the run.
    qvnw::TFRM_QVNMain* measuring = nullptr;
    QList<bool> enabledDuringRun;
    auto window = createWindow(responder, [&](qvnw::TFRM_QVNMain& w) {
        measuring = &w;
        w.setDataloggerLoader([](const QString&) { return true; });
        w.setMeasureCylData([&](int first, int last, bool tdcMode, bool withFuel) {
            // The two flags are stored as ints. So Fuel pump normal with all cylinders gives first
            // 1, last 6, TDC mode 1 and fuel 0.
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
    // The window is disabled only for the run; it is enabled again once MeasureCylData returns.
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
    // Panel 0 names the set's engine and panel 1 its measure time from the fixture. Balance needs
    // the set's six cylinder rows in TBL_Measure.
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
    // A function-local static that the capture-less help handler can write to. It is never reset,
    // so each read follows its own F1 press.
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
    // The global help handler is swapped for one that records the context. The saved one is put
    // back near the end so later tests get it.
    const platform::ui::HelpHandler previousHelp = platform::ui::helpHandler();
    platform::ui::setHelpHandler([](int context) { askedHelpContext() = context; });
    const auto pressF1 = [&] {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &f1);
        return askedHelpContext();
    };

    // QPointer goes null when its label is deleted. That is how the test sees a panel destroyed by
    // hand or with the window.
    QPointer<QLabel> numeric = new QLabel("numeric");
    QPointer<QLabel> balance = new QLabel("balance");
    // setView takes the view, its title, its help context and its panel. The panel is moved into
    // PAN_Views, CurrentView reads 1 for Numeric and 2 for Balance, and F1 reports the context
    // passed.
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
    // Closing the set drops the view: CurrentView 0, no panel, title hidden, program name back,
    // and F1 asks for the main window's context 10.
    EXPECT_EQ(window->CurrentView(), 0);
    EXPECT_EQ(window->viewPanel(), nullptr);
    EXPECT_FALSE(balance->isVisibleTo(window.get()));
    EXPECT_FALSE(title->isVisibleTo(window.get()));
    EXPECT_TRUE(name->isVisibleTo(window.get()));
    EXPECT_EQ(pressF1(), 10);

    // A panel that goes while it is shown is no longer the window's.
    window->setView(qvnw::MainView::Numeric, "Measured values", 202, numeric);
    // The window notices the deletion and stops holding the panel.
    delete numeric.data();
    EXPECT_EQ(window->viewPanel(), nullptr);
    // The None view with no panel is set before the window goes, so balance, shown earlier and
    // never deleted, is destroyed with the window.
    window->setView(qvnw::MainView::None, QString(), 10);
    platform::ui::setHelpHandler(previousHelp);
    window.reset();
    EXPECT_TRUE(balance.isNull()) << "went with the window";
}

TEST_F(MainWindowTest, CommentsAreLoadedWithTheSetAndAnEmptyOneIsStoredAsNone) {
    // [None] is posted as the Comments of TBL_Mean's current record before the window is created,
    // so opening the set loads it.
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
    // On Close the typed text is stored as RTF, so the stored value starts with the RTF header and
    // still contains the words.
    EXPECT_TRUE(stored.startsWith("{\\rtf")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Scavenge air cooler cleaned"));

    // Reopening shows the stored RTF as plain text. Ctrl+A then Delete empties the editor, and the
    // empty comment is written back as [None].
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
    // SetExtendedMenus returns true once the password dialog accepts the typed password. After
    // that, printing without a set gives the not-available text instead of the warning.
    ASSERT_TRUE(window->SetExtendedMenus(true));
    responder.expectMessage(qvnw::notAvailableText(MainAction::PrintReport));
    window->trigger(MainAction::PrintReport);
}

TEST_F(MainWindowTest, OfficeModesHideTheShipItemsUntilAVesselIsOpen) {
    // The mode is set before create() runs again, and the window is built after both, so it starts
    // in that mode.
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
    // Visible separators are listed as | followed by their text. A separator showing - would
    // appear as |- and a plain - item as -, while a bare | is a divider with no text.
    for (const QAction* a : file->actions())
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("|") + a->text() : a->text());
    EXPECT_TRUE(visible(*window, MainAction::OfficeDivider));
    EXPECT_FALSE(shown.contains("-")) << shown.join(", ").toStdString();
    EXPECT_FALSE(shown.contains("|-")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("|")) << "the divider is still there";
}

} // namespace
} // namespace mainwindowtest
