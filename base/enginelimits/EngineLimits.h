#pragma once
// What an engine can do, from its engine type: the speeds and shaft powers of a running engine, and the
// pressures a sensor on one of its cylinders can give. A device value beyond them comes from a damaged reply
// or a failed sensor, and is never stored. Each check gives the reason in words that name the value, empty
// when the value is one the engine can produce.

#include <QString>
#include <QStringList>
#include <functional>

namespace ventrix::engine {

// The overspeed protection stops an engine before it turns this share of its rated speed (MCR), and no engine
// delivers this share of its MCR power.
inline constexpr double kBeyondRatingShare = 1.2;
// Without a rating: far above any engine the system measures.
inline constexpr double kAnyEngineMaxRpm = 10000;
inline constexpr double kAnyEngineMaxKW = 200000;

// The engine type's rating (MCRRpm, MCRPower in kW); 0 where it is not set.
struct Rating {
    double mcrRpm = 0;
    double mcrPowerKW = 0;
};

double highestSpeed(const Rating& rating);
double highestPower(const Rating& rating);

// rpm as the speed of an engine a cylinder was measured on: a number above 0 and at most highestSpeed.
QString runningSpeedProblem(double rpm, const Rating& rating);
// The revolutions a datalogger measured in a measurement that takes at most seconds: from 1 to what the
// engine turns in that time at highestSpeed.
QString revolutionsProblem(int revolutions, int seconds, const Rating& rating);
// The means of a shaft-power plug-in: numbers from 0 (none) to highestPower and highestSpeed.
QString shaftValuesProblem(double kW, double rpm, const Rating& rating);

// ---- cylinder curves ----

// What a cylinder pressure sensor can give on an engine, in bar: a sensor is chosen for twice the engine's
// absolute Pmax limit (PmaxAbs), a fixed 400 bar without one; below zero by at most a tenth of that (an
// uncompensated zero). leastSwing is the start threshold (PmaxAbs x CylMeasureStartLimit / 100) at which
// the connection test calls the sensor connected, 0 without one.
struct PressureRange {
    double lowest = 0;
    double highest = 0;
    double leastSwing = 0;
    QString origin; // how highest follows from the engine type, for the messages
};
inline constexpr double kSensorRangeShareOfPmaxAbs = 2.0;
inline constexpr double kSensorRangeWithoutPmaxAbs = 400.0;
PressureRange cylinderPressureRange(double pmaxAbs, double startLimitPercent);

// What the samples of a curve (its text as the datalogger sent it) turned into bar by toBar say. refusal:
// why no sensor on the engine gives them: a sample outside the range or no number, no samples, or no
// variation at all. warning, for a curve that is a measurement: it rises less than range.leastSwing, as a
// cylinder that misfired on some of the averaged revolutions, or whose load fell while it was measured,
// does after its sensor passed the connection test; the engineer should know, the curve is what the
// cylinder did. Both empty for a curve as expected. curve names it ("cylinder pressure").
struct CurveFindings {
    QString refusal;
    QString warning;
};
CurveFindings checkPressureCurve(const QString& curve, const QStringList& samples,
                                 const std::function<double(double)>& toBar, const PressureRange& range);

// A current loop ("bar/mA" sensor) gives offset mA at zero and 16 mA more at full scale; while it works it
// reads from 0.4 mA below its zero to 1 mA above its full scale (3.6 to 21 mA for 4 to 20 mA, as the usual
// loop monitoring has it). Every sample turned into mA by toMilliAmps must lie there.
inline constexpr double kLoopBelowZeroMa = 0.4;
inline constexpr double kLoopSpanMa = 17.0;
QString currentLoopProblem(const QString& curve, const QStringList& samples,
                           const std::function<double(double)>& toMilliAmps, double offsetMa);

} // namespace ventrix::engine
