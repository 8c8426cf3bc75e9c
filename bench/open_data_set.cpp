// "Open data set" on a vessel whose one engine has 10,000 and then 100,000 data sets: the dialog made
// (its lists filled, the set open before highlighted), shown, its first screen drawn, and closed with Cancel
// (which opens that set again). The list shows one screen at a time, so the work should not grow with the
// vessel: after the report "ratio open/100000 / open/10000" is printed beside its target (at most 1.2).
// The vessel does not change between the openings, so the number of sets in the caption is the count kept
// for the file; the first opening after a change counts them in the index DataSetKeys (a few milliseconds
// for 100,000 sets).
//
// The sets are written with raw SQLite in one transaction before any clock runs. Each carries a mean pressure
// curve of 720 samples, as a measured set does, so the rows lie on as many pages as a real vessel's: a pass
// over every row costs what it would cost there. The newest set is the open one, as after a measurement. On
// a busy machine the instruction counts are steadier than the times (on one line):
//   valgrind --tool=callgrind --toggle-collect='*openOnce*' build/bin/bench_open_data_set
//       --benchmark_filter=open/100000 --benchmark_min_time=0.001

#include "app/QVNW_OpenDataSet.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "bench/RawInsert.h"
#include "bench/SilentResponder.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Table.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QCoreApplication>
#include <QDate>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCurveSamples = 720;

using ventrix::bench::SilentResponder;

// A vessel with one engine and `sets` data sets of it, one a reference set in every hundred, measured an
// hour apart; the newest is open.
class Vessel {
public:
    explicit Vessel(int sets) : sets_(sets) {
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), root_.dataDir());
        dm_.DM_QVNWCreate();
        using platform::db::appendAndPost;
        platform::db::Table& types = dm_.TBL_EngineTypes;
        appendAndPost(types, [&] {
            types.FieldByName("Name").setAsString("6S50");
            types.FieldByName("Layout").setAsString("In-Line");
            types.FieldByName("Stroke").setAsInteger(2);
            types.FieldByName("NoOfCylinders").setAsInteger(6);
            types.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        platform::db::Table& engines = dm_.TBL_Engines;
        appendAndPost(engines, [&] {
            engines.FieldByName("IDNumber").setAsInteger(1);
            engines.FieldByName("Name").setAsString("Main engine");
            engines.FieldByName("EngineType").setAsString("6S50");
        });
        fillSets(root_.dataDir() + QLatin1String(ventrix::schema::kMeanDataTable));
        dm_.TBL_Mean.Refresh();
        if (dm_.OpenDataSet(sets_) != qvnw::TDM_QVNW::DataSetOpening::Opened)
            throw std::runtime_error("the newest data set did not open");
    }

    int sets() const { return sets_; }
    qvnw::TDM_QVNW& dm() { return dm_; }

private:
    void fillSets(const QString& path) {
        QStringList samples;
        for (int i = 0; i < kCurveSamples; ++i)
            samples << QString::number(2.5 + 0.25 * (i % 97), 'f', 2);
        const QByteArray curve = samples.join(QStringLiteral("\r\n")).toUtf8();
        const QDateTime first(QDate(2010, 1, 1), QTime(0, 0));
        ventrix::bench::insertRows(
            path.toUtf8().constData(),
            "INSERT INTO \"MeanData\" (\"MeasureKey\", \"EngineNo\", \"Cylinders\", \"MeasureDate\", "
            "\"MeasureTime\", \"WithFuel\", \"Reference\", \"MeanRPM\", \"MeanPindACC\", \"Approved\", "
            "\"MeanCylinderRAW\") VALUES (?, 1, '6', ?, ?, 0, ?, ?, ?, 0, ?)",
            sets_, [&](sqlite3_stmt* st, int r) {
                const int key = r + 1;
                const QDateTime at = first.addSecs(3600LL * key);
                const QByteArray date = at.date().toString(Qt::ISODate).toUtf8();
                const QByteArray time = at.time().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
                sqlite3_bind_int(st, 1, key);
                sqlite3_bind_text(st, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, time.constData(), int(time.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 4, key % 100 == 0 ? 1 : 0);
                sqlite3_bind_double(st, 5, 90 + key % 17);
                sqlite3_bind_double(st, 6, 8000 + key % 500);
                sqlite3_bind_text(st, 7, curve.constData(), int(curve.size()), SQLITE_STATIC);
            });
    }

    int sets_;
    ventrix::bench::BenchRoot root_;
    qvnw::TDM_QVNW dm_;
};

// One vessel at a time (the data alias names one folder): made again when another size is asked for, and
// closed before Qt ends.
std::unique_ptr<Vessel> current;

Vessel& vessel(int sets) {
    if (!current || current->sets() != sets) {
        current.reset();
        current = std::make_unique<Vessel>(sets);
    }
    return *current;
}

// One "Open data set", on its own so that an instruction count (callgrind --toggle-collect=*openOnce*) leaves
// out the vessel's making; false when Cancel did not open the set that was open before.
[[gnu::noinline]] bool openOnce(Vessel& v) {
    qvnw::TFRM_OpenDataSet dialog(v.dm());
    dialog.show();
    QCoreApplication::processEvents();
    // Drawing the dialog asks the list for the rows of its first screen.
    benchmark::DoNotOptimize(dialog.grab());
    dialog.reject();
    return v.dm().OpenMeasureKey == v.sets();
}

void open(benchmark::State& state) {
    SilentResponder silent;
    platform::ui::ScopedResponder responder(silent);
    Vessel& v = vessel(int(state.range(0)));
    for (auto _ : state)
        if (!openOnce(v)) {
            state.SkipWithError("Cancel did not open the set that was open before");
            break;
        }
}
BENCHMARK(open)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv, {{"open/100000", "open/10000", 1.2}},
                                     [](const ventrix::bench::TimesReporter&) { current.reset(); });
}
