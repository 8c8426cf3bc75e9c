#pragma once
// The engine-performance calculation on plain values: crank and piston arrays, raw-pressure conversion,
// compression fit, ignition, maximum, smoothing, indicated pressure and power, ISO corrections, TDC offsets
// from the firing order, the plausibility checks and the engine means. No table and no Corvel here: the
// adapter reads the rows into the plain values of StoredDataSet.h and error-log rows go through ErrorSink.
//
// The stored results depend on the curves being text lists written with FormatFloat and read with
// StrToFloat. The calculation works on Curves (Curve.h), which hold exactly what their text lines read
// back as, and give back as text the lines the calculation wrote. Every index wraps at the ends of a
// curve. Loops that end only because of the data are bounded by the curve's length and raise when they
// run out. The routines live in three files: geometry and conversion (CalculateGeometry.cpp); compression,
// ignition and smoothing (CalculateCombustion.cpp); results, TDC offsets and means (CalculateResults.cpp).

#include "app/calculation/Curve.h"
#include "app/calculation/StoredDataSet.h"
#include "base/errorlog/ErrorSink.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qvnw::calc {

// Where the error-log rows of the calculation go (the adapter writes them to ErrLog.DB through Corvel),
// and its beeps.
class ErrorSink : public ventrix::errorlog::ErrorSink {
public:
    virtual void beep() = 0;
};

inline const QString kCalculateUnit = QStringLiteral("QVNW_Calculate");

// ==== geometry and conversion (CalculateGeometry.cpp) ====

// ---- text lists ----
// The value of line index, read with "." as decimal separator; raises when the line does not exist.
double lineValue(const QStringList& list, int index);
// Index moved by delta, wrapping at both ends. Inline: the walks over a curve step with it.
inline int wrapIndex(int index, int delta, int count) {
    if (count <= 0)
        return 0;
    // A step of one, the common case, needs no division.
    int i = index + delta;
    if (i >= 0 && i < count)
        return i;
    i %= count;
    return i < 0 ? i + count : i;
}
// Brought into 0 .. 360: 360 added while below 0, subtracted while above 360.
double into360(double angle);
// A TDCOffsetList line; a line that is not a number counts as 0 (no row), a missing line raises.
double offsetLineValue(const QStringList& list, int index);

// ---- maxima and the zero angle ----
struct MaxValue {
    double Max = 0;
    int Index = 0;
};
// Largest value above 0 (Max 0 and index 0 when there is none), the first of equal maxima, moved to the
// middle of the run of samples equal to Max that starts there: the run ends at the first differing sample,
// wrapping past the last; a walk that comes back to its start has found the whole list to be the run, whose
// middle is (N − 1) div 2.
MaxValue FindMaxValue(const Curve& List);
// First index whose absolute value is strictly greater than all before it (0 for empty or all zeros).
int FindMaxAbsIndex(const Curve& List);
// Index of the first entry nearest to 0 (0 for an empty list).
int FindZeroAngleIndex(const Curve& List);

// ---- crank geometry and conversion ----
// A cycle of 180 × Stroke degrees exists for a Stroke of 1 or more; the table can hold any 16-bit number, and
// for 0 or less there is no cycle to place samples in: raises platform::Exception saying so.
void CheckWorkingCycle(int Stroke);
// The offset of OffsetSource 1: puts the pressure maximum at the angle of TDCOffsetList line CylNo − 1, and
// writes the offset back into that line with one decimal.
double CalibrationOffset(int CylNo, QStringList& TDCOffsetList, const Curve& Pressure, int Stroke);
// Fills Angles and PistonPos for the sample count of Pressure with the given offset; four-stroke curves
// whose TDC lies on the gas-exchange TDC get the halves of Angles exchanged. Raises on bad data.
void FillCrankAndPistonPos(const EngineTypeValues& type, double offset, const Curve& Pressure, Curve& Angles,
                           Curve& PistonPos);
// Both of the above with the offset by OffsetSource (0: storedOffset, 1: calibration, 2: TDCOffsetList);
// any exception becomes the error-log row of GenerateCrankAndPistonPosArray.
void GenerateCrankAndPistonPosArray(int CylNo, const EngineTypeValues& type, uint8_t OffsetSource,
                                    double storedOffset, QStringList& TDCOffsetList, const Curve& Pressure,
                                    Curve& Angles, Curve& PistonPos, ErrorSink& log);
// Converts Pressure (and Fuel when WithFuel) in place. The fuel lines are read and written once each and
// stay text.
void ConvertData(const Curve& Angles, Curve& Pressure, QStringList& Fuel, bool WithFuel,
                 const ConversionValues& values, bool FirstGenDatalogger, ErrorSink& log);

// ==== compression, ignition and smoothing (CalculateCombustion.cpp) ====

struct CompressionResult {
    double Pcomp = 0;
    int StartIndex = 0;
    int EndIndex = 0;
};
// Compression is a copy of the pressure curve on entry and the compression curve on return.
CompressionResult CalculateCompressionCurve(const EngineTypeValues& type, const Curve& Angles,
                                            Curve& Compression);

struct IgnitionResult {
    double Pcomp = 0;
    double IgnPoint = 0;
    int IgnIndex = 0;
    int StartIndex = 0;
    int EndIndex = 0;
};
IgnitionResult FindIgnitionPoint(const EngineTypeValues& type, const Curve& Angles, const Curve& Pressure);
// Smooths Pressure in place around ignition and the maximum.
void SmoothCurve(const Curve& Angles, Curve& Pressure, double IgnPoint, double PCylPos);
// The samples whose points the fit of one smoothing piece takes, from the widened start `first` up to the
// sample `end`, `step` apart: after each point the start moves one on, and to 0 once the start plus the
// points so far reach the end of the list. At most 29.
std::vector<int> SmoothingFitSamples(const Curve& Angles, int first, int end, int step);

// ==== results, TDC offsets and means (CalculateResults.cpp) ====

// Closed-loop integral of p over the piston travel divided by the stroke, plus 0.1 (bar).
double CalculatePmi(const Curve& PistonPos, const Curve& Pressure, double CylStroke);
// kW per cylinder.
double IndicatedPower(const EngineTypeValues& type, double Pmi, double RPM);

struct CylinderResults {
    double Pcomp = 0;
    double IgnPoint = 0;
    double PCylMax = 0;
    double PCylPos = 0;
    double Pexp = 0;
    double PmaxPcomp = 0;
    double FuelMax = 0;
    double FuelPos = 0;
    double Pmi = 0;
    double Pind = 0;
    int StartIndex = -1; // of the final FindIgnitionPoint
    int EndIndex = -1;
    int IgnIndex = -1;
};
// Steps 4 to 11 of the cylinder calculation on converted curves (Pressure may be smoothed in place).
CylinderResults CalculateCylinderResults(const EngineTypeValues& type, const Curve& Angles,
                                         const Curve& PistonPos, Curve& Pressure, const Curve& Fuel,
                                         bool WithFuel, double RPM, int MeasureKey);

// value + (value + 1)(Ta − 25)·a + (value + 1)(Tw − 25)·b, pressures as gauge pressures.
double IsoCorrected(double value, double Ta, double Tw, double a, double b);
struct IsoResults {
    double ScavPressCorr = 0;
    double PCylMaxCorr = 0;
    double PcompCorr = 0;
};
IsoResults IsoCorrections(double ScavPress, double PCylMax, double Pcomp, double Ta, double Tw);
// The value taken for an ISO quantity whose setting is empty: the reference temperature, 0 bar.
inline constexpr double kIsoReferenceTemp = 25.0;
inline constexpr double kIsoMissingScavPress = 0.0;

// ---- TDC offsets and the plausibility checks ----
// Replaces TDCOffsetList by the offsets of all cylinders from its line 0 and the firing order; line 0 counts
// as 0 when it is not a number or the list has none.
void CalculateTDCOffsets(QStringList& TDCOffsetList, const EngineTypeValues& type, ErrorSink& log);
// Whether the indicated-power check exists for the stroke: only two- and four-stroke engines have one.
bool hasIndPowerCheck(int Stroke);
// The new offset when the check fails, none when it is accepted.
std::optional<double> CheckIndPower2StrokeOffset(const EngineTypeValues& type, int NoOfCylinders, double RPM,
                                                 double Pind, int RpmPulsesPerRev, double TDCOffset);
std::optional<double> CheckIndPower4StrokeOffset(int NoOfCylinders, double PCylPos, double TDCOffset);

// ---- engine means ----
// Adds curve into sum so that line k of the sum receives sample z + k (wrapping). Lines the sum does not have
// yet are the samples as they read, so a sum is read (by MeanCurve), never written as text.
void AddCurveFromIndex(Curve& sum, const Curve& curve, int z);
// Lines 0 and 1 go into entry 0, every further line j into entry j − 1.
void AddRPMAngles(Curve& sum, const Curve& angles);
// Each line divided by n: rounded (halves to even) for the first generation, general format otherwise.
QStringList MeanCurve(const Curve& sum, int n, bool FirstGenDatalogger);
QStringList MeanRPMAngles(const Curve& sum, int n);
// Rounded mean, halves to even.
int MeanNumRevs(qint64 sum, int n);
// Shaft power against the summed indicated power; 0 (with a row) outside 75 .. 98 %, 0 without a row when
// it cannot be formed (one cylinder, no driver, no indicated power).
double MechEff(double ShaftPower, double MeanPindACC, int n, const QString& ShaftPowerInputDriver,
               ErrorSink& log);
bool hasShaftPowerDriver(const QString& ShaftPowerInputDriver);

} // namespace qvnw::calc
