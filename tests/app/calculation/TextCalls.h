#pragma once
// The calculation's routines on text lists, for tests that state curves as the texts they are stored as: each
// list is read into a curve and what the calculation wrote is put back as text. And the engine means summed
// on the text lists themselves, as the stored lists are: an oracle for the sums on curves.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"

#include <QStringList>

namespace qvnw::test {

// Reads a text list into a curve and writes the curve back when it goes out of scope, also when the
// calculation raises: the list keeps what was written before the error, as a text list does.
class CurveOnText {
public:
    explicit CurveOnText(QStringList& lines) : lines_(lines), curve_(calc::Curve::fromText(lines)) {}
    ~CurveOnText() { curve_.writeTo(lines_); }
    CurveOnText(const CurveOnText&) = delete;
    CurveOnText& operator=(const CurveOnText&) = delete;

    calc::Curve& curve() { return curve_; }

private:
    QStringList& lines_;
    calc::Curve curve_;
};

namespace text {

inline calc::MaxValue FindMaxValue(const QStringList& List) {
    return calc::FindMaxValue(calc::Curve::fromText(List));
}

inline int FindMaxAbsIndex(const QStringList& List) {
    return calc::FindMaxAbsIndex(calc::Curve::fromText(List));
}

inline int FindZeroAngleIndex(const QStringList& List) {
    return calc::FindZeroAngleIndex(calc::Curve::fromText(List));
}

inline void FillCrankAndPistonPos(const calc::EngineTypeValues& type, double offset,
                                  const QStringList& Pressure, QStringList& Angles, QStringList& PistonPos) {
    CurveOnText angles(Angles), pistonPos(PistonPos);
    calc::FillCrankAndPistonPos(type, offset, calc::Curve::fromText(Pressure), angles.curve(),
                                pistonPos.curve());
}

inline void GenerateCrankAndPistonPosArray(int CylNo, const calc::EngineTypeValues& type,
                                           uint8_t OffsetSource, double storedOffset,
                                           QStringList& TDCOffsetList, const QStringList& Pressure,
                                           QStringList& Angles, QStringList& PistonPos,
                                           calc::ErrorSink& log) {
    CurveOnText angles(Angles), pistonPos(PistonPos);
    calc::GenerateCrankAndPistonPosArray(CylNo, type, OffsetSource, storedOffset, TDCOffsetList,
                                         calc::Curve::fromText(Pressure), angles.curve(), pistonPos.curve(),
                                         log);
}

inline void ConvertData(const QStringList& Angles, QStringList& Pressure, QStringList& Fuel, bool WithFuel,
                        const calc::ConversionValues& values, bool FirstGenDatalogger, calc::ErrorSink& log) {
    CurveOnText pressure(Pressure);
    calc::ConvertData(calc::Curve::fromText(Angles), pressure.curve(), Fuel, WithFuel, values,
                      FirstGenDatalogger, log);
}

inline calc::CompressionResult CalculateCompressionCurve(const calc::EngineTypeValues& type,
                                                         const QStringList& Angles,
                                                         QStringList& Compression) {
    CurveOnText compression(Compression);
    return calc::CalculateCompressionCurve(type, calc::Curve::fromText(Angles), compression.curve());
}

inline calc::IgnitionResult FindIgnitionPoint(const calc::EngineTypeValues& type, const QStringList& Angles,
                                              const QStringList& Pressure) {
    return calc::FindIgnitionPoint(type, calc::Curve::fromText(Angles), calc::Curve::fromText(Pressure));
}

inline void SmoothCurve(const QStringList& Angles, QStringList& Pressure, double IgnPoint, double PCylPos) {
    CurveOnText pressure(Pressure);
    calc::SmoothCurve(calc::Curve::fromText(Angles), pressure.curve(), IgnPoint, PCylPos);
}

inline double CalculatePmi(const QStringList& PistonPos, const QStringList& Pressure, double CylStroke) {
    return calc::CalculatePmi(calc::Curve::fromText(PistonPos), calc::Curve::fromText(Pressure), CylStroke);
}

inline calc::CylinderResults CalculateCylinderResults(const calc::EngineTypeValues& type,
                                                      const QStringList& Angles, const QStringList& PistonPos,
                                                      QStringList& Pressure, const QStringList& Fuel,
                                                      bool WithFuel, double RPM, int MeasureKey) {
    CurveOnText pressure(Pressure);
    return calc::CalculateCylinderResults(
        type, calc::Curve::fromText(Angles), calc::Curve::fromText(PistonPos), pressure.curve(),
        WithFuel ? calc::Curve::fromText(Fuel) : calc::Curve(), WithFuel, RPM, MeasureKey);
}

// ---- the engine means on text: every sum written with FloatToStr and read again ----

// Line `entry` of the sum receives the sample: added when the sum has the line, else the sample's text.
inline void addInto(QStringList& sum, int entry, const QString& sample) {
    if (entry < sum.size())
        sum[entry] =
            platform::rtl::FloatToStr(calc::lineValue(sum, entry) + platform::rtl::StrToFloat(sample));
    else
        sum.append(sample);
}

inline void AddCurveFromIndex(QStringList& sum, const QStringList& curve, int z) {
    const int n = int(curve.size());
    for (int k = 0; k < n; ++k)
        addInto(sum, k, curve.at(calc::wrapIndex(z, k, n)));
}

inline void AddRPMAngles(QStringList& sum, const QStringList& angles) {
    for (int j = 0; j < angles.size(); ++j)
        addInto(sum, j == 0 ? 0 : j - 1, angles.at(j));
}

inline QStringList MeanCurve(const QStringList& sum, int n, bool FirstGenDatalogger) {
    QStringList mean;
    for (int i = 0; i < sum.size(); ++i) {
        const double v = platform::checked::div(calc::lineValue(sum, i), n);
        mean.append(FirstGenDatalogger ? platform::rtl::IntToStr(platform::rtl::Round(v))
                                       : platform::rtl::FloatToStr(v));
    }
    return mean;
}

} // namespace text
} // namespace qvnw::test
