/*
 * Turns one curve's lists into FastLine chart series, each tagged with the series number.
 * AddPressureCurveSeries may first smooth the pressure curve in place, which changes the caller's
 * lists. It then adds series according to the kind: the cylinder curve with an optional fitted
 * compression curve, the light-spring curve with its valve gates, the fuel curve on the right
 * axis, or the closed p-V loop. Angles are scaled by angleFactor and pressures by pressureFactor.
 * An untitled series is named by a prefix plus the crank number's display identifier.
 */
#include "app/views/PressureCurveSeries.h"

#include "platform/rtl/Arithmetic.h"

#include <algorithm>

namespace qvnw {

using platform::chart::AxisId;
using platform::chart::Chart;
using platform::chart::Series;
using platform::chart::SeriesKind;

namespace {

Series& addSeries(Chart& chart, const QString& name, const QString& title, int tag, double penWidth) {
    Series& s = chart.addSeries(SeriesKind::FastLine, name, title);
    s.tag = tag;
    s.penWidth = penWidth;
    return s;
}

// A crank number missing from displayIds gives an empty identifier, so the title is just the
// prefix, for example "Cyl. ".
QString titleOr(const std::optional<QString>& title, const QString& prefix, int seriesNo,
                const PressureCurveContext& context) {
    return title ? *title : prefix + context.displayIds.value(seriesNo);
}

// Points stop at the shorter of the pressure and angle lists.
void addCurve(Series& s, const PressureCurveLists& curve, const PressureCurveContext& context) {
    for (int i = 0; i < curve.pressure.size() && i < curve.angles.size(); ++i)
        s.addXY(curve.angles.at(i) * context.angleFactor, curve.pressure.at(i) * context.pressureFactor);
}

// The four points trace a rectangle from the baseline up to the given height and across from the
// opening angle to the closing angle, without applying angleFactor.
void addGate(Series& s, double open, double close, double height) {
    s.addXY(open, 0);
    s.addXY(open, height);
    s.addXY(close, height);
    s.addXY(close, 0);
}

// The fitted curve over its window, which may run across the end of the list.
void addCompression(Chart& chart, int seriesNo, PressureCurveLists& curve,
                    const PressureCurveContext& context) {
    const calc::CompressionResult fit =
        calc::CalculateCompressionCurve(context.type, curve.angles, curve.pressure);
    const QString name = QStringLiteral("Compression%1").arg(seriesNo);
    Series& s = chart.addSeries(SeriesKind::FastLine, name, name);
    s.tag = seriesNo;
    const int n = curve.pressure.size();
    // The loop walks forward from StartIndex, wrapping past the end, and stops before EndIndex.
    // With n 720, start 700 and end 20, it takes indices 700 to 719 and then 0 to 19, 40 points in
    // all. k caps the walk at n points, and equal start and end indices give none.
    for (int i = fit.StartIndex, k = 0; i != fit.EndIndex && k < n; i = calc::wrapIndex(i, 1, n), ++k)
        s.addXY(curve.angles.at(i) * context.angleFactor, curve.pressure.at(i) * context.pressureFactor);
}

} // namespace

void AddPressureCurveSeries(PressureKind kind, Chart& chart, int seriesNo,
                            const std::optional<QString>& title, bool alwaysCompression,
                            PressureCurveLists& curve, bool thin, const PressureCurveContext& context) {
    using K = PressureKind;
    const calc::EngineTypeValues& type = context.type;
    // Smoothing applies only to a four-stroke type with smoothing on, a data set key above 0 and a
    // pressure curve that is not light-spring and not empty.
    if (type.Stroke == 4 && type.CurveSmoothing && context.measureKey > 0 && kind != K::LightSpring &&
        !curve.pressure.isEmpty())
        calc::SmoothCurve(curve.angles, curve.pressure, curve.ignPoint, curve.pCylPos);

    // The mean, reference and valve-event series (numbers above 99) get a pen of 2, and cylinders
    // get 1. thin forces 1 only on cylinder and light-spring series.
    const double wide = seriesNo > 99 ? 2 : 1;
    // The compression fit is drawn when the caller demands it or when the General.DB setting asks
    // for it.
    const bool compression = alwaysCompression || context.drawCompression;
    // A titled curve (the engine mean, the reference) drawn with its fuel curve in one diagram: the legend
    // says which of the two is which, as it does for a cylinder's "Cyl. n" and "Fuel n".
    std::optional<QString> cylinderTitle = title, fuelTitle = title;
    if (title && kind == K::AngleAndFuel && !curve.fuel.isEmpty()) {
        cylinderTitle = *title + QStringLiteral(" (cyl.)");
        fuelTitle = *title + QStringLiteral(" (fuel)");
    }
    if (kind == K::Angle || kind == K::AngleAndFuel) {
        Series& s = addSeries(chart, QStringLiteral("Cyl_Angle_%1").arg(seriesNo),
                              titleOr(cylinderTitle, QStringLiteral("Cyl. "), seriesNo, context), seriesNo,
                              thin ? 1 : wide);
        addCurve(s, curve, context);
        if (compression && !curve.pressure.isEmpty())
            addCompression(chart, seriesNo, curve, context);
    } else if (kind == K::LightSpring) {
        Series& s =
            addSeries(chart, QStringLiteral("Cyl_LSAngle_%1").arg(seriesNo),
                      titleOr(title, QStringLiteral("Cyl. "), seriesNo, context), seriesNo, thin ? 1 : wide);
        // The gates' angles are stored crank degrees and their heights display units.
        if (seriesNo >= 300 && seriesNo <= 398 && context.exhaustValveOpen != 0)
            addGate(s, context.exhaustValveOpen, context.exhaustValveClose, 20);
        if (seriesNo >= 400 && context.inletValveOpen != 0)
            addGate(s, context.inletValveOpen, context.inletValveClose, 25);
        // A series numbered 400 or above holds only its gate. Below 400, the curve's points follow
        // any gate points.
        if (seriesNo < 400)
            addCurve(s, curve, context);
        if (compression && !curve.pressure.isEmpty())
            addCompression(chart, seriesNo, curve, context);
    }
    if ((kind == K::Fuel || kind == K::AngleAndFuel) && !curve.fuel.isEmpty()) {
        Series& s = addSeries(chart, QStringLiteral("Fuel_Angle_%1").arg(seriesNo),
                              titleOr(fuelTitle, QStringLiteral("Fuel "), seriesNo, context), seriesNo, wide);
        // Fuel pressures are scaled by the same pressureFactor but are drawn against the right
        // axis.
        s.verticalAxis = AxisId::Right;
        const calc::Curve fuel = calc::Curve::fromText(curve.fuel);
        for (int i = 0; i < fuel.size() && i < curve.angles.size(); ++i)
            s.addXY(curve.angles.at(i) * context.angleFactor, fuel.at(i) * context.pressureFactor);
    }
    if (kind == K::Volume) {
        Series& s = addSeries(chart, QStringLiteral("Cyl_Vol%1").arg(seriesNo),
                              titleOr(title, QStringLiteral("Cyl "), seriesNo, context), seriesNo, wide);
        // The stroke counts in whole millimetres; without one the loop has no points.
        const double stroke = double(platform::rtl::Round(type.CylStroke));
        const int n = stroke == 0 ? 0 : std::min(curve.pistonPos.size(), curve.pressure.size());
        for (int i = 0; i < n; ++i)
            s.addXY(curve.pistonPos.at(i) / stroke * 100, curve.pressure.at(i) * context.pressureFactor);
        // Repeating the first point closes the loop.
        if (n > 0)
            s.addXY(curve.pistonPos.at(0) / stroke * 100, curve.pressure.at(0) * context.pressureFactor);
    }
}

} // namespace qvnw
