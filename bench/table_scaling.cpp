// What a cursor pays per matching row when the table grows: the same work on a table of 10,000 rows and
// on one of 100,000, with as many matching rows in both.
//
//   range:  SetRange over 10 keys of the primary index (MeasureKey;CylinderNo, 10 cylinders per key, so
//           100 rows), then First to Eof reading two fields.
//   filter: "Grade = g" on a field with a secondary index (100 rows for every g at either size), walked
//           First to Eof in primary-key order reading two fields.
//
// Raw SQLite reads the same rows with one prepared statement on its own connection, in the same run: its
// ratio is what SQLite itself pays for the larger file (the rows of a grade lie on as many pages as they
// are rows, ten times as far apart at 100,000 rows).
//
// The walks take places spread over the whole file; the engine and raw SQLite on both sizes take turns
// and are timed by this thread's processor time. The files are filled with raw SQLite in one
// transaction, and every place is walked once each way, before any clock runs. The last line printed is
// "ratio range=<x> filter=<y>": the engine's cost per matching row at 100,000 rows over its cost at
// 10,000 (at most 1.2 is the goal); the line before it gives the same for raw SQLite, and the one before
// that the engine's own share (its cost less raw SQLite's for the same rows). Where raw SQLite's cost per
// row grows with the file (a grade's rows lie ten times as far apart, so each costs more cache misses and a
// deeper tree), no cursor over it can stay under the goal; its own share is what must stay flat.

#include "bench/RawInsert.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::db::FieldKind;

constexpr int kCylinders = 10;
constexpr int kRangeKeys = 10;
constexpr int kRowsPerGrade = 100;
constexpr int kSmall = 10000;
constexpr int kLarge = 100000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString fileName(int rows) {
    return QStringLiteral("Readings%1.DB").arg(rows);
}

platform::db::TableDef readingsDef(int rows) {
    platform::db::TableDef def;
    def.name = fileName(rows);
    const std::pair<const char*, FieldKind> columns[] = {
        {"MeasureKey", FieldKind::Long}, {"CylinderNo", FieldKind::Short}, {"Grade", FieldKind::Long},
        {"Pmi", FieldKind::Number},      {"PCylMax", FieldKind::Number},   {"Remark", FieldKind::Alpha}};
    for (const auto& [name, kind] : columns) {
        platform::db::FieldDef f;
        f.name = QLatin1String(name);
        f.kind = kind;
        f.size = kind == FieldKind::Alpha ? 20 : 0;
        def.fields.append(f);
    }
    def.primaryKey = {QStringLiteral("MeasureKey"), QStringLiteral("CylinderNo")};
    platform::db::IndexDef byGrade;
    byGrade.name = QStringLiteral("ByGrade");
    byGrade.fields = {QStringLiteral("Grade")};
    def.indexes = {byGrade};
    return def;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

int gradesOf(int rows) {
    return rows / kRowsPerGrade;
}

// Row r is key r / 10 + 1, cylinder r % 10 + 1; its grade spreads every grade's rows over the whole file.
void fill(int rows) {
    platform::db::createTable(folder().path(), readingsDef(rows));
    const QByteArray path = folder().filePath(fileName(rows)).toUtf8();
    const QByteArray insert =
        QStringLiteral("INSERT INTO \"%1\" (\"MeasureKey\", \"CylinderNo\", \"Grade\", \"Pmi\", "
                       "\"PCylMax\", \"Remark\") VALUES (?, ?, ?, ?, ?, 'steady load')")
            .arg(platform::db::tableBaseName(fileName(rows)))
            .toUtf8();
    ventrix::bench::insertRows(path.constData(), insert.constData(), rows, [&](sqlite3_stmt* st, int r) {
        sqlite3_bind_int(st, 1, r / kCylinders + 1);
        sqlite3_bind_int(st, 2, r % kCylinders + 1);
        sqlite3_bind_int(st, 3, r % gradesOf(rows));
        sqlite3_bind_double(st, 4, 18.0 + (r % 97) * 0.01);
        sqlite3_bind_double(st, 5, 150.0 + (r % 89) * 0.1);
    });
}

// One cursor per file and job, opened on first use and closed at the end of main.
std::map<std::pair<int, std::string>, std::unique_ptr<platform::db::Table>> cursors;

platform::db::Table& cursor(int rows, const std::string& job) {
    auto& t = cursors[{rows, job}];
    if (!t) {
        if (!QFileInfo::exists(folder().filePath(fileName(rows))))
            fill(rows);
        t = std::make_unique<platform::db::Table>();
        t->setDatabaseName(folder().path());
        t->setTableName(fileName(rows));
        t->Open();
    }
    return *t;
}

// First to Eof, reading what a report would; the number of rows walked.
int walk(platform::db::Table& t, double& sum) {
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n)
        sum += t.FieldByName(QStringLiteral("CylinderNo")).AsInteger() +
               t.FieldByName(QStringLiteral("Pmi")).AsFloat();
    return n;
}

// The place for walk i: a prime stride spreads the walks over the whole file.
int place(long long i, int count) {
    return int((i * 7919) % count);
}

// A job: one place of the table (0 <= place < places(rows)) made the cursor's rows and walked, and the
// same rows read by raw SQLite with one prepared statement (condition rawWhere, bound by bindRaw).
struct Job {
    const char* name;
    int expectedRows;
    int (*places)(int rows);
    int (*run)(platform::db::Table& t, int place, double& sum);
    const char* rawWhere;
    void (*bindRaw)(sqlite3_stmt* st, int place);
};

// Raw SQLite on one file: its own connection, with the engine's page cache size.
struct RawFile {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    RawFile(int rows, const Job& job) {
        const QByteArray path = folder().filePath(fileName(rows)).toUtf8();
        check(sqlite3_open(path.constData(), &db), db, "open");
        check(sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr), db, "cache size");
        const QByteArray sql =
            QStringLiteral("SELECT \"CylinderNo\", \"Pmi\" FROM \"%1\" WHERE %2 ORDER BY "
                           "\"MeasureKey\", \"CylinderNo\"")
                .arg(platform::db::tableBaseName(fileName(rows)), QLatin1String(job.rawWhere))
                .toUtf8();
        check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, "prepare");
    }
    ~RawFile() {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
};

int rawWalk(const Job& job, RawFile& raw, int at, double& sum) {
    job.bindRaw(raw.st, at);
    int n = 0;
    for (; sqlite3_step(raw.st) == SQLITE_ROW; ++n)
        sum += sqlite3_column_int(raw.st, 0) + sqlite3_column_double(raw.st, 1);
    sqlite3_reset(raw.st);
    return n;
}

// The processor time of this thread: the machine's other work does not count, as waiting for the
// processor would in wall-clock time.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One way of doing a job on one size.
struct Side {
    std::string name;
    int places;
    std::function<int(int place, double& sum)> walkAt;
    double seconds = 0;
    long long matched = 0;
    long long walks = 0;

    int walkOnce(const Job& job, int at, double& sum) {
        const int n = walkAt(at, sum);
        if (n != job.expectedRows)
            throw std::runtime_error(std::string(job.name) + " " + name + " walked " + std::to_string(n) +
                                     " rows, not " + std::to_string(job.expectedRows));
        return n;
    }
    // A turn of walks at the next places; adds its time.
    void turn(const Job& job, int walksPerTurn, double& sum) {
        const double start = threadSeconds();
        for (int w = 0; w < walksPerTurn; ++w)
            matched += walkOnce(job, place(walks++, places), sum);
        seconds += threadSeconds() - start;
    }
    double perRow() const { return seconds / double(matched); }
};

std::map<std::string, double> ratios;

// The engine and raw SQLite on both sizes take turns (who goes first moves on each round), so a change in
// the machine's load falls on all alike. Before that, every place is walked once each way: all are measured
// with the file's pages in the cache and the statements prepared, and what is left is the work per row.
void measure(benchmark::State& state, const Job& job) {
    constexpr int kRounds = 200;
    constexpr int kWalksPerTurn = 10;
    platform::db::Table& engineSmall = cursor(kSmall, job.name); // fills the files on first use
    platform::db::Table& engineLarge = cursor(kLarge, job.name);
    RawFile rawSmall(kSmall, job), rawLarge(kLarge, job);
    std::vector<Side> sides = {
        {"engine/10000", job.places(kSmall),
         [&](int at, double& sum) { return job.run(engineSmall, at, sum); }},
        {"engine/100000", job.places(kLarge),
         [&](int at, double& sum) { return job.run(engineLarge, at, sum); }},
        {"raw/10000", job.places(kSmall),
         [&](int at, double& sum) { return rawWalk(job, rawSmall, at, sum); }},
        {"raw/100000", job.places(kLarge),
         [&](int at, double& sum) { return rawWalk(job, rawLarge, at, sum); }},
    };
    double sum = 0;
    for (Side& side : sides)
        for (int at = 0; at < side.places; ++at)
            side.walkOnce(job, at, sum);
    for (auto _ : state) {
        double total = 0;
        for (Side& side : sides)
            side.seconds = 0, side.matched = 0;
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < sides.size(); ++i)
                sides[(size_t(round) + i) % sides.size()].turn(job, kWalksPerTurn, sum);
        for (const Side& side : sides)
            total += side.seconds;
        state.SetIterationTime(total);
    }
    benchmark::DoNotOptimize(sum);
    for (const Side& side : sides)
        state.counters["us_per_row_" + side.name] = side.perRow() * 1e6;
    const double engineRatio = sides[1].perRow() / sides[0].perRow();
    const double rawRatio = sides[3].perRow() / sides[2].perRow();
    const double ownRatio = (sides[1].perRow() - sides[3].perRow()) / (sides[0].perRow() - sides[2].perRow());
    state.counters["ratio_engine"] = engineRatio;
    state.counters["ratio_raw"] = rawRatio;
    state.counters["ratio_engine_own"] = ownRatio;
    ratios[std::string(job.name)] = engineRatio;
    ratios[std::string(job.name) + "_raw"] = rawRatio;
    ratios[std::string(job.name) + "_own"] = ownRatio;
    std::printf("%s: engine %.2f us per matching row at %d rows, %.2f us at %d rows (ratio %.2f); "
                "raw SQLite %.2f us, %.2f us (ratio %.2f)\n",
                job.name, sides[0].perRow() * 1e6, kSmall, sides[1].perRow() * 1e6, kLarge, engineRatio,
                sides[2].perRow() * 1e6, sides[3].perRow() * 1e6, rawRatio);
}

const Job rangeJob{"range",
                   kRangeKeys* kCylinders,
                   [](int rows) { return rows / kCylinders - kRangeKeys + 1; },
                   [](platform::db::Table& t, int at, double& sum) {
                       t.SetRange({at + 1}, {at + kRangeKeys});
                       return walk(t, sum);
                   },
                   "\"MeasureKey\" BETWEEN ? AND ?",
                   [](sqlite3_stmt* st, int at) {
                       sqlite3_bind_int(st, 1, at + 1);
                       sqlite3_bind_int(st, 2, at + kRangeKeys);
                   }};

const Job filterJob{"filter",
                    kRowsPerGrade,
                    gradesOf,
                    [](platform::db::Table& t, int at, double& sum) {
                        t.setFilter(QStringLiteral("Grade = %1").arg(at));
                        t.setFiltered(true);
                        return walk(t, sum);
                    },
                    "\"Grade\" = ?",
                    [](sqlite3_stmt* st, int at) { sqlite3_bind_int(st, 1, at); }};

void RangeOverTenKeys(benchmark::State& state) {
    measure(state, rangeJob);
}

void FilterOnIndexedField(benchmark::State& state) {
    measure(state, filterJob);
}

BENCHMARK(RangeOverTenKeys)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FilterOnIndexedField)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

double ratio(const char* job) {
    const auto it = ratios.find(job);
    return it == ratios.end() ? std::nan("") : it->second;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!folder().isValid()) {
        std::fprintf(stderr, "No temporary folder for the table files: %s\n",
                     qPrintable(folder().errorString()));
        return 1;
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The benchmark failed: %s\n", e.what());
        cursors.clear();
        return 1;
    }
    benchmark::Shutdown();
    cursors.clear();
    std::printf("engine's own share: ratio range=%.2f filter=%.2f\n", ratio("range_own"),
                ratio("filter_own"));
    std::printf("raw SQLite: ratio range=%.2f filter=%.2f\n", ratio("range_raw"), ratio("filter_raw"));
    std::printf("ratio range=%.2f filter=%.2f\n", ratio("range"), ratio("filter"));
    return 0;
}
