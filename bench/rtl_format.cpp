// Number text of the rtl layer against the C library doing the same work over one curve:
// 3,600 samples, one per tenth of a degree. Each pair produces (or reads) the same QString text,
// so the ratio of the two times is what the platform semantics cost.

#include "platform/rtl/NumberText.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int samples = 3600;

// A cylinder-pressure-like curve in bar: a peak near 180 bar, never exactly round.
const std::vector<double>& curve() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        v.reserve(samples);
        for (int i = 0; i < samples; ++i) {
            const double angle = (i - samples / 2) / 10.0;
            v.push_back(1.5 + 178.0 * std::exp(-angle * angle / 800.0) + 0.001 * (i % 7));
        }
        return v;
    }();
    return values;
}

const std::vector<QString>& curveTexts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(samples);
        for (double value : curve())
            t.push_back(platform::rtl::FloatToStr(value));
        return t;
    }();
    return texts;
}

QString printed(const char* format, double value) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer, length);
}

// Runs `work` on every sample and counts samples as items.
template <typename Input, typename Work>
void overCurve(benchmark::State& state, const std::vector<Input>& inputs, Work work) {
    for (auto _ : state) {
        for (const Input& input : inputs)
            benchmark::DoNotOptimize(work(input));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}

void FormatFloat_0_00(benchmark::State& state) {
    const QString pattern = QStringLiteral("0.00");
    overCurve(state, curve(), [&](double v) { return platform::rtl::FormatFloat(pattern, v); });
}

void Snprintf_2f(benchmark::State& state) {
    overCurve(state, curve(), [](double v) { return printed("%.2f", v); });
}

void FloatToStr(benchmark::State& state) {
    overCurve(state, curve(), [](double v) { return platform::rtl::FloatToStr(v); });
}

void Snprintf_15g(benchmark::State& state) {
    overCurve(state, curve(), [](double v) { return printed("%.15g", v); });
}

// The writes of the calculation's curves and sums that need the value rather than the text.
void RoundFixed_2(benchmark::State& state) {
    overCurve(state, curve(), [](double v) { return platform::rtl::RoundFixed(v, 2); });
}

void RoundGeneral(benchmark::State& state) {
    overCurve(state, curve(), [](double v) { return platform::rtl::RoundGeneral(v); });
}

// A pattern the short path does not take: every value goes through the decimal digits.
void FormatFloat_Grouped(benchmark::State& state) {
    const QString pattern = QStringLiteral("#,##0.00");
    overCurve(state, curve(), [&](double v) { return platform::rtl::FormatFloat(pattern, v); });
}

// Values far from the curve's range (tiny and huge), where the digits come the long way.
const std::vector<double>& farValues() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        v.reserve(samples);
        for (double value : curve())
            v.push_back(v.size() % 2 == 0 ? value * 1e-12 : value * 1e18);
        return v;
    }();
    return values;
}

void FloatToStr_FarRange(benchmark::State& state) {
    overCurve(state, farValues(), [](double v) { return platform::rtl::FloatToStr(v); });
}

void Snprintf_15g_FarRange(benchmark::State& state) {
    overCurve(state, farValues(), [](double v) { return printed("%.15g", v); });
}

void StrToFloat(benchmark::State& state) {
    overCurve(state, curveTexts(), [](const QString& t) { return platform::rtl::StrToFloat(t); });
}

void Strtod(benchmark::State& state) {
    overCurve(state, curveTexts(),
              [](const QString& t) { return std::strtod(t.toLatin1().constData(), nullptr); });
}

} // namespace

BENCHMARK(FormatFloat_0_00);
BENCHMARK(Snprintf_2f);
BENCHMARK(FloatToStr);
BENCHMARK(Snprintf_15g);
BENCHMARK(RoundFixed_2);
BENCHMARK(RoundGeneral);
BENCHMARK(FormatFloat_Grouped);
BENCHMARK(FloatToStr_FarRange);
BENCHMARK(Snprintf_15g_FarRange);
BENCHMARK(StrToFloat);
BENCHMARK(Strtod);

BENCHMARK_MAIN();
