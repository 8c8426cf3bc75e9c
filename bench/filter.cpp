// The filter plug-in's cost. Filtering one cylinder of 4,096 samples (target: at most 0.2 ms), beside the
// FFT pair it is built on and its numeric part alone, so the share of the curve text shows; the data module
// the plug-in makes for every call and one whole call. Then an engine of 6 cylinders recalculated with
// filtering on at 100 and 1,000 data sets against the same without filtering (the floor), with the ratios
// printed beside their targets.

#include "app/measure/QVNW_Recalc.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/db/Table.h"
#include "platform/fft/RealFft.h"
#include "plugins/QVNFilter/FFTwrapper.h"
#include "plugins/QVNFilter/QVNFilter_DataModule.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "plugins/QVNFilter/QVNFilter_Main.h"
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

using platform::db::Table;

// A four-stroke cycle of 4,096 samples: a firing pulse at TDC with noise far above the cut-off on it.
std::vector<double> fourStrokeCurve() {
    constexpr int n = 4096;
    std::vector<double> curve(n);
    for (int t = 0; t < n; ++t) {
        const double x = (t - 1024) / 60.0;
        curve[t] = 5 + 120 * std::exp(-x * x) + 0.4 * std::sin(2 * std::numbers::pi * 700 * t / n);
    }
    return curve;
}

void BM_FilterCylinder4096(benchmark::State& state) {
    const std::vector<double> curve = fourStrokeCurve();
    for (auto _ : state)
        benchmark::DoNotOptimize(qvnfilter::FilterCurve(curve, 4, 500, 180, qvnfilter::FilterSettings{}));
}
BENCHMARK(BM_FilterCylinder4096)->Unit(benchmark::kMicrosecond);

// The same without the curve text: alignment, transforms, response and window.
void BM_FilterCylinder4096Numbers(benchmark::State& state) {
    const std::vector<double> curve = fourStrokeCurve();
    for (auto _ : state) {
        qvnfilter::TFFTDatablock block(4096);
        block.SetFourStroke(true);
        const qvnfilter::FilterPosition at = qvnfilter::FillDataset(block, curve, 500, 180);
        block.Transform();
        qvnfilter::DoConvolution(block, at, 300, 20);
        block.InverseTransform();
        qvnfilter::ReplaceRawDataWithFiltered(block, at, -20, 45);
        benchmark::DoNotOptimize(block.Filtered.data());
    }
}
BENCHMARK(BM_FilterCylinder4096Numbers)->Unit(benchmark::kMicrosecond);

// What the filter is built on: one forward and one inverse transform of 4,096 samples with its set-up.
void BM_RealFftPair4096(benchmark::State& state) {
    std::vector<float> in(4096, 1.0f), spectrum(4096), out(4096);
    for (auto _ : state) {
        platform::fft::RealFft fft(4096);
        fft.forward(in.data(), spectrum.data());
        fft.inverse(spectrum.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RealFftPair4096)->Unit(benchmark::kMicrosecond);

constexpr int kEngineNo = 1;
constexpr int kCylinders = 6;

// A vessel with one six-cylinder engine and data sets of the fake datalogger's default curves.
class World {
public:
    explicit World(int dataSets) {
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), root_.dataDir());
        dm.DM_QVNWCreate();
        dm.FirstGenDatalogger = true;
        Table& types = dm.TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString("6S50");
            types.FieldByName("Layout").setAsString("In-Line");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(kCylinders);
            types.FieldByName("FiringOrder").setAsString("1-5-3-4-2-6");
            types.FieldByName("CylDiameter").setAsFloat(500);
            types.FieldByName("CylStroke").setAsFloat(2000);
            types.FieldByName("ConnectingRod").setAsFloat(2400);
            types.FieldByName("MCRPower").setAsFloat(9960);
            types.FieldByName("MCRRpm").setAsFloat(108);
            types.FieldByName("EarlyIgnPoint").setAsBoolean(true);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        Table& engines = dm.TBL_Engines;
        platform::db::appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(kEngineNo);
            engines.FieldByName("Name").setAsString("Main engine");
            engines.FieldByName("EngineType").setAsString("6S50");
            engines.FieldByName("ShaftPowerInputDriver").setAsString("None");
            engines.FieldByName("TDCOffsets")
                .setAsString("47.80\r\n167.80\r\n287.80\r\n227.80\r\n347.80\r\n107.80");
        });
        std::vector<QVariantMap> rows;
        for (int c = 1; c <= kCylinders; ++c)
            rows.push_back(ventrix::fakes::cylinderFields(c));
        Table& mean = dm.TBL_Mean;
        Table& meas = dm.TBL_Measure;
        for (int key = 1; key <= dataSets; ++key) {
            platform::db::appendAndPost(mean, [&] {
                mean.FieldByName("MeasureKey").setAsInteger(key);
                mean.FieldByName("EngineNo").setAsInteger(kEngineNo);
                mean.FieldByName("Cylinders").setAsString("1..6");
                mean.FieldByName("MeasureDate").setAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
                mean.FieldByName("MeasureTime").setAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            });
            for (int c = 1; c <= kCylinders; ++c)
                platform::db::appendAndPost(meas, [&] {
                    meas.FieldByName("MeasureKey").setAsInteger(key);
                    meas.FieldByName("CylinderNo").setAsInteger(c);
                    for (auto it = rows[c - 1].cbegin(); it != rows[c - 1].cend(); ++it)
                        if (meas.FindField(it.key()))
                            meas.FieldByName(it.key()).setValue(it.value());
                });
        }
    }
    ~World() { dm.DM_QVNWDestroy(); }

    void setFiltering(bool on) {
        platform::db::editAndPost(dm.TBL_Engines,
                                  [&] { dm.TBL_Engines.FieldByName("FilterActivated").setAsBoolean(on); });
    }
    // Milliseconds of one recalculation of the engine.
    double recalculate() {
        QElapsedTimer timer;
        timer.start();
        qvnw::RecalculateEngine(dm, kEngineNo, false);
        return double(timer.nsecsElapsed()) / 1e6;
    }

    ventrix::bench::BenchRoot root_;
    qvnw::TDM_QVNW dm;
};

// The recalculation of an engine with filtering on against the same recalculation without it (the floor),
// at 100 and at 1,000 data sets. Each size is recalculated several times, with and without filtering by
// turns, and the fastest of each is taken, so a busy machine weighs on both alike. Targets: with the
// filter at most 1.5 times the floor; the cost per data set at 1,000 sets at most 1.2 times that at 100.
void BM_RecalculateEngineWithFilter(benchmark::State& state) {
    // Five by turns: on a shared machine a burst of other work can slow three runs of one kind in a row.
    constexpr int kRuns = 5;
    struct PerSet {
        double filtered = 0, plain = 0;
    };
    const auto measure = [](int sets) {
        World world(sets);
        PerSet best{1e300, 1e300};
        for (int run = 0; run < kRuns; ++run) {
            world.setFiltering(true);
            best.filtered = std::min(best.filtered, world.recalculate() / sets);
            world.setFiltering(false);
            best.plain = std::min(best.plain, world.recalculate() / sets);
        }
        return best;
    };
    PerSet small, large;
    for (auto _ : state) {
        small = measure(100);
        large = measure(1000);
        // The reported time is one data set's recalculation with the filter, at 1,000 sets (ms -> s).
        state.SetIterationTime(large.filtered / 1000.0);
    }
    state.counters["ms_per_set_100"] = small.filtered;
    state.counters["floor_ms_per_set_100"] = small.plain;
    state.counters["ratio_to_floor_100"] = small.filtered / small.plain;
    state.counters["ms_per_set_1000"] = large.filtered;
    state.counters["floor_ms_per_set_1000"] = large.plain;
    state.counters["ratio_to_floor_1000"] = large.filtered / large.plain;
    state.counters["ratio_to_floor_target"] = 1.5;
    state.counters["per_set_1000_to_100"] = large.filtered / small.filtered;
    state.counters["per_set_1000_to_100_target"] = 1.2;
    std::printf(
        "recalculation with the filter: %.2f x the floor at 100 sets, %.2f x at 1,000 (target at most "
        "1.5); per data set at 1,000 sets %.2f x that at 100 (target at most 1.2)\n",
        small.filtered / small.plain, large.filtered / large.plain, large.filtered / small.filtered);
}
BENCHMARK(BM_RecalculateEngineWithFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The data module the plug-in makes for every call: its four tables opened on a vessel.
void BM_FilterDataModule(benchmark::State& state) {
    World world(100);
    for (auto _ : state) {
        qvnfilter::TDM_QVNFilter dm;
        benchmark::DoNotOptimize(dm.TBL_Measure.Active());
    }
}
BENCHMARK(BM_FilterDataModule)->Unit(benchmark::kMicrosecond);

// One call of the plug-in's work on a stored cylinder: its data module, the rows it reads, the filter and
// the filtered curve it writes.
void BM_FilterPluginCall(benchmark::State& state) {
    World world(100);
    int key = 0;
    for (auto _ : state) {
        key = key % 100 + 1;
        benchmark::DoNotOptimize(qvnfilter::Filter_FilterCylinder(key, 3).ok);
    }
}
BENCHMARK(BM_FilterPluginCall)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
