// What a cursor pays per matching row when the table grows: the same work on a table of 10,000 rows and
// on one of 100,000, with as many matching rows in both.
//
//   range:  SetRange over 10 keys of the primary index (MeasureKey;CylinderNo, 10 cylinders per key, so
//           100 rows), then First to Eof reading two fields.
//   filter: "Grade = g" on a field with a secondary index (100 rows for every g at either size), walked
//           First to Eof in primary-key order reading two fields.
//
// The walks take places spread over the whole file; the two sizes take turns and are timed by this
// thread's processor time. The files are filled with raw SQLite in one transaction, and every place is
// walked once, before any clock runs. The last line printed is "ratio range=<x> filter=<y>": the cost
// per matching row at 100,000 rows over the cost at 10,000 (at most 1.2 is the goal).

#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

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
    sqlite3* db = nullptr;
    check(sqlite3_open(path.constData(), &db), db, "open");
    try {
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        const QByteArray insert =
            QStringLiteral("INSERT INTO \"%1\" (\"MeasureKey\", \"CylinderNo\", \"Grade\", \"Pmi\", "
                           "\"PCylMax\", \"Remark\") VALUES (?, ?, ?, ?, ?, 'steady load')")
                .arg(platform::db::tableBaseName(fileName(rows)))
                .toUtf8();
        check(sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr), db, "prepare");
        for (int r = 0; r < rows; ++r) {
            sqlite3_bind_int(st, 1, r / kCylinders + 1);
            sqlite3_bind_int(st, 2, r % kCylinders + 1);
            sqlite3_bind_int(st, 3, r % gradesOf(rows));
            sqlite3_bind_double(st, 4, 18.0 + (r % 97) * 0.01);
            sqlite3_bind_double(st, 5, 150.0 + (r % 89) * 0.1);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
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

// A job: one place of the table (0 <= place < places(rows)) made the cursor's rows and walked.
struct Job {
    const char* name;
    int expectedRows;
    int (*places)(int rows);
    int (*run)(platform::db::Table& t, int place, double& sum);
};

int walkOnce(const Job& job, platform::db::Table& t, int at, double& sum) {
    const int n = job.run(t, at, sum);
    if (n != job.expectedRows)
        throw std::runtime_error(std::string(job.name) + " walked " + std::to_string(n) + " rows, not " +
                                 std::to_string(job.expectedRows));
    return n;
}

// The processor time of this thread: the machine's other work does not count, as waiting for the
// processor would in wall-clock time.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Side {
    int rows;
    platform::db::Table* cursor;
    int places;
    double seconds = 0;
    long long matched = 0;
    long long walks = 0;
};

// Walks a turn of places on one size and adds its time.
void turn(const Job& job, Side& side, int walks, double& sum) {
    const double start = threadSeconds();
    for (int w = 0; w < walks; ++w)
        side.matched += walkOnce(job, *side.cursor, place(side.walks++, side.places), sum);
    side.seconds += threadSeconds() - start;
}

std::map<std::string, double> ratios;

// The two sizes take turns (who goes first alternates), so a change in the machine's load falls on both
// alike. Before that, every place of both files is walked once: both sizes are measured with the file's
// pages in the cache and the statements prepared, and what is left is the work per row.
void measure(benchmark::State& state, const Job& job) {
    constexpr int kTurns = 200;
    constexpr int kWalksPerTurn = 10;
    Side small{kSmall, &cursor(kSmall, job.name), job.places(kSmall)};
    Side large{kLarge, &cursor(kLarge, job.name), job.places(kLarge)};
    double sum = 0;
    for (Side* side : {&small, &large})
        for (int at = 0; at < side->places; ++at)
            walkOnce(job, *side->cursor, at, sum);
    for (auto _ : state) {
        small.seconds = large.seconds = 0;
        small.matched = large.matched = 0;
        for (int t = 0; t < kTurns; ++t) {
            Side& first = t % 2 == 0 ? small : large;
            Side& second = t % 2 == 0 ? large : small;
            turn(job, first, kWalksPerTurn, sum);
            turn(job, second, kWalksPerTurn, sum);
        }
        state.SetIterationTime(small.seconds + large.seconds);
    }
    benchmark::DoNotOptimize(sum);
    const double smallPerRow = small.seconds / double(small.matched);
    const double largePerRow = large.seconds / double(large.matched);
    state.counters["us_per_row_10000"] = smallPerRow * 1e6;
    state.counters["us_per_row_100000"] = largePerRow * 1e6;
    state.counters["ratio"] = largePerRow / smallPerRow;
    ratios[job.name] = largePerRow / smallPerRow;
    std::printf("%s: %.2f us per matching row at %d rows, %.2f us at %d rows\n", job.name, smallPerRow * 1e6,
                kSmall, largePerRow * 1e6, kLarge);
}

const Job rangeJob{"range", kRangeKeys* kCylinders,
                   [](int rows) { return rows / kCylinders - kRangeKeys + 1; },
                   [](platform::db::Table& t, int at, double& sum) {
                       t.SetRange({at + 1}, {at + kRangeKeys});
                       return walk(t, sum);
                   }};

const Job filterJob{"filter", kRowsPerGrade, gradesOf, [](platform::db::Table& t, int at, double& sum) {
                        t.setFilter(QStringLiteral("Grade = %1").arg(at));
                        t.setFiltered(true);
                        return walk(t, sum);
                    }};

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
    std::printf("ratio range=%.2f filter=%.2f\n", ratio("range"), ratio("filter"));
    return 0;
}
