#include "app/views/PressureChartRules.h"

#include "platform/chart/ChartWidget.h"

namespace qvnw {

void installPressureChartRules(platform::chart::ChartWidget& chart) {
    using platform::chart::ChartWidget;
    chart.setZoomEnabled(true);
    chart.setCrossHairEnabled(true);
    // The widget keeps the step from before the zoom and restores it on undo.
    QObject::connect(&chart, &ChartWidget::zoomed, &chart, [&chart] {
        chart.chart().bottom().increment = 0;
        chart.chartChanged();
    });
    QObject::connect(&chart, &ChartWidget::resized, &chart, [&chart] {
        platform::chart::Chart& c = chart.chart();
        const double step = 5 * c.left().increment;
        if (c.right().increment == step)
            return;
        c.right().increment = step;
        chart.chartChanged();
    });
}

} // namespace qvnw
