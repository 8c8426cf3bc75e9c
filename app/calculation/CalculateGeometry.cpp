// The calculation's geometry and conversion: text lists, maxima, the crank and piston arrays and the
// conversion of raw samples into pressures.

#include "app/calculation/CalculateCore.h"
#include "app/calculation/CalculateDetail.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NearestToZero.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/VectorState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qvnw::calc {

using detail::k1Decimal;
using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;
namespace checked = platform::checked;

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Subtract period while above hi, add while below lo; far-off values are first brought near with fmod so a
// wild stored offset cannot stall the loop.
double wrapAngle(double a, double lo, double hi, double period) {
    checked::finite(a);
    if (std::fabs(a) > 1e6 * period)
        a = std::fmod(a, period);
    while (a > hi)
        a -= period;
    while (a < lo)
        a += period;
    return a;
}

void setLine(QStringList& list, int index, const QString& text) {
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    list[index] = text;
}

} // namespace

// ---- text lists ----

double lineValue(const QStringList& list, int index) {
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    return StrToFloat(list.at(index));
}

double into360(double angle) {
    return wrapAngle(angle, 0.0, 360.0, 360.0);
}

double offsetLineValue(const QStringList& list, int index) {
    if (index < 0 || index >= list.size())
        Curve::indexError(index);
    double value = 0;
    if (!platform::rtl::TryStrToFloat(list.at(index), value))
        return 0;
    return value;
}

// ---- maxima and the zero angle ----

namespace {

// The first index whose key beats `start` and every key before it, or 0 when none does: straight from the
// numbers where every line of the curve is one, else line by line as at reads them.
template <typename Key, typename Better>
int firstBest(const Curve& list, double start, Key key, Better better, double& best) {
    const int index = list.numbers()
                          ? platform::rtl::firstBestOf(list.numbers(), list.size(), start, key, better, best)
                          : platform::rtl::firstBestInOrder(
                                list.size(), [&list](int i) { return list.at(i); }, start, key, better, best);
    return index < 0 ? 0 : index;
}

constexpr auto itself = [](double value) { return value; };
constexpr auto larger = [](double a, double b) { return a > b; };

} // namespace

MaxValue FindMaxValue(const Curve& List) {
    MaxValue result;
    const int n = List.size();
    result.Index = firstBest(List, result.Max, itself, larger, result.Max);
    if (n == 0)
        return result;
    int last = result.Index;
    for (int next = wrapIndex(last, 1, n); List.at(next) == result.Max; next = wrapIndex(next, 1, n)) {
        // Back at the start without a differing sample: the run is the whole list, up to the sample before.
        if (next == result.Index) {
            last = result.Index + n - 1;
            break;
        }
        last = next;
    }
    if (last != result.Index)
        result.Index += (last - result.Index) / 2;
    return result;
}

int FindMaxAbsIndex(const Curve& List) {
    double best = 0;
    return firstBest(List, 0.0, platform::rtl::distanceToZero, larger, best);
}

int FindZeroAngleIndex(const Curve& List) {
    // The data module's nearestToZeroIndex over a curve in memory.
    double best = 0;
    return firstBest(List, platform::rtl::kNearestToZeroLimit, platform::rtl::distanceToZero,
                     platform::rtl::nearer, best);
}

// ---- crank geometry ----

void CheckWorkingCycle(int Stroke) {
    if (Stroke < 1)
        throw platform::Exception(QStringLiteral("Stroke %1 of the engine type gives no working cycle (2 for "
                                                 "a two-stroke, 4 for a four-stroke engine): correct it in "
                                                 "System Setup, Engine Types.")
                                      .arg(Stroke));
}

double CalibrationOffset(int CylNo, QStringList& TDCOffsetList, const Curve& Pressure, int Stroke) {
    CheckWorkingCycle(Stroke);
    const int n = Pressure.size();
    const double step = n > 0 ? 180.0 * Stroke / n : 0.0;
    const int k = FindMaxValue(Pressure).Index;
    // The range is 0 .. 360 for four-stroke engines as well.
    const double offset = into360(offsetLineValue(TDCOffsetList, CylNo - 1) - k * step);
    setLine(TDCOffsetList, CylNo - 1, FormatFloat(k1Decimal, offset));
    return offset;
}

namespace {

// The piston's distance from its top position at crank angle a (degrees).
double pistonPosition(double a, double r, double l) {
    const double theta = radians(a);
    const double rs = r * std::sin(theta);
    return l + r - r * std::cos(theta) - checked::sqrt(l * l - rs * rs);
}

// The piston positions of crank angles that step on by a fixed angle, for a few multiplications each: the
// sine and cosine of each angle follow from the last ones by the angle-addition rule, started again from
// the library every 32 angles and wherever the angle went back (wrapped round the cycle: for an odd stroke
// the cycle is no whole turn, so the wrap changes sine and cosine), so they stay within about 1e-14 of the
// library's. The positions are stored
// rounded to hundredths; where the difference could change that (a position within a millionth of a
// hundredth of a half), the library's sine and cosine decide.
class PistonPositions {
public:
    PistonPositions(double step, double r, double l)
        : r_(r), l_(l), stepSin_(std::sin(radians(step))), stepCos_(std::cos(radians(step))),
          margin_(std::max(1e-6, 1e-10 * (std::fabs(r) + std::fabs(l)))), quick_(l > std::fabs(r)) {}

    // The position at the next angle a; rounded to two decimals it is pistonPosition's.
    double next(double a) {
        if (quick_) {
            if (count_++ % 32 == 0 || a < last_) {
                sin_ = std::sin(radians(a));
                cos_ = std::cos(radians(a));
            } else {
                const double s = sin_ * stepCos_ + cos_ * stepSin_;
                cos_ = cos_ * stepCos_ - sin_ * stepSin_;
                sin_ = s;
            }
            last_ = a;
            const double rs = r_ * sin_;
            const double x = l_ + r_ - r_ * cos_ - std::sqrt(l_ * l_ - rs * rs);
            // As RoundFixed sees it: the magnitude in hundredths and its distance to the nearest whole.
            const double hundredths = std::fabs(x) * 100.0;
            constexpr double wholes = 6755399441055744.0; // 1.5 * 2^52
            if (hundredths < 1e9 && std::fabs((hundredths + wholes) - wholes - hundredths) <= 0.5 - margin_)
                return x;
        }
        return pistonPosition(a, r_, l_);
    }

private:
    double r_, l_;
    double stepSin_, stepCos_;
    double margin_; // in hundredths
    bool quick_;    // a rod longer than the crank: the square root never meets a negative
    int count_ = 0;
    double last_ = 0.0; // the angle before
    double sin_ = 0.0, cos_ = 1.0;
};

} // namespace

void FillCrankAndPistonPos(const EngineTypeValues& type, double offset, const Curve& Pressure, Curve& Angles,
                           Curve& PistonPos) {
    platform::rtl::clearUpperVectorState();
    CheckWorkingCycle(type.Stroke);
    const double d = 180.0 * type.Stroke;
    const int n = Pressure.size();
    const double step = n > 0 ? d / n : 0.0;
    const double r = type.CylStroke / 2.0;
    const double l = type.ConnectingRod;
    Angles.clear();
    PistonPos.clear();
    Angles.reserve(n);
    PistonPos.reserve(n);
    PistonPositions positions(step, r, l);
    for (int i = 0; i < n; ++i) {
        // Exactly ±D/2 stays where it is.
        const double a = wrapAngle(i * step + offset, -d / 2.0, d / 2.0, d);
        Angles.append(a, 2);
        PistonPos.append(positions.next(a), 2);
    }
    if (type.Stroke != 4)
        return;
    int z = FindZeroAngleIndex(Angles);
    int h = z + n / 2;
    if (h > n - 1)
        h -= n;
    // The curve's TDC lies on the gas-exchange TDC: exchange the halves (piston positions repeat every 360°).
    if (Pressure.at(h) > Pressure.at(z)) {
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
        if (OffsetSource == 1)
            offset = CalibrationOffset(CylNo, TDCOffsetList, Pressure, type.Stroke);
        else if (OffsetSource == 2)
            offset = offsetLineValue(TDCOffsetList, CylNo - 1);
        FillCrankAndPistonPos(type, offset, Pressure, Angles, PistonPos);
    } catch (const std::exception& e) {
        const QString message = dynamic_cast<const platform::Exception*>(&e)
                                    ? static_cast<const platform::Exception&>(e).message()
                                    : QString::fromUtf8(e.what());
        log.logError(kCalculateUnit, QStringLiteral("GenerateCrankAndPistonPosArray"),
                     message + QStringLiteral(" Check System Setup for Engine Types"), 0);
    }
}

// ---- conversion ----

namespace {

// Zero level of the curve from the 10 samples farthest from TDC, with its plausibility clamp.
double zeroLevel(const Curve& Angles, const Curve& Pressure, const ConversionValues& v, bool mASensor,
                 bool floatingZero, bool firstGen, ErrorSink& log) {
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
        tooHigh = z > 25.0 * v.NumRevsMeasured;
        clamped = 13.0 * v.NumRevsMeasured;
    } else {
        z = s / 10.0;
        if (z < 2.5) {
            tooHigh = mASensor ? z > 0.8 : z > 0.5;
            clamped = mASensor ? 0.5 : 0.125;
        }
    }
    if (tooHigh) {
        log.beep();
        log.logError(kCalculateUnit, QStringLiteral("ConvertData"), QStringLiteral("MinCyl value to high."),
                     0, QString(), FloatToStr(z));
        z = clamped;
    }
    return floatingZero ? z : 0.0;
}

void convertFuel(QStringList& Fuel, const ConversionValues& values, bool FirstGenDatalogger) {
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
    platform::rtl::clearUpperVectorState();
    const double m1 = values.CylinderMult1 == 0 ? 1.0 : values.CylinderMult1;
    // A row without the second multiplier is of the older single-multiplier format.
    const bool olderFormat = values.CylinderMult2 == 0;
    const double m2 = olderFormat ? values.CylinderMult : values.CylinderMult2;
    const bool floatingZero = olderFormat ? true : values.CylFloatingZero;
    const bool mASensor = olderFormat ? false : values.CylismASensor;
    const double revs = values.NumRevsMeasured;
    const double pscav = values.ScavPress;

    if (!Pressure.isEmpty()) {
        try {
            const double z =
                zeroLevel(Angles, Pressure, values, mASensor, floatingZero, FirstGenDatalogger, log);
            const checked::Divisor byM1(m1), byM2(m2), byRevs(revs);
            for (int i = 0; i < Pressure.size(); ++i) {
                const double s = Pressure.at(i);
                double p = 0;
                if (mASensor && floatingZero) {
                    p = byM2.divide(byM1.divide(s - z) - values.CylinderOffset) + pscav;
                } else if (mASensor) {
                    p = byM2.divide(byM1.divide(s) - values.CylinderOffset);
                } else if (floatingZero) {
                    p = (byM1.divide(s - z) - values.CylinderOffset) * m2;
                    if (olderFormat && s > 2.5)
                        p = byRevs.divide(p);
                    else
                        p = FirstGenDatalogger ? byRevs.divide(p) : p * 1000.0;
                    p += pscav;
                } else {
                    p = (byM1.divide(s) - values.CylinderOffset) * m2;
                    p = FirstGenDatalogger ? byRevs.divide(p) : p * 1000.0;
                }
                if (p < 0)
                    p = 0;
                Pressure.set(i, checked::finite(p), 2);
            }
        } catch (const platform::EConvertError& e) {
            log.logError(
                kCalculateUnit, QStringLiteral("Convertdata"),
                QStringLiteral("Cannot calculate data ") + e.message() +
                    QStringLiteral(". Check system setup and regional settings (use . as desimal seperator)"),
                1);
        }
    }

    if (WithFuel && !Fuel.isEmpty())
        convertFuel(Fuel, values, FirstGenDatalogger);
}

} // namespace qvnw::calc
