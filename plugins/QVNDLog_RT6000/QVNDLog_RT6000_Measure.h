#pragma once
// The cylinder steps of a measurement run with the second-generation datalogger (unit QVNW_RT6000): waiting
// for the sensors to be mounted and stable, measuring a cylinder into its data-set row with the conversion
// factors, waiting for the sensors to come off, and the end of the run.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Factors.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rt6000 {

// ---- entry points ----
// Modes 0 to 2: the sensors on (1 and 2 first wait between cylinders); mode 3: the sensors off.
bool CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel);
bool MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel);
// Switches the boxes off when this run connected them, closes the link and the status window. True without
// an open link: there is nothing to end.
bool FinishMeasurement();

// ---- on values alone ----
// The scan time of a test sampling in microseconds: one engine cycle (one revolution of a two-stroke engine,
// two of a four-stroke) in 1024 samples. nullopt for a speed that is not above 0 or a time out of range.
std::optional<int> TestScanTime(int Stroke, double Rpm);
// Input 0 of an engine box read three times: a value two of the readings agree on within 0.3, preferring
// the first reading; nullopt when no two of them agree.
std::optional<double> AgreedInput0(double First, double Second, double Third);
// The samples of one engine cycle (one revolution of a two-stroke engine, two of a four-stroke) that a
// measurement of Points samples per pulse gap gives; the transfer must bring exactly these.
int CycleSamples(int Points, int PulsesPerRev, int Stroke);
// Samples per revolution asked of the portable datalogger: PointsSetting (2048 when 0) div PulsesPerRev.
// PulsesPerRev must be above 0.
int MeasurePoints(int PointsSetting, int PulsesPerRev);
// A list as the data tables store it: one entry per line.
QString linesText(const QStringList& lines);

} // namespace rt6000
