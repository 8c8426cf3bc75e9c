#pragma once
// The "QVN Sensor Test Report" of the sensor test window: the run's times and engine speeds, the analog
// channels' means and deviations, the oscillating simulator's counts and comments and the 31 flywheel
// angles' means against their nominal values, on the report engine.

#include "platform/report/ReportDefinition.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestData.h"

#include <QDateTime>
#include <QString>

namespace rt40 {

inline constexpr char kSensorTestReportTitle[] = "QVN Sensor Test Report";

struct SensorTestReportData {
    QString vessel;
    QString engine;
    QString version; // FileVersion of the running program
    QDateTime startTime, lastTime;
    double tolerance = 0;
    TSensorTestData data;
};

// A4 portrait: the page header on every page, the run's summary on the first page, the headings of the
// flywheel angles on every page and one detail row per angle.
platform::report::ReportDefinition sensorTestReport(const SensorTestReportData& data);

// BTN_PrintClick: straight to the current printer; "No printers installed in Windows" without one.
bool printSensorTestReport(const SensorTestReportData& data);

} // namespace rt40
