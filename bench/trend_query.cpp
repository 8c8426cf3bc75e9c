// What the trend-and-analysis queries cost as a vessel grows: the same selections on vessels of 1,000,
// 10,000 and 100,000 data sets of a six-cylinder engine, one set every two hours, so that the newest month
// holds as many sets at every size.
//
//   count:  the number of sets of the newest month within 3 % of the range power (one in three).
//   period: the same sets with a row per cylinder, as the grid reads them.
//   ticked: the 24 sets ticked "Include", spread over the whole history.
//
// The period queries walk the date index and should cost the same at every size. The ticked sets have no
// index of their own (MeanData.DB has none on IncludeAnalyze or EngineNo): that query reads every set, and
// its time grows with the vessel.

#include "app/trend/TrendQuery.h"
#include "base/schema/Tables.h"
#include "bench/BenchFolder.h"
#include "platform/db/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCylinders = 6;
constexpr int kSetsPerDay = 12;
constexpr int kTicked = 24;
constexpr qint64 kRangePower = 6000;
const QDate kNewest(2026, 12, 1);

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

QDate dateOf(int set, int sets) {
    return kNewest.addDays(-((sets - 1 - set) / kSetsPerDay));
}

// A vessel of sets data sets in a folder of its own, filled with raw SQLite in one transaction.
class Vessel {
public:
    explicit Vessel(int sets) : sets_(sets), folder_(root().dataDir() + QString::number(sets) + u'/') {
        QDir().mkpath(folder_);
        platform::db::createTable(folder_, ventrix::schema::meanDataTable());
        platform::db::createTable(folder_, ventrix::schema::measDataTable());
        fill();
    }
    const QString& folder() const { return folder_; }
    int sets() const { return sets_; }

private:
    static ventrix::bench::BenchRoot& root() {
        static ventrix::bench::BenchRoot r;
        return r;
    }
    static void exec(sqlite3* db, const QString& sql) {
        check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db, "statement");
    }
    // Set i: every other value as a measurement would leave it; every third set lies within the range
    // power, and kTicked sets spread over the whole history are ticked "Include".
    void fill() {
        sqlite3* db = nullptr;
        check(sqlite3_open(QString(folder_ + "MeanData.DB").toUtf8().constData(), &db), db, "open");
        try {
            QString measData = folder_ + "MeasData.DB";
            exec(db, QStringLiteral("ATTACH DATABASE '%1' AS c").arg(measData.replace(u'\'', "''")));
            exec(db, QStringLiteral("BEGIN"));
            sqlite3_stmt* mean = nullptr;
            sqlite3_stmt* cyl = nullptr;
            check(
                sqlite3_prepare_v2(db,
                                   "INSERT INTO main.MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, "
                                   "MeasureTime, MeanPindACC, MeanRPM, MeanPmi, IncludeAnalyze, Reference) "
                                   "VALUES (?, 1, '1..6', ?, ?, ?, 85.0, 18.5, ?, 0)",
                                   -1, &mean, nullptr),
                db, "prepare");
            check(sqlite3_prepare_v2(db,
                                     "INSERT INTO c.MeasData (MeasureKey, CylinderNo, Pmi) VALUES (?, ?, ?)",
                                     -1, &cyl, nullptr),
                  db, "prepare");
            const int tickEvery = sets_ / kTicked;
            for (int i = 0; i < sets_; ++i) {
                const QByteArray date = dateOf(i, sets_).toString(Qt::ISODate).toUtf8();
                const QByteArray time = QTime(2 * (i % kSetsPerDay), 15).toString("HH:mm:ss.zzz").toUtf8();
                sqlite3_bind_int(mean, 1, i + 1);
                sqlite3_bind_text(mean, 2, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(mean, 3, time.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(mean, 4, i % 3 == 0 ? double(kRangePower) : 2.0 * kRangePower);
                sqlite3_bind_int(mean, 5, i % tickEvery == 0 && i / tickEvery < kTicked ? 1 : 0);
                check(sqlite3_step(mean), db, "insert");
                sqlite3_reset(mean);
                for (int c = 1; c <= kCylinders; ++c) {
                    sqlite3_bind_int(cyl, 1, i + 1);
                    sqlite3_bind_int(cyl, 2, c);
                    sqlite3_bind_double(cyl, 3, 18.0 + c * 0.1);
                    check(sqlite3_step(cyl), db, "insert");
                    sqlite3_reset(cyl);
                }
            }
            sqlite3_finalize(mean);
            sqlite3_finalize(cyl);
            exec(db, QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
    int sets_;
    QString folder_;
};

Vessel& vessel(int sets) {
    static std::map<int, std::unique_ptr<Vessel>> vessels;
    auto& v = vessels[sets];
    if (!v)
        v = std::make_unique<Vessel>(sets);
    return *v;
}

platform::db::Session& session() {
    static platform::db::Session s(QStringLiteral("TrendBench"));
    return s;
}

qvnw::PeriodSelection newestMonth() {
    qvnw::PeriodSelection s;
    s.engineNo = 1;
    s.from = kNewest.addDays(-30);
    s.to = kNewest;
    s.kind = qvnw::LoadRangeKind::Power;
    s.range = {75, kRangePower, {}, {}};
    s.marginPercent = 3;
    return s;
}

// The rows a query must give, at every size: stops the run when the vessel is not what it should be.
void expectRows(benchmark::State& state, int rows, int expected) {
    if (rows != expected)
        state.SkipWithError(
            QStringLiteral("%1 rows instead of %2").arg(rows).arg(expected).toUtf8().constData());
}

void BM_Count(benchmark::State& state) {
    Vessel& v = vessel(int(state.range(0)));
    for (auto _ : state) {
        const int n = qvnw::countDataSets(session(), v.folder(), qvnw::countSql(newestMonth()));
        expectRows(state, n, 31 * kSetsPerDay / 3);
    }
}

void BM_Period(benchmark::State& state) {
    Vessel& v = vessel(int(state.range(0)));
    platform::db::Query q(session(), v.folder());
    const qvnw::TrendSql sql = qvnw::trendSql(newestMonth());
    for (auto _ : state) {
        qvnw::openTrendQuery(q, sql);
        expectRows(state, q.RecordCount(), 31 * kSetsPerDay / 3 * kCylinders);
    }
}

void BM_Ticked(benchmark::State& state) {
    Vessel& v = vessel(int(state.range(0)));
    platform::db::Query q(session(), v.folder());
    const qvnw::TrendSql sql = qvnw::trendSql(qvnw::TickedSelection{1, kCylinders});
    for (auto _ : state) {
        qvnw::openTrendQuery(q, sql);
        expectRows(state, q.RecordCount(), kTicked * kCylinders);
    }
}

} // namespace

BENCHMARK(BM_Count)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Period)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ticked)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
