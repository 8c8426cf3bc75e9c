#pragma once
// Where everything of a chart goes inside a rectangle, without painting: the plot area, each axis's range,
// ticks and label texts, the title and the legend. The renderer draws from it, the widget maps the mouse
// through it, and tests check it headless.
//
// Label steps: an axis's increment is the smallest step; the layout takes increment x 1, 2, 5, 10, 20, 50,
// ... (or, without increment, a step of 1, 2 or 5 times a power of ten) and the first one whose labels do not
// overlap. Logarithmic axes place the same linear tick list (60, 70, .., 120) at logarithmic positions. A
// range of zero span is drawn as one tick in the middle of the axis.

#include "platform/chart/ChartModel.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QPaintDevice;

namespace platform::chart {

struct Tick {
    double value = 0.0;
    double position = 0.0; // pixel coordinate along the axis (x for horizontal, y for vertical axes)
    QString label;
};

struct AxisLayout {
    AxisId id = AxisId::Left;
    bool shown = false; // drawn with ticks and labels
    bool logarithmic = false;
    double minimum = 0.0; // the range that maps onto the axis's length
    double maximum = 0.0;
    double step = 0.0;  // the label step taken; 0 for text labels and zero spans
    double start = 0.0; // pixel coordinate of minimum
    double end = 0.0;   // pixel coordinate of maximum
    std::vector<Tick> ticks;
    std::vector<double> minorTicks; // pixel coordinates
    QRectF titleArea;
    QFont titleFont; // the axis's title font, smaller where the title would not fit its side of the plot

    double toPixel(double value) const;
    double fromPixel(double pixel) const;
};

struct LegendEntry {
    int series = -1;
    QRectF rect;
    QString text;
};

struct ChartLayout {
    QRectF bounds;
    QRectF plot;
    QRectF titleArea;
    QFont titleFont; // the chart's title font, smaller where a title line would not fit the chart's width
    QRectF legendArea;
    std::vector<LegendEntry> legendEntries;
    std::array<AxisLayout, AxisCount> axes;
    double scale = 1.0; // device pixels per 1/96 inch: pens, points and gaps grow with it on a printer

    const AxisLayout& axis(AxisId id) const { return axes[static_cast<int>(id)]; }
    QPointF map(const Series& series, double x, double y) const;
};

// device: the paint device the layout is for (its resolution sizes the texts); none means the screen.
ChartLayout layoutChart(const Chart& chart, const QRectF& bounds, const QPaintDevice* device = nullptr);

// The range an axis shows: the manual range, or the extent of the visible series drawn against it (bars
// with their half-width around their x and from 0 up or down to their values).
std::pair<double, double> axisRange(const Chart& chart, AxisId id);

// The font lines of text are drawn in within `room` pixels of the device (none: the screen): the font
// itself when the widest line fits, otherwise the same font made smaller until it does (not below 4 points,
// where a line that still does not fit is cut).
QFont fitFont(const QFont& font, const QStringList& lines, double room, const QPaintDevice* device);

// A value as an axis labels it: its number format ("0.###" without one), or its date format ("dd.mm.yy"
// without one) on a date axis. axisNumberText always formats a number (a bar's value mark).
QString axisValueText(const Axis& axis, double value);
QString axisNumberText(const Axis& axis, double value);

// The rectangle a bar covers (in device coordinates).
QRectF barRect(const ChartLayout& layout, const Series& series, const DataPoint& point);

struct Hit {
    int series = -1;
    int point = -1;
};
// The bar or point under a position (the last drawn wins, as it lies on top); lines are not hit.
std::optional<Hit> hitTest(const Chart& chart, const ChartLayout& layout, const QPointF& position);

} // namespace platform::chart
