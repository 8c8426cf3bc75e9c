// The sensor test's run states, timers, pages and buttons; the loggings are in
// QVNDLog_RT6000_SensorTestLoggings.cpp.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"

#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestReport.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "plugins/dataloggerkit/DataloggerSensorTest.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt6000 {

namespace db = platform::db;

namespace {

// Unit of the rows written when choosing an engine or an engine box fails.
constexpr char kWindowUnit[] = "QVNW_Sensortest";

// Dereferences without a check; selectEngine and positionEngine call it only after
// mainDataModule() returned a module.
qvnw::TDM_QVNW& dm() {
    return *mainDataModule();
}

} // namespace

bool sensorTestTablesOpen() {
    // All four tables the engine and box lookups use must be open; a missing module counts as
    // closed.
    const TDM_Datalogger* dl = DM_Datalogger();
    const qvnw::TDM_QVNW* dm = mainDataModule();
    return dl && dm && dl->TBL_BBoxes.Active() && dm->TBL_Engines.Active() && dm->TBL_EngineTypes.Active() &&
           dm->TBL_EngineChannels.Active();
}

TRt6000SensorTest::TRt6000SensorTest() {
    // timer_ fires once and is restarted only by afterLogging. Loggings therefore never overlap,
    // and the interval counts from the end of the previous logging.
    timer_.setSingleShot(true);
    timer_.setInterval(kLoggingMs);
    timer_.setCallback([this] { logging(); });
    startDelay_.setSingleShot(true);
    startDelay_.setInterval(kStartDelayMs);
    // After endRun, Start stays off until this delay has passed.
    startDelay_.setCallback([this] {
        // Whichever of this callback and finishIfDue runs last writes "Stopped": finishIfDue
        // writes it only once startAllowed_ is set, and this callback only once the state is
        // Stopped.
        startAllowed_ = true;
        // A finish that takes longer says "Stopped" when it is done.
        if (state_ == Stopped)
            setStatus(QStringLiteral("Stopped"));
    });
    amplifier_.setInterval(1000);
    // Repeats each second while a run shows the amplifier progress. After kAmplifierSteps ticks it
    // stops, hides the progress and enables the simulator.
    amplifier_.setCallback([this] {
        if (++amplifierProgress_ >= kAmplifierSteps) {
            amplifier_.stop();
            amplifierVisible_ = false;
            simulatorEnabled_ = true;
        }
        changed();
    });
    pulseChart_ = makePulseChart();
    cylChart_ = makeCylinderChart();
    oscChart_ = makeOscilloscopeChart();
    // Each window starts with the engine-box bypass off.
    setEngineBoxesDisabled(false);
    // The echo and version callbacks capture this; the destructor removes both before the object
    // goes away.
    if (TDM_Datalogger* dl = DM_Datalogger())
        dl->Comm.setSensorTestEcho([this](const QString& line) { echo(line); });
    runState().sensorTestVersion = [this](const QString& version) {
        programVersion_ = version;
        changed();
    };
    // Engine names are listed in table order, and the first one is selected, which also reads its
    // boxes.
    if (mainDataModule() && dm().TBL_Engines.Active())
        for (dm().TBL_Engines.First(); !dm().TBL_Engines.Eof(); dm().TBL_Engines.Next())
            engineNames_ << db::row::text(dm().TBL_Engines, "Name");
    if (!engineNames_.isEmpty())
        selectEngine(engineNames_.first());
    ResetSensorTestData();
}

TRt6000SensorTest::~TRt6000SensorTest() {
    // Stop on a running or paused run goes through endRun. That call leaves the finish pending
    // when a logging is still active.
    if (state_ == Running || state_ == Paused)
        Stop();
    // A run still being prepared or logging ends when its wait sees the abort; the port is closed then.
    if (finishPending_ || state_ == Busy) {
        // Clearing loggingActive_ lets finishIfDue call FinishMeasurement now for a pending
        // finish. Without a pending finish it does nothing.
        loggingActive_ = false;
        finishIfDue();
    }
    runState().sensorTestVersion = nullptr;
    // The bypass ends with the window.
    setEngineBoxesDisabled(false);
    if (TDM_Datalogger* dl = DM_Datalogger())
        dl->Comm.setSensorTestEcho({});
}

void TRt6000SensorTest::row(const QString& routine, const QString& message, uint8_t criticality,
                            const char* unit) const {
    // Converts the char unit for rt6000::row; an empty unit there falls back to the run's unit.
    rt6000::row(routine, message, criticality, QString::fromLatin1(unit));
}

void TRt6000SensorTest::setStatus(const QString& text) {
    status_ = text;
    changed();
}

void TRt6000SensorTest::echo(const QString& line) {
    // A test left running for hours keeps its latest lines only.
    communication_ << line;
    // Only the newest kCommunicationLines lines are kept: with N lines kept, a list that has grown
    // to N+3 loses its 3 oldest.
    if (communication_.size() > kCommunicationLines)
        communication_.remove(0, communication_.size() - kCommunicationLines);
    changed();
}

QString TRt6000SensorTest::dateText() const {
    // Empty until the first logging of a run; the trailing space separates the value from the text
    // that follows it.
    return lastLogging_.isValid()
               ? platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy"), lastLogging_) + u' '
               : QString();
}

QString TRt6000SensorTest::timeText() const {
    return lastLogging_.isValid()
               ? platform::rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), lastLogging_) + u' '
               : QString();
}

QString TRt6000SensorTest::logText() const {
    // LogCount_ counts loggings started since the last reset, including one that failed.
    return lastLogging_.isValid() ? QString::number(LogCount_) + u' ' : QString();
}

bool TRt6000SensorTest::startEnabled() const {
    // While a run is being prepared or closed, and while a logging still waits, Start stays off.
    if (state_ == Running || state_ == Busy || loggingActive_ || finishPending_ || !startAllowed_ ||
        engine_.name.isEmpty())
        return false;
    // On the engine datalogger page a box must also be chosen; the other pages need only the
    // engine.
    return page_ != EngineDatalogger || !box_.isEmpty();
}

void TRt6000SensorTest::ResetSensorTestData() {
    // Called at the start of every prepared run and once on construction. It clears the readings
    // of the previous run but keeps the engine and box selection.
    rpmText_ = QStringLiteral("- - -");
    lastLogging_ = {};
    LogCount_ = 0;
    readLoggings_ = 0;
    portable_ = {};
    engineBoxChannels_ = {};
    conversionRows_.clear();
    speed_ = {};
    changed();
}

// ---- engine and engine box ----

void TRt6000SensorTest::readEngine() {
    // Reads whichever row TBL_Engines is positioned on, so callers must locate the engine first.
    // When the engine type is missing, stroke, tolerance and rating keep their previous values.
    qvnw::TDM_QVNW& d = dm();
    engine_.name = db::row::text(d.TBL_Engines, "Name");
    engine_.number = db::row::integer(d.TBL_Engines, "IDNumber");
    engine_.type = db::row::text(d.TBL_Engines, "EngineType");
    engine_.pulses = db::row::integer(d.TBL_Engines, "RpmPulsesPerRev");
    engine_.indexPos = db::row::number(d.TBL_Engines, "RpmIndexPulsePos");
    engine_.potmeter = db::row::integer(d.TBL_Engines, "RpmPotMeter");
    engine_.shaftDriver =
        ventrix::dataloggerkit::shaftPowerDriver(db::row::text(d.TBL_Engines, "ShaftPowerInputDriver"));
    if (d.TBL_EngineTypes.FindKey({engine_.type})) {
        engine_.stroke = db::row::integer(d.TBL_EngineTypes, "Stroke");
        engine_.tolerance = db::row::number(d.TBL_EngineTypes, "FlywheelTolrence");
        engine_.rating = {db::row::number(d.TBL_EngineTypes, "MCRRpm"),
                          db::row::number(d.TBL_EngineTypes, "MCRPower")};
    }
}

bool TRt6000SensorTest::positionEngine() {
    // Locates by name, so the engine number is not needed to return to the selected engine after
    // other steps have moved the table.
    return mainDataModule() && !engine_.name.isEmpty() &&
           dm().TBL_Engines.Locate(QStringLiteral("Name"), QVariant(engine_.name));
}

void TRt6000SensorTest::selectEngine(const QString& name) {
    try {
        if (!mainDataModule() || !dm().TBL_Engines.Locate(QStringLiteral("Name"), QVariant(name)))
            return;
        readEngine();
        // engineBoxSerials keeps the EngineChannels.DB filter the caller had in place.
        boxes_ = engineBoxSerials(dm(), engine_.name);
        box_.clear();
        columns_ = {};
        // The engine stays selected even without boxes; only the engine datalogger page then stays
        // without a box.
        if (boxes_.isEmpty())
            platform::ui::ShowMessage(QStringLiteral("Could not find any B-boxes. for engine ") + u'"' +
                                      engine_.name + u'"' + QStringLiteral(" please check configuration."));
        // The slider starts at the engine's stored potentiometer value, and Set stays off until
        // the slider is moved during a run.
        slider_ = LastPotmeterValue_ = engine_.potmeter;
        setPotEnabled_ = false;
        // An engine with exactly one box gets it chosen at once on the engine datalogger page.
        if (page_ == EngineDatalogger && boxes_.size() == 1)
            selectEngineBox(boxes_.first());
        changed();
    } catch (const std::exception& e) {
        row(QStringLiteral("Combo_EnginesChange"), QString::fromUtf8(e.what()), corvel::errSimpleBox,
            kWindowUnit);
    }
}

void TRt6000SensorTest::selectEngineBox(const QString& box) {
    try {
        // Clearing the columns and box first means that any early return or exception leaves no
        // box chosen, which keeps Start off on that page.
        columns_ = {};
        box_.clear();
        // Only a box listed for the current engine can be chosen.
        if (!boxes_.contains(box))
            return;
        if (!positionEngine()) {
            platform::ui::ShowMessage(QStringLiteral("Could not find engine no. ") + u'"' + engine_.name +
                                      u'"' + QStringLiteral(" in DM_QVNW.TBL_Engines"));
            return;
        }
        if (!dm().TBL_EngineTypes.FindKey({engine_.type})) {
            platform::ui::ShowMessage(QStringLiteral("Could not find engine type ") + u'"' + engine_.type +
                                      u'"' + QStringLiteral(" in DM_QVNW.TBL_EngineTypes"));
            return;
        }
        platform::db::Table& channels = dm().TBL_EngineChannels;
        QList<BoxChannelRow> rows;
        {
            // The names go into the filter quoted: an engine called O'Brien is one name, not filter text.
            KeepFilter keep(channels);
            channels.setFilter(QStringLiteral("Source = ") + platform::rtl::QuotedStr(box) +
                               QStringLiteral(" and EngineName = ") + platform::rtl::QuotedStr(engine_.name));
            channels.setFiltered(true);
            for (channels.First(); !channels.Eof(); channels.Next())
                rows.append({db::row::text(channels, "Channel"), db::row::text(channels, "Description")});
        }
        // Columns are built from the rows read above, after KeepFilter has restored the filter at
        // the end of the block.
        columns_ = rt6000::engineBoxColumns(box, rows);
        box_ = box;
        changed();
    } catch (const std::exception& e) {
        row(QStringLiteral("Combo_EnginesChange"), QString::fromUtf8(e.what()), corvel::errSimpleBox,
            kWindowUnit);
    }
}

// ---- pages ----

void TRt6000SensorTest::showPage(Page page) {
    page_ = page;
    switch (page) {
    case EngineDatalogger:
        selectedTest_ = EngineBoxTest;
        // A run on this page needs a box; a running or paused run without one is stopped.
        if (box_.isEmpty() && (state_ == Running || state_ == Paused))
            Stop();
        break;
    case PortableDatalogger:
    case RpmSensor:
    case CylFuelSensors:
    case RpmPulses:
        selectedTest_ = page == PortableDatalogger ? PortableTest
                        : page == RpmSensor        ? RpmTest
                        : page == CylFuelSensors   ? CylFuelTest
                                                   : OscilloscopeTest;
        if (page == RpmPulses) {
            slider_ = LastPotmeterValue_ = engine_.potmeter;
            setPotEnabled_ = false;
        }
        // A run started on the engine-box test cannot continue on another test page, so it is
        // stopped.
        if (bboxTestMode_ && (state_ == Running || state_ == Paused))
            Stop();
        break;
    case Communication:
        break;
    }
    // Every page change turns PDF export off until the next Pause or end of run enables it again.
    pdfEnabled_ = false;
    changed();
}

// ---- the run ----

void TRt6000SensorTest::Start() {
    if (!startEnabled())
        return;
    printEnabled_ = false;
    // Only a stopped run is prepared. Start from Paused skips straight to the resume part below.
    if (state_ == Stopped) {
        speed_ = {};
        if (page_ == Communication) {
            platform::ui::MessageDlg(QStringLiteral("Please select a sensortest page, and then press start"),
                                     platform::ui::DialogType::Information, platform::ui::Buttons::OK);
            changed();
            return;
        }
        pagesEnabled_ = false;
        state_ = Busy;
        abortRequested_ = false;
        setStatus(QStringLiteral("Waiting for connection to datalogger..."));
        ResetSensorTestData();
        bboxTestMode_ = selectedTest_ == EngineBoxTest;
        const int boxNumber = bboxTestMode_ ? box_.toInt() : 0;
        // The bypass applies only when it was unlocked and ticked; setEngineBoxBypass ensures
        // that.
        setEngineBoxesDisabled(bypassTicked_);
        // The preparation lets the window's events through: Stop meanwhile only asks it to end.
        preparing_ = true;
        changed();
        // While this call runs, Stop can only set abortRequested_, so an abort is checked after it
        // returns as well as through its result.
        const bool ok = PrepareMeasurement(engine_.number, 1, false, bboxTestMode_, boxNumber, 1);
        preparing_ = false;
        if (!ok || abortRequested_) {
            endRun();
            return;
        }
    }
    setStatus(QStringLiteral("Waiting for connection to datalogger..."));
    // Both a fresh run and a resumed one restart the amplifier progress from zero and disable the
    // simulator again until it completes.
    amplifierProgress_ = 0;
    amplifierVisible_ = true;
    amplifier_.start();
    pagesEnabled_ = true;
    state_ = Running;
    setStatus(QStringLiteral("Running"));
    TestStartTime = platform::time::now();
    // The first logging runs at once; timer_ schedules each later one after the previous has
    // ended.
    logging();
}

void TRt6000SensorTest::Pause() {
    if (state_ != Running)
        return;
    // Printing needs more than one logging; PDF export is for the oscilloscope test only.
    printEnabled_ = LogCount_ > 1;
    pdfEnabled_ = selectedTest_ == OscilloscopeTest;
    // A logging already active when Pause is pressed finishes, but afterLogging does not restart
    // the timer because the state is no longer Running.
    timer_.stop();
    state_ = Paused;
    setStatus(QStringLiteral("Paused"));
}

void TRt6000SensorTest::Stop() {
    // While Busy, endRun would start a second finish. Setting UserAbort only ends the wait in
    // progress, and the preparation or finish then completes by itself.
    if (state_ == Busy) {
        // Preparing or closing: the running wait ends, the finish follows it once.
        abortRequested_ = true;
        if (TDM_Datalogger* dl = DM_Datalogger())
            dl->Comm.UserAbort = true;
        changed();
        return;
    }
    if (state_ == Stopped)
        return;
    endRun();
}

void TRt6000SensorTest::endRun() {
    // The run stays Busy until finishIfDue has run FinishMeasurement. UserAbort ends any wait of
    // the link that is still in progress.
    state_ = Busy;
    setStatus(QStringLiteral("Closing Communication"));
    if (TDM_Datalogger* dl = DM_Datalogger())
        dl->Comm.UserAbort = true;
    startAllowed_ = false;
    startDelay_.start();
    printEnabled_ = LogCount_ > 1;
    pdfEnabled_ = selectedTest_ == OscilloscopeTest;
    timer_.stop();
    amplifier_.stop();
    amplifierVisible_ = false;
    simulatorEnabled_ = simulatorChecked_ = false;
    // When a logging is still active, finishIfDue leaves the finish pending, and afterLogging
    // completes it.
    finishPending_ = true;
    finishIfDue();
}

void TRt6000SensorTest::finishIfDue() {
    // Runs FinishMeasurement only once per endRun, and never while a logging is inside the link.
    if (!finishPending_ || loggingActive_)
        return;
    finishPending_ = false;
    FinishMeasurement();
    pagesEnabled_ = true;
    bboxTestMode_ = false;
    state_ = Stopped;
    if (startAllowed_)
        status_ = QStringLiteral("Stopped");
    changed();
}

void TRt6000SensorTest::logging() {
    // Stops a timer that a restart may have queued, so a direct call from Start does not also get
    // a timer shot.
    timer_.stop();
    // The loggingActive_ guard keeps a second logging from starting while one is still running.
    if (state_ != Running || loggingActive_)
        return;
    ++LogCount_;
    // On the portable datalogger page the portable test always runs, whatever test was chosen
    // before.
    if (page_ == PortableDatalogger)
        selectedTest_ = PortableTest;
    loggingActive_ = true;
    changed();
    try {
        switch (selectedTest_) {
        case PortableTest:
            RunPortableEngineBoxAnalogTest();
            break;
        case EngineBoxTest:
            RunEngineBoxAnalogTest();
            break;
        case RpmTest:
            RunRPMSensorTest();
            break;
        case CylFuelTest:
            RunCylFuelSensorTest();
            break;
        case OscilloscopeTest:
            RunOscilloscopeTest();
            break;
        }
    } catch (const std::exception& e) {
        // One logging's fault never stops the timer: the run goes on with the next.
        row(QStringLiteral("Timer_SensorTestTimer"), QString::fromUtf8(e.what()), corvel::errBeep);
    } catch (...) {
        row(QStringLiteral("Timer_SensorTestTimer"), QStringLiteral("An unknown fault ended the logging."),
            corvel::errBeep);
    }
    // Reached after every logging, failed or not, so the flags are cleared and the next timer is
    // always scheduled.
    afterLogging();
}

void TRt6000SensorTest::afterLogging() {
    loggingActive_ = false;
    lastLogging_ = platform::time::now();
    // A line that went away (the link said so in a row) ends the run: the next logging could only fail.
    if (state_ == Running && DM_Datalogger() && DM_Datalogger()->Comm.UserAbort)
        endRun();
    if (state_ == Running) {
        status_ = QStringLiteral("Idle");
        timer_.start();
    }
    // Completes a finish that endRun left pending while this logging was running.
    finishIfDue();
    changed();
}

// ---- the rest of the window ----

void TRt6000SensorTest::SimulatorClicked(bool checked) {
    // The simulator can be ticked only after the amplifier progress has completed. Ticking it
    // resets both portable channels, 0 and 1.
    simulatorChecked_ = checked && simulatorEnabled_;
    if (simulatorChecked_)
        for (int c = 0; c < 2; ++c)
            resetSimulator(portable_[size_t(c)]);
    changed();
}

void TRt6000SensorTest::TestShaftPower() {
    ventrix::dataloggerkit::runShaftPowerTest(engine_.name, engine_.shaftDriver);
}

void TRt6000SensorTest::unlockEngineBoxBypass() {
    platform::ui::ShowMessage(
        QStringLiteral("This allows use of sensortest without connecting the Engine Datalogger (B-Box).") +
        u'\r' +
        QStringLiteral("This mode should only be used by Vesk engineers and for testing purpose only") +
        u'\r' + u'\r' + QStringLiteral("This mode is disabled when exit the Sensortest window"));
    bypassUnlocked_ = true;
    changed();
}

void TRt6000SensorTest::setEngineBoxBypass(bool ticked) {
    // The bypass can be ticked only after unlockEngineBoxBypass; the destructor switches it off
    // again with the window.
    bypassTicked_ = ticked && bypassUnlocked_;
    changed();
}

void TRt6000SensorTest::moveSlider(int value) {
    // The value is kept within 0 to 255, so 300 becomes 255 and -4 becomes 0. Set is enabled only
    // during a running test.
    slider_ = std::clamp(value, 0, 255);
    setPotEnabled_ = state_ == Running;
    changed();
}

void TRt6000SensorTest::setPotmeter() {
    // Writes the slider into the engine's RpmPotMeter field, then keeps engine_ in step so that a
    // later page change restores the new value.
    if (!setPotEnabled_ || !positionEngine())
        return;
    platform::db::Table& engines = dm().TBL_Engines;
    platform::db::editAndPost(
        engines, [&] { engines.FieldByName(QStringLiteral("RpmPotMeter")).setAsInteger(slider_); });
    engine_.potmeter = slider_;
    setPotEnabled_ = false;
    changed();
}

void TRt6000SensorTest::Print() {
    if (!printEnabled())
        return;
    // The communication page prints its line log. The chart tests print a chart report, and the
    // other tests print the sensor test report.
    if (page_ == Communication) {
        printCommunicationLog(*this);
        return;
    }
    if (selectedTest_ == CylFuelTest || selectedTest_ == OscilloscopeTest)
        printChartReport(chartReportData(*this));
    else
        printSensorTestReport(sensorTestReportData(*this));
}

void TRt6000SensorTest::exportPdf() {
    if (!pdfEnabled() || selectedTest_ != OscilloscopeTest)
        return;
    QString file;
    // When PromptForFileName returns false, nothing is exported.
    if (!platform::ui::PromptForFileName(file, QStringLiteral("Pdf files|*.Pdf"), QStringLiteral("Pdf"), {},
                                         {}, true))
        return;
    exportChartReport(chartReportData(*this), file);
}

} // namespace rt6000
