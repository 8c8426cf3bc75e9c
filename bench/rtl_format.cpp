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
BENCHMARK(StrToFloat);
BENCHMARK(Strtod);

BENCHMARK_MAIN();
