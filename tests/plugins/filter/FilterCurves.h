#pragma once
// Small curves whose filtered form is known by hand: a Gaussian pressure pulse at TDC with a sine of bin
// 300 on it (far above the cut-off, so the filter must take it out and leave the pulse).

#include <cmath>
#include <numbers>
#include <vector>

namespace qvnfilter::test {

// Two-stroke, 2048 samples a cycle, TDC at sample 1024 (stored TDC offset 180°).
inline constexpr int kTwoStrokeSamples = 2048;
inline constexpr double kTdcOffsetAt1024 = 180.0;

inline double cleanPulse(int t) {
    const double x = (t - 1024) / 40.0;
    return 10.0 + 50.0 * std::exp(-x * x);
}
inline double noisyPulse(int t) {
    return cleanPulse(t) + 0.5 * std::sin(2 * std::numbers::pi * 300 * t / kTwoStrokeSamples);
}
inline std::vector<double> noisyTwoStroke() {
    std::vector<double> curve(kTwoStrokeSamples);
    for (int t = 0; t < kTwoStrokeSamples; ++t)
        curve[t] = noisyPulse(t);
    return curve;
}

// Four-stroke, n samples per 720°: a pulse of height firing at sample at, one of height other half a
// cycle later, both on a base of 5 bar.
inline std::vector<double> fourStrokeCurve(int n, int at, double firing, double other) {
    std::vector<double> curve(n);
    for (int t = 0; t < n; ++t) {
        auto pulse = [&](int centre) {
            const int d = std::abs(t - centre) % n;
            const double x = std::min(d, n - d) / 60.0;
            return std::exp(-x * x);
        };
        curve[t] = 5.0 + firing * pulse(at) + other * pulse((at + n / 2) % n);
    }
    return curve;
}

} // namespace qvnfilter::test
