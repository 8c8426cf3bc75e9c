#pragma once
// The sensor test of the first-generation datalogger (TFRM_DataloggerSensorTest's logic): its run states
// (0 running, 1 paused, 2 stopped), one logging after another on its timer, what each logging shows, the
// amplifier's settling time, the simulator check, the shaft-power plug-in's test and the report. The window
// only shows it (QVNDLog_RT40_SensorTestWindow.*).

#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestData.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestReport.h"
#include "plugins/dataloggerkit/DataloggerStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace rt40 {

class TRt40SensorTest {
public:
    enum State { Running = 0, Paused = 1, Stopped = 2 };
    inline static constexpr int kAmplifierDelaySteps = 30;

    // FormCreate: the status output and the words of each logging come here; the first engine is chosen.
    TRt40SensorTest();
    // FormClose: a running or paused test is stopped first.
    ~TRt40SensorTest();
    TRt40SensorTest(const TRt40SensorTest&) = delete;
    TRt40SensorTest& operator=(const TRt40SensorTest&) = delete;

    QStringList engineNames();
    void selectEngine(const QString& name);
    // "Short" 250, "Normal" 500, "Long" 750 ms between loggings.
    void setDelay(int ms) { timer_.setInterval(ms); }

    void Start();
    void Pause();
    void Stop();
    void SimulatorClicked(bool checked);
    void TestShaftPower();
    // BTN_PrintClick: the report of the run so far, once Print is enabled.
    void Print();
    SensorTestReportData reportData() const;

    State state() const { return state_; }
    bool startEnabled() const { return state_ != Running && !loggingRunning_ && hasEngines_; }
    bool pauseEnabled() const { return state_ == Running; }
    bool stopEnabled() const { return state_ != Stopped; }
    bool printEnabled() const { return printEnabled_; }
    bool engineListEnabled() const { return state_ == Stopped; }
    bool shaftPowerEnabled() const { return shaftPowerEnabled_; }
    bool simulatorEnabled() const { return simulatorEnabled_; }
    bool simulatorChecked() const { return simulatorChecked_; }
    int amplifierProgress() const { return amplifierProgress_; }
    bool amplifierDelayVisible() const { return amplifierTimer_.isActive(); }
    const QString& statusText() const { return status_.statusText(); }
    const QStringList& communication() const { return status_.log(); }
    const QString& engineName() const { return engine_; }
    const TSensorTestData& data() const { return data_; }
    double tolerance() const { return tolerance_; }
    QDateTime startTime, lastTime;

    // Told after every change.
    std::function<void()> onChange;

    // One logging, as the timer gives it.
    void oneLogging();

private:
    void changed() const {
        if (onChange)
            onChange();
    }
    void setStatus(const QString& s);
    void finishIfStopped();

    State state_ = Stopped;
    platform::time::Timer timer_;
    platform::time::Timer amplifierTimer_;
    int amplifierProgress_ = 0;
    bool loggingRunning_ = false;
    bool finishPending_ = false;
    bool printEnabled_ = false;
    bool hasEngines_ = false;
    bool shaftPowerEnabled_ = false;
    bool simulatorEnabled_ = false;
    bool simulatorChecked_ = false;
    int engineNo_ = 0;
    QString engine_;
    double tolerance_ = 0;
    double simCyl_[2] = {0, 0};
    double simFuel_[2] = {0, 0};
    // The status caption and the communication lines, as the status window keeps them.
    ventrix::dataloggerkit::StatusLog status_;
    QStringList words_;
    double rpm_ = 0;
    TSensorTestData data_;
};

// Whether the tables the sensor test reads are open: the engines of the copy of the main data module and the
// plug-in's datalogger chains.
bool sensorTestTablesOpen();

} // namespace rt40
