// Drawing charts with the chart layer against Qt's own QPainter::drawPolyline of the same points, which is
// the lower bound for drawing those lines at all (it does no axes, labels, legend or mapping).
//
// Cylinder diagram: 12 cylinder curves of 7,200 points (a tenth of a degree over 720 degrees) and 12 fuel
// curves on the right axis, into a 1600 x 1000 image; target under 30 ms.
// Trend: one line of 10,000 points over a date axis into the same image; target under 10 ms.
// Each chart benchmark reports its target as the counter target_ms; after the report, its ratio to the
// matching Qt benchmark (the floor) is printed beside the target of at most 1.5.

#include "bench/PolylineBaseline.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/chart/ChartRender.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace platform::chart;

constexpr int imageWidth = 1600;
constexpr int imageHeight = 1000;
constexpr int cylinders = 12;
constexpr int curvePoints = 7200;
constexpr int trendPoints = 10000;

Chart cylinderChart() {
    Chart c;
    for (int cyl = 1; cyl <= cylinders; ++cyl) {
        Series& s =
            c.addSeries(SeriesKind::FastLine, QString("Cyl_Angle_%1").arg(cyl), QString("Cyl. %1").arg(cyl));
        s.points.reserve(curvePoints);
        for (int i = 0; i < curvePoints; ++i) {
            const double a = -360 + i * 0.1;
            s.addXY(a, 15 + (120 + cyl) * std::exp(-std::pow((a - cyl) / 30, 2)) + 0.3 * std::sin(i * 0.37));
        }
    }
    for (int cyl = 1; cyl <= cylinders; ++cyl) {
        Series& s =
            c.addSeries(SeriesKind::FastLine, QString("Fuel_Angle_%1").arg(cyl), QString("Fuel %1").arg(cyl));
        s.verticalAxis = AxisId::Right;
        s.points.reserve(curvePoints);
        for (int i = 0; i < curvePoints; ++i) {
            const double a = -360 + i * 0.1;
            s.addXY(a, (650 + cyl) * std::exp(-std::pow((a + 3 - cyl * 0.2) / 8, 2)));
        }
    }
    c.left().setRange(0, 160);
    c.left().increment = 10;
    c.left().minorTickCount = 4;
    c.left().title = "Cylinder pressure (bar)";
    c.right().visible = true;
    c.right().setRange(0, 800);
    c.right().increment = 50;
    c.right().title = "Fuel pressure (bar)";
    c.bottom().setRange(-360, 360);
    c.bottom().increment = 45;
    c.bottom().minorTickCount = 4;
    c.bottom().title = "Crank angle (deg)";
    return c;
}

Chart trendChart() {
    Chart c;
    Series& s = c.addSeries(SeriesKind::FastLine, "Cyl_1", "Cyl. #1");
    s.points.reserve(trendPoints);
    const double start = toChartDate(QDateTime(QDate(2015, 1, 1), QTime()));
    for (int i = 0; i < trendPoints; ++i)
        s.addXY(start + i * 0.25, 120 + 8 * std::sin(i * 0.01) + 2 * std::sin(i * 0.7));
    c.bottom().dateTime = true;
    c.left().title = "(bar)";
    return c;
}

QImage canvas() {
    return QImage(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
}

// Charts are built per run, not at registration: a chart's fonts need the application.
using Build = Chart (*)();

void renderChart(benchmark::State& state, Build build, double targetMs) {
    const Chart chart = build();
    QImage image = canvas();
    for (auto _ : state) {
        QPainter p(&image);
        render(p, chart, QRectF(0, 0, imageWidth, imageHeight));
        p.end();
        benchmark::ClobberMemory();
    }
    state.counters["target_ms"] = targetMs;
}

// The same lines as the chart draws them, already in device coordinates, straight to drawPolyline.
void qtPolylines(benchmark::State& state, Build build) {
    QImage image = canvas();
    ventrix::bench::drawChartPolylines(state, build(), image);
}

BENCHMARK_CAPTURE(renderChart, Cylinders, cylinderChart, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtPolylines, Cylinders, cylinderChart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderChart, Trend, trendChart, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtPolylines, Trend, trendChart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv,
                                     {{"renderChart/Cylinders", "qtPolylines/Cylinders", 1.5},
                                      {"renderChart/Trend", "qtPolylines/Trend", 1.5}});
}
