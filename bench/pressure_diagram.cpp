// The pressure diagram of a 12-cylinder set with fuel and a reference data set, 3,600 samples a curve:
// the curves computed afresh from the raw samples (crank geometry, conversion), the series and axes built,
// and the chart drawn into a 1600 x 1000 image; target under 50 ms (counter target_ms). Beside it Qt's
// bare drawPolyline of the same points, the lower bound for drawing those lines at all.

#include "app/views/PressureDiagram.h"
#include "bench/PolylineBaseline.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/chart/ChartRender.h"
#include "tests/app/views/PressureDiagramFixture.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace platform::chart;

constexpr int imageWidth = 1600;
constexpr int imageHeight = 1000;
constexpr int cylinders = 12;
constexpr int samples = 3600;

class NoLog : public qvnw::calc::ErrorSink {
public:
    void logError(const QString&, const QString&, const QString&, uint8_t, const QString&,
                  const QString&) override {
        throw std::runtime_error("unexpected error-log row");
    }
    void beep() override {}
};

qvnw::PressureRow row(int cyl, double peak) {
    std::vector<double> p, f;
    for (int i = 0; i < samples; ++i) {
        const double a = -180 + i * 0.1;
        p.push_back(15 + peak * std::exp(-std::pow((a - cyl * 0.2) / 30, 2)));
        f.push_back((650 + cyl) * std::exp(-std::pow((a + 3) / 8, 2)));
    }
    return qvnw::test::oneToOneRow(cyl, qvnw::test::memo(p), qvnw::test::memo(f, 1), 15 + peak, 650 + cyl);
}

qvnw::PressureDiagramInput twelveCylinders() {
    qvnw::PressureDiagramInput in = qvnw::test::twoStrokeInput(2400, 2700, true);
    for (int cyl = 1; cyl <= cylinders; ++cyl) {
        in.cylinders.push_back(row(cyl, 120 + cyl));
        in.context.displayIds[cyl] = QString::number(cyl);
    }
    in.mean = row(0, 126);
    qvnw::PressureReference ref;
    ref.mean = row(0, 118);
    ref.WithFuel = true;
    in.reference = ref;
    return in;
}

QImage canvas() {
    return QImage(imageWidth, imageHeight, QImage::Format_ARGB32_Premultiplied);
}

void BM_PressureDiagramDraw(benchmark::State& state) {
    const qvnw::PressureDiagramInput input = twelveCylinders();
    QImage image = canvas();
    NoLog log;
    for (auto _ : state) {
        Chart chart;
        qvnw::drawPressureDiagram(qvnw::PressureKind::AngleAndFuel, input, true, false, chart, log);
        QPainter p(&image);
        render(p, chart, QRectF(0, 0, imageWidth, imageHeight));
        p.end();
        benchmark::ClobberMemory();
    }
    state.counters["target_ms"] = 50;
}
BENCHMARK(BM_PressureDiagramDraw)->Unit(benchmark::kMillisecond);

// The same lines, already in device coordinates, straight to drawPolyline.
void BM_PressureDiagramQtPolylines(benchmark::State& state) {
    Chart chart;
    NoLog log;
    qvnw::drawPressureDiagram(qvnw::PressureKind::AngleAndFuel, twelveCylinders(), true, false, chart, log);
    QImage image = canvas();
    ventrix::bench::drawChartPolylines(state, chart, image);
}
BENCHMARK(BM_PressureDiagramQtPolylines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
