// Start-up to the shown main window: the main data module's creation (registry, folders, every table of
// mode 0), the main window's creation steps (placement, menus, Corvel's data module) and its first paint,
// on an empty vessel and on a vessel with 10,000 stored data sets (six cylinder rows each). The last line
// printed is "ratio start 10000/empty = <x>": the start should not grow with the data the vessel holds.
//
// Data sets: 10,000 by default; "--sets=N" or MAIN_WINDOW_SETS=N for a quick run.

#include "app/main/QVNW_Main.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/SilentResponder.h"
#include "common/Corvel_DM.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/TableFile.h"
#include "platform/os/Registry.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

int setCount = 10000;

using ventrix::bench::SilentResponder;

// A vessel in a temporary folder: the tables of mode 0, one engine and `sets` data sets.
class Vessel {
public:
    explicit Vessel(int sets) {
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), dataDir());
        {
            qvnw::TDM_QVNW dm;
            dm.DM_QVNWCreate();
        }
        fill(sets);
    }
    QString dataDir() const { return root_.dataDir(); }

private:
    // One transaction per file: a durable commit per row would take the bench's time, not the start's.
    void fill(int sets) {
        using platform::db::Connection;
        Connection engines =
            Connection::open(platform::db::resolveTablePath(dataDir(), ventrix::schema::kEnginesTable));
        engines.execute("INSERT INTO Engines (IDNumber, Name, EngineType) VALUES (1, 'ME', 'Inline6')");
        Connection types =
            Connection::open(platform::db::resolveTablePath(dataDir(), ventrix::schema::kEngineTypesTable));
        types.execute("INSERT INTO EngineTypes (Name, NoOfCylinders, Stroke, TrendRPMLimit, NumRevs, "
                      "PointPSegMultRpmPulsePRev) VALUES ('Inline6', 6, 2, 40, 10, 2048)");
        Connection mean =
            Connection::open(platform::db::resolveTablePath(dataDir(), ventrix::schema::kMeanDataTable));
        mean.execScript("BEGIN");
        for (int key = 1; key <= sets; ++key)
            mean.execute("INSERT INTO MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, MeasureTime, "
                         "MeanPmi, MeanRPM, Reference, WithFuel) VALUES (?, 1, '6', ?, ?, 17.5, 92.0, 0, 0)",
                         {key, QDate(2020, 1, 1).addDays(key / 4).toString(Qt::ISODate),
                          QTime(6 * (key % 4), 0).toString("HH:mm:ss.zzz")});
        mean.execScript("COMMIT");
        Connection meas =
            Connection::open(platform::db::resolveTablePath(dataDir(), ventrix::schema::kMeasDataTable));
        meas.execScript("BEGIN");
        for (int key = 1; key <= sets; ++key)
            for (int cylinder = 1; cylinder <= 6; ++cylinder)
                meas.execute(
                    "INSERT INTO MeasData (MeasureKey, CylinderNo, Pmi, RPM) VALUES (?, ?, 17.5, 92.0)",
                    {key, cylinder});
        meas.execScript("COMMIT");
    }

    ventrix::bench::BenchRoot root_;
};

void startToShownWindow(benchmark::State& state, int sets) {
    Vessel vessel(sets);
    SilentResponder silent;
    platform::ui::ScopedResponder responder(silent);
    for (auto _ : state) {
        auto dm = std::make_unique<qvnw::TDM_QVNW>();
        dm->DM_QVNWCreate();
        {
            qvnw::TFRM_QVNMain window(*dm);
            window.FormCreate();
            qvnw::ShowMainWindowForMode(window, dm->isOfficeMode());
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window.windowTitle());
        }
        dm->DM_QVNWDestroy();
    }
    state.counters["sets"] = sets;
}

void BM_StartEmptyVessel(benchmark::State& state) {
    startToShownWindow(state, 0);
}
void BM_StartStoredDataSets(benchmark::State& state) {
    startToShownWindow(state, setCount);
}
BENCHMARK(BM_StartEmptyVessel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartStoredDataSets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    if (const QByteArray env = qgetenv("MAIN_WINDOW_SETS"); !env.isEmpty())
        setCount = env.toInt();
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--sets=", 7) == 0) {
            setCount = std::atoi(argv[i] + 7);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Vesk");
    QApplication::setApplicationName("Ventrix");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ventrix::bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double empty = reporter.realTime["BM_StartEmptyVessel"] * 1e3;
    const double stored = reporter.realTime["BM_StartStoredDataSets"] * 1e3;
    if (empty > 0 && stored > 0)
        std::printf("start empty=%.2f ms stored(%d sets)=%.2f ms\nratio start %d/empty = %.3f\n", empty,
                    setCount, stored, setCount, stored / empty);
    return 0;
}
