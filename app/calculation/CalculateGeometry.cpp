// The calculation's geometry and conversion: text lists, maxima, the crank and piston arrays and the
// conversion of raw samples into pressures.

#include "app/calculation/CalculateCore.h"
#include "app/calculation/CalculateDetail.h"

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NearestToZero.h"
#include "platform/rtl/NumberText.h"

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

int wrapIndex(int index, int delta, int count) {
    if (count <= 0)
        return 0;
    int i = (index + delta) % count;
    return i < 0 ? i + count : i;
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

MaxValue FindMaxValue(const Curve& List) {
    MaxValue result;
    const int n = List.size();
    for (int i = 0; i < n; ++i) {
        const double v = List.at(i);
        if (v > result.Max) {
            result.Max = v;
            result.Index = i;
        }
    }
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
    return platform::rtl::nearestToZeroIndex(List.size(), [&](int i) { return List.at(i); });
}

// ---- crank geometry ----

double CalibrationOffset(int CylNo, QStringList& TDCOffsetList, const Curve& Pressure, int Stroke) {
    const int n = Pressure.size();
    const double step = n > 0 ? 180.0 * Stroke / n : 0.0;
    const int k = FindMaxValue(Pressure).Index;
    // The range is 0 .. 360 for four-stroke engines as well.
    const double offset = into360(offsetLineValue(TDCOffsetList, CylNo - 1) - k * step);
    setLine(TDCOffsetList, CylNo - 1, FormatFloat(k1Decimal, offset));
    return offset;
}

void FillCrankAndPistonPos(const EngineTypeValues& type, double offset, const Curve& Pressure, Curve& Angles,
                           Curve& PistonPos) {
    const double d = 180.0 * type.Stroke;
    const int n = Pressure.size();
    const double step = n > 0 ? d / n : 0.0;
    const double r = type.CylStroke / 2.0;
    const double l = type.ConnectingRod;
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
        const double x = l + r - r * std::cos(theta) - checked::sqrt(l * l - rs * rs);
        PistonPos.append(x, 2);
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
            for (int i = 0; i < Pressure.size(); ++i) {
                const double s = Pressure.at(i);
                double p = 0;
                if (mASensor && floatingZero) {
                    p = checked::div(checked::div(s - z, m1) - values.CylinderOffset, m2) + pscav;
                } else if (mASensor) {
                    p = checked::div(checked::div(s, m1) - values.CylinderOffset, m2);
                } else if (floatingZero) {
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
