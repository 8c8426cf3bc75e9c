// The calculation's results: the cylinder results from the converted curves, Pmi and indicated power, the
// ISO corrections, the TDC offsets from the firing order with the plausibility checks that move them, and
// the engine means.

#include "app/calculation/CalculateCore.h"
#include "app/calculation/CalculateDetail.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/VectorState.h"

#include <cmath>
#include <numbers>

namespace qvnw::calc {

using detail::k1Decimal;
using detail::k2Decimals;
using detail::walkError;
using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
namespace checked = platform::checked;

// ---- cylinder results ----

double CalculatePmi(const Curve& PistonPos, const Curve& Pressure, double CylStroke) {
    // Integrates pressure over piston position as a closed loop by the trapezoid rule: one
    // trapezoid per pair of neighbouring samples, then a closing trapezoid from the last sample
    // back to the first. The sum is a signed area, so its sign follows the direction the loop is
    // run. With two samples, p 2 and 4 at x 0 and 10, the forward trapezoid is 30 and the closing
    // one is −30, so the area is 0. With no samples the sum stays 0.
    const int n = Pressure.size();
    double sum = 0;
    if (n > 0) {
        const double p0 = Pressure.at(0);
        const double x0 = PistonPos.at(0);
        double p = p0;
        double x = x0;
        for (int i = 1; i < n; ++i) {
            const double pi = Pressure.at(i);
            const double xi = PistonPos.at(i);
            sum += (p + pi) / 2.0 * (xi - x);
            p = pi;
            x = xi;
        }
        // The closing segment runs from the last sample back to the first; without it, an open
        // curve's area would depend on where sampling started.
        sum += (p + p0) / 2.0 * (x0 - x);
    }
    // The enclosed area divided by the stroke gives a mean pressure, and a fixed 0.1 is added to
    // that quotient.
    return checked::div(sum, CylStroke) + 0.1;
}

// The denominator is 120·Stroke: 240 for a two-stroke and 480 for a four-stroke. At the same Pmi
// and RPM, a two-stroke therefore gets twice a four-stroke's power.
double IndicatedPower(const EngineTypeValues& type, double Pmi, double RPM) {
    // The cylinder volume in m³ from millimetres; one working cycle per revolution (two-stroke) or per two.
    const double volume = type.CylDiameter * type.CylDiameter * type.CylStroke;
    return checked::div(volume * 1e-9 * 100.0 * std::numbers::pi * Pmi * RPM, 120.0 * type.Stroke);
}

// Pressure is taken by reference because smoothing rewrites it, so the caller's curve comes back
// smoothed. Every later result is taken from the smoothed curve.
CylinderResults CalculateCylinderResults(const EngineTypeValues& type, const Curve& Angles,
                                         const Curve& PistonPos, Curve& Pressure, const Curve& Fuel,
                                         bool WithFuel, double RPM, int MeasureKey) {
    platform::rtl::clearUpperVectorState();
    CylinderResults r;
    const int n = Angles.size();
    // Smoothing is applied only to four-strokes with CurveSmoothing set and a positive MeasureKey.
    // It works on the stretch from the raw curve's ignition point to the angle of its maximum.
    if (type.Stroke == 4 && type.CurveSmoothing && MeasureKey > 0) {
        const IgnitionResult ign = FindIgnitionPoint(type, Angles, Pressure);
        const MaxValue max = FindMaxValue(Pressure);
        SmoothCurve(Angles, Pressure, ign.IgnPoint, Angles.at(max.Index));
    }

    // The maximum and the ignition point are found again here because smoothing may have moved
    // both.
    MaxValue pmax = FindMaxValue(Pressure);
    const IgnitionResult ign = FindIgnitionPoint(type, Angles, Pressure);
    r.Pcomp = ign.Pcomp;
    r.IgnPoint = ign.IgnPoint;
    r.StartIndex = ign.StartIndex;
    r.EndIndex = ign.EndIndex;
    r.IgnIndex = ign.IgnIndex;

    // Not a combustion maximum: search again from ignition up to the first sample at or after 20°.
    if (Angles.at(pmax.Index) - 5 < r.IgnPoint) {
        pmax.Max = 0;
        int j = ign.IgnIndex;
        int steps = 0;
        while (Angles.at(j) < 20) {
            if (++steps > n)
                walkError("maximum search");
            j = wrapIndex(j, 1, n);
            if (Pressure.at(j) > pmax.Max) {
                pmax.Max = Pressure.at(j);
                pmax.Index = j;
            }
        }
    }
    r.PCylMax = pmax.Max;
    r.PCylPos = Angles.at(pmax.Index);

    // Pexp is the pressure at the first sample at or after 40°, found by walking forward, with
    // wrap-around, from the index FindZeroAngleIndex returns. The same whole-curve guard stops an
    // endless walk.
    int i = FindZeroAngleIndex(Angles);
    int steps = 0;
    while (Angles.at(i) < 40) {
        i = wrapIndex(i, 1, n);
        if (++steps > n)
            walkError("expansion search");
    }
    r.Pexp = Pressure.at(i);
    r.PmaxPcomp = r.PCylMax - r.Pcomp;

    // Without fuel, FuelMax and FuelPos keep the values CylinderResults starts with.
    if (WithFuel) {
        const MaxValue fuel = FindMaxValue(Fuel);
        r.FuelMax = fuel.Max;
        r.FuelPos = Angles.at(fuel.Index);
    }
    r.Pmi = CalculatePmi(PistonPos, Pressure, type.CylStroke);
    r.Pind = IndicatedPower(type, r.Pmi, RPM);
    return r;
}

// The correction is value + (value + 1)·((Ta − ref)·a + (Tw − ref)·b). At the reference
// temperatures the value is unchanged. For example, with value 2, a 0.002856, Ta 10 above the
// reference and Tw at it, the result is 2 + 3·10·0.002856 = 2.08568.
double IsoCorrected(double value, double Ta, double Tw, double a, double b) {
    return value + (value + 1) * (Ta - kIsoReferenceTemp) * a + (value + 1) * (Tw - kIsoReferenceTemp) * b;
}

// Each quantity has its own pair of air and water coefficients, and each result passes
// checked::finite before it is returned.
IsoResults IsoCorrections(double ScavPress, double PCylMax, double Pcomp, double Ta, double Tw) {
    IsoResults r;
    r.ScavPressCorr = checked::finite(IsoCorrected(ScavPress, Ta, Tw, 0.002856, 0.0022));
    r.PCylMaxCorr = checked::finite(IsoCorrected(PCylMax, Ta, Tw, 0.002198, 0.00081));
    r.PcompCorr = checked::finite(IsoCorrected(Pcomp, Ta, Tw, 0.002954, 0.00153));
    return r;
}

// ---- TDC offsets and the plausibility checks ----

void CalculateTDCOffsets(QStringList& TDCOffsetList, const EngineTypeValues& type, ErrorSink& log) {
    // Cylinder 1's offset; without a line 0 it is 0, as a line that is not a number is.
    const double f = TDCOffsetList.isEmpty() ? 0.0 : offsetLineValue(TDCOffsetList, 0);
    // Both '-' and line breaks separate entries, so "1-5-3-6-2-4" and the same numbers on separate
    // lines give the same list. An entry's index is its place in the firing order.
    QStringList firing =
        QString(type.FiringOrder).replace(QLatin1Char('-'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    // TDCOffsetList is emptied, so a layout that is neither "In-Line" nor "Vee" leaves the list
    // empty.
    TDCOffsetList.clear();
    // This is the crank angle of one working cycle: 360° for a two-stroke and 720° for a
    // four-stroke.
    const double d = 180.0 * type.Stroke;
    auto text = [](double offset) { return FormatFloat(k2Decimals, into360(offset)); };
    const QString routine = QStringLiteral("CalculateTDCOffsets");

    // For an in-line engine, cylinder c gets f − (d / N)·p, where p is its place in the firing
    // order. For example, a six-cylinder four-stroke with f 10 and order "1-5-3-6-2-4" puts
    // cylinder 3 at place 2, giving 10 − 120·2 = −230 before into360.
    if (type.Layout == QLatin1String("In-Line")) {
        for (int c = 1; c <= type.NoOfCylinders; ++c) {
            const int p = int(firing.indexOf(QString::number(c)));
            if (p < 0) {
                log.logError(kCalculateUnit, routine,
                             QStringLiteral("Cylinder %1 not found in FiringString").arg(c), 1);
                // k1Decimal is appended in place of the missing cylinder, so the list still holds
                // one line per cylinder in cylinder order.
                TDCOffsetList.append(k1Decimal);
                continue;
            }
            TDCOffsetList.append(text(f - checked::div(d, type.NoOfCylinders) * p));
        }
    } else if (type.Layout == QLatin1String("Vee")) {
        // One entry per crank throw: the odd cylinders' positions in the firing order.
        QStringList throws;
        // Only entries 0, 2, 4, … of the firing order are taken.
        for (int k = 0; k < firing.size(); k += 2)
            throws.append(firing.at(k));
        // Integer division: with an odd cylinder count, the last cylinder gets no line.
        const int pairs = type.NoOfCylinders / 2;
        for (int j = 0; j < pairs; ++j) {
            const int p = int(throws.indexOf(QString::number(2 * j + 1)));
            if (p < 0) {
                log.logError(
                    kCalculateUnit, routine,
                    QStringLiteral("Cylinder %1 not found in FiringString for V-engine").arg(2 * j + 1), 1);
                TDCOffsetList.append(k1Decimal);
            } else {
                TDCOffsetList.append(text(f - checked::div(d, pairs) * p));
            }
            // The empty line reserves the place of the even cylinder, so throw j's odd cylinder
            // sits at index 2j and its even partner at 2j + 1.
            TDCOffsetList.append(QString());
        }
        // The even cylinder runs V_Angle behind its odd partner on the same throw.
        for (int j = 0; j < pairs; ++j)
            TDCOffsetList[2 * j + 1] = text(lineValue(TDCOffsetList, 2 * j) - type.V_Angle);
    }
}

// Only two- and four-strokes have a plausibility check; CalculateCylinderWithCorrection uses this
// to skip every other stroke.
bool hasIndPowerCheck(int Stroke) {
    return Stroke == 2 || Stroke == 4;
}

// The expected power per cylinder is MCRPower / N · 0.94 · (RPM / MCRRpm)³. Any Pind within ±20%
// of it is plausible and gives no new offset. A low Pind moves the offset forward by one pulse
// spacing (360 / RpmPulsesPerRev), a high one moves it back, and the result wraps into 0..360. For
// example, with MCRPower 6000, N 6 and RPM at MCRRpm, the expectation is 940. A Pind of 700 is
// below 752, so with 360 pulses an offset of 359.5 becomes 360.5 and then 0.5.
std::optional<double> CheckIndPower2StrokeOffset(const EngineTypeValues& type, int NoOfCylinders, double RPM,
                                                 double Pind, int RpmPulsesPerRev, double TDCOffset) {
    const double speed = checked::div(RPM, type.MCRRpm);
    const double pexp = checked::div(type.MCRPower, NoOfCylinders) * 0.94 * (speed * speed * speed);
    const bool below = Pind < 0.8 * pexp;
    const bool above = Pind > 1.2 * pexp;
    if (!below && !above)
        return std::nullopt;
    const double t = checked::div(360.0, RpmPulsesPerRev);
    double o = 0;
    if (below) {
        o = TDCOffset + t;
        if (o > 360)
            o -= 360;
    } else {
        o = TDCOffset - t;
        if (o < 0)
            o += 360;
    }
    return o;
}

// The maximum pressure is plausible between 5° and 25°. Outside that range the offset moves by one
// firing interval, 720 / N. It moves back when the maximum comes late and forward when it comes
// early. For example, with N 6, PCylPos 40 and offset 50: 50 − 120 = −70, which wraps to 290.
std::optional<double> CheckIndPower4StrokeOffset(int NoOfCylinders, double PCylPos, double TDCOffset) {
    if (PCylPos >= 5 && PCylPos <= 25)
        return std::nullopt;
    const double d = checked::div(720.0, NoOfCylinders);
    double o = 0;
    if (PCylPos > 25) {
        o = TDCOffset - d;
        if (o < 0)
            o += 360;
    } else {
        o = TDCOffset + d;
        if (o > 360)
            o -= 360;
    }
    return o;
}

// ---- engine means ----

namespace {

// Line `entry` of the sum receives sample `at` of curve: added when the sum has the line, else the sample as
// it reads.
void addInto(Curve& sum, int entry, const Curve& curve, int at) {
    // The sum starts empty and grows by one line per new index, so it ends as long as the longest
    // curve added. The first curve's values enter as read, and each later addition is stored in
    // the general format.
    if (entry < sum.size())
        sum.setGeneral(entry, sum.at(entry) + curve.at(at));
    else
        sum.appendLine(curve, at);
}

} // namespace

// Each curve is added rotated, so entry k of the sum gets sample wrapIndex(z, k, n) of the curve
// and entry 0 gets sample z. This lines up curves whose zero-angle sample falls at different
// indexes.
void AddCurveFromIndex(Curve& sum, const Curve& curve, int z) {
    const int n = curve.size();
    for (int k = 0; k < n; ++k)
        addInto(sum, k, curve, wrapIndex(z, k, n));
}

// Samples 0 and 1 both go into entry 0, and sample j goes into entry j − 1 after that. Angles a,
// b, c therefore give a sum of a + b, c, one line shorter than the curve.
void AddRPMAngles(Curve& sum, const Curve& angles) {
    for (int j = 0; j < angles.size(); ++j)
        addInto(sum, j == 0 ? 0 : j - 1, angles, j);
}

// Each line's sum is divided by n. First-generation data loggers get the rounded whole number as
// text; all others get FloatToStr of the mean.
QStringList MeanCurve(const Curve& sum, int n, bool FirstGenDatalogger) {
    QStringList mean;
    mean.reserve(sum.size());
    for (int i = 0; i < sum.size(); ++i) {
        const double v = checked::div(sum.at(i), n);
        mean.append(FirstGenDatalogger ? platform::rtl::IntToStr(platform::rtl::Round(v)) : FloatToStr(v));
    }
    return mean;
}

QStringList MeanRPMAngles(const Curve& sum, int n) {
    // Angles are never whole numbers, not even from the first generation.
    return MeanCurve(sum, n, false);
}

// The sum is averaged as a double and rounded back to a whole revolution count.
int MeanNumRevs(qint64 sum, int n) {
    return int(platform::rtl::Round(checked::div(double(sum), n)));
}

bool hasShaftPowerDriver(const QString& ShaftPowerInputDriver) {
    return !ShaftPowerInputDriver.isEmpty() && ShaftPowerInputDriver != QLatin1String("None");
}

double MechEff(double ShaftPower, double MeanPindACC, int n, const QString& ShaftPowerInputDriver,
               ErrorSink& log) {
    // Any of these cases gives 0: no accumulated indicated power, at most one row, or no shaft
    // power input driver.
    if (MeanPindACC == 0 || n <= 1 || !hasShaftPowerDriver(ShaftPowerInputDriver))
        return 0;
    const double e = checked::div(ShaftPower, MeanPindACC) * 100.0;
    // Efficiencies outside 75..98 % are logged and replaced by 0. For example, 4500 / 6000 gives
    // 75 and is kept, while 5940 / 6000 gives 99 and becomes 0.
    if (e < 75 || e > 98) {
        log.logError(QStringLiteral("FRM_QVNMain"), QStringLiteral("CalculateMeanData"),
                     QStringLiteral("Mech. Eff. is ") + FloatToStr(e) + QStringLiteral("\r") +
                         QStringLiteral("This is not correct. Value is set to 0"),
                     0);
        return 0;
    }
    return e;
}

} // namespace qvnw::calc
