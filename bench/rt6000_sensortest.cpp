// The RT6000 sensor test's own work in one logging, without the serial line: the analog channels of the
// portable datalogger with the simulator check and the grid's cells, the speed pulses of a 60-pulse
// flywheel with the numerical page and the bar chart, and the cylinder signal's angles and curve from 1024
// samples. Target: each under 1 ms (counter target_ms).
//
// Redrawing the oscilloscope (4,096 samples with its two levels into an 800 x 500 image) against Qt's bare
// drawPolyline of the same points: the ratio to that floor is printed after the report, target at most 1.5.

#include "bench/PolylineBaseline.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/chart/ChartRender.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace rt6000;

void portableLogging(benchmark::State& state) {
    SensorChannels channels;
    for (SensorChannel& c : channels)
        resetSimulator(c);
    int n = 0;
    for (auto _ : state) {
        const float high = (++n % 2) ? 1.46f : 0.1f;
        const float values[] = {high, high + 1.0f, 0.4f, 2.1818f, 2.2727f, 0.4545f};
        for (size_t c = 0; c < channels.size(); ++c)
            addReading(channels[c], values[c]);
        supplyPhysicals(channels);
        classifySimulator(channels[0], kCylinderStepSim);
        classifySimulator(channels[1], kFuelStepSim);
        QStringList cells;
        for (const SensorChannel& c : channels)
            for (int row = 1; row <= 8; ++row)
                cells << analogCell(c, row);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["target_ms"] = 1;
}

void speedLogging(benchmark::State& state) {
    QStringList angles{"3.02", "2.98"};
    for (int j = 2; j <= 60; ++j)
        angles << QString::number(6.0 + 0.05 * std::sin(j), 'f', 2);
    SpeedTest test;
    platform::chart::Chart chart = makePulseChart();
    for (auto _ : state) {
        addSpeedLogging(test, 60, 50, 1.0, 100.5, angles);
        drawPulseDeviations(chart, test.bars, 1.0);
        benchmark::DoNotOptimize(test.grid);
    }
    state.counters["target_ms"] = 1;
}

void cylinderLogging(benchmark::State& state) {
    QStringList samples;
    for (int k = 0; k < 1024; ++k)
        samples << QString::number(0.3 + 2.0 * std::exp(-std::pow((k - 530) / 40.0, 2)), 'f', 4);
    platform::chart::Chart chart = makeCylinderChart();
    for (auto _ : state) {
        const QStringList angles = cylinderAngles(samples, 2);
        PlotSignal(chart, false, samples, angles, 0, false);
        benchmark::DoNotOptimize(chart);
    }
    state.counters["target_ms"] = 1;
}

constexpr int kWidth = 800;
constexpr int kHeight = 500;

platform::chart::Chart oscilloscope() {
    platform::chart::Chart chart = makeOscilloscopeChart();
    QStringList samples;
    for (int k = 0; k < 4096; ++k)
        samples << QString::number(std::fmod(k * 61.0 / 4096, 1.0) < 0.45 ? 2.1 : 1.25, 'f', 4);
    PlotSignal(chart, true, samples, {}, -1.25, false);
    addOscilloscopeLevels(chart);
    return chart;
}

void renderOscilloscope(benchmark::State& state) {
    const platform::chart::Chart chart = oscilloscope();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        platform::chart::render(p, chart, QRectF(0, 0, kWidth, kHeight));
        p.end();
        benchmark::ClobberMemory();
    }
}

void qtPolylines(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    ventrix::bench::drawChartPolylines(state, oscilloscope(), image);
}

BENCHMARK(portableLogging)->Unit(benchmark::kMicrosecond);
BENCHMARK(speedLogging)->Unit(benchmark::kMicrosecond);
BENCHMARK(cylinderLogging)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderOscilloscope)->Unit(benchmark::kMicrosecond);
BENCHMARK(qtPolylines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv, {{"renderOscilloscope", "qtPolylines", 1.5}});
}
