#pragma once
// Engines and curves the calculation's tests are made of.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/NumberText.h"
#include "tests/app/calculation/TextCalls.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace qvnw::test {

inline QStringList texts(const std::vector<double>& values) {
    QStringList list;
    for (double v : values)
        list << platform::rtl::FloatToStr(v);
    return list;
}

inline QStringList repeated(int n, const QString& text) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << text;
    return list;
}

// A curve of n samples from a function of the sample's angle, written as the calculation writes pressures.
inline QStringList curveOf(const QStringList& angles, const std::function<double(double)>& p) {
    QStringList list;
    for (const QString& a : angles)
        list << platform::rtl::FormatFloat("0.00", p(platform::rtl::StrToFloat(a)));
    return list;
}

inline calc::EngineTypeValues twoStroke() {
    calc::EngineTypeValues t;
    t.Stroke = 2;
    t.CylStroke = 100;
    t.ConnectingRod = 130;
    t.CylDiameter = 50;
    return t;
}

inline calc::EngineTypeValues fourStroke() {
    calc::EngineTypeValues t = twoStroke();
    t.Stroke = 4;
    return t;
}

inline QStringList anglesFor(const calc::EngineTypeValues& type, int n, double offset) {
    QStringList angles, piston;
    text::FillCrankAndPistonPos(type, offset, repeated(n, "0"), angles, piston);
    return angles;
}

} // namespace qvnw::test
