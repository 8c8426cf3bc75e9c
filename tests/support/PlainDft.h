#pragma once
// The discrete Fourier transform by its definition, O(n²) in double precision: the independent truth the
// FFT and the filter are checked against. Same layout as platform::fft::RealFft (real parts of bins
// 0..N/2, then imaginary parts of bins 1..N/2-1); the inverse is rescaled by 1/N.

#include <cmath>
#include <numbers>
#include <vector>

namespace ventrix::test {

inline std::vector<double> plainForwardDft(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    const int half = n / 2;
    std::vector<double> spectrum(n, 0.0);
    for (int k = 0; k <= half && k < n; ++k) {
        double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            const double a = -2.0 * std::numbers::pi * k * t / n;
            re += x[t] * std::cos(a);
            im += x[t] * std::sin(a);
        }
        spectrum[k] = re;
        if (k > 0 && k < half)
            spectrum[half + k] = im;
    }
    return spectrum;
}

inline std::vector<double> plainInverseDft(const std::vector<double>& spectrum) {
    const int n = static_cast<int>(spectrum.size());
    const int half = n / 2;
    std::vector<double> x(n, 0.0);
    for (int t = 0; t < n; ++t) {
        double sum = spectrum[0];
        if (n > 1)
            sum += spectrum[half] * std::cos(std::numbers::pi * t);
        // Bins 1..N/2-1 stand for themselves and their mirror images N-k.
        for (int k = 1; k < half; ++k) {
            const double a = 2.0 * std::numbers::pi * k * t / n;
            sum += 2.0 * (spectrum[k] * std::cos(a) - spectrum[half + k] * std::sin(a));
        }
        x[t] = sum / n;
    }
    return x;
}

} // namespace ventrix::test
