/*
 * Draws a complete pressure diagram into a chart. drawPressureDiagram draws one data set: each
 * cylinder, then the engine mean, the valve events and the reference. drawOverlayCurves draws one
 * cylinder curve per position for several data sets. curvesOf rebuilds each row's curve lists from
 * the stored text, generates the crank angles and piston positions, drops any curve whose geometry
 * does not match, converts the units and shifts light-spring angles by half a cycle. Both drawing
 * functions clear the chart, pass every curve to AddPressureCurveSeries, track the peak pressures
 * and set the axes. Problems are reported as PressureDrawing flags and ErrorSink entries.
 */
#include "app/views/PressureDiagram.h"

#include "platform/rtl/Arithmetic.h"

#include <algorithm>
#include <cmath>

namespace qvnw {

using platform::chart::Axis;
using platform::chart::Chart;

namespace {

const QString kUnit = QStringLiteral("QVNW_Diagrams");
const QString kRoutine = QStringLiteral("PressureCurvesUpdateGraphics");

// Each sample is plotted half a cycle away from its angle.
void rotateHalf(calc::Curve& list) {
    // With 720 samples, entry 0 takes entry 360's value and the reverse. With an odd count, the
    // last entry stays where it is.
    const int half = list.size() / 2;
    for (int i = 0; i < half; ++i)
        list.swap(i, i + half);
}

struct CurveChoice {
    bool cylinder = false; // the cylinder curve (filtered when the engine filters)
    bool filtered = false;
    bool fuel = false;
    // Passed on as the offset source when the geometry is generated from the pressure curve; it is
    // 2 in TDC mode and 0 otherwise.
    uint8_t offsetSource = 0;
};

PressureCurveLists curvesOf(PressureKind kind, const PressureDiagramInput& input, const PressureRow& r,
                            const CurveChoice& choice, PressureDrawing& drawing, calc::ErrorSink& log) {
    PressureCurveLists c;
    c.ignPoint = r.IgnPoint;
    c.pCylPos = r.PCylPos;
    const calc::EngineTypeValues& type = input.context.type;
    QStringList offsets = input.TDCOffsetList;
    const calc::StoredCurves& stored = r.row.Curves;
    if (choice.cylinder) {
        const QString& text = choice.filtered ? stored.CylinderFilter : stored.Cylinder;
        // When the filtered curve is requested but its stored text is blank, the diagram is
        // flagged and no pressure curve is made, though a fuel curve may still be.
        if (choice.filtered && text.trimmed().isEmpty()) {
            drawing.missingFilteredData = true;
        } else {
            c.pressure = calc::Curve::fromMemo(text);
            if (!c.pressure.isEmpty())
                calc::GenerateCrankAndPistonPosArray(r.row.CylinderNo, type, choice.offsetSource,
                                                     r.row.TDCOffset, offsets, c.pressure, c.angles,
                                                     c.pistonPos, log);
        }
    }
    if (choice.fuel) {
        c.fuel = stored.fuelLines();
        // A fuel-only curve takes its geometry from the fuel samples, always with offset source 0.
        if (c.angles.isEmpty() && !c.fuel.isEmpty())
            calc::GenerateCrankAndPistonPosArray(r.row.CylinderNo, type, 0, r.row.TDCOffset, offsets,
                                                 calc::Curve::fromText(c.fuel), c.angles, c.pistonPos, log);
    }
    // A curve without a whole geometry (a failure, logged) is not drawn.
    const int samples = c.pressure.isEmpty() ? int(c.fuel.size()) : c.pressure.size();
    // A 720-sample pressure curve that comes with 719 angles clears all four lists, so the series
    // gets no points. The fuel count is checked only when there is no pressure curve.
    if (c.angles.isEmpty() || c.angles.size() != samples || c.pistonPos.size() != samples) {
        c.angles.clear();
        c.pistonPos.clear();
        c.pressure.clear();
        c.fuel.clear();
    }
    // The conversion also runs on lists that have just been cleared.
    calc::ConvertData(c.angles, c.pressure, c.fuel, choice.fuel, r.row.Conversion, input.FirstGenDatalogger,
                      log);
    if (kind == PressureKind::LightSpring)
        rotateHalf(c.angles);
    return c;
}

bool hasCylinderCurve(PressureKind kind) {
    return kind != PressureKind::Fuel;
}
bool hasFuelCurve(PressureKind kind) {
    return kind == PressureKind::Fuel || kind == PressureKind::AngleAndFuel;
}

// Rounded to tens, halves to even.
double tens(double v) {
    return double(platform::rtl::Round(v / 10)) * 10;
}

// The largest value a visible series draws against the axis; 0 when none has points.
double drawnPeak(const Chart& chart, platform::chart::AxisId axis) {
    // The peak starts at 0, so a series with only negative values leaves it at 0.
    double peak = 0;
    for (const platform::chart::Series& s : chart.series())
        if (s.visible && s.verticalAxis == axis)
            for (const platform::chart::DataPoint& p : s.points)
                peak = std::max(peak, p.y);
    return peak;
}

void setCurveBottomAxis(PressureKind kind, const PressureDiagramInput& input, Axis& bottom) {
    bottom.minorTickCount = 4;
    bottom.logarithmic = false;
    bottom.dateTime = false;
    if (kind == PressureKind::Volume) {
        // The p-V axis runs from −5 to 100 percent in steps of 10 and uses no angle label format.
        bottom.setRange(-5, 100);
        bottom.increment = 10;
        bottom.title = QStringLiteral("Cylinder volume (% max)");
        bottom.labelFormat.clear();
        return;
    }
    const double half = kind != PressureKind::LightSpring ? 180 : input.context.type.Stroke == 4 ? 315 : 135;
    bottom.setRange(-half, half);
    bottom.increment = 45;
    bottom.title = QStringLiteral("Crank angle (") + input.angleUnit + QStringLiteral(")");
    bottom.labelFormat = input.angleFormat;
}

} // namespace

// Example with factor 1, fuel measured, P 150 and F 700. The margins make them 160 and 710, and
// since 160 is not below 160 the top is 180. Without fuel, a P of 153 gives 163 and rounds to a
// top of 160, with a left step of 5. A fuel peak of 900 then needs (900 + 10) / 5 = 182, so the
// top rises to 190: the left step becomes 10 and the right axis runs from 0 to 950 in steps of 50.
void setPressureAxes(PressureKind kind, const PressureDiagramInput& input, double P, double F, Chart& chart) {
    // The margin, the thresholds and the steps are bar values, so every unit shows the same axes.
    const double factor = input.context.pressureFactor;
    // What the fuel curves drawn reach, a reference set's beside a set without fuel too.
    const double peakF = std::max(F, drawnPeak(chart, platform::chart::AxisId::Right));
    P += 10 * factor;
    F += 10 * factor;
    double top = 0;
    if (input.WithFuel) {
        const double Ps = P / factor, Fs = F / factor;
        const double bar = Ps < 140 && Fs < 700   ? 140
                           : Ps < 160 && Fs < 800 ? 160
                           : Ps < 180 && Fs < 900 ? 180
                                                  : 220;
        top = bar * factor;
    } else if (kind == PressureKind::LightSpring) {
        // The light-spring top comes from MeanPexp, not from the pressure peak.
        top = tens(input.MeanPexp * factor);
    } else {
        top = tens(P);
    }
    // Every fuel curve drawn fits: the right axis, five times the left, takes them in with the same margin.
    if (const double need = (peakF + 10 * factor) / 5; peakF > 0 && top < need)
        top = std::ceil(need / (10 * factor)) * 10 * factor;
    Axis& left = chart.left();
    left.grid = true;
    left.title = QStringLiteral("Cylinder pressure (") + input.pressureUnit + QStringLiteral(")");
    left.setRange(0, top);
    left.increment = (top / factor > 160 ? 10 : 5) * factor;
    left.minorTickCount = 4;
    left.logarithmic = false;

    Axis& right = chart.right();
    // The right axis's range is always set, but it is shown only for the two fuel kinds.
    right.visible = kind == PressureKind::Fuel || kind == PressureKind::AngleAndFuel;
    right.grid = true;
    right.title = QStringLiteral("Fuel pressure (") + input.pressureUnit + QStringLiteral(")");
    right.setRange(0, 5 * top);
    right.increment = 5 * left.increment;
    right.minorTickCount = 4;
    right.logarithmic = false;

    setCurveBottomAxis(kind, input, chart.bottom());
}

PressureDrawing drawPressureDiagram(PressureKind kind, const PressureDiagramInput& input, bool setAxes,
                                    bool tdcMode, Chart& chart, calc::ErrorSink& log) {
    PressureDrawing drawing;
    // The chart is cleared even when the p-V diagram then returns without drawing.
    chart.removeAllSeries();
    const PressureCurveContext& context = input.context;
    const double factor = context.pressureFactor;
    if (kind == PressureKind::Volume && platform::rtl::Round(context.type.CylStroke) == 0) {
        drawing.noStroke = true;
        log.logError(
            kUnit, kRoutine,
            QStringLiteral("The p-V diagram cannot be drawn: the engine type's cylinder stroke is 0. "
                           "Enter the stroke of the engine type in system set-up."),
            1);
        return drawing;
    }
    double P = 0, F = 0;
    const CurveChoice cylinder{hasCylinderCurve(kind), input.FilterActivated, hasFuelCurve(kind),
                               uint8_t(tdcMode ? 2 : 0)};
    for (const PressureRow& r : input.cylinders) {
        // The cylinder peak is the larger of PCylMax and Pcomp; the fuel peak is counted only when
        // fuel was measured.
        P = std::max(P, std::max(r.PCylMax, r.Pcomp) * factor);
        if (input.WithFuel)
            F = std::max(F, r.FuelMax * factor);
        PressureCurveLists curve = curvesOf(kind, input, r, cylinder, drawing, log);
        // In TDC mode tdcMode is also the alwaysCompression argument, so every cylinder shows its
        // compression fit.
        AddPressureCurveSeries(kind, chart, r.row.CylinderNo, std::nullopt, tdcMode, curve, false, context);
    }
    if (!tdcMode) {
        const int c = input.firstCylinder;
        CurveChoice mean = cylinder;
        mean.filtered = false;
        PressureCurveLists curve = curvesOf(kind, input, input.mean, mean, drawing, log);
        // With firstCylinder 1, the mean gets 100, the reference 200, the exhaust gate 300 and the
        // inlet gate 400. The mean always uses the unfiltered curve.
        AddPressureCurveSeries(kind, chart, c + 99, QStringLiteral("Eng.mean"), false, curve, false, context);
        if (kind == PressureKind::LightSpring) {
            // The valve-event series get empty lists, so they hold only their gates.
            PressureCurveLists none;
            if (context.exhaustValveOpen != 0)
                AddPressureCurveSeries(kind, chart, c + 299, QStringLiteral("Exh. valve open"), false, none,
                                       false, context);
            if (context.inletValveOpen != 0)
                AddPressureCurveSeries(kind, chart, c + 399, QStringLiteral("Inl. valve open"), false, none,
                                       false, context);
        }
        if (const std::optional<PressureReference>& ref = input.reference) {
            // The reference adds only its PCylMax to the pressure peak, and its fuel peak only
            // when it was measured with fuel.
            P = std::max(P, ref->mean.PCylMax * factor);
            if (ref->WithFuel)
                F = std::max(F, ref->mean.FuelMax * factor);
            CurveChoice choice = mean;
            // The light-spring diagram lists the reference without a curve.
            choice.cylinder = kind != PressureKind::Fuel && kind != PressureKind::LightSpring;
            PressureCurveLists refCurve = curvesOf(kind, input, ref->mean, choice, drawing, log);
            AddPressureCurveSeries(kind, chart, c + 199, QStringLiteral("Ref.data"), false, refCurve, false,
                                   context);
        }
    }
    // Without setAxes the chart keeps the axes it already has.
    if (setAxes)
        setPressureAxes(kind, input, P, F, chart);
    return drawing;
}

PressureDrawing drawOverlayCurves(PressureKind kind, const PressureDiagramInput& input,
                                  const QList<int>& order, const std::vector<OverlaySet>& sets, Chart& chart,
                                  calc::ErrorSink& log) {
    PressureDrawing drawing;
    chart.removeAllSeries();
    const int n = int(order.size());
    const double factor = input.context.pressureFactor;
    const CurveChoice choice{hasCylinderCurve(kind), input.FilterActivated, hasFuelCurve(kind), 0};
    double P = 0;
    for (const OverlaySet& set : sets) {
        PressureCurveContext context = input.context;
        context.measureKey = set.measureKey;
        for (int position = 0; position < n; ++position) {
            // With 6 positions, a set at position 2 and order[3] equal to 4, the series number is
            // 16 and its title is "#4_" followed by the set's date text.
            const int seriesNo = n * set.position + order[position];
            const QString title = QStringLiteral("#%1_").arg(position + 1) + set.dateText;
            const std::size_t before = chart.series().size();
            PressureCurveLists curve;
            // The set's cylinder list needs an entry for every position; an empty entry draws a
            // series without points.
            const std::optional<PressureRow>& row = set.cylinders.at(std::size_t(position));
            if (row) {
                P = std::max(P, row->PCylMax * factor);
                curve = curvesOf(kind, input, *row, choice, drawing, log);
            }
            // Each set smooths its curves by its own data set key, and every overlay series is
            // drawn thin.
            AddPressureCurveSeries(kind, chart, seriesNo, title, false, curve, true, context);
            // When no series was added, for example in a fuel diagram of a row without fuel, a
            // pointless fuel series still keeps a legend entry for the position.
            if (chart.series().size() == before) {
                // No fuel curve: its series all the same, without points.
                platform::chart::Series& empty =
                    chart.addSeries(platform::chart::SeriesKind::FastLine,
                                    QStringLiteral("Fuel_Angle_%1").arg(seriesNo), title);
                empty.tag = seriesNo;
                empty.verticalAxis = platform::chart::AxisId::Right;
            }
        }
    }
    Axis& left = chart.left();
    left.logarithmic = false;
    left.increment = 0;
    left.title = QStringLiteral("Cylinder pressure (") + input.pressureUnit + QStringLiteral(")");
    // The pressure peak plus 3 percent sets the top, so 150 gives 154.5; with no rows the axis is
    // left automatic.
    if (P > 0)
        left.setRange(0, P + P * 0.03);
    else
        left.automatic = true;
    Axis& right = chart.right();
    // Unlike setPressureAxes, the overlay shows the right axis only for the fuel diagram.
    right.visible = kind == PressureKind::Fuel;
    right.automatic = true;
    right.increment = 0;
    right.title = QStringLiteral("Fuel pressure (") + input.pressureUnit + QStringLiteral(")");
    setCurveBottomAxis(kind, input, chart.bottom());
    return drawing;
}

} // namespace qvnw
