#pragma once
// The sensor test of the second-generation datalogger (TFRM_DataloggerSensorTest's logic): its run states,
// one logging a second on its timer (the time scale's), the amplifier's settling time, the five loggings
// (portable and engine datalogger channels, speed pulses, cylinder and fuel signals, oscilloscope), the
// potmeter, the shaft-power plug-in's test, the hidden engine-box bypass and the reports. The window only
// shows it (QVNDLog_RT6000_SensorTestWindow.*).

#include "base/enginelimits/EngineLimits.h"
#include "platform/chart/ChartModel.h"
#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace rt6000 {

inline constexpr char kSensorTestUnit[] = "QVNW_RT_6000_Sensortest";

class TRt6000SensorTest {
public:
    // SensorTestState.
    enum State { Running = 0, Paused = 1, Stopped = 2, Busy = 3 };
    // The pages of PageControl_SensorTest, in their order.
    enum Page { EngineDatalogger, PortableDatalogger, RpmSensor, RpmPulses, CylFuelSensors, Communication };
    // SelectedTest.
    enum Test { PortableTest = 0, EngineBoxTest = 1, RpmTest = 2, CylFuelTest = 3, OscilloscopeTest = 4 };
    inline static constexpr int kAmplifierSteps = 30;
    inline static constexpr qint64 kLoggingMs = 1000;
    inline static constexpr qint64 kStartDelayMs = 2000;
    // The communication page keeps this many of the latest lines.
    inline static constexpr qsizetype kCommunicationLines = 1000;

    // FormCreate: the engines listed and the first chosen, the first page shown.
    TRt6000SensorTest();
    // FormClose: a run that goes on is stopped first.
    ~TRt6000SensorTest();
    TRt6000SensorTest(const TRt6000SensorTest&) = delete;
    TRt6000SensorTest& operator=(const TRt6000SensorTest&) = delete;

    // ---- what the user does ----
    void selectEngine(const QString& name);   // Combo_EnginesChange
    void selectEngineBox(const QString& box); // Combo_EngineDataloggerChange
    void showPage(Page page);                 // the page's Show handler and PageControl_SensorTestChange
    void Start();
    void Pause();
    void Stop();
    void SimulatorClicked(bool checked);
    void TestShaftPower();
    // Panel1MouseUp with Ctrl alone: "Disable DL" may be ticked from now on.
    void unlockEngineBoxBypass();
    void setEngineBoxBypass(bool ticked);
    void setMeasureFuel(bool ticked) { measureFuel_ = ticked; }
    void moveSlider(int value); // OvcSliderRPMChange
    void setPotmeter();         // SpeedButton_OSC_SetPotmeterClick
    void setOscilloscopePoints(const QString& text) { oscPointsText_ = text; }
    void Print();     // BTN_PrintClick
    void exportPdf(); // BTN_Export_PDFClick
    // Asks for the engine speed when the datalogger has none (the window: TFrm_SetManuallyRPM): nullopt for
    // Cancel; unset, nobody is asked and it counts as Cancel.
    std::function<std::optional<int>()> askManualRpm;

    // ---- what the window shows ----
    State state() const { return state_; }
    Page page() const { return page_; }
    int selectedTest() const { return selectedTest_; }
    const QStringList& engineNames() const { return engineNames_; }
    const QString& engineName() const { return engine_.name; }
    const QStringList& engineBoxes() const { return boxes_; }
    const QString& engineBox() const { return box_; }
    bool startEnabled() const;
    bool pauseEnabled() const { return state_ == Running; }
    // While the run is being prepared Stop asks the preparation to end; while it closes Stop is off.
    bool stopEnabled() const {
        return state_ == Running || state_ == Paused || (preparing_ && !abortRequested_);
    }
    bool printEnabled() const { return printEnabled_ && state_ != Running && state_ != Busy; }
    bool pdfEnabled() const { return printEnabled() && pdfEnabled_; }
    bool engineListEnabled() const { return state_ == Stopped; }
    bool pagesEnabled() const { return pagesEnabled_; }
    bool engineBoxGridShown() const { return !box_.isEmpty(); }
    bool measureFuelEnabled() const { return !engine_.name.isEmpty() && engine_.stroke != 4; }
    bool measureFuel() const { return measureFuel_ && measureFuelEnabled(); }
    bool bypassEnabled() const { return bypassUnlocked_; }
    bool bypassTicked() const { return bypassTicked_; }
    bool shaftPowerDriver() const { return !engine_.shaftDriver.isEmpty(); }
    bool simulatorEnabled() const { return simulatorEnabled_; }
    bool simulatorChecked() const { return simulatorChecked_; }
    bool amplifierDelayVisible() const { return amplifierVisible_; }
    int amplifierProgress() const { return amplifierProgress_; }
    const QString& statusText() const { return status_; }
    const QString& programVersion() const { return programVersion_; }
    QString dateText() const;
    QString timeText() const;
    QString logText() const;
    const QStringList& communication() const { return communication_; }
    int logCount() const { return LogCount_; }
    // The loggings of the run that took a reading (the report counts these): a logging whose reading
    // failed, or that ended before it, gave nothing.
    int readLoggings() const { return readLoggings_; }
    const SensorChannels& portableChannels() const { return portable_; }
    const SensorChannels& engineBoxChannels() const { return engineBoxChannels_; }
    const std::array<GridColumn, 6>& engineBoxColumns() const { return columns_; }

    // Speed pulses.
    const SpeedTest& speedTest() const { return speed_; }
    const QList<QStringList>& speedGrid() const { return speed_.grid; }
    double tolerance() const { return engine_.tolerance; }
    QString rpmText() const { return rpmText_; }
    bool speedLightRed() const { return speedLightRed_; }
    const platform::chart::Chart& pulseChart() const { return pulseChart_; }

    // Cylinder and fuel signals, oscilloscope.
    const platform::chart::Chart& cylinderChart() const { return cylChart_; }
    const platform::chart::Chart& oscilloscopeChart() const { return oscChart_; }
    QString cylRpmText() const { return cylRpmText_; }
    QString cylPointsText() const { return cylPoints_; }
    QString cylIntervalText() const { return cylInterval_; }
    QString oscRpmText() const { return oscRpmText_; }
    const QString& oscilloscopePointsText() const { return oscPointsText_; }
    QString oscIntervalText() const { return oscInterval_; }
    bool potmeterEnabled() const { return !engine_.name.isEmpty(); }
    int sliderValue() const { return slider_; }
    int storedPotmeter() const { return engine_.potmeter; }
    bool setPotmeterEnabled() const { return setPotEnabled_; }

    // The run's times, for the reports.
    QDateTime TestStartTime, TestEndTime;

    // Told after every change.
    std::function<void()> onChange;
    // The cylinder/fuel chart is not zoomed by the user (its bottom axis may then be set).
    std::function<bool()> cylinderChartZoomed;

    // One logging, as the timer gives it (Timer_SensorTestTimer).
    void logging();

private:
    struct Engine {
        QString name;
        int number = 0; // IDNumber
        QString type;
        int stroke = 2;
        double tolerance = 0;
        int pulses = 0;
        double indexPos = 0;
        int potmeter = 0;
        QString shaftDriver; // empty: none
        ventrix::engine::Rating rating;
    };

    void changed() const {
        if (onChange)
            onChange();
    }
    void setStatus(const QString& text);
    void ResetSensorTestData();
    bool positionEngine();
    void readEngine();
    // Ends a run: the boxes off and the port closed once, after a running preparation or logging returned.
    void endRun();
    void finishIfDue();
    void afterLogging();
    void echo(const QString& line);
    void row(const QString& routine, const QString& message, uint8_t criticality,
             const char* unit = kSensorTestUnit) const;
    // A conversion that failed: once per run, channel and message.
    void onceARun(const QString& channel, const QString& routine, const QString& message,
                  uint8_t criticality);
    // A row once per run, channel and cause, whatever values the message names.
    void onceARun(const QString& channel, const QString& cause, const QString& routine,
                  const QString& message, uint8_t criticality);
    // Whether a channel's reading counts: problem (from inputReadingProblem and the like) empty. Otherwise
    // where (the channel in words) read a value no sensor gives, said once a run for the channel and problem.
    bool readingTaken(const QString& channel, const QString& where, double value, const QString& problem,
                      const QString& routine);
    void storeProgramVersion(const TCSetupData& setup);
    void conversionRow(const QString& channel, const QString& message);

    // The loggings (QVNDLog_RT6000_SensorTestLoggings.cpp).
    void RunPortableEngineBoxAnalogTest();
    void RunEngineBoxAnalogTest();
    void RunRPMSensorTest();
    void RunCylFuelSensorTest();
    void RunOscilloscopeTest();
    void engineBoxPhysicals(int loadResistor, const std::array<bool, 6>& taken);
    std::optional<double> speedOrManual(bool askEveryTime);

    State state_ = Stopped;
    Page page_ = EngineDatalogger;
    int selectedTest_ = EngineBoxTest;
    bool bboxTestMode_ = false;
    bool loggingActive_ = false;
    bool finishPending_ = false;
    bool abortRequested_ = false;
    bool preparing_ = false;
    bool startAllowed_ = true; // off from Stop until the start delay has passed
    bool printEnabled_ = false;
    bool pdfEnabled_ = false;
    bool pagesEnabled_ = true;
    bool measureFuel_ = false;
    bool bypassUnlocked_ = false;
    bool bypassTicked_ = false;
    bool simulatorEnabled_ = false;
    bool simulatorChecked_ = false;
    bool amplifierVisible_ = false;
    int amplifierProgress_ = 0;
    platform::time::Timer timer_;
    platform::time::Timer startDelay_;
    platform::time::Timer amplifier_;

    QStringList engineNames_;
    Engine engine_;
    QStringList boxes_;
    QString box_;
    std::array<GridColumn, 6> columns_{};

    QString status_;
    QString programVersion_;
    QStringList communication_;
    int LogCount_ = 0;
    int readLoggings_ = 0;
    QDateTime lastLogging_;
    SensorChannels portable_;
    SensorChannels engineBoxChannels_;
    QSet<QString> conversionRows_;

    SpeedTest speed_;
    QString rpmText_ = QStringLiteral("- - -");
    bool speedLightRed_ = false;
    platform::chart::Chart pulseChart_;
    platform::chart::Chart cylChart_;
    platform::chart::Chart oscChart_;
    QString cylRpmText_, cylPoints_, cylInterval_, oscRpmText_, oscInterval_;
    QString oscPointsText_ = QString::number(kDefaultOscPoints);
    int ManualRpm_ = 0;
    int LastPotmeterValue_ = 0;
    int slider_ = 0;
    bool setPotEnabled_ = false;
};

// Whether the tables the sensor test reads as it opens are open: the engines with their types and channels
// of the copy of the main data module, and the plug-in's engine boxes.
bool sensorTestTablesOpen();
// Datalogger_RunSensorTest: the window, modal, freed when it closes.
void RunSensorTest();

} // namespace rt6000
