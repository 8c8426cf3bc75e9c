#pragma once
// The sensor test's charts on the chart layer: the speed pulses' deviations, the cylinder and fuel signals
// against crank angle and the oscilloscope of the speed pick-up. Plain chart models: the window shows them,
// the chart report draws copies.

#include "platform/chart/ChartModel.h"

#include <QStringList>
#include <vector>

namespace rt6000 {

// "Pulse deviations": bars "OK" and "Not OK", the blue limit lines, left axis -1 to 1 "Deviation
// (degrees)", bottom "Rpm pulse", no legend.
platform::chart::Chart makePulseChart();
// The bars from x 1 (red beyond +-Tolerance, green within) and the limits from 1 to the number of bars + 1.
void drawPulseDeviations(platform::chart::Chart& chart, const std::vector<float>& bars, double Tolerance);

// Chart_Cyl: black, bottom axis -181 to 181 "degrees", left 0 to 2.5 "Volt (V)", legend at the bottom.
platform::chart::Chart makeCylinderChart();
// The bottom axis of a chart the user has not zoomed: -361 to 360 for a four-stroke engine, else -181 to 181.
void setCylinderAxis(platform::chart::Chart& chart, int Stroke);
// Chart_Osc: black, bottom axis 0 to 360 "degrees", left -5.5 to 5.5 "Volt (V)", legend at the bottom.
platform::chart::Chart makeOscilloscopeChart();

// PlotSignal: a new fast line of pen width 2, after removing every series unless it is the fuel signal of
// the cylinder chart. The oscilloscope's "RPM" ("RPM Signal", lime) at x = k x 360 / points and
// y = (sample + offset) x 4; else "Cylinder" ("Cylinder Signal", red) or "Fuel" ("Fuel Signal", green) at
// x = angle k and y = sample + offset. Samples and angles are number texts.
void PlotSignal(platform::chart::Chart& chart, bool oscilloscope, const QStringList& samples,
                const QStringList& angles, double offset, bool fuel);
// AddOscLevelLine: a level across the oscilloscope's revolution, pen width 2.
void AddOscLevelLine(platform::chart::Chart& chart, const QString& name, const QString& title,
                     const QColor& colour, Qt::PenStyle style, double level);
// The oscilloscope's levels: the trigger (red, solid, 1.0) and the recommended level (yellow, dotted, 2.5).
void addOscilloscopeLevels(platform::chart::Chart& chart);

// The chart as the chart report prints it: a copy with the series renamed "QR" + name, the title as one
// black line, black axis texts, white background.
platform::chart::Chart reportCopy(const platform::chart::Chart& chart, const QString& title);

} // namespace rt6000
