#pragma once
// The sensor test's reports on the report engine: the sensor-test report (run summary, analog channels, the
// oscillating simulator, one line per speed pulse) and the chart report (the cylinder/fuel chart or the
// oscilloscope on landscape Letter, also as a PDF file). What they print is a content model of values
// alone, taken from the test when the report is made.

#include "platform/chart/ChartModel.h"
#include "platform/report/ReportDefinition.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace rt6000 {

class TRt6000SensorTest;

inline constexpr char kSensorTestReportTitle[] = "QVN Sensor Test Report";
inline constexpr char kChartReportTitle[] = "Sensor Test Chart Report";

struct SensorTestReportData {
    QString vessel;
    QString engine;
    QString version;        // FileVersion of the running program
    QString programVersion; // ProgramVersion of the portable datalogger's C-Boxes.DB row
    QDateTime startTime, endTime;
    int logCount = 0; // the loggings that took a reading
    SensorChannels portable;
    double tolerance = 0; // FlywheelTolrence of the engine type
    int pulses = 0;       // RpmPulsesPerRev of the engine
    SpeedTest speed;
};

// ---- the content model ----
// "dd-mmm-yyyy   hh:nn:ss".
QString reportTime(const QDateTime& time);
// A speed as "###0.0" (the mean as "0.0"); "N/A" while the speed test has no entries.
QString reportSpeed(const SensorTestReportData& data, double rpm, const char* pattern = "###0.0");
// The comment memo's lines: the comment split at its line feeds, empty lines left out; an empty comment
// says no simulator was connected.
QStringList commentLines(const QString& comment);
// The "Analog channels" columns: C0, C1, C3, C5 and C6 of the portable datalogger, each caption with its mean
// and standard deviation ("0.0"; "-" while the channel has none).
struct AnalogColumn {
    QString caption;
    QString mean;
    QString stdDev;
};
QList<AnalogColumn> analogColumns(const SensorTestReportData& data);
// One detail line per pulse position (RpmPulsesPerRev + 1): position, expected, actual (mean) and its
// deviation ("0.00"), times high and low; "-" in every field without a speed-test entry for it.
QList<QStringList> detailLines(const SensorTestReportData& data);

// The sensor-test report: A4 portrait, the kit's page header ("Ventrix - Sensor test", vessel, engine,
// version), the run summary, a column header and one detail line per pulse position.
platform::report::ReportDefinition sensorTestReport(const SensorTestReportData& data);

struct ChartReportData {
    QString vessel;
    QString engine;
    QString engineType;
    QString version;
    QDateTime printed;
    int potmeter = 0;
    int pulses = 0;
    platform::chart::Chart chart; // the report's copy (reportCopy)
};
// The chart report: landscape Letter, 12.7 mm margins, the header on the first page, the detail line and
// the chart 0.6 times as high as it is wide.
platform::report::ReportDefinition chartReport(const ChartReportData& data);

// ---- from the test ----
SensorTestReportData sensorTestReportData(const TRt6000SensorTest& test);
// The oscilloscope's chart when the oscilloscope is the test, else the cylinder/fuel chart.
ChartReportData chartReportData(const TRt6000SensorTest& test);

// ---- printing ----
// Straight to the current printer; "No printers installed in Windows" without one.
bool printSensorTestReport(const SensorTestReportData& data);
bool printChartReport(const ChartReportData& data);
// The communication page's memo.
bool printCommunicationLog(const TRt6000SensorTest& test);
// The chart report as a PDF file; a file that cannot be written is told in a box. False then.
bool exportChartReport(const ChartReportData& data, const QString& fileName);

} // namespace rt6000
