// The measurement sequence's own cost: a 12-cylinder run against the fake datalogger and shaft-power
// plug-ins, without the calculation (replaced by nothing). The same run's plug-in work alone (the same
// entry points in the same order, the datalogger storing its curves into fresh rows of a scratch set, the
// shaft plug-in loaded, started, stopped and freed) is timed beside it in every iteration; the difference
// is the sequence's overhead: keys, rows, status calls, shaft values, pruning and filters. Reported per
// cylinder, in milliseconds (target: under 5 ms).
//
// Every post is durable when it returns, so on a disk each appended row costs the disk's flush time. The
// vessel lies in /dev/shm when it exists, where a flush costs nothing and the figure is the sequence's own
// work; VENTRIX_BENCH_DIR names another folder (a disk) to see what the flushes add there.

#include "app/measure/QVNW_Measure.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Table.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/pluginhost/PluginEntryPoints.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using platform::db::Table;

constexpr int kCylinders = 12;
constexpr int kEngineNo = 1;

// A vessel of its own under a temporary folder, with one 12-cylinder engine and the fake datalogger loaded.
class World {
public:
    World() {
        qunsetenv("VENTRIX_FAKE_TRACE");
        qunsetenv("VENTRIX_FAKE_SCRIPT");
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), root_.dataDir());

        dm.DM_QVNWCreate();
        dm.FirstGenDatalogger = true;
        platform::db::editAndPost(dm.TBL_General, [&] {
            dm.TBL_General.FieldByName("GeneralMaxRetries").setAsInteger(3);
            dm.TBL_General.FieldByName("NoOfDatasets").setAsInteger(1);
        });
        Table& types = dm.TBL_EngineTypes;
        platform::db::appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString("12LS50");
            types.FieldByName("Layout").setAsString("In-Line");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(kCylinders);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        Table& engines = dm.TBL_Engines;
        platform::db::appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(kEngineNo);
            engines.FieldByName("Name").setAsString("Main engine");
            engines.FieldByName("EngineType").setAsString("12LS50");
            engines.FieldByName("ShaftPowerInputDriver").setAsString("QVNShaftFake.dll");
            engines.FieldByName("TDCOffsets").setAsString("100.35");
        });
        if (!datalogger.load(QStringLiteral("QVNDLogFake.dll")))
            qFatal("The fake datalogger cannot be loaded: %s", qPrintable(datalogger.errorString()));
        datalogger.Datalogger_CreateDatamodule(true);
    }
    ~World() {
        datalogger.Datalogger_FreeDatamodule(true);
        datalogger.unload();
        dm.DM_QVNWDestroy();
    }

    void position() {
        dm.TBL_Engines.FindKey({kEngineNo});
        dm.TBL_EngineTypes.FindKey({QStringLiteral("12LS50")});
    }

    // Fresh cylinder rows of a scratch set, for the plug-in to fill as in a run.
    void scratchRows(int32_t key) {
        Table& meas = dm.TBL_Measure;
        meas.setFiltered(false);
        for (int c = 1; c <= kCylinders; ++c) {
            if (meas.FindKey({key, c}))
                platform::db::deleteOrRaise(meas);
            platform::db::appendAndPost(meas, [&] {
                meas.FieldByName("MeasureKey").setAsInteger(key);
                meas.FieldByName("CylinderNo").setAsInteger(c);
            });
        }
    }

    // The plug-in calls of one run, into the rows of data set key.
    void pluginWork(int32_t key) {
        const ShortString name = corvel::toShortString(QStringLiteral("Main engine"));
        const ShortString caption = corvel::toShortString(QStringLiteral("Calculating"));
        datalogger.DataLogger_PrepareMeasurement(kEngineNo, pmMeasurement, false, false, 0, 3);
        datalogger.DataLogger_Reset();
        datalogger.DataLogger_MeasureRPM(kEngineNo, 3);
        ventrix::ShaftPowerEntryPoints shaft;
        shaft.load(QStringLiteral("QVNShaftFake.dll"));
        ShortString fault{};
        shaft.SP_StartMeasure(&name, &fault);
        for (int c = 1; c <= kCylinders; ++c) {
            datalogger.DataLogger_Reset();
            datalogger.DataLogger_CheckSensorConnection(kEngineNo, c, c == 1 ? 0 : 2, false);
            datalogger.DataLogger_MeasureCylinder(kEngineNo, key, c, false);
            datalogger.DataLogger_CheckSensorConnection(kEngineNo, c, 3, false);
            datalogger.Datalogger_ShowStatus(&caption, &caption);
        }
        double power = 0, speed = 0;
        shaft.SP_StopMeasure(&name, &power, &speed);
        datalogger.DataLogger_FinishMeasurement();
        shaft.unload();
    }

    ventrix::bench::BenchRoot root_;
    qvnw::TDM_QVNW dm;
    ventrix::DataloggerEntryPoints datalogger;
};

void BM_MeasureSequenceOverheadPerCylinder(benchmark::State& state) {
    World world;
    qvnw::QVNW_Measure measure(world.dm, &world.datalogger);
    measure.setCalculation(
        {[](int, bool, uint8_t, const std::function<void()>& beforePass) { beforePass(); }, [] {}});
    double sequenceMs = 0, pluginMs = 0;
    for (auto _ : state) {
        world.position();
        QElapsedTimer timer;
        timer.start();
        if (!measure.MeasureCylData(1, kCylinders, false, false)) {
            state.SkipWithError("the run failed");
            break;
        }
        const double sequence = double(timer.nsecsElapsed()) / 1e6;

        // The plug-ins' share, into fresh rows as in the run.
        constexpr int32_t kScratchKey = -100;
        world.scratchRows(kScratchKey);
        timer.restart();
        world.pluginWork(kScratchKey);
        const double plugins = double(timer.nsecsElapsed()) / 1e6;

        sequenceMs += sequence;
        pluginMs += plugins;
        state.SetIterationTime(std::max(0.0, sequence - plugins) / kCylinders / 1000.0);
    }
    const double n = double(state.iterations()) * kCylinders;
    state.counters["run_ms_per_cyl"] = sequenceMs / n;
    state.counters["plugins_ms_per_cyl"] = pluginMs / n;
    state.counters["overhead_ms_per_cyl"] = (sequenceMs - pluginMs) / n;
}
BENCHMARK(BM_MeasureSequenceOverheadPerCylinder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
