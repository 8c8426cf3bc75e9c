#pragma once
// How the pressure chart of the main window behaves under the mouse: a zoom lets the crank-angle axis pick
// its own steps (undoing the zoom gives the step back), the right axis steps five times the left one, and a
// cross hair follows the mouse inside the plot.

namespace platform::chart {
class ChartWidget;
}

namespace qvnw {

void installPressureChartRules(platform::chart::ChartWidget& chart);

} // namespace qvnw
