// What trend and analysis costs as a vessel grows.
//
// Scaling (rows of the results only): the same selections on vessels of 1,000, 10,000 and 100,000 data
// sets of a six-cylinder engine, one set every two hours, so that the newest month holds as many sets at
// every size; each vessel once with the program's query indexes and once with the ticked sets' index led
// by EngineNo instead of IncludeAnalyze.
//   Count:  the sets of the newest month within 3 % of the range power (one in three).
//   Period: the same sets with a row per cylinder, as the grid reads them.
//   Ticked: the 24 sets ticked "Include", spread over the whole history.
// The period and ticked queries of 100,000 sets should take at most 1.2 times those of 10,000. An index
// led by EngineNo draws the count and period queries off the date index: their time grows with the vessel,
// printed after the report as times the program's.
//
// The view (rows shaped as a real vessel's: cylinder and fuel curves, comments and the diagnosis filled,
// about 3 GB; VENTRIX_BENCH_DIR puts them on a disk): 10,000 sets of a twelve-cylinder engine in one period,
// through the view's model as "Trend and Analysis" opens it: the query, the grid of Pmi and the trend chart;
// target under 500 ms (counter target_ms) and at most 1.5 times the same SELECT run on raw SQLite. The
// trend chart of those 10,000 sets drawn, beside Qt's bare drawPolyline of its points: at most 1.5 times.

#include "app/trend/TrendAnalysis.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"
#include "base/tableactivation/TableActivation.h"
#include "bench/BenchFolder.h"
#include "bench/PolylineBaseline.h"
#include "bench/QtBenchmarkMain.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/chart/ChartRender.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSetsPerDay = 12;
constexpr int kTicked = 24;
constexpr qint64 kRangePower = 6000;
const QDate kNewest(2026, 12, 1);

// The two choices for the ticked sets' index.
enum IndexChoice { kQueryIndexes = 0, kEngineLed = 1 };

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

QDate dateOf(int set, int sets) {
    return kNewest.addDays(-((sets - 1 - set) / kSetsPerDay));
}

ventrix::bench::BenchRoot& root() {
    static ventrix::bench::BenchRoot r;
    return r;
}

// A curve as a datalogger stores it: one sample a line, 2,040 a revolution.
QByteArray curveText(int base) {
    QByteArray text;
    for (int i = 0; i < 2040; ++i)
        text += QByteArray::number(base + (i * 37) % 3000) + "\r\n";
    return text;
}

struct Shape {
    int sets = 0;
    int cylinders = 6;
    bool realistic = false; // curves, comments and the diagnosis filled
    IndexChoice index = kQueryIndexes;
};

// A vessel's MeanData.DB and MeasData.DB in a folder of their own, filled with raw SQLite in one
// transaction: set i on its day, every third within the range power, kTicked of them ticked "Include"
// (all of them when realistic), cylinder c's Pmi 18 + c / 10.
class Vessel {
public:
    explicit Vessel(const Shape& shape)
        : shape_(shape), folder_(root().dataDir() + QStringLiteral("%1-%2-%3-%4/")
                                                        .arg(shape.sets)
                                                        .arg(shape.cylinders)
                                                        .arg(shape.realistic)
                                                        .arg(int(shape.index))) {
        QDir().mkpath(folder_);
        using ventrix::tableactivation::declarationToCreate;
        for (const char* table : {"MeanData.DB", "MeasData.DB"})
            platform::db::createTable(folder_, declarationToCreate(QLatin1String(table), {}, std::nullopt));
        if (shape.index == kEngineLed) {
            platform::db::dropIndex(folder_, QStringLiteral("MeanData.DB"), QStringLiteral("AnalyzeEngine"));
            platform::db::IndexDef engineLed;
            engineLed.name = QStringLiteral("EngineAnalyze");
            engineLed.fields = {QStringLiteral("EngineNo"), QStringLiteral("IncludeAnalyze")};
            platform::db::addIndex(folder_, QStringLiteral("MeanData.DB"), engineLed);
        }
        fill();
    }
    const QString& folder() const { return folder_; }
    const Shape& shape() const { return shape_; }

private:
    static void exec(sqlite3* db, const QString& sql) {
        check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db, "statement");
    }
    void fill() {
        sqlite3* db = nullptr;
        check(sqlite3_open(QString(folder_ + "MeanData.DB").toUtf8().constData(), &db), db, "open");
        try {
            QString measData = folder_ + "MeasData.DB";
            exec(db, QStringLiteral("ATTACH DATABASE '%1' AS c").arg(measData.replace(u'\'', "''")));
            exec(db, QStringLiteral("BEGIN"));
            sqlite3_stmt* mean = nullptr;
            sqlite3_stmt* cyl = nullptr;
            check(sqlite3_prepare_v2(
                      db,
                      "INSERT INTO main.MeanData (MeasureKey, EngineNo, Cylinders, MeasureDate, MeasureTime, "
                      "MeanPindACC, MeanRPM, MeanPmi, IncludeAnalyze, Reference, Comments, Analysis, "
                      "MeanCylinderRAW, MeanFuelRAW) VALUES (?, 1, ?, ?, ?, ?, 85.0, 18.5, ?, 0, ?, ?, ?, ?)",
                      -1, &mean, nullptr),
                  db, "prepare");
            check(sqlite3_prepare_v2(
                      db,
                      "INSERT INTO c.MeasData (MeasureKey, CylinderNo, Pmi, Pcomp, PCylMax, "
                      "CylinderRAW, CylinderRAWFilter, FuelRAW) VALUES (?, ?, ?, 110, 140, ?, ?, ?)",
                      -1, &cyl, nullptr),
                  db, "prepare");
            const bool real = shape_.realistic;
            const QByteArray cylinders = "1.." + QByteArray::number(shape_.cylinders);
            const QByteArray curve = real ? curveText(1000) : QByteArray();
            // Filtering is off, as on most vessels: no filtered curve.
            const QByteArray filtered;
            const QByteArray fuel = real ? curveText(200) : QByteArray();
            const QByteArray comments =
                real ? "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + QByteArray(1500, 'c') + "\\par}"
                     : QByteArray();
            const QByteArray analysis = real ? QByteArray(3000, 'a') : QByteArray();
            const int tickEvery = std::max(1, shape_.sets / kTicked);
            const auto text = [](sqlite3_stmt* st, int i, const QByteArray& value) {
                if (value.isEmpty())
                    sqlite3_bind_null(st, i);
                else
                    sqlite3_bind_text(st, i, value.constData(), int(value.size()), SQLITE_STATIC);
            };
            for (int i = 0; i < shape_.sets; ++i) {
                const QByteArray date = dateOf(i, shape_.sets).toString(Qt::ISODate).toUtf8();
                const QByteArray time = QTime(2 * (i % kSetsPerDay), 15).toString("HH:mm:ss.zzz").toUtf8();
                sqlite3_bind_int(mean, 1, i + 1);
                text(mean, 2, cylinders);
                sqlite3_bind_text(mean, 3, date.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(mean, 4, time.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(mean, 5, real || i % 3 == 0 ? double(kRangePower) : 2.0 * kRangePower);
                sqlite3_bind_int(mean, 6, real || (i % tickEvery == 0 && i / tickEvery < kTicked) ? 1 : 0);
                text(mean, 7, comments);
                text(mean, 8, analysis);
                text(mean, 9, curve);
                text(mean, 10, fuel);
                check(sqlite3_step(mean), db, "insert");
                sqlite3_reset(mean);
                for (int c = 1; c <= shape_.cylinders; ++c) {
                    sqlite3_bind_int(cyl, 1, i + 1);
                    sqlite3_bind_int(cyl, 2, c);
                    sqlite3_bind_double(cyl, 3, 18.0 + c * 0.1 + (i % 10) * 0.01);
                    text(cyl, 4, curve);
                    text(cyl, 5, filtered);
                    text(cyl, 6, fuel);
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
    Shape shape_;
    QString folder_;
};

Vessel& vessel(const Shape& shape) {
    static std::map<std::tuple<int, int, bool, int>, std::unique_ptr<Vessel>> vessels;
    auto& v = vessels[{shape.sets, shape.cylinders, shape.realistic, int(shape.index)}];
    if (!v)
        v = std::make_unique<Vessel>(shape);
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

Vessel& scalingVessel(benchmark::State& state) {
    return vessel({int(state.range(0)), 6, false, IndexChoice(state.range(1))});
}

QString pmiColumns(const Vessel& v) {
    return qvnw::trendSelectList(QStringLiteral("Pmi"), qvnw::trendTableColumns(session(), v.folder()));
}

void BM_Count(benchmark::State& state) {
    Vessel& v = scalingVessel(state);
    for (auto _ : state) {
        const int n = qvnw::countDataSets(session(), v.folder(), qvnw::countSql(newestMonth()));
        expectRows(state, n, 31 * kSetsPerDay / 3);
    }
}

void BM_Period(benchmark::State& state) {
    Vessel& v = scalingVessel(state);
    platform::db::Query q(session(), v.folder());
    const qvnw::TrendSql sql = qvnw::trendSql(newestMonth(), pmiColumns(v));
    for (auto _ : state) {
        qvnw::openTrendQuery(q, sql);
        expectRows(state, q.RecordCount(), 31 * kSetsPerDay / 3 * 6);
    }
}

void BM_Ticked(benchmark::State& state) {
    Vessel& v = scalingVessel(state);
    platform::db::Query q(session(), v.folder());
    const qvnw::TrendSql sql = qvnw::trendSql(qvnw::TickedSelection{1, 6}, pmiColumns(v));
    for (auto _ : state) {
        qvnw::openTrendQuery(q, sql);
        expectRows(state, q.RecordCount(), kTicked * 6);
    }
}

// ---- the view on a real vessel's rows ----

constexpr int kViewSets = 10000;
constexpr int kViewCylinders = 12;

Shape viewShape() {
    return {kViewSets, kViewCylinders, true, kQueryIndexes};
}

// Every set of the realistic vessel: its whole history within the range power.
qvnw::PeriodSelection wholeHistory() {
    qvnw::PeriodSelection s = newestMonth();
    s.from = kNewest.addYears(-10);
    return s;
}

class SilentResponder : public platform::ui::Responder {
public:
    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override {
        unexpected << prompt.text;
        return platform::ui::defaultAnswer(prompt);
    }
    void beep() override {}
    QStringList unexpected;
};

// The main data module on the realistic vessel, with the engine, its type, the display units and the
// performance variables, and Corvel's module for the units.
class ViewVessel {
public:
    ViewVessel() : folder_(vessel(viewShape()).folder()) {
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), folder_);
        dm_.DM_QVNWCreate();
        dm_.ActivateProTables(true);
        if (!CorvelCreateDM(corvel::dmErrorLogAndUnits))
            throw std::runtime_error("Corvel's module did not start");
        using platform::db::appendAndPost;
        if (!dm_.TBL_UnitsConfig.Active())
            dm_.activateDeclared(dm_.TBL_UnitsConfig, true);
        appendAndPost(dm_.TBL_UnitsConfig, [&] {
            dm_.TBL_UnitsConfig.FieldByName("UnitName").setAsString("bar");
            dm_.TBL_UnitsConfig.FieldByName("FactorPos").setAsFloat(1);
        });
        platform::db::editAndPost(dm_.TBL_General, [&] {
            for (const auto& [field, unit] :
                 {std::pair{"UnitPressure", "bar"}, std::pair{"UnitPower", "kW"},
                  std::pair{"UnitRotSpeed", "rpm"}, std::pair{"UnitAngle", "deg"}})
                dm_.TBL_General.FieldByName(field).setAsString(unit);
        });
        appendAndPost(dm_.TBL_EngineTypes, [&] {
            dm_.TBL_EngineTypes.FieldByName("Name").setAsString("L12");
            dm_.TBL_EngineTypes.FieldByName("Layout").setAsString("In-Line");
            dm_.TBL_EngineTypes.FieldByName("Stroke").setAsInteger(2);
            dm_.TBL_EngineTypes.FieldByName("NoOfCylinders").setAsInteger(kViewCylinders);
            dm_.TBL_EngineTypes.FieldByName("TrendRPMLimit").setAsInteger(40);
        });
        appendAndPost(dm_.TBL_Engines, [&] {
            dm_.TBL_Engines.FieldByName("IDNumber").setAsInteger(1);
            dm_.TBL_Engines.FieldByName("Name").setAsString("ME");
            dm_.TBL_Engines.FieldByName("EngineType").setAsString("L12");
        });
        platform::db::Table& variables = dm_.TBL_PerformanceVariables;
        if (variables.Locate("VarName", "Pmi"))
            platform::db::editAndPost(variables, [&] {
                variables.FieldByName("DisplayedName").setAsString("Pmi");
                variables.FieldByName("Description").setAsString("Mean indicated pressure");
                variables.FieldByName("Included").setAsBoolean(true);
            });
    }
    ~ViewVessel() {
        try {
            CorvelFreeDM();
            dm_.DM_QVNWDestroy();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the vessel did not close: %s\n", e.what());
        }
    }
    qvnw::TDM_QVNW& dm() { return dm_; }

private:
    QString folder_;
    qvnw::TDM_QVNW dm_;
};

class NoShopTest : public qvnw::ShopTestReference {
public:
    double ask(const QString&, double) override { return -1.0; }
};

// One for the program's run: the alias it makes names it.
ViewVessel& viewVessel() {
    static ViewVessel v;
    return v;
}

void BM_TrendView(benchmark::State& state) {
    SilentResponder silent;
    const platform::ui::ScopedResponder responder(silent);
    ViewVessel& v = viewVessel();
    NoShopTest reference;
    for (auto _ : state) {
        qvnw::TrendAnalysisModel model(v.dm(), reference);
        model.open(QStringLiteral("ME"), wholeHistory());
        expectRows(state, model.dataSets(), kViewSets);
        if (model.chart().series().size() != std::size_t(kViewCylinders + 1))
            state.SkipWithError("the trend has not a line per cylinder and the mean");
        benchmark::DoNotOptimize(model.chart().series().front().points.data());
    }
    if (!silent.unexpected.isEmpty())
        state.SkipWithError(("a box came: " + silent.unexpected.first()).toStdString().c_str());
    state.counters["target_ms"] = 500;
}

// The same SELECT (text and values) on raw SQLite, every column of every row read.
void BM_TrendRawSelect(benchmark::State& state) {
    const Vessel& v = vessel(viewShape());
    const qvnw::TrendSql sql = qvnw::trendSql(wholeHistory(), pmiColumns(v));
    QString text = sql.lines.join(u'\n');
    text.replace(QStringLiteral("JOIN MeasData S"), QStringLiteral("JOIN c.MeasData S"));
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QString(v.folder() + "MeanData.DB").toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                          nullptr),
          db, "open");
    check(
        sqlite3_exec(
            db,
            QStringLiteral("ATTACH DATABASE '%1' AS c").arg(v.folder() + "MeasData.DB").toUtf8().constData(),
            nullptr, nullptr, nullptr),
        db, "attach");
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &st, nullptr), db, "prepare");
        for (int i = 0; i < sql.params.size(); ++i) {
            const QVariant& p = sql.params[i];
            if (p.typeId() == QMetaType::QDate)
                sqlite3_bind_text(st, i + 1, p.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                  SQLITE_TRANSIENT);
            else if (p.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, p.toDouble());
            else
                sqlite3_bind_int64(st, i + 1, p.toLongLong());
        }
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
        expectRows(state, rows, kViewSets * kViewCylinders);
    }
    sqlite3_close(db);
}

// The trend chart of 10,000 sets: a line per cylinder and the mean over the sets' dates, built from a grid
// by the view's builder.
platform::chart::Chart trendChart() {
    qvnw::TrendGrid grid(kViewCylinders, kViewSets);
    qvnw::TrendChartInput input;
    const QDateTime start(QDate(2000, 1, 1), QTime(8, 0));
    for (int c = 1; c <= kViewSets; ++c) {
        const QDateTime at = start.addSecs(qint64(c) * 7200);
        input.times << platform::chart::chartDateOf(at.date(), at.time());
        grid.setCell(c, qvnw::TrendGrid::dateRow(), platform::rtl::FormatDateTime("ddddd", at.date()));
        for (int i = 1; i <= kViewCylinders; ++i)
            grid.setCell(c, qvnw::TrendGrid::cylinderRow(i),
                         QString::number(18 + i * 0.1 + std::sin(c * 0.01 + i) * 0.5, 'f', 1));
        grid.setCell(c, grid.meanRow(), QString::number(18.7 + std::sin(c * 0.01) * 0.1, 'f', 1));
    }
    input.unitText = QStringLiteral("bar");
    input.displayId = [](int crank) { return QString::number(crank); };
    platform::chart::Chart chart;
    qvnw::drawTrendChart(grid, 1, kViewCylinders, input, chart);
    return chart;
}

void BM_TrendChart(benchmark::State& state) {
    const platform::chart::Chart chart = trendChart();
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        platform::chart::render(p, chart, QRectF(image.rect()));
        p.end();
        benchmark::ClobberMemory();
    }
}

void BM_TrendChartQtPolylines(benchmark::State& state) {
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    ventrix::bench::drawChartPolylines(state, trendChart(), image);
}

} // namespace

BENCHMARK(BM_Count)
    ->ArgsProduct({{1000, 10000, 100000}, {kQueryIndexes, kEngineLed}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Period)
    ->ArgsProduct({{1000, 10000, 100000}, {kQueryIndexes, kEngineLed}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ticked)
    ->ArgsProduct({{1000, 10000, 100000}, {kQueryIndexes, kEngineLed}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendRawSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendChartQtPolylines)->Unit(benchmark::kMillisecond);

namespace {

// The index led by EngineNo against the program's, at each size: how many times slower each query is.
void compareIndexes(const ventrix::bench::TimesReporter& times) {
    for (const char* query : {"BM_Count", "BM_Period", "BM_Ticked"})
        for (const char* sets : {"1000", "10000", "100000"}) {
            const std::string name = std::string(query) + "/" + sets;
            const auto ours = times.realTime.find(name + "/0");
            const auto engineLed = times.realTime.find(name + "/1");
            if (ours == times.realTime.end() || engineLed == times.realTime.end() || !(ours->second > 0))
                continue;
            std::printf("index led by EngineNo: %s takes %.1f times as long\n", name.c_str(),
                        engineLed->second / ours->second);
        }
}

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(
        argc, argv,
        {{"BM_Period/100000/0", "BM_Period/10000/0", 1.2},
         {"BM_Ticked/100000/0", "BM_Ticked/10000/0", 1.2},
         {"BM_TrendChart", "BM_TrendChartQtPolylines", 1.5},
         // Beside the raw SELECT: what the table engine, the grid and the chart add.
         {"BM_TrendView", "BM_TrendRawSelect", 1.5}},
        compareIndexes);
}
