#include "app/trend/TrendChart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvnw {

using platform::chart::Chart;
using platform::chart::Series;
using platform::chart::SeriesKind;

namespace {

// AddTrendLineSeries: without a name a cylinder's line ("Cyl_" + number, thin), with one a line of that
// name and title (wide; the shop-test line yellow).
Series& addTrendLine(Chart& chart, const TrendLine& line, const QList<double>& times,
                     const std::function<QString(int)>& displayId, bool named) {
    Series& s = chart.addSeries(SeriesKind::FastLine, line.name,
                                named ? line.name : QStringLiteral("Cyl. ") + displayId(line.number));
    s.tag = line.number;
    s.penWidth = named ? 2 : 1;
    s.sortedX = false;
    if (line.name == QLatin1String("ShopTestRef"))
        s.colour = kShopTestColour;
    s.points.reserve(std::size_t(line.values.size()));
    for (int c = 0; c < line.values.size(); ++c) {
        const double x = times.value(c, std::numeric_limits<double>::quiet_NaN());
        if (!std::isnan(x)) // a set without a date has no place on the axis
            s.addXY(x, line.values[c], line.labels.value(c));
    }
    return s;
}

// Sets that lie closer together than this show the time of day on the date axis.
constexpr double kShortSpanDays = 2.0;

double spanOf(const QList<double>& times) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (double x : times)
        if (!std::isnan(x)) {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    return high >= low ? high - low : 0.0;
}

} // namespace

void drawTrendChart(const TrendGrid& grid, int first, int last, const TrendChartInput& input, Chart& chart) {
    chart.removeAllSeries();
    TrendLines lines = trendLines(grid, input.relative, first, last);
    for (const TrendLine& line : lines.lines)
        addTrendLine(chart, line, input.times, input.displayId, line.name == QLatin1String("Mean"));
    double min = lines.min, max = lines.max;
    if (input.shopTest) {
        TrendLine reference{QStringLiteral("ShopTestRef"), last + 1, {}, {}};
        bool any = false;
        for (int c = 1; c < grid.columns(); ++c) {
            const std::optional<double> value = input.shopTest->value(c - 1);
            reference.labels << grid.cell(c, TrendGrid::dateRow());
            reference.values << value.value_or(std::numeric_limits<double>::quiet_NaN());
            any = any || value.has_value();
        }
        addTrendLine(chart, reference, input.times, input.displayId, true);
        if (any) {
            const auto [refMin, refMax] = minMaxOf(reference.values);
            min = std::min(min, refMin);
            max = std::max(max, refMax);
        }
    }
    platform::chart::Axis& bottom = chart.bottom();
    bottom.automatic = true;
    bottom.dateTime = true;
    if (spanOf(input.times) < kShortSpanDays) {
        // Within a day or two whole days would leave the axis without a label.
        bottom.labelFormat = QStringLiteral("dd.mm.yy hh:nn");
        bottom.increment = 0;
    } else {
        // Labels a day apart at the least: the labels show dates only.
        bottom.labelFormat = QStringLiteral("dd.mm.yy");
        bottom.increment = 1;
    }
    bottom.minorTickCount = 0;
    bottom.logarithmic = false;
    bottom.title.clear();
    bottom.labelFont.setPointSizeF(7);
    chart.right().visible = false;
    platform::chart::Axis& left = chart.left();
    left.logarithmic = false;
    left.increment = 0;
    left.labelFormat.clear();
    if (const auto range = paddedAxisRange(min, max))
        left.setRange(range->first, range->second);
    else
        left.automatic = true;
    left.title = QStringLiteral("(") + input.unitText + QStringLiteral(")");
}

QList<ChartListItem> trendChartItems(const Chart& chart, const std::function<QString(int)>& displayId) {
    QList<ChartListItem> items;
    for (int i = 0; i < int(chart.series().size()); ++i) {
        const Series& s = chart.series()[std::size_t(i)];
        if (s.name.contains(QLatin1String("Cyl")))
            items << ChartListItem{QStringLiteral("Cyl. #") + displayId(s.tag), {i}};
        else if (s.name.contains(QLatin1String("Mean")))
            items << ChartListItem{QStringLiteral("Mean"), {i}};
    }
    return items;
}

} // namespace qvnw
