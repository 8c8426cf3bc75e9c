/*
 * Runs the sensor test as a state machine of Running, Paused and Stopped, driven by two timers. A
 * single-shot logging timer calls oneLogging and is re-armed after each good logging. A one-second
 * amplifier timer enables the simulator check after its settling ticks. The constructor hooks the
 * datalogger data module's status and words callbacks, so the status lines and the words and speed
 * of each logging it passes on land in this object. Start prepares a run, each logging's words are
 * analysed into data_, and Stop aborts the link and finishes the measurement once no logging is in
 * progress; every change is announced through onChange.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTest.h"

#include "platform/db/RowReader.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Run.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "plugins/dataloggerkit/DataloggerSensorTest.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt40 {

using platform::db::row::text;

namespace {

// Precondition: mainDataModule() is non-null; it is dereferenced without a check.
platform::db::Table& engines() {
    return mainDataModule()->TBL_Engines;
}

} // namespace

// True only when both data modules exist and both the chain table and the engine table are active.
bool sensorTestTablesOpen() {
    const TDM_Datalogger* dl = DM_Datalogger();
    const qvnw::TDM_QVNW* dm = mainDataModule();
    return dl && dm && dl->TBL_Datalogging.Active() && dm->TBL_Engines.Active();
}

TRt40SensorTest::TRt40SensorTest() {
    timer_.setSingleShot(true);
    timer_.setInterval(500);
    timer_.setCallback([this] { oneLogging(); });
    // Counts one-second ticks: at kAmplifierDelaySteps (30) the settling delay is over, the timer
    // stops and the simulator check becomes available, so the shown progress runs 1 to 30.
    amplifierTimer_.setInterval(1000);
    amplifierTimer_.setCallback([this] {
        if (++amplifierProgress_ >= kAmplifierDelaySteps) {
            amplifierTimer_.stop();
            simulatorEnabled_ = true;
        }
        changed();
    });
    // The callbacks capture this, which is why the destructor clears them again.
    if (TDM_Datalogger* dl = DM_Datalogger()) {
        dl->sensorTestStatus = [this](const QString& caption, const QString& line) {
            status_.ShowStatus(caption, line);
            changed();
        };
        dl->sensorTestWords = [this](const QStringList& words, double rpm) {
            words_ = words;
            rpm_ = rpm;
        };
    }
    // Without the module, with an inactive table or with no rows, hasEngines_ stays false and
    // Start is never enabled.
    hasEngines_ = mainDataModule() && engines().Active() && engines().RecordCount() > 0;
    if (hasEngines_) {
        engines().First();
        selectEngine(text(engines(), "Name"));
    }
    data_.reset();
}

TRt40SensorTest::~TRt40SensorTest() {
    if (state_ != Stopped)
        Stop();
    if (TDM_Datalogger* dl = DM_Datalogger()) {
        dl->sensorTestStatus = nullptr;
        dl->sensorTestWords = nullptr;
    }
}

QStringList TRt40SensorTest::engineNames() {
    QStringList names;
    if (!hasEngines_)
        return names;
    // Walking the list moves the table cursor, so selectEngine afterwards puts it back on the
    // chosen engine, which later text(engines(), ...) reads rely on.
    for (engines().First(); !engines().Eof(); engines().Next())
        names << text(engines(), "Name");
    selectEngine(engine_);
    return names;
}

void TRt40SensorTest::selectEngine(const QString& name) {
    // An unknown name leaves the previous engine, its number and the shaft-power flag unchanged,
    // and sends no change notice.
    if (!engines().Locate(QStringLiteral("Name"), QVariant(name)))
        return;
    engine_ = name;
    engineNo_ = engines().FieldByName(QStringLiteral("IDNumber")).AsInteger();
    // The shaft-power test is offered only when the engine's input driver maps to a non-empty
    // driver name.
    shaftPowerEnabled_ =
        !ventrix::dataloggerkit::shaftPowerDriver(text(engines(), "ShaftPowerInputDriver")).isEmpty();
    changed();
}

void TRt40SensorTest::setStatus(const QString& s) {
    status_.ShowStatus(s, {});
    changed();
}

void TRt40SensorTest::Start() {
    if (!startEnabled())
        return;
    printEnabled_ = false;
    bool ok = true;
    // Only a fresh run reads the engine type's tolerance, clears the data, prepares the datalogger
    // and restarts the amplifier delay; resuming from Paused keeps all of these as they are.
    if (state_ == Stopped) {
        selectEngine(engine_);
        mainDataModule()->TBL_EngineTypes.FindKey({text(engines(), "EngineType")});
        tolerance_ =
            mainDataModule()->TBL_EngineTypes.FieldByName(QStringLiteral("FlywheelTolrence")).AsFloat();
        data_.reset();
        ok = PrepareMeasurement(engineNo_, stSensorTest, false);
        simulatorChecked_ = simulatorEnabled_ = false;
        amplifierProgress_ = 0;
        amplifierTimer_.start();
    }
    if (!ok) {
        state_ = Paused; // so that Stop finishes what the preparation began
        Stop();
        return;
    }
    setStatus(QStringLiteral("Running"));
    state_ = Running;
    startTime = platform::time::now();
    // The first logging runs at once; every later one comes from timer_, re-armed at the end of a
    // successful logging.
    oneLogging();
}

void TRt40SensorTest::Pause() {
    if (state_ != Running)
        return;
    timer_.stop();
    state_ = Paused;
    // Printing needs at least three loggings.
    printEnabled_ = data_.LogCount > 2;
    setStatus(QStringLiteral("Paused"));
}

void TRt40SensorTest::Stop() {
    if (state_ == Stopped)
        return;
    timer_.stop();
    amplifierTimer_.stop();
    simulatorEnabled_ = false;
    state_ = Stopped;
    printEnabled_ = data_.LogCount > 2;
    setStatus(QStringLiteral("Stopped"));
    if (TDM_Datalogger* dl = DM_Datalogger())
        dl->Link.UserAbort = true;
    // A logging still waiting for the datalogger ends first; the port is closed after it.
    finishPending_ = true;
    // When Stop is reached from inside oneLogging, loggingRunning_ is still true, so
    // FinishMeasurement waits for the finishIfStopped call at the end of that logging.
    finishIfStopped();
}

void TRt40SensorTest::finishIfStopped() {
    if (!finishPending_ || loggingRunning_)
        return;
    finishPending_ = false;
    FinishMeasurement();
    changed();
}

void TRt40SensorTest::oneLogging() {
    timer_.stop();
    // The words of an earlier logging are never analysed again.
    words_.clear();
    // While set, this flag disables Start and defers Stop's FinishMeasurement until Reset and
    // MeasureRPM have returned.
    loggingRunning_ = true;
    changed();
    bool ok = Reset();
    // A Pause or Stop during Reset changes state_, so MeasureRPM is then skipped.
    if (ok && state_ == Running)
        ok = MeasureRPM(engineNo_);
    loggingRunning_ = false;
    // Only a complete set of 54 words is analysed; addLogging uses words 0 to 19 for the channels
    // and 20 to 50 for the gaps.
    if (state_ == Running && ok && words_.size() == 54) {
        setStatus(QStringLiteral("Calculating"));
        const ChainValues chain = DM_Datalogger()->chain();
        data_.addLogging(words_, rpm_, tolerance_, chain.dataloggerScavMult[0], chain.dataloggerScavMult[1],
                         chain.scavAirSensorOffset, chain.scavAirSensorMult);
        if (simulatorChecked_) {
            // Channel 0 is checked against the cylinder constant and channel 1 against the fuel
            // sensor's constant, each with the multipliers read in SimulatorClicked.
            data_.analyseSimulator(0, kCylinderStepSim, simCyl_[0], simCyl_[1]);
            if (chain.fuelSensorType != QLatin1String("N/A")) {
                if (const StepSimData* d = fuelStepSim(chain.fuelSensorType))
                    data_.analyseSimulator(1, *d, simFuel_[0], simFuel_[1]);
                else
                    platform::ui::ShowMessage(QStringLiteral("Fuel sensor \"") + chain.fuelSensorType +
                                              QStringLiteral("\" not supported in QVNW_RT12_SensorTest"));
            }
        }
        lastTime = platform::time::now();
        setStatus(QStringLiteral("Idle"));
        timer_.start();
    } else if (state_ == Running) {
        // The datalogger failed the logging (the run is aborted): the test ends rather than spin.
        Stop();
    }
    // Finishes a Stop that arrived during this logging, or the one just issued above.
    finishIfStopped();
    changed();
}

void TRt40SensorTest::SimulatorClicked(bool checked) {
    simulatorChecked_ = checked;
    if (!checked)
        return changed();
    data_.resetSimulator();
    // The chain is looked up by the engine's DataloggerChain; if it is missing, a beep sounds and
    // the earlier multipliers stay, which are 0 unless set before, so the check reports that the
    // multipliers are not set.
    platform::db::Table& chains = DM_Datalogger()->TBL_Datalogging;
    if (chains.FindKey({text(engines(), "DataloggerChain")})) {
        simCyl_[0] = chains.FieldByName(QStringLiteral("DataloggerCylMult")).AsFloat();
        simCyl_[1] = chains.FieldByName(QStringLiteral("AmplifierCylMult")).AsFloat();
        simFuel_[0] = chains.FieldByName(QStringLiteral("DataloggerFuelMult")).AsFloat();
        simFuel_[1] = chains.FieldByName(QStringLiteral("AmplifierFuelMult")).AsFloat();
    } else {
        platform::ui::Beep();
    }
    changed();
}

void TRt40SensorTest::TestShaftPower() {
    ventrix::dataloggerkit::runShaftPowerTest(engine_, text(engines(), "ShaftPowerInputDriver"));
}

SensorTestReportData TRt40SensorTest::reportData() const {
    SensorTestReportData r;
    // The vessel name stays empty when the general table is unavailable.
    if (qvnw::TDM_QVNW* dm = mainDataModule(); dm && dm->TBL_General.Active())
        r.vessel = dm->TBL_General.FieldByName(QStringLiteral("ShipName")).AsString();
    r.engine = engine_;
    r.version = ventrix::dataloggerkit::programVersionOfHost();
    r.startTime = startTime;
    r.lastTime = lastTime;
    r.tolerance = tolerance_;
    r.data = data_;
    return r;
}

void TRt40SensorTest::Print() {
    if (printEnabled_)
        printSensorTestReport(reportData());
}

} // namespace rt40
