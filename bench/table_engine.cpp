// The table engine against raw SQLite doing the same work on a table shaped like MeasData.DB: key
// MeasureKey;CylinderNo, about thirty number columns and a memo holding a 3,600-line pressure curve.
//
// Sections: append every row (one durable commit per row on both sides), FindKey on random keys reading
// one field, and a filtered scan ("MeasureKey = n" for every n, First to Eof reading a few fields). In
// each section the two sides take turns in fiftieths of the work. Both files use journal_mode=DELETE and
// synchronous=FULL. The last line printed is "ratio append=<x> findkey=<y> scan=<z>", engine time over
// raw time (with --benchmark_repetitions, the least time of each side over the repetitions).
//
// Rows: 10,000 by default; "--rows=N" or TABLE_ENGINE_ROWS=N for a quick run (10 cylinders per key).

#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/rtl/NumberText.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::db::FieldKind;

constexpr int kCylinders = 10;
constexpr int kCurveLines = 3600;
int rowCount = 10000;

// Number columns after the key, the revolutions and the curve, as MeasData.DB has them.
const std::vector<const char*> kNumbers = {
    "FuelMult1",     "FuelMult2",     "FuelOffset",   "Pmi",           "Pcomp",         "PCylMax",
    "PCylPos",       "Pexp",          "PmaxPcomp",    "IgnPoint",      "FuelMax",       "FuelPos",
    "Pind",          "RPM",           "ScavPress",    "CylinderMult1", "CylinderMult2", "CylinderOffset",
    "CylFloatingZ",  "CylmASensor",   "CylinderMult", "ApprovedFlag",  "PcompCorr",     "PCylMaxCorr",
    "ScavPressCorr", "MeanEffective", "TempExhaust",  "TempCooling"};

platform::db::FieldDef fieldDef(const QString& name, FieldKind kind, int size = 0) {
    platform::db::FieldDef f;
    f.name = name;
    f.kind = kind;
    f.size = size;
    return f;
}

platform::db::TableDef measDataDef() {
    platform::db::TableDef def;
    def.name = QStringLiteral("MeasData.DB");
    def.fields = {fieldDef("MeasureKey", FieldKind::Long), fieldDef("CylinderNo", FieldKind::Short),
                  fieldDef("TDCOffset", FieldKind::Number), fieldDef("NumRevsMeasured", FieldKind::Short),
                  fieldDef("CylinderRAW", FieldKind::Memo, 1)};
    for (const char* n : kNumbers)
        def.fields.append(fieldDef(QString::fromLatin1(n), FieldKind::Number));
    def.primaryKey = {QStringLiteral("MeasureKey"), QStringLiteral("CylinderNo")};
    return def;
}

// One curve text per cylinder: pressures in bar with two decimals, one per line.
struct Curve {
    QString text;
    QByteArray utf8;
};

const std::vector<Curve>& curves() {
    static const std::vector<Curve> all = [] {
        std::vector<Curve> out;
        for (int c = 0; c < kCylinders; ++c) {
            QStringList lines;
            for (int i = 0; i < kCurveLines; ++i) {
                const double angle = (i - kCurveLines / 2) / 10.0;
                lines.append(platform::rtl::FormatFloat(
                    QStringLiteral("0.00"), 1.5 + (170.0 + c) * std::exp(-angle * angle / 800.0)));
            }
            Curve curve;
            curve.text = lines.join(QStringLiteral("\r\n"));
            curve.utf8 = curve.text.toUtf8();
            out.push_back(std::move(curve));
        }
        return out;
    }();
    return all;
}

double numberValue(int row, int column) {
    return row * 0.25 + column * 1.5;
}

// ---- the two files ----

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

struct RawFile {
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
    RawFile() {
        const QByteArray path = (folder().path() + QStringLiteral("/RawMeasData.db")).toUtf8();
        check(sqlite3_open(path.constData(), &db), db, "open");
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        sqlite3_busy_timeout(db, 10000);
    }
    ~RawFile() {
        for (auto& [sql, st] : statements)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    void exec(const std::string& sql) {
        check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "exec");
    }
    // Prepared once, as a program would keep it.
    sqlite3_stmt* statement(const std::string& sql) {
        sqlite3_stmt*& st = statements[sql];
        if (!st)
            check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db,
                  "prepare");
        return st;
    }
};

// Opened on first use and closed at the end of main, before the engine's own statics go.
std::unique_ptr<RawFile> rawFile;
std::unique_ptr<platform::db::Table> engineTable;

RawFile& raw() {
    if (!rawFile)
        rawFile = std::make_unique<RawFile>();
    return *rawFile;
}

platform::db::Table& engine() {
    if (!engineTable) {
        engineTable = std::make_unique<platform::db::Table>();
        engineTable->setDatabaseName(folder().path());
        engineTable->setTableName(QStringLiteral("MeasData.DB"));
        engineTable->Open();
    }
    return *engineTable;
}

void createFiles() {
    platform::db::createTable(folder().path(), measDataDef());
    std::string columns = "\"MeasureKey\" INTEGER, \"CylinderNo\" INTEGER, \"TDCOffset\" REAL, "
                          "\"NumRevsMeasured\" INTEGER, \"CylinderRAW\" TEXT";
    for (const char* n : kNumbers)
        columns += std::string(", \"") + n + "\" REAL";
    raw().exec("CREATE TABLE \"MeasData\" (" + columns + ")");
    raw().exec("CREATE UNIQUE INDEX \"MeasData.PRIMARY\" ON \"MeasData\" (\"MeasureKey\", \"CylinderNo\")");
}

int keyOf(int row) {
    return row / kCylinders + 1;
}
int cylinderOf(int row) {
    return row % kCylinders + 1;
}

// ---- the work, on a part [from, to) of the rows, keys or measurements ----

void appendEngine(int from, int to) {
    platform::db::Table& t = engine();
    for (int row = from; row < to; ++row) {
        t.Append();
        t.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(keyOf(row));
        t.FieldByName(QStringLiteral("CylinderNo")).setAsInteger(cylinderOf(row));
        t.FieldByName(QStringLiteral("TDCOffset")).setAsFloat(0.5);
        t.FieldByName(QStringLiteral("NumRevsMeasured")).setAsInteger(4);
        t.FieldByName(QStringLiteral("CylinderRAW")).setAsString(curves()[size_t(cylinderOf(row) - 1)].text);
        for (size_t c = 0; c < kNumbers.size(); ++c)
            t.FieldByName(QLatin1String(kNumbers[c])).setAsFloat(numberValue(row, int(c)));
        if (!t.Post())
            throw std::runtime_error("the engine refused a post");
    }
}

std::string insertSql() {
    std::string sql = "INSERT INTO \"MeasData\" VALUES (?, ?, ?, ?, ?";
    for (size_t c = 0; c < kNumbers.size(); ++c)
        sql += ", ?";
    return sql + ")";
}

void appendRaw(int from, int to) {
    sqlite3_stmt* st = raw().statement(insertSql());
    for (int row = from; row < to; ++row) {
        const QByteArray& curve = curves()[size_t(cylinderOf(row) - 1)].utf8;
        sqlite3_bind_int(st, 1, keyOf(row));
        sqlite3_bind_int(st, 2, cylinderOf(row));
        sqlite3_bind_double(st, 3, 0.5);
        sqlite3_bind_int(st, 4, 4);
        sqlite3_bind_text(st, 5, curve.constData(), int(curve.size()), SQLITE_STATIC);
        for (size_t c = 0; c < kNumbers.size(); ++c)
            sqlite3_bind_double(st, int(c) + 6, numberValue(row, int(c)));
        check(sqlite3_step(st), raw().db, "insert");
        sqlite3_reset(st);
    }
}

// The same random keys for both sides.
const std::vector<std::pair<int, int>>& randomKeys() {
    static const std::vector<std::pair<int, int>> keys = [] {
        std::mt19937 gen(20261214);
        std::uniform_int_distribution<int> pick(0, rowCount - 1);
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < rowCount; ++i) {
            const int row = pick(gen);
            out.push_back({keyOf(row), cylinderOf(row)});
        }
        return out;
    }();
    return keys;
}

double findKeyEngine(int from, int to) {
    platform::db::Table& t = engine();
    double sum = 0;
    for (int i = from; i < to; ++i) {
        const auto& [key, cylinder] = randomKeys()[size_t(i)];
        if (!t.FindKey({key, cylinder}))
            throw std::runtime_error("FindKey missed a key");
        sum += t.FieldByName(QStringLiteral("Pmi")).AsFloat();
    }
    return sum;
}

double findKeyRaw(int from, int to) {
    sqlite3_stmt* st =
        raw().statement("SELECT \"Pmi\" FROM \"MeasData\" WHERE \"MeasureKey\" = ? AND \"CylinderNo\" = ?");
    double sum = 0;
    for (int i = from; i < to; ++i) {
        const auto& [key, cylinder] = randomKeys()[size_t(i)];
        sqlite3_bind_int(st, 1, key);
        sqlite3_bind_int(st, 2, cylinder);
        if (sqlite3_step(st) != SQLITE_ROW)
            throw std::runtime_error("SELECT missed a key");
        sum += sqlite3_column_double(st, 0);
        sqlite3_reset(st);
    }
    return sum;
}

// Measurements from + 1 .. to, each filtered and read First to Eof.
double scanEngine(int from, int to) {
    platform::db::Table& t = engine();
    t.setFiltered(true);
    double sum = 0;
    for (int key = from + 1; key <= to; ++key) {
        t.setFilter(QStringLiteral("MeasureKey = %1").arg(key));
        for (t.First(); !t.Eof(); t.Next())
            sum += t.FieldByName(QStringLiteral("CylinderNo")).AsInteger() +
                   t.FieldByName(QStringLiteral("Pmi")).AsFloat() +
                   t.FieldByName(QStringLiteral("PCylMax")).AsFloat();
    }
    t.setFiltered(false);
    return sum;
}

double scanRaw(int from, int to) {
    sqlite3_stmt* st = raw().statement("SELECT \"CylinderNo\", \"Pmi\", \"PCylMax\" FROM \"MeasData\" "
                                       "WHERE \"MeasureKey\" = ? ORDER BY \"MeasureKey\", \"CylinderNo\"");
    double sum = 0;
    for (int key = from + 1; key <= to; ++key) {
        sqlite3_bind_int(st, 1, key);
        while (sqlite3_step(st) == SQLITE_ROW)
            sum += sqlite3_column_int(st, 0) + sqlite3_column_double(st, 1) + sqlite3_column_double(st, 2);
        sqlite3_reset(st);
    }
    return sum;
}

// ---- timing ----

using Work = double (*)(int from, int to);

struct Section {
    const char* name;
    Work engine;
    Work raw;
    int units;     // rows, keys or measurements in all
    int chunkSize; // units per turn
};

std::map<std::string, double> seconds;
bool filesCreated = false;
bool appended = false;

void prepareFiles() {
    if (!filesCreated) {
        createFiles();
        // The inputs are made before any clock runs.
        curves();
        randomKeys();
    }
    filesCreated = true;
}

// Every run of the append section (--benchmark_repetitions runs it again) appends the same keys, so it
// starts from empty files.
void emptyFiles() {
    prepareFiles();
    engine().EmptyTable();
    raw().exec("DELETE FROM \"MeasData\"");
    appended = false;
}

// Later sections need the rows even when the append section was filtered out.
void ensureRows() {
    prepareFiles();
    if (!appended) {
        appendEngine(0, rowCount);
        appendRaw(0, rowCount);
    }
    appended = true;
}

void keepLeast(const std::string& name, double time) {
    const auto [at, added] = seconds.emplace(name, time);
    if (!added)
        at->second = std::min(at->second, time);
}

double elapsed(Work work, int from, int to) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work(from, to));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine and raw SQLite take turns chunk by chunk (who goes first alternates), so a change in the
// machine's load (other processes, the disk's flush times) falls on both alike.
void runSection(benchmark::State& state, const Section& section) {
    for (auto _ : state) {
        double engineTime = 0, rawTime = 0;
        int turn = 0;
        for (int from = 0; from < section.units; from += section.chunkSize, ++turn) {
            const int to = std::min(section.units, from + section.chunkSize);
            if (turn % 2 == 0) {
                engineTime += elapsed(section.engine, from, to);
                rawTime += elapsed(section.raw, from, to);
            } else {
                rawTime += elapsed(section.raw, from, to);
                engineTime += elapsed(section.engine, from, to);
            }
        }
        state.SetIterationTime(engineTime + rawTime);
        state.counters["engine_ms"] = engineTime * 1000;
        state.counters["raw_ms"] = rawTime * 1000;
        state.counters["ratio"] = rawTime > 0 ? engineTime / rawTime : 0;
        // With repetitions the least time of each side counts: on a busy machine other work only adds.
        keepLeast(std::string(section.name) + "/engine", engineTime);
        keepLeast(std::string(section.name) + "/raw", rawTime);
    }
}

void registerSection(const Section& section, void (*setUp)()) {
    benchmark::RegisterBenchmark(section.name,
                                 [section, setUp](benchmark::State& state) {
                                     setUp();
                                     runSection(state, section);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

double ratio(const std::string& section) {
    const auto e = seconds.find(section + "/engine");
    const auto r = seconds.find(section + "/raw");
    if (e == seconds.end() || r == seconds.end() || r->second <= 0)
        return std::nan("");
    return e->second / r->second;
}

// "--rows=N" (taken out of the arguments) or TABLE_ENGINE_ROWS.
void readRowCount(int& argc, char** argv) {
    if (const char* env = std::getenv("TABLE_ENGINE_ROWS"))
        rowCount = std::atoi(env);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) != 0)
            continue;
        rowCount = std::atoi(argv[i] + 7);
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    rowCount = std::max(kCylinders, rowCount / kCylinders * kCylinders);
}

void closeFiles() {
    engineTable.reset();
    rawFile.reset();
}

} // namespace

int main(int argc, char** argv) {
    readRowCount(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!folder().isValid()) {
        std::fprintf(stderr, "No temporary folder for the table files: %s\n",
                     qPrintable(folder().errorString()));
        return 1;
    }
    std::printf("rows=%d, files in %s\n", rowCount, qPrintable(folder().path()));
    constexpr int kTurns = 50;
    const int chunk = std::max(kCylinders, rowCount / kTurns);
    const int measurements = rowCount / kCylinders;
    registerSection({"append",
                     [](int from, int to) {
                         appendEngine(from, to);
                         return 0.0;
                     },
                     [](int from, int to) {
                         appendRaw(from, to);
                         appended = true;
                         return 0.0;
                     },
                     rowCount, chunk},
                    emptyFiles);
    registerSection({"findkey", findKeyEngine, findKeyRaw, rowCount, chunk}, ensureRows);
    registerSection({"scan", scanEngine, scanRaw, measurements, std::max(1, measurements / kTurns)},
                    ensureRows);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "The benchmark failed: %s\n", e.what());
        closeFiles();
        return 1;
    }
    benchmark::Shutdown();
    closeFiles();
    std::printf("ratio append=%.2f findkey=%.2f scan=%.2f\n", ratio("append"), ratio("findkey"),
                ratio("scan"));
    return 0;
}
