#pragma once
// The trend chart of trend and analysis, drawn from its grid without widgets: a line per cylinder over the
// data sets' dates, the mean line of true curves, the shop-test reference of the ISO-corrected pressures,
// the padded left axis; and the items of the tool window's chart list that show and hide single lines.

#include "app/trend/TrendGrid.h"
#include "app/views/PressureSeriesLists.h"
#include "platform/chart/ChartModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qvnw {

// The kind of the last drawing of the chart for a trend (1, 2 and 4 are the overlays' diagram kinds); the
// report titles its copy of the chart by it.
inline constexpr int kTrendDrawingKind = 6;

inline const QColor kShopTestColour = QColor(255, 255, 0);

struct TrendChartInput {
    bool relative = false;
    // Per data-set column of the grid: where its points stand on the date axis (chartDateOf its date and
    // time); NaN for a set without a date, whose points are left out.
    QList<double> times;
    QString unitText; // of the variable: the left axis reads "(" + unit + ")"
    std::function<QString(int crank)> displayId;
    // The shop-test reference per column (none where it gave no answer), when the variable has one.
    std::optional<QList<std::optional<double>>> shopTest;
};

// Empties the chart and draws the trend of cylinders first..last. The shop-test line widens the axis
// range; its gaps do not. The date axis always has labels: dates a day apart at the least, or, when the
// sets lie within two days, dates with the time of day.
void drawTrendChart(const TrendGrid& grid, int first, int last, const TrendChartInput& input,
                    platform::chart::Chart& chart);

// The trend's chart-list items (each with the one series it shows or hides): "Cyl. #" + the display
// identifier per cylinder line, and "Mean" for true curves. The shop-test line has none: it stays shown.
QList<ChartListItem> trendChartItems(const platform::chart::Chart& chart,
                                     const std::function<QString(int crank)>& displayId);

} // namespace qvnw
