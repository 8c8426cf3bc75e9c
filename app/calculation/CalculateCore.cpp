/*
 * Turns raw indicator samples of an engine cylinder into pressure and fuel values and builds the
 * crank angle and piston position curves for them. From these it derives the cylinder's
 * compression pressure, ignition point, peak and expansion pressures, mean indicated pressure and
 * power, along with ISO corrections, per-cylinder TDC offsets and means over several measurements.
 * The calculations live in namespace curves and work on Curve objects. The outer functions of the
 * same names parse read-only text lists with Curve::fromText and wrap the lists they write in
 * CurveOnText. Curves are treated as rings: walks step with wrapIndex and call walkError once they
 * pass every sample without meeting their end, so bad data raises EMathError instead of looping
 * forever.
 */
#include "app/calculation/CalculateCore.h"

#include "app/calculation/LeastSqr.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/NearestToZero.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <cmath>
#include <numbers>

namespace qvnw::calc {

using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;
namespace checked = platform::checked;

namespace {

const QString k2Decimals = QStringLiteral("0.00");
const QString k1Decimal = QStringLiteral("0.0");

// A walk that has visited every sample without meeting its end condition: the data cannot end it.
[[noreturn]] void walkError(const char* what) {
    throw platform::EMathError(QStringLiteral("No sample ends the %1 in the curve").arg(QLatin1String(what)));
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// Subtract period while above hi, add while below lo; far-off values are first brought near with fmod so a
// wild stored offset cannot stall the loop.
double wrapAngle(double a, double lo, double hi, double period) {
    checked::finite(a);
    // Beyond a million periods, fmod brings the value within one period of zero and keeps its
    // sign, so each loop below then needs at most one pass.
    if (std::fabs(a) > 1e6 * period)
        a = std::fmod(a, period);
    // Example with period 360, lo 0 and hi 360: 725 loses one period to 365, then another to 5,
    // and -30 gains one to 330. 360 itself stays 360 because the bounds are inclusive.
    while (a > hi)
        a -= period;
    while (a < lo)
        a += period;
    return a;
}

void setLine(QStringList& list, int index, const QString& text) {
    // An index outside the list goes to Curve::indexError instead of growing the list.
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    list[index] = text;
}

// The polynomial with the coefficients of a least-squares fit, evaluated term by term.
double polynomial(const LeastSqrCoefficients& c, int terms, double x) {
    // Example: three terms with c = (1, 2, 3) at x = 2 sum to 1 + 2·2 + 3·4 = 17. power carries
    // x^k from term to term, so no pow call is needed.
    double sum = c[0];
    double power = 1.0;
    for (int k = 1; k < terms; ++k) {
        power *= x;
        sum += c[k] * power;
    }
    return sum;
}

// A kind-3 fit of the points; a failed fit leaves the cleared coefficients (all 0).
LeastSqrCoefficients fitPolynomial(int count, const LeastSqrVector& x, const LeastSqrVector& y, int terms) {
    LeastSqrCoefficients coefficients{};
    LeastSqrVector fit{}, residuals{};
    double sumOfSquares = 0, stdDeviation = 0;
    uint8_t error = 0;
    // Only the coefficients come back; the fitted values, residuals, sum of squares, standard
    // deviation and error code are dropped.
    LeastSquares(count, x, y, terms, coefficients, fit, residuals, sumOfSquares, stdDeviation, error,
                 LSqrPolynomial);
    return coefficients;
}

// step := count / parts rounded (halves to even), one more when that falls short, at least 1.
int fitStep(int count, int parts) {
    // Examples: 20 samples into 14 parts rounds 1.43 to 1, and 14 falls short of 20, so the step
    // is 2. 7 into 14 rounds 0.5 to 0, which the shortfall raises to 1. A count of 0 also gives 1.
    int step = int(platform::rtl::Round(double(count) / parts));
    if (step * parts < count)
        ++step;
    return step == 0 ? 1 : step;
}

} // namespace

// ---- list access ----

double lineValue(const QStringList& list, int index) {
    // An out-of-range index goes to Curve::indexError. The text is parsed by StrToFloat, unlike
    // offsetLineValue, which reads unparsable text as 0.
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    return StrToFloat(list.at(index));
}

int wrapIndex(int index, int delta, int count) {
    if (count <= 0)
        return 0;
    // C++ % keeps the dividend's sign, so the remainder lies strictly between -count and count and
    // one addition suffices: index 0, delta -1, count 10 gives -1, then 9. An empty ring yields 0.
    int i = (index + delta) % count;
    return i < 0 ? i + count : i;
}

double into360(double angle) {
    // The bounds are inclusive: 360 stays 360 and -360 becomes 0.
    return wrapAngle(angle, 0.0, 360.0, 360.0);
}

double offsetLineValue(const QStringList& list, int index) {
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    double value = 0;
    // Unparsable text counts as an offset of 0 rather than failing; only an index outside the list
    // goes to Curve::indexError.
    if (!platform::rtl::TryStrToFloat(list.at(index), value))
        return 0;
    return value;
}

QStringList memoLines(const QString& text) {
    QStringList lines;
    forEachMemoLine(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QString memoText(const QStringList& lines) {
    QString text;
    // Every line, the last one included, is followed by CR LF.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// ---- crank geometry and conversion ----

namespace curves {

MaxValue FindMaxValue(const Curve& List) {
    MaxValue result;
    const int n = List.size();
    // The strict comparison makes the first of several equal maxima win. The second loop then
    // walks forward over the run of samples equal to it, wrapping at the end, and moves Index to
    // the middle of that run.
    for (int i = 0; i < n; ++i) {
        const double v = List.at(i);
        if (v > result.Max) {
            result.Max = v;
            result.Index = i;
        }
    }
    // An empty curve returns the MaxValue as it was constructed.
    if (n == 0)
        return result;
    int last = result.Index;
    int steps = 0;
    for (int next = wrapIndex(last, 1, n); List.at(next) == result.Max; next = wrapIndex(next, 1, n)) {
        // Every other sample equals the maximum: a flat run has no middle.
        if (++steps >= n - 1)
            return result;
        last = next;
    }
    if (last != result.Index)
        result.Index += (last - result.Index) / 2;
    return result;
}

int FindMaxAbsIndex(const Curve& List) {
    // best starts at 0, so an empty or all-zero curve gives index 0, and ties keep the earliest
    // sample.
    double best = 0;
    int index = 0;
    for (int i = 0; i < List.size(); ++i) {
        const double v = std::fabs(List.at(i));
        if (v > best) {
            best = v;
            index = i;
        }
    }
    return index;
}

int FindZeroAngleIndex(const Curve& List) {
    return nearestToZeroIndex(List.size(), [&](int i) { return List.at(i); });
}

double CalibrationOffset(int CylNo, QStringList& TDCOffsetList, const Curve& Pressure, int Stroke) {
    const int n = Pressure.size();
    // Degrees per sample: a stroke of 2 spreads 360° over the curve and a stroke of 4 spreads
    // 720°. An empty curve gives a step of 0.
    const double step = n > 0 ? 180.0 * Stroke / n : 0.0;
    // Example: a two-stroke curve of 720 samples has 0.5° per sample. A pressure peak at sample 20
    // lies 10° after the curve start, so a stored 5.0 becomes into360(-5) = 355.
    const int k = FindMaxValue(Pressure).Index;
    // The range is 0 .. 360 for four-stroke engines as well.
    const double offset = into360(offsetLineValue(TDCOffsetList, CylNo - 1) - k * step);
    // CylNo counts from 1. The new offset replaces that cylinder's line with one decimal, so later
    // reads of the list see the calibrated value.
    setLine(TDCOffsetList, CylNo - 1, FormatFloat(k1Decimal, offset));
    return offset;
}

void FillCrankAndPistonPos(const EngineTypeValues& type, double offset, const Curve& Pressure, Curve& Angles,
                           Curve& PistonPos) {
    // d is the cycle length in degrees. Each sample's angle is its position times the step plus
    // the offset, wrapped into -d/2 .. d/2.
    const double d = 180.0 * type.Stroke;
    const int n = Pressure.size();
    const double step = n > 0 ? d / n : 0.0;
    const double r = type.CylStroke / 2.0;
    const double l = type.ConnectingRod;
    // Both output curves are cleared before filling. If anything throws inside the loop, they hold
    // only the samples appended up to that point.
    Angles.clear();
    PistonPos.clear();
    Angles.reserve(n);
    PistonPos.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Exactly ±D/2 stays where it is.
        const double a = wrapAngle(i * step + offset, -d / 2.0, d / 2.0, d);
        Angles.append(a, 2);
        const double theta = radians(a);
        const double rs = r * std::sin(theta);
        // This is the piston's distance from its top position, with crank radius r and rod length
        // l. θ = 0 gives l + r - r - l = 0, and θ = 180° gives 2r, the full CylStroke. The
        // argument of the root goes negative only when the rod is shorter than the crank radius.
        const double x = l + r - r * std::cos(theta) - checked::sqrt(l * l - rs * rs);
        PistonPos.append(x, 2);
    }
    if (type.Stroke != 4)
        return;
    int z = FindZeroAngleIndex(Angles);
    // h is the sample half the curve (360°) away from z, wrapped once. With 720 samples, z = 100
    // gives h = 460 and z = 500 gives h = 140.
    int h = z + n / 2;
    if (h > n - 1)
        h -= n;
    // The curve's TDC lies on the gas-exchange TDC: exchange the halves (piston positions repeat every 360°).
    if (Pressure.at(h) > Pressure.at(z)) {
        // Swapping n/2 pairs, each advanced around the ring, exchanges the angle values of the two
        // halves. PistonPos is left as computed.
        for (int k = 0; k < n / 2; ++k) {
            Angles.swap(z, h);
            z = wrapIndex(z, 1, n);
            h = wrapIndex(h, 1, n);
        }
    }
}

void GenerateCrankAndPistonPosArray(int CylNo, const EngineTypeValues& type, uint8_t OffsetSource,
                                    double storedOffset, QStringList& TDCOffsetList, const Curve& Pressure,
                                    Curve& Angles, Curve& PistonPos, ErrorSink& log) {
    try {
        double offset = storedOffset;
        // OffsetSource 1 calibrates from the pressure peak and stores the result in the list. 2
        // reads the cylinder's line from the list. Any other value uses storedOffset unchanged.
        if (OffsetSource == 1)
            offset = CalibrationOffset(CylNo, TDCOffsetList, Pressure, type.Stroke);
        else if (OffsetSource == 2)
            offset = offsetLineValue(TDCOffsetList, CylNo - 1);
        FillCrankAndPistonPos(type, offset, Pressure, Angles, PistonPos);
    } catch (const std::exception& e) {
        // platform::Exception carries its text in message(); other std::exception types give
        // what(). The error is logged, not rethrown, so the caller keeps whatever the curves held
        // when it was thrown.
        const QString message = dynamic_cast<const platform::Exception*>(&e)
                                    ? static_cast<const platform::Exception&>(e).message()
                                    : QString::fromUtf8(e.what());
        log.log(kCalculateUnit, QStringLiteral("GenerateCrankAndPistonPosArray"),
                message + QStringLiteral(" Check System Setup for Engine Types"), 0);
    }
}

namespace {

// Zero level of the curve from the 10 samples farthest from TDC, with its plausibility clamp.
double zeroLevel(const Curve& Angles, const Curve& Pressure, const ConversionValues& v, bool mASensor,
                 bool floatingZero, bool firstGen, ErrorSink& log) {
    // Pressure must not be empty, because the window index is taken modulo n; ConvertData checks
    // this before calling. The 10 samples start at the largest |angle| and run forward, wrapping
    // at the end.
    const int n = Pressure.size();
    const int start = FindMaxAbsIndex(Angles);
    double s = 0;
    for (int k = 0; k < 10; ++k)
        s += Pressure.at((start + k) % n);
    double z = 0;
    double clamped = 0;
    bool tooHigh = false;
    if (firstGen) {
        z = double(platform::rtl::Round(s / 10.0));
        // For first-generation loggers, the rounded mean counts as too high above 25 per measured
        // revolution and is replaced by 13 per revolution. With 4 revolutions, a mean of 101 is
        // replaced by 52.
        tooHigh = z > 25.0 * v.NumRevsMeasured;
        clamped = 13.0 * v.NumRevsMeasured;
    } else {
        z = s / 10.0;
        // Other loggers check only means below 2.5. A mean of 0.7 is kept for an mA sensor (limit
        // 0.8) but replaced by 0.125 otherwise (limit 0.5). Means of 2.5 or more pass unchanged.
        if (z < 2.5) {
            tooHigh = mASensor ? z > 0.8 : z > 0.5;
            clamped = mASensor ? 0.5 : 0.125;
        }
    }
    if (tooHigh) {
        log.beep();
        log.log(kCalculateUnit, QStringLiteral("ConvertData"), QStringLiteral("MinCyl value to high."), 0,
                QString(), FloatToStr(z));
        z = clamped;
    }
    // The warning and the clamp happen even without a floating zero, but the level returned is
    // then 0.
    return floatingZero ? z : 0.0;
}

// The fuel lines are read and written once each, so they stay text.
void convertFuel(QStringList& Fuel, const ConversionValues& values, bool FirstGenDatalogger) {
    // First-generation text holds integers that are multiplied by FuelMult1 and divided by the
    // revolutions; other loggers' values are divided by FuelMult1. Then the offset is removed,
    // negatives clamp to 0 and FuelMult2 scales the result. Example (not first-generation): 12 / 2
    // = 6, minus an offset of 1 is 5, times 3 gives 15.0.
    const double revs = values.NumRevsMeasured;
    for (int i = 0; i < Fuel.size(); ++i) {
        double v = FirstGenDatalogger
                       ? checked::div(double(platform::rtl::StrToInt(Fuel.at(i))) * values.FuelMult1, revs)
                       : checked::div(lineValue(Fuel, i), values.FuelMult1);
        v -= values.FuelOffset;
        if (v < 0)
            v = 0;
        Fuel[i] = FormatFloat(k1Decimal, checked::finite(v * values.FuelMult2));
    }
}

} // namespace

void ConvertData(const Curve& Angles, Curve& Pressure, QStringList& Fuel, bool WithFuel,
                 const ConversionValues& values, bool FirstGenDatalogger, ErrorSink& log) {
    // A zero first multiplier is read as 1, which keeps the divisions below from dividing by zero.
    const double m1 = values.CylinderMult1 == 0 ? 1.0 : values.CylinderMult1;
    // A row without the second multiplier is of the older single-multiplier format.
    const bool olderFormat = values.CylinderMult2 == 0;
    const double m2 = olderFormat ? values.CylinderMult : values.CylinderMult2;
    const bool floatingZero = olderFormat ? true : values.CylFloatingZero;
    const bool mASensor = olderFormat ? false : values.CylismASensor;
    const double revs = values.NumRevsMeasured;
    const double pscav = values.ScavPress;

    // An empty pressure curve skips this block entirely, while fuel is still converted.
    if (!Pressure.isEmpty()) {
        try {
            const double z =
                zeroLevel(Angles, Pressure, values, mASensor, floatingZero, FirstGenDatalogger, log);
            for (int i = 0; i < Pressure.size(); ++i) {
                const double s = Pressure.at(i);
                double p = 0;
                // There are four cases, chosen by sensor kind and zero handling. The mA cases
                // divide by m2 and add ScavPress only with a floating zero. The others multiply by
                // m2, then either divide by the revolutions or multiply by 1000. Division applies
                // to first-generation loggers and, with a floating zero, to older rows whose
                // sample exceeds 2.5.
                if (mASensor && floatingZero) {
                    p = checked::div(checked::div(s - z, m1) - values.CylinderOffset, m2) + pscav;
                } else if (mASensor) {
                    p = checked::div(checked::div(s, m1) - values.CylinderOffset, m2);
                } else if (floatingZero) {
                    // Example (floating zero, not first-generation, newer row): sample 1.5, zero
                    // 0.1, m1 1, offset 0 and m2 0.01 give 1.4 × 0.01 = 0.014, times 1000 = 14,
                    // plus ScavPress.
                    p = (checked::div(s - z, m1) - values.CylinderOffset) * m2;
                    if (olderFormat && s > 2.5)
                        p = checked::div(p, revs);
                    else
                        p = FirstGenDatalogger ? checked::div(p, revs) : p * 1000.0;
                    p += pscav;
                } else {
                    p = (checked::div(s, m1) - values.CylinderOffset) * m2;
                    p = FirstGenDatalogger ? checked::div(p, revs) : p * 1000.0;
                }
                // Negative results clamp to 0. Each sample is written in place, so an exception
                // part-way through leaves the earlier samples converted.
                if (p < 0)
                    p = 0;
                Pressure.set(i, checked::finite(p), 2);
            }
        } catch (const platform::EConvertError& e) {
            log.log(
                kCalculateUnit, QStringLiteral("Convertdata"),
                QStringLiteral("Cannot calculate data ") + e.message() +
                    QStringLiteral(". Check system setup and regional settings (use . as desimal seperator)"),
                1);
        }
    }

    // Fuel is converted after the pressure block, including when a conversion error was logged
    // there.
    if (WithFuel && !Fuel.isEmpty())
        convertFuel(Fuel, values, FirstGenDatalogger);
}

// ---- cylinder results ----

CompressionResult CalculateCompressionCurve(const EngineTypeValues& type, const Curve& Angles,
                                            Curve& Compression) {
    // This is the window of angles before TDC whose measured samples feed the fit. Early-ignition
    // engines move it 4° earlier and late-ignition engines 2° later.
    double start = -10.5, end = -4.0;
    if (type.EarlyIgnPoint) {
        start = -14.5;
        end = -8.0;
    } else if (type.LateIgnPoint) {
        start = -8.5;
        end = -2.0;
    }
    const int n = Angles.size();
    CompressionResult result;

    // Back from TDC to the window start.
    int i = FindZeroAngleIndex(Angles);
    int k = 0;
    // k counts the samples walked back and sizes the step below. At 0.5° per sample, TDC to -10.5°
    // is 21 samples.
    while (Angles.at(i) > start) {
        i = wrapIndex(i, -1, n);
        if (++k > n)
            walkError("compression window");
    }
    result.StartIndex = i;

    // At most 15 points over the window, the first one step after its start, then their mirror images.
    const int step = fitStep(k, 14);
    LeastSqrVector x{}, y{};
    int m = 0;
    int b = result.StartIndex;
    // The angle is checked before each advance, so the last point may lie past end. Example at
    // 0.5° per sample: step is fitStep(21, 14) = 2, and the points are -9.5, -8.5, -7.5, -6.5,
    // -5.5, -4.5 and -3.5, seven in all.
    while (Angles.at(b) <= end && m < 15) {
        b = wrapIndex(b, step, n);
        x[m] = Angles.at(b);
        y[m] = Compression.at(b);
        ++m;
    }
    // The mirrored copies make the point set symmetric about 0°, so seven points become fourteen.
    for (int j = 1; j <= m; ++j) {
        x[m + j - 1] = -x[m - j];
        y[m + j - 1] = y[m - j];
    }
    const LeastSqrCoefficients c = fitPolynomial(2 * m, x, y, 5);

    // Every sample outside the rewritten range ends as 0. The compression curve exists only from
    // StartIndex up to the first angle at or past -start, which is +10.5° by default.
    Compression.fill(0.0, 1);
    result.EndIndex = result.StartIndex;
    int steps = 0;
    for (int j = result.StartIndex; Angles.at(j) < -start; j = wrapIndex(j, 1, n)) {
        if (++steps > n)
            walkError("compression curve");
        Compression.set(j, checked::finite(polynomial(c, 5, Angles.at(j))), 2);
        result.EndIndex = j;
    }
    // c[0] is the fit's value at 0°, that is, at TDC.
    result.Pcomp = c[0];
    return result;
}

IgnitionResult FindIgnitionPoint(const EngineTypeValues& type, const Curve& Angles, const Curve& Pressure) {
    IgnitionResult result;
    // The copy is overwritten with the fitted compression curve; Pressure itself is never written.
    Curve compression = Pressure;
    const CompressionResult comp = CalculateCompressionCurve(type, Angles, compression);
    result.Pcomp = comp.Pcomp;
    result.StartIndex = comp.StartIndex;
    result.EndIndex = comp.EndIndex;
    // slope and diff start as copies of that curve. Outside StartIndex .. EndIndex-1 they
    // therefore hold 0, and at EndIndex they hold the fitted pressure rather than a slope.
    Curve slope = compression;
    Curve diff = compression;

    const int n = Angles.size();
    const double step = checked::div(180.0 * type.Stroke, n);
    int steps = 0;
    for (int i = comp.StartIndex; i != comp.EndIndex; i = wrapIndex(i, 1, n)) {
        if (++steps > n)
            walkError("slope range");
        const int j = wrapIndex(i, 1, n);
        // Slopes are expressed as the angle in degrees of the rise per crank degree. diff is how
        // much steeper the measured curve rises than the fitted compression.
        const double g = degrees(std::atan((Pressure.at(j) - Pressure.at(i)) / step));
        const double h = degrees(std::atan((compression.at(j) - compression.at(i)) / step));
        slope.set(i, g, 1);
        diff.set(i, g - h, 1);
    }

    if (type.Stroke == 2) {
        // Two-stroke: walk back from just before EndIndex until a sample's excess slope is below
        // 40 and the five samples ending there have a sum or a peak below 40. The sample after
        // that one is the ignition point.
        int i = wrapIndex(comp.EndIndex, -1, n);
        steps = 0;
        while (true) {
            if (++steps > n)
                walkError("ignition search");
            if (diff.at(i) < 40) {
                double sum = 0, max = 0;
                for (int k = 0; k < 5; ++k) {
                    // Indices below 0 all read the last sample.
                    const int at = i - k < 0 ? n - 1 : i - k;
                    const double v = diff.at(at);
                    sum += v;
                    max = std::max(max, v);
                }
                if (!(sum >= 40 && max >= 40))
                    break;
            }
            i = wrapIndex(i, -1, n);
        }
        result.IgnIndex = wrapIndex(i, 1, n);
    } else if (type.Stroke == 4) {
        const int endM1 = wrapIndex(comp.EndIndex, -1, n);
        int t = comp.StartIndex;
        steps = 0;
        int best = comp.StartIndex;
        double lowest = 1e99;
        // Four-stroke: w is the number of samples in 4°, for example 8 at 0.5° per sample. The
        // search moves forward from StartIndex and ends after 100 steps in total or on reaching
        // the sample before EndIndex. Among the candidates it keeps the one with the lowest
        // pressure, or StartIndex if none qualifies.
        const int w = int(platform::rtl::Round(4.0 / step));
        while (true) {
            // a. The next sample whose slope difference exceeds 20.
            bool ended = false;
            do {
                t = wrapIndex(t, 1, n);
                ++steps;
                if (steps > 100 || t == endM1) {
                    ended = true;
                    break;
                }
            } while (!(diff.at(t) > 20));
            if (ended)
                break;
            // b. Enough rise over five samples.
            double sum = 0;
            for (int k = 0; k < 5; ++k)
                sum += diff.at(wrapIndex(t, k, n));
            // A candidate needs the five samples starting at it to sum to 60 or more; otherwise
            // the search resumes after it.
            if (sum < 60)
                continue;
            // c. The lowest pressure among the candidates.
            if (Pressure.at(t) < lowest) {
                lowest = Pressure.at(t);
                best = t;
            }
            // d. Past the rising slope.
            int u = t;
            while (steps <= 100 && u != endM1 &&
                   (slope.at(u) >= slope.at(wrapIndex(u, -1, n)) || slope.at(u) > 0)) {
                u = wrapIndex(u, 1, n);
                ++steps;
            }
            if (steps > 100 || u == endM1)
                break;
            // e. A rise right after the candidate rejects it.
            bool rising = false;
            for (int k = 1; k <= w; ++k)
                if (slope.at(wrapIndex(t, k, n)) > 0)
                    rising = true;
            // If no slope in the w samples after the candidate is positive, the search stops and
            // keeps the best so far. Otherwise it resumes where the rise ended.
            if (!rising)
                break;
            t = u;
        }
        result.IgnIndex = best;
    } else {
        // Any other stroke count takes the end of the compression window.
        result.IgnIndex = comp.EndIndex;
    }

    result.IgnPoint = Angles.at(result.IgnIndex);
    // An ignition angle beyond ±20° is reported as 0, while IgnIndex keeps the sample found.
    if (result.IgnPoint < -20 || result.IgnPoint > 20)
        result.IgnPoint = 0;
    return result;
}

namespace {

// The first sample at or above angle: back from the last sample while above it, then forward.
int smoothingIndex(const Curve& Angles, double angle) {
    const int n = Angles.size();
    int i = n - 1;
    int steps = 0;
    // Each walk throws after passing all n samples: the first when every angle is above the
    // target, the second when every angle is below it.
    while (Angles.at(i) > angle) {
        i = wrapIndex(i, -1, n);
        if (++steps > n)
            walkError("smoothing index search");
    }
    steps = 0;
    while (Angles.at(i) < angle) {
        i = wrapIndex(i, 1, n);
        if (++steps > n)
            walkError("smoothing index search");
    }
    return i;
}

void smoothPiece(const Curve& Angles, Curve& Pressure, int from, int to, int widenFrom, int widenTo) {
    const int n = Angles.size();
    // The fit range is widened by widenFrom samples before from and widenTo after to, each wrapped
    // once around the ring. f is the range's length in samples, and ranges under 4 samples leave
    // Pressure unchanged.
    int first = from - widenFrom;
    if (first < 0)
        first += n;
    int e = to + widenTo;
    if (e > n - 1)
        e -= n;
    int f = e - first;
    if (f >= -3 && f <= -1)
        f = -f;
    else if (f < 0)
        f += n;
    if (f < 4)
        return;

    // Up to 29 points spaced by fitStep(f, 28) are gathered while their angle stays at or below
    // that of the widened end. A three-term polynomial is then fitted to them.
    const int step = fitStep(f, 28);
    LeastSqrVector x{}, y{};
    int j = 0;
    const double endAngle = Angles.at(e);
    while (Angles.at(wrapIndex(first + j * step, 0, n)) <= endAngle && j <= 28) {
        ++j;
        const int at = first + j * step > n - 1 ? 0 : first + j * step;
        x[j - 1] = Angles.at(at);
        y[j - 1] = Pressure.at(at);
        first = first + j * step >= n ? 0 : first + 1;
    }
    const LeastSqrCoefficients c = fitPolynomial(j, x, y, 3);

    const double toAngle = Angles.at(to);
    int steps = 0;
    // Only the samples from from up to, but not including, to are replaced; the widened samples
    // serve the fit alone.
    for (int i = from; Angles.at(i) < toAngle; i = wrapIndex(i, 1, n)) {
        if (++steps > n)
            walkError("smoothing piece");
        Pressure.set(i, checked::finite(polynomial(c, 3, Angles.at(i))), 2);
    }
}

void setMean(Curve& Pressure, int at, int a, int b) {
    // Indices are wrapped, so -1 reads or writes the last sample.
    const int n = Pressure.size();
    Pressure.set(wrapIndex(at, 0, n),
                 (Pressure.at(wrapIndex(a, 0, n)) + Pressure.at(wrapIndex(b, 0, n))) / 2.0, 2);
}

} // namespace

void SmoothCurve(const Curve& Angles, Curve& Pressure, double IgnPoint, double PCylPos) {
    double a[4];
    // The junction angles lie just after ignition, on either side of the pressure peak, and well
    // after ignition; an ignition later than 6° narrows the peak piece. Example: ignition at 2 and
    // peak at 12 give 2.5, 7, 17 and 27.
    a[0] = IgnPoint + 0.5;
    if (IgnPoint > 6) {
        a[1] = PCylPos - 2.5;
        a[2] = PCylPos + 4;
        a[3] = IgnPoint + 20;
    } else {
        a[1] = PCylPos - 5;
        a[2] = PCylPos + 5;
        a[3] = IgnPoint + 25;
    }
    const int widen[4] = {0, 2, 2, 4};
    int idx[4];
    for (int k = 0; k < 4; ++k)
        idx[k] = smoothingIndex(Angles, a[k]);
    // There are three pieces: ignition to the peak window, the peak window itself, and its end to
    // the last junction. Each is refitted on its own, which is why the junctions are blended
    // afterwards.
    for (int k = 0; k < 3; ++k)
        smoothPiece(Angles, Pressure, idx[k], idx[k + 1], widen[k], widen[k + 1]);
    // Blend each junction with its neighbours, each step using the values just written.
    for (int k = 0; k < 4; ++k) {
        const int i = idx[k];
        setMean(Pressure, i - 1, i - 2, i);
        setMean(Pressure, i, i - 1, i + 1);
        setMean(Pressure, i + 1, i, i + 2);
    }
}

double CalculatePmi(const Curve& PistonPos, const Curve& Pressure, double CylStroke) {
    const int n = Pressure.size();
    double sum = 0;
    // Trapezoids of p·dx are summed between successive samples, and the last one closes the loop
    // from the final sample back to sample 0. The sum is the signed area enclosed by the
    // pressure–position cycle.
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
        sum += (p + p0) / 2.0 * (x0 - x);
    }
    // Dividing the area by the stroke gives a mean pressure. 0.1 is added to every result, so an
    // empty curve yields 0.1.
    return checked::div(sum, CylStroke) + 0.1;
}

CylinderResults CalculateCylinderResults(const EngineTypeValues& type, const Curve& Angles,
                                         const Curve& PistonPos, Curve& Pressure, const Curve& Fuel,
                                         bool WithFuel, double RPM, int MeasureKey) {
    CylinderResults r;
    const int n = Angles.size();
    // Smoothing runs only for four-stroke engines with CurveSmoothing set and a positive
    // MeasureKey. A first ignition search on the raw curve places the junctions, and Pressure is
    // smoothed in place before every result below is taken.
    if (type.Stroke == 4 && type.CurveSmoothing && MeasureKey > 0) {
        const IgnitionResult ign = FindIgnitionPoint(type, Angles, Pressure);
        const MaxValue max = FindMaxValue(Pressure);
        SmoothCurve(Angles, Pressure, ign.IgnPoint, Angles.at(max.Index));
    }

    MaxValue pmax = FindMaxValue(Pressure);
    const IgnitionResult ign = FindIgnitionPoint(type, Angles, Pressure);
    r.Pcomp = ign.Pcomp;
    r.IgnPoint = ign.IgnPoint;
    r.StartIndex = ign.StartIndex;
    r.EndIndex = ign.EndIndex;
    r.IgnIndex = ign.IgnIndex;

    // Not a combustion maximum: search again from ignition up to the first sample at or after 20°.
    if (Angles.at(pmax.Index) - 5 < r.IgnPoint) {
        // Because the search starts from 0, the earlier Index is kept if no sample after ignition
        // is above 0.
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

    int i = FindZeroAngleIndex(Angles);
    int steps = 0;
    // Pexp is the pressure at the first sample at or after 40°, walking forward from TDC.
    while (Angles.at(i) < 40) {
        i = wrapIndex(i, 1, n);
        if (++steps > n)
            walkError("expansion search");
    }
    r.Pexp = Pressure.at(i);
    r.PmaxPcomp = r.PCylMax - r.Pcomp;

    // Fuel is read only when WithFuel is set; the text wrapper passes an empty curve otherwise.
    if (WithFuel) {
        const MaxValue fuel = FindMaxValue(Fuel);
        r.FuelMax = fuel.Max;
        r.FuelPos = Angles.at(fuel.Index);
    }
    r.Pmi = CalculatePmi(PistonPos, Pressure, type.CylStroke);
    r.Pind = IndicatedPower(type, r.Pmi, RPM);
    return r;
}

} // namespace curves

// ---- the same on text lists: each list read into a curve, what the calculation wrote put back as text ----

MaxValue FindMaxValue(const QStringList& List) {
    return curves::FindMaxValue(Curve::fromText(List));
}

int FindMaxAbsIndex(const QStringList& List) {
    return curves::FindMaxAbsIndex(Curve::fromText(List));
}

int FindZeroAngleIndex(const QStringList& List) {
    // Unlike the other wrappers, this one hands the text list to TDM_QVNW instead of parsing it
    // here.
    return TDM_QVNW::FindZeroAngleIndex(List);
}

double CalibrationOffset(int CylNo, QStringList& TDCOffsetList, const QStringList& Pressure, int Stroke) {
    return curves::CalibrationOffset(CylNo, TDCOffsetList, Curve::fromText(Pressure), Stroke);
}

void FillCrankAndPistonPos(const EngineTypeValues& type, double offset, const QStringList& Pressure,
                           QStringList& Angles, QStringList& PistonPos) {
    CurveOnText angles(Angles), pistonPos(PistonPos);
    curves::FillCrankAndPistonPos(type, offset, Curve::fromText(Pressure), angles.curve(), pistonPos.curve());
}

void GenerateCrankAndPistonPosArray(int CylNo, const EngineTypeValues& type, uint8_t OffsetSource,
                                    double storedOffset, QStringList& TDCOffsetList,
                                    const QStringList& Pressure, QStringList& Angles, QStringList& PistonPos,
                                    ErrorSink& log) {
    CurveOnText angles(Angles), pistonPos(PistonPos);
    curves::GenerateCrankAndPistonPosArray(CylNo, type, OffsetSource, storedOffset, TDCOffsetList,
                                           Curve::fromText(Pressure), angles.curve(), pistonPos.curve(), log);
}

void ConvertData(const QStringList& Angles, QStringList& Pressure, QStringList& Fuel, bool WithFuel,
                 const ConversionValues& values, bool FirstGenDatalogger, ErrorSink& log) {
    CurveOnText pressure(Pressure);
    curves::ConvertData(Curve::fromText(Angles), pressure.curve(), Fuel, WithFuel, values, FirstGenDatalogger,
                        log);
}

CompressionResult CalculateCompressionCurve(const EngineTypeValues& type, const QStringList& Angles,
                                            QStringList& Compression) {
    CurveOnText compression(Compression);
    return curves::CalculateCompressionCurve(type, Curve::fromText(Angles), compression.curve());
}

IgnitionResult FindIgnitionPoint(const EngineTypeValues& type, const QStringList& Angles,
                                 const QStringList& Pressure) {
    return curves::FindIgnitionPoint(type, Curve::fromText(Angles), Curve::fromText(Pressure));
}

void SmoothCurve(const QStringList& Angles, QStringList& Pressure, double IgnPoint, double PCylPos) {
    CurveOnText pressure(Pressure);
    curves::SmoothCurve(Curve::fromText(Angles), pressure.curve(), IgnPoint, PCylPos);
}

double CalculatePmi(const QStringList& PistonPos, const QStringList& Pressure, double CylStroke) {
    return curves::CalculatePmi(Curve::fromText(PistonPos), Curve::fromText(Pressure), CylStroke);
}

double IndicatedPower(const EngineTypeValues& type, double Pmi, double RPM) {
    // The cylinder volume in m³ from millimetres; one working cycle per revolution (two-stroke) or per two.
    const double volume = type.CylDiameter * type.CylDiameter * type.CylStroke;
    // π·D²·S/4 is the swept volume. The 4, the 60 seconds per minute and the revolutions per cycle
    // (Stroke / 2) multiply to 120·Stroke: 240 for a two-stroke engine and 480 for a four-stroke
    // one.
    return checked::div(volume * 1e-9 * 100.0 * std::numbers::pi * Pmi * RPM, 120.0 * type.Stroke);
}

CylinderResults CalculateCylinderResults(const EngineTypeValues& type, const QStringList& Angles,
                                         const QStringList& PistonPos, QStringList& Pressure,
                                         const QStringList& Fuel, bool WithFuel, double RPM, int MeasureKey) {
    CurveOnText pressure(Pressure);
    return curves::CalculateCylinderResults(type, Curve::fromText(Angles), Curve::fromText(PistonPos),
                                            pressure.curve(), WithFuel ? Curve::fromText(Fuel) : Curve(),
                                            WithFuel, RPM, MeasureKey);
}

double IsoCorrected(double value, double Ta, double Tw, double a, double b) {
    // Each term scales value + 1 by the temperature's distance from kIsoReferenceTemp. Example
    // with Tw at the reference: value 10, Ta 10 above it and a = 0.002 give 10 + 11 × 10 × 0.002 =
    // 10.22.
    return value + (value + 1) * (Ta - kIsoReferenceTemp) * a + (value + 1) * (Tw - kIsoReferenceTemp) * b;
}

IsoResults IsoCorrections(double ScavPress, double PCylMax, double Pcomp, double Ta, double Tw) {
    IsoResults r;
    // Each quantity has its own pair of coefficients, one for Ta and one for Tw.
    r.ScavPressCorr = checked::finite(IsoCorrected(ScavPress, Ta, Tw, 0.002856, 0.0022));
    r.PCylMaxCorr = checked::finite(IsoCorrected(PCylMax, Ta, Tw, 0.002198, 0.00081));
    r.PcompCorr = checked::finite(IsoCorrected(Pcomp, Ta, Tw, 0.002954, 0.00153));
    return r;
}

// ---- TDC offsets ----

void CalculateTDCOffsets(QStringList& TDCOffsetList, const EngineTypeValues& type, ErrorSink& log) {
    // Cylinder 1's offset is read before the list is cleared, and it anchors every other offset.
    // An empty list goes to Curve::indexError. Any layout other than In-Line or Vee leaves the
    // list empty.
    const double f = offsetLineValue(TDCOffsetList, 0);
    // The firing order becomes one entry per cylinder, split at '-' or newlines, so each entry's
    // index is its firing position.
    QStringList firing =
        QString(type.FiringOrder).replace(QLatin1Char('-'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    TDCOffsetList.clear();
    const double d = 180.0 * type.Stroke;
    auto text = [](double offset) { return FormatFloat(k2Decimals, into360(offset)); };
    const QString routine = QStringLiteral("CalculateTDCOffsets");

    if (type.Layout == QLatin1String("In-Line")) {
        for (int c = 1; c <= type.NoOfCylinders; ++c) {
            const int p = int(firing.indexOf(QString::number(c)));
            if (p < 0) {
                log.log(kCalculateUnit, routine,
                        QStringLiteral("Cylinder %1 not found in FiringString").arg(c), 1);
                // A missing cylinder still gets a line (0.0), so line c-1 keeps belonging to
                // cylinder c.
                TDCOffsetList.append(k1Decimal);
                continue;
            }
            // Cylinders are spaced by one cycle divided by the cylinder count. Example:
            // two-stroke, six cylinders, firing order 1-5-3-4-2-6, cylinder 1 at 10. Cylinder 3
            // sits at position 2, so 10 - 60 × 2 = -110, written as 250.00.
            TDCOffsetList.append(text(f - checked::div(d, type.NoOfCylinders) * p));
        }
    } else if (type.Layout == QLatin1String("Vee")) {
        // One entry per crank throw: the odd cylinders' positions in the firing order.
        QStringList throws;
        // Entries 0, 2, 4 and so on of the firing order are taken as the throws.
        for (int k = 0; k < firing.size(); k += 2)
            throws.append(firing.at(k));
        const int pairs = type.NoOfCylinders / 2;
        for (int j = 0; j < pairs; ++j) {
            const int p = int(throws.indexOf(QString::number(2 * j + 1)));
            if (p < 0) {
                log.log(kCalculateUnit, routine,
                        QStringLiteral("Cylinder %1 not found in FiringString for V-engine").arg(2 * j + 1),
                        1);
                TDCOffsetList.append(k1Decimal);
            } else {
                TDCOffsetList.append(text(f - checked::div(d, pairs) * p));
            }
            TDCOffsetList.append(QString());
        }
        // The even cylinder runs V_Angle behind its odd partner on the same throw.
        for (int j = 0; j < pairs; ++j)
            TDCOffsetList[2 * j + 1] = text(lineValue(TDCOffsetList, 2 * j) - type.V_Angle);
    }
}

std::optional<double> CheckIndPower2StrokeOffset(const EngineTypeValues& type, int NoOfCylinders, double RPM,
                                                 double Pind, int RpmPulsesPerRev, double TDCOffset) {
    // The expected indicated power per cylinder follows the cube of speed relative to MCR.
    // Example: MCRPower 6000 over 6 cylinders at 80% of MCRRpm gives 1000 × 0.94 × 0.512 ≈ 481.3,
    // and any Pind between about 385.0 and 577.5 needs no change.
    const double speed = checked::div(RPM, type.MCRRpm);
    const double pexp = checked::div(type.MCRPower, NoOfCylinders) * 0.94 * (speed * speed * speed);
    const bool below = Pind < 0.8 * pexp;
    const bool above = Pind > 1.2 * pexp;
    if (!below && !above)
        return std::nullopt;
    // A correction moves the offset by one pulse angle, later when power is low and earlier when
    // it is high, wrapped once. With 360 pulses, an offset of 359.5 and low power give 360.5, then
    // 0.5.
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

std::optional<double> CheckIndPower4StrokeOffset(int NoOfCylinders, double PCylPos, double TDCOffset) {
    // A peak between 5° and 25° needs no change; otherwise the offset moves by 720° divided by the
    // cylinder count. Example: six cylinders, offset 50 and a peak at 30° give 50 - 120 = -70,
    // then 290.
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

void addInto(QStringList& sum, int entry, const QString& sample) {
    // Existing entries are added numerically and rewritten with FloatToStr; past the end, the
    // sample's text is appended as it is.
    if (entry < sum.size())
        sum[entry] = FloatToStr(lineValue(sum, entry) + StrToFloat(sample));
    else
        sum.append(sample);
}

} // namespace

void AddCurveFromIndex(QStringList& sum, const QStringList& curve, int z) {
    // The curve is rotated so sample z lands in entry 0. With z = 3 and 10 samples, entry 0 gets
    // sample 3 and entry 7 gets sample 0.
    const int n = int(curve.size());
    for (int k = 0; k < n; ++k)
        addInto(sum, k, curve.at(wrapIndex(z, k, n)));
}

void AddRPMAngles(QStringList& sum, const QStringList& angles) {
    // Angles 0 and 1 both add into entry 0, and after that angle j adds into entry j-1. Starting
    // from an empty sum, the result therefore holds one entry fewer than angles.
    for (int j = 0; j < angles.size(); ++j)
        addInto(sum, j == 0 ? 0 : j - 1, angles.at(j));
}

QStringList MeanCurve(const QStringList& sum, int n, bool FirstGenDatalogger) {
    return curves::MeanCurve(Curve::fromText(sum), n, FirstGenDatalogger);
}

namespace curves {

void AddCurveFromIndex(Curve& sum, const Curve& curve, int z) {
    const int n = curve.size();
    for (int k = 0; k < n; ++k) {
        const int at = wrapIndex(z, k, n);
        // This uses the same rotation as the text version. Entries already in sum are added in
        // place, and the others are appended from the curve's own sample.
        if (k < sum.size())
            sum.setGeneral(k, sum.at(k) + curve.at(at));
        else
            sum.appendLine(curve, at);
    }
}

QStringList MeanCurve(const Curve& sum, int n, bool FirstGenDatalogger) {
    QStringList mean;
    mean.reserve(sum.size());
    for (int i = 0; i < sum.size(); ++i) {
        // First-generation loggers get the mean rounded to an integer; others get the full value.
        const double v = checked::div(sum.at(i), n);
        mean.append(FirstGenDatalogger ? platform::rtl::IntToStr(platform::rtl::Round(v)) : FloatToStr(v));
    }
    return mean;
}

} // namespace curves

QStringList MeanRPMAngles(const QStringList& sum, int n) {
    QStringList mean;
    for (int i = 0; i < sum.size(); ++i)
        mean.append(FloatToStr(checked::div(lineValue(sum, i), n)));
    return mean;
}

int MeanNumRevs(qint64 sum, int n) {
    return int(platform::rtl::Round(checked::div(double(sum), n)));
}

bool hasShaftPowerDriver(const QString& ShaftPowerInputDriver) {
    // No driver means either an empty name or the text None.
    return !ShaftPowerInputDriver.isEmpty() && ShaftPowerInputDriver != QLatin1String("None");
}

double MechEff(double ShaftPower, double MeanPindACC, int n, const QString& ShaftPowerInputDriver,
               ErrorSink& log) {
    // 0 is returned without a log entry when there is no mean indicated power, when n is 1 or
    // less, or when there is no shaft power driver.
    if (MeanPindACC == 0 || n <= 1 || !hasShaftPowerDriver(ShaftPowerInputDriver))
        return 0;
    const double e = checked::div(ShaftPower, MeanPindACC) * 100.0;
    // Example: a shaft power of 4500 against an indicated 5000 gives 90, which is accepted.
    // Results outside 75 .. 98 are logged and replaced by 0.
    if (e < 75 || e > 98) {
        log.log(QStringLiteral("FRM_QVNMain"), QStringLiteral("CalculateMeanData"),
                QStringLiteral("Mech. Eff. is ") + FloatToStr(e) + QStringLiteral("\r") +
                    QStringLiteral("This is not correct. Value is set to 0"),
                0);
        return 0;
    }
    return e;
}

} // namespace qvnw::calc
