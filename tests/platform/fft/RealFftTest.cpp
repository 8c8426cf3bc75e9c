// The real FFT on kissfft: its spectrum against the plain DFT, its inverse, its layout and its sizes.

#include "platform/fft/RealFft.h"
#include "platform/rtl/Exception.h"
#include "tests/support/PlainDft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using platform::fft::PowerOfTwo;
using platform::fft::RealFft;

// The signal is a constant, a sine at bin 5, a cosine at bin 17 and a fixed offset. ((t * 7919) %
// 13 - 6) / 6 lies in -1..1, so the offset stays within ±0.25 and spreads energy over every bin,
// not only the three tones.
std::vector<double> testSignal(int n) {
    std::vector<double> x(n);
    for (int t = 0; t < n; ++t)
        x[t] = 3.0 + 2.0 * std::sin(2 * std::numbers::pi * 5 * t / n) +
               0.5 * std::cos(2 * std::numbers::pi * 17 * t / n) + 0.25 * ((t * 7919) % 13 - 6) / 6.0;
    return x;
}

class RealFftSizes : public testing::TestWithParam<int> {};

TEST_P(RealFftSizes, ForwardAgreesWithThePlainDftAndInverseGivesTheSamplesBack) {
    const int n = GetParam();
    const std::vector<double> x = testSignal(n);
    // The transform runs in float while the reference DFT runs in double.
    std::vector<float> in(x.begin(), x.end()), spectrum(n), back(n);
    RealFft fft(n);
    fft.forward(in.data(), spectrum.data());
    const std::vector<double> truth = ventrix::test::plainForwardDft(x);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(spectrum[i], truth[i], 1e-4 * n) << "position " << i;
    fft.inverse(spectrum.data(), back.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(back[i], x[i], 1e-4) << "sample " << i;
}

// Size 1 is included as the degenerate case, where the spectrum is the sample itself.
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RealFftSizes, testing::Values(1, 2, 4, 16, 256));

TEST(RealFft, PlacesRealPartsFirstAndImaginaryPartsOfTheInnerBinsAfter) {
    // cos at bin 1 gives N/2 in the real part of bin 1; sin at bin 2 gives -N/2 in the imaginary part of
    // bin 2.
    const int n = 8;
    std::vector<float> in(n), spectrum(n);
    for (int t = 0; t < n; ++t)
        in[t] = static_cast<float>(1.0 + std::cos(2 * std::numbers::pi * t / n) +
                                   std::sin(4 * std::numbers::pi * t / n));
    RealFft(n).forward(in.data(), spectrum.data());
    // For n = 8, positions 0..4 hold the real parts of bins 0..4, and positions 5..7 hold the
    // imaginary parts of bins 1..3. The DC sum 8 goes to 0, the cosine's 4 goes to 1, and the
    // sine's -4 goes to 6, the imaginary part of bin 2.
    const std::vector<float> expected{8, 4, 0, 0, 0, 0, -4, 0};
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(spectrum[i], expected[i], 1e-5) << "position " << i;
}

TEST(RealFft, RefusesASizeThatIsNoPowerOfTwo) {
    // Zero, negative, odd and even non-power sizes all throw, while size 1 is accepted by the
    // sized tests.
    for (int size : {0, -4, 3, 1000})
        EXPECT_THROW(RealFft{size}, platform::Exception) << size;
}

TEST(RealFft, PowerOfTwoIsTheSmallestNotBelow) {
    struct Case {
        int n, expected;
    };
    // Sizes round up to a power of two, and anything at or below 1 gives 1. For example, 1000
    // gives 1024 and 2049 gives 4096.
    for (const Case c :
         {Case{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {2048, 2048}, {2049, 4096}})
        EXPECT_EQ(PowerOfTwo(c.n), c.expected) << c.n;
}

} // namespace
