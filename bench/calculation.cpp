// The cylinder calculation, in two sizes of work:
//
// - One cylinder on plain values (crank and piston arrays, raw-pressure conversion, compression fit,
//   ignition, maximum, Pmi and Pind) at 720, 1440, 3600 and 7200 samples per cycle, from the raw text lines
//   as the table adapter runs it, beside the plain pass over the same lines (reading them is the floor of
//   any calculation on them). Printed after the report: each size's ratio to its floor; target at most 3.
// - A 12-cylinder data set of 3600 samples per cylinder through QVNW_Calculate on real tables, as a
//   measurement runs it: every cylinder read from MeasData.DB, calculated and written back, then the engine
//   means into MeanData.DB. Against it, in the same run, the same twelve cylinders on plain values only, so
//   the share of table I/O shows.
//
// Times are in milliseconds. The curve is a synthetic two-stroke cycle (compression with polytropic
// exponent 1.35 from 2 bar scavenging air, a combustion bump after TDC), stored as second-generation sensor
// signals.

#include "app/calculation/CalculateCore.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/rtl/NumberText.h"
#include "tools/calc_golden/GoldenCase.h"
#include "tools/calc_golden/GoldenRun.h"

#include <QApplication>
#include <QJsonArray>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace qvnw::calc;

constexpr double kCylDiameter = 500;
constexpr double kCylStroke = 2000;
constexpr double kConnectingRod = 4000;
constexpr double kTDCOffset = 180;
constexpr double kMult2 = 0.1; // bar per mV: sample = p / (kMult2 × 1000)
constexpr double kRPM = 100;
constexpr int kDataSetCylinders = 12;
constexpr int kDataSetSamples = 3600;

class NullSink : public ErrorSink {
public:
    void logError(const QString&, const QString&, const QString&, uint8_t, const QString&,
                  const QString&) override {}
    void beep() override {}
};

EngineTypeValues engineType() {
    EngineTypeValues t;
    t.Stroke = 2;
    t.CylStroke = kCylStroke;
    t.ConnectingRod = kConnectingRod;
    t.CylDiameter = kCylDiameter;
    t.NoOfCylinders = kDataSetCylinders;
    t.Layout = QStringLiteral("In-Line");
    return t;
}

ConversionValues conversion() {
    ConversionValues v;
    v.NumRevsMeasured = 10;
    v.ScavPress = 2;
    v.CylinderMult1 = 1;
    v.CylinderMult2 = kMult2;
    return v;
}

// Raw samples of one cycle; sample i lies at i × 360 / n + kTDCOffset degrees after TDC.
QStringList rawCurve(int n, double peakShift) {
    const double r = kCylStroke / 2;
    const double clearance = kCylStroke / 14; // compression ratio 15
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        double a = i * 360.0 / n + kTDCOffset;
        while (a > 180)
            a -= 360;
        const double t = a * M_PI / 180;
        const double x = kConnectingRod + r - r * std::cos(t) -
                         std::sqrt(kConnectingRod * kConnectingRod - std::pow(r * std::sin(t), 2));
        double p = 2.0 * std::pow((kCylStroke + clearance) / (x + clearance), 1.35);
        p += 45.0 * std::exp(-std::pow((a - 9.0 - peakShift) / 9.0, 2));
        lines << platform::rtl::FormatFloat(QStringLiteral("0.0000"), p / (kMult2 * 1000));
    }
    return lines;
}

// As QVNW_Calculate::CalculateCylinderData runs it: the raw lines read once, the work on curves.
CylinderResults calculateCylinder(const QStringList& raw, const EngineTypeValues& type,
                                  const ConversionValues& values, ErrorSink& sink) {
    Curve pressure = Curve::fromText(raw);
    Curve angles, piston;
    QStringList fuel, offsets;
    GenerateCrankAndPistonPosArray(1, type, 0, kTDCOffset, offsets, pressure, angles, piston, sink);
    ConvertData(angles, pressure, fuel, false, values, false, sink);
    return CalculateCylinderResults(type, angles, piston, pressure, Curve(), false, kRPM, 1);
}

void BM_CylinderCore(benchmark::State& state) {
    const QStringList raw = rawCurve(int(state.range(0)), 0);
    const EngineTypeValues type = engineType();
    const ConversionValues values = conversion();
    NullSink sink;
    // A curve the calculation cannot read would time the error path.
    const CylinderResults check = calculateCylinder(raw, type, values, sink);
    if (!(check.PCylMax > check.Pcomp && check.Pcomp > 50 && check.Pmi > 1))
        state.SkipWithError("the synthetic curve gives no plausible results");
    state.counters["Pmi"] = check.Pmi;
    state.counters["Pcomp"] = check.Pcomp;
    state.counters["PCylMax"] = check.PCylMax;
    for (auto _ : state)
        benchmark::DoNotOptimize(calculateCylinder(raw, type, values, sink));
    state.SetLabel(QStringLiteral("one cylinder, %1 samples").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_CylinderCore)->Arg(720)->Arg(1440)->Arg(3600)->Arg(7200)->Unit(benchmark::kMillisecond);

// The floor under the line above, on the same machine and load: the same raw lines read into a plain
// QVector<double> and passed over once. The cylinder's cost over this one is what the calculation adds.
void BM_PlainPass(benchmark::State& state) {
    const QStringList raw = rawCurve(int(state.range(0)), 0);
    for (auto _ : state) {
        QVector<double> samples;
        samples.reserve(raw.size());
        for (const QString& line : raw)
            samples.append(platform::rtl::StrToFloat(line));
        double sum = 0;
        for (double v : samples)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel(QStringLiteral("plain pass, %1 samples").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_PlainPass)->Arg(720)->Arg(1440)->Arg(3600)->Arg(7200)->Unit(benchmark::kMillisecond);

void BM_DataSetCore(benchmark::State& state) {
    std::vector<QStringList> curves;
    for (int c = 0; c < kDataSetCylinders; ++c)
        curves.push_back(rawCurve(kDataSetSamples, 0.5 * c));
    const EngineTypeValues type = engineType();
    const ConversionValues values = conversion();
    NullSink sink;
    for (auto _ : state)
        for (const QStringList& raw : curves)
            benchmark::DoNotOptimize(calculateCylinder(raw, type, values, sink));
    state.SetLabel("12 cylinders x 3600 samples, plain values only");
}
BENCHMARK(BM_DataSetCore)->Unit(benchmark::kMillisecond);

ventrix::golden::GoldenCase dataSetCase() {
    ventrix::golden::GoldenCase c;
    c.firstGenDatalogger = false;
    c.engineType = QJsonObject{{"Name", "Bench 2S"},
                               {"Stroke", 2},
                               {"CylDiameter", kCylDiameter},
                               {"CylStroke", kCylStroke},
                               {"ConnectingRod", kConnectingRod},
                               {"NoOfCylinders", kDataSetCylinders},
                               {"Layout", "In-Line"},
                               {"FiringOrder", "1-8-2-10-4-6-12-5-11-3-9-7"}};
    c.engine = QJsonObject{{"IDNumber", 1}, {"Name", "Bench engine"}, {"EngineType", "Bench 2S"}};
    c.mean = QJsonObject{{"MeasureKey", 1}, {"EngineNo", 1}};
    for (int cyl = 1; cyl <= kDataSetCylinders; ++cyl) {
        const ConversionValues v = conversion();
        c.cylinders << QJsonObject{
            {"MeasureKey", 1},
            {"CylinderNo", cyl},
            {"TDCOffset", kTDCOffset},
            {"NumRevsMeasured", v.NumRevsMeasured},
            {"ScavPress", v.ScavPress},
            {"CylinderMult1", v.CylinderMult1},
            {"CylinderMult2", v.CylinderMult2},
            {"CylinderOffset", 0.0},
            {"CylFloatingZero", false},
            {"CylismASensor", false},
            {"RPM", kRPM},
            {"CylinderRAW", QJsonArray::fromStringList(rawCurve(kDataSetSamples, 0.5 * (cyl - 1)))}};
    }
    c.call.means = true;
    return c;
}

void BM_DataSetTables(benchmark::State& state) {
    ventrix::golden::CaseRun run(dataSetCase());
    for (auto _ : state)
        run.calculate();
    if (!run.results().value("errlog").toArray().isEmpty())
        state.SkipWithError("the calculation logged errors");
    state.SetLabel("12 cylinders x 3600 samples through QVNW_Calculate, with the means");
}
BENCHMARK(BM_DataSetTables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<ventrix::bench::Ratio> ratios;
    for (const char* samples : {"720", "1440", "3600", "7200"})
        ratios.push_back(
            {std::string("BM_CylinderCore/") + samples, std::string("BM_PlainPass/") + samples, 3.0});
    return ventrix::bench::runWithQt(argc, argv, ratios);
}
