#pragma once
// The first steps of a measurement run with the second-generation datalogger (unit QVNW_RT6000): the
// preparation, the reset, the engine-speed step with the pulse, supply and engine-box checks, the status
// reports and the status window's buttons, and the conversion of a portable datalogger's inputs.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusWindow.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace rt6000 {

inline constexpr char kRunUnit[] = "QVNW_RT6000";

// One error-log row of the run, with the variable names and values that the sensor/system error box offers
// to set off-line (entries 1 to 9 at positions 0 to 8).
struct RunRow {
    QString unit;
    QString routine;
    QString message;
    QStringList names;
    QStringList values;
    uint8_t criticality = 0;
};
using RunRowSink = std::function<void(const RunRow&)>;
// Where the rows go: Corvel's WriteToErrSystemDB unless a test installs another (empty: back to Corvel).
void setRunRowSink(RunRowSink sink);

// Runs a measurement step; a fault that escapes it sets UserAbort (the run ends at its next step) and goes on
// to the entry guard.
bool abortOnFault(const std::function<bool()>& step);
// Whether the user's Abort ended a step of this run (the finish says so).
bool abortEndedRun();

// ---- entry points ----
bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox, int32_t BBoxSerialNo,
                        int32_t MaxRetries);
bool MeasureRPM(int32_t EngineNo, int32_t MaxRetries);
// Datalogger_ShowStatus: nothing without a status window.
void ShowStatus(const QString& Caption, const QString& Message);

// ---- the status window ----
// The model of the status window while one exists, else null.
TDataloggerStatus* statusDisplay();
// The window itself while one is shown (not where no window can be made), else null.
TFRM_Datalogger* statusWindow();
// A new status window for a run on the engine (any earlier one goes first), shown where windows can be.
void openStatusWindow(const QString& engineName, bool fuel);
// Closes and frees the status window (the end of a run, the data module freed).
void closeStatusWindow();
// UserAbortClick: the window goes behind the main window and the user is asked; Yes sets UserAbort.
void UserAbortClick();
// BTN_PrintLogClick.
void PrintLogClick();
// The sensor test's "Disable DL": the engine boxes of a mode-1 preparation count as ready unasked.
void setEngineBoxesDisabled(bool disabled);

// ---- routines ----
// With On LEDs 3 and 2 of the portable datalogger blink; without they go off and LED 1 on. Only while the
// link is open.
void ShowErrorLEDs(bool On);
// The engine boxes of the engine: the Source numbers of its EngineChannels.DB rows that B-Boxes.DB holds,
// each once, in table order. The engine's filter stays on EngineChannels.DB. Faults are ignored.
QStringList GetEngineBBoxSerials(const QString& EngineName);
// A portable datalogger input (Index 0 cylinder pressure, 1 fuel pressure, 2 cylinder-sensor temperature)
// converted with the sensor settings of that box's C-Boxes.DB row; 0 when it cannot be.
double ConvertCBoxValue(const TCBoxAnalogValues& Values, int Index, const QString& Serial);

// ---- the checks, on values alone ----
struct PulseAngleCount {
    int normal = 0;
    int index = 0;
    int abnormal = 0;
};
// Sorts the gaps between speed pulses: normal near 360 / PulsesPerRev, index near the parts the index pulse
// splits a gap into, else abnormal. PulsesPerRev must be above 0; an angle that is no number raises.
PulseAngleCount CountPulseAngles(const QStringList& Angles, int PulsesPerRev, double IndexPulsePos,
                                 double Tolerance);
bool PulseAnglesPass(const PulseAngleCount& count, int PulsesPerRev);
// The diagnostic the user reads when the check fails.
QString PulseCheckMessage(const PulseAngleCount& count, int PulsesPerRev);

// A supply of the portable datalogger, scaled to volts.
struct SupplyReading {
    int input;
    double volts;
    double low;
    double high;
    const char* channel; // "24V", "5V", "-5V"
};
// Inputs 3, 5 and 6 scaled: x 11, x 2.2, and -5 V corrected by the scaled 5 V.
std::array<SupplyReading, 3> ScaleSupplies(const TCBoxAnalogValues& Values);
bool SupplyInLimits(const SupplyReading& supply);
QString SupplyLimitMessage(const SupplyReading& supply);

} // namespace rt6000
