#pragma once
// What the run computes from the datalogger's words alone: engine speed, the flywheel-gap check and its
// message, the minimum and maximum of a curve, the conversion factors of a chain and the scavenging-air
// pressure. No table, no window: the run reads the rows and shows the texts.

#include "base/enginelimits/EngineLimits.h"

#include <QString>
#include <QStringList>
#include <array>

namespace rt40 {

// Seconds per clock tick of the datalogger.
inline constexpr double kClockTick = 8.138e-7;
inline constexpr double kMinimumRpm = 40;

// ticks from three byte words (high, middle, low).
long long ticksOf(int high, int middle, int low);
// 240 / (ticks * tick), times strokeFactor (Stroke div 2 of an "S0" string); 0 when ticks is 0.
double rpmFromTicks(long long ticks, int strokeFactor = 1);

struct FlywheelCount {
    int n12 = 0, n9 = 0, n3 = 0, unknown = 0;
    bool farOff = false; // an unknown gap at least one degree from every known one
    bool passed() const { return n12 == 29 && n9 == 1 && n3 == 1 && unknown == 0; }
};
// Counts the 31 gap words (units of 8 ticks) at rpm with the tolerance in degrees.
FlywheelCount checkFlywheel(const QStringList& gapWords, double rpm, double toleranceDegrees);
// The lines of the error message of a failed check, joined by CR.
QString flywheelMessage(const FlywheelCount& count);

// The minimum and maximum of the samples, taking an extreme only within 15 % of the mean of its last three
// samples. A sample that is no integer goes to badSample and is skipped.
void GetMinMax(const QStringList& samples, int& Min, int& Max, QStringList* badSamples = nullptr);

struct ConversionFactors {
    double mult1 = 0, mult2 = 0, offset = 0;
};

// The chain's values the factors need.
struct ChainValues {
    double dataloggerCylMult = 0, amplifierCylMult = 0, cylSensorMult = 0;
    double dataloggerFuelMult = 0, amplifierFuelMult = 0, fuelSensorMult = 0, fuelSensorOffset = 0;
    QString fuelSensorType;
    double dataloggerScavMult[2] = {0, 0};
    double scavAirSensorMult = 0, scavAirSensorOffset = 0;
};

// GetCylinderConversionFactor; a zero multiplier gives neutral factors and its message in problems.
ConversionFactors cylinderFactors(const ChainValues& chain, QStringList* problems);
// GetFuelConversionFactor; "N/A" gives zeros; problems as above.
ConversionFactors fuelFactors(const ChainValues& chain, QStringList* problems);

// The scavenging-air reading of sensor s (0 or 1) is too low: no multiplier, or below offset - 0.5.
bool scavengeTooLow(const ChainValues& chain, int sensor, double raw);
// (raw / M - offset) * sensitivity in bar, 0 when negative.
double scavengePressure(const ChainValues& chain, int sensor, double raw);

// ---- what a measurement can give ----

// An "S1" holds one working cycle at one sample a crank degree: the 360 cylinder and 360 fuel words of a
// two-stroke engine alternating, or the 720 cylinder words of a four-stroke one.
inline constexpr int kCycleWords = 720;
QString cycleWordsProblem(qsizetype words);

// What the curves of a cylinder (the words of its "S1", each a sum over revolutions) say as a measurement
// on the engine, the cylinder pressures converted with the chain's factors as the calculation does (from
// the curve's lowest sample, the datalogger measuring from a floating zero): refusal when they lie outside
// the range a sensor measures there or do not vary at all, or, with fuel from a current loop (fuelLoop), a
// fuel sample lies outside the loop's working span; warning when the cycle rises less than the start
// threshold the sensor passed (ventrix::engine::checkPressureCurve).
ventrix::engine::CurveFindings curvesFindings(const QStringList& cylinder, const QStringList* fuel,
                                              int revolutions, const ChainValues& chain, bool fuelLoop,
                                              const ventrix::engine::PressureRange& range);

// The conversion of a manually entered scavenging-air pressure: a number from 0 to 5 bar.
enum class ManualValue { Accepted, OutOfRange, NotANumber };
ManualValue checkManualScavenge(const QString& text, double& bar);

} // namespace rt40
