// The filter of one cylinder curve on hand-made cycles: what it removes, what it keeps, where the window
// and its cross-fades lie, which TDC it takes and how the cut-off bin follows from the curve's length.

#include "platform/rtl/Exception.h"
#include "platform/rtl/LineText.h"
#include "platform/rtl/NumberText.h"
#include "plugins/QVNFilter/FFTwrapper.h"
#include "plugins/QVNFilter/QVNFilter_Filter.h"
#include "tests/plugins/filter/FilterCurves.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace qvnfilter::test {
namespace {

std::vector<double> asNumbers(const QStringList& lines) {
    std::vector<double> values;
    for (const QString& line : lines)
        values.push_back(line.toDouble());
    return values;
}

class TwoStrokePulse : public testing::Test {
protected:
    // Window -20°..45° at 2048 samples per 360°: 114 samples before TDC, 256 after.
    static constexpr int kWindowStart = 1024 - 114;
    static constexpr int kWindowEnd = 1024 + 256;

    QStringList lines =
        platform::rtl::lines::read(FilterCurve(noisyTwoStroke(), 2, 90, kTdcOffsetAt1024, FilterSettings{}));
    std::vector<double> out = asNumbers(lines);
};

TEST_F(TwoStrokePulse, IsCleanInsideTheWindowAndRawOutside) {
    ASSERT_EQ(out.size(), size_t(kTwoStrokeSamples));
    for (int t = kWindowStart + 11; t <= kWindowEnd - 11; ++t)
        ASSERT_NEAR(out[t], cleanPulse(t), 0.001) << "sample " << t;
    for (int t = 0; t < kTwoStrokeSamples; ++t) {
        if (t < kWindowStart || t > kWindowEnd) {
            ASSERT_NEAR(out[t], noisyPulse(t), 0.0001) << "sample " << t;
        }
    }
}

TEST_F(TwoStrokePulse, FadesOverElevenSamplesAtBothEnds) {
    for (int j = 0; j <= 10; ++j) {
        const double w = 1.0 - 0.1 * j; // weight of the raw curve at the start
        const int s = kWindowStart + j;
        EXPECT_NEAR(out[s], w * noisyPulse(s) + (1 - w) * cleanPulse(s), 0.001) << "fade in " << j;
        const int e = kWindowEnd - 10 + j;
        EXPECT_NEAR(out[e], w * cleanPulse(e) + (1 - w) * noisyPulse(e), 0.001) << "fade out " << j;
    }
}

TEST_F(TwoStrokePulse, GivesTheHandComputedValues) {
    struct Spot {
        int t;
        const char* text;
    };
    // Inside: the pulse alone; in the fades: 0.5 raw + 0.5 clean at 915, 0.7 raw + 0.3 clean at 1277;
    // outside: raw, the sine kept.
    for (const Spot s : {Spot{1024, "60.0000"},
                         {1064, "28.3940"},
                         {1100, "11.3526"},
                         {915, "10.0816"},
                         {1277, "10.1300"},
                         {1400, "10.2357"}})
        EXPECT_EQ(lines[s.t], QString::fromLatin1(s.text)) << "sample " << s.t;
}

TEST(FilterCurve, CutOffBelowOneBinLeavesEveryLineRaw) {
    const std::vector<double> raw = noisyTwoStroke();
    // 0.8 Hz at 100 rpm is less than half a bin (1.6667 Hz): Fc 0.
    const std::vector<double> out =
        asNumbers(platform::rtl::lines::read(FilterCurve(raw, 2, 90, kTdcOffsetAt1024, {0, 20, -20, 45})));
    ASSERT_EQ(out.size(), raw.size());
    for (size_t t = 0; t < raw.size(); ++t)
        ASSERT_NEAR(out[t], raw[t], 0.0001) << "sample " << t;
    EXPECT_EQ(CutoffBin(0.8, 100.0 / 60.0), 0);
}

TEST(FilterCurve, CurveOfThousandSamplesIsPaddedToTheNextPowerOfTwo) {
    TFFTDatablock block(1000);
    const std::vector<double> curve = fourStrokeCurve(1000, 250, 40, 0); // one pulse, read as two-stroke
    const FilterPosition at = FillDataset(block, curve, 90, 0);
    EXPECT_EQ(block.FFTSize(), 1024);
    EXPECT_EQ(block.DataLength, 1000);
    for (int i = 1000; i < 1024; ++i)
        EXPECT_EQ(block.Data[i], 0.0f) << i;
    EXPECT_EQ(CutoffBin(300, at.HzPerBinAt100rpm), 184);
    EXPECT_EQ(platform::rtl::lines::read(FilterCurve(curve, 2, 90, 0, FilterSettings{})).size(), 1000);
}

TEST(FilterCurve, CutOffBinForThreeHundredHertz) {
    struct Case {
        int n;
        bool fourStroke;
        double rpm;
        int fc;
    };
    // HzPerBinAt100rpm = 100/60 · n/N, halved for four-stroke; the measured speed plays no part.
    for (const Case c : {Case{2048, false, 90, 180},
                         {2048, false, 0, 180},
                         {1000, false, 75, 184},
                         {360, false, 100, 256},
                         {4096, true, 500, 360},
                         {1000, true, 0, 369},
                         {720, true, 400, 512}}) {
        TFFTDatablock block(c.n);
        block.SetFourStroke(c.fourStroke);
        block.SetEngineSpeed(c.rpm);
        EXPECT_EQ(CutoffBin(300, HzPerBinAt100rpm(block)), c.fc) << c.n << (c.fourStroke ? " 4T" : " 2T");
    }
}

TEST(FilterCurve, FourStrokeTakesTheHigherOfTheTwoTdcCandidates) {
    struct Case {
        double firstPulse, secondPulse; // at samples 1024 and 3072 of 4096
        double tdcAngle;
        int tdcSample; // in the curve
    };
    // Stored offset 180: the first candidate is 180° (sample 1024), the second 540° (sample 3072).
    for (const Case c : {Case{10, 60, -180, 3072}, Case{60, 10, 180, 1024}}) {
        TFFTDatablock block(4096);
        block.SetFourStroke(true);
        const FilterPosition at =
            FillDataset(block, fourStrokeCurve(4096, 1024, c.firstPulse, c.secondPulse), 300, 180);
        EXPECT_EQ(at.TDCAngle, c.tdcAngle);
        EXPECT_EQ((at.TDCIndex + block.StartIndex) % 4096, c.tdcSample);
    }
}

TEST(FilterCurve, StartsTheAlignedDataAtTheLowestSampleNearBottomDeadCentre) {
    TFFTDatablock block(kTwoStrokeSamples);
    std::vector<double> curve = noisyTwoStroke();
    curve[20] = 2.0;  // lowest within 5° (28 samples) of the sample half a cycle before the peak
    curve[100] = 1.0; // lower, but too far away
    FillDataset(block, curve, 90, kTdcOffsetAt1024);
    EXPECT_EQ(block.StartIndex, 20);
    EXPECT_EQ(block.Offset, 2.0);
    EXPECT_EQ(block.Data[0], 0.0f);
    EXPECT_FLOAT_EQ(block.Data[80], 1.0f - 2.0f);
}

TEST(FilterCurve, RefusesAnEmptyCurveAndAStrokeItCannotFilter) {
    try {
        FilterCurve({}, 2, 90, 0, FilterSettings{});
        FAIL() << "an empty curve was filtered";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "Datalength of 0 passed to FFT create");
    }
    EXPECT_THROW(FilterCurve(noisyTwoStroke(), 0, 90, 0, FilterSettings{}), platform::Exception);
}

TEST(FilterCurve, BlocksShareOneFftAndALongerCurveIsRefused) {
    TFFTDatablock first(2048);
    try {
        TFFTDatablock second(4096);
        FAIL() << "a block larger than the shared FFT was made";
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message().startsWith("Unrecoverable Error in FFTWrapper\rAttempt to create"))
            << e.message().toStdString();
    }
    TFFTDatablock smaller(1500);
    EXPECT_EQ(smaller.FFTSize(), 2048);
    EXPECT_THROW(first.ResizeArrays(2049), platform::Exception);
    EXPECT_EQ(first.DataLength, 2048);
}

TEST(FilterCurve, CurveTextIsFixedWithFourDecimals) {
    for (double v : {12.5, 0.0, -0.00004, -0.00005, 0.00005, 1.23455, 1.23465, -7.123449999, 99999.99995,
                     60.0, -3.5, 1e-9, 123456.78901, 999999999.99999, -2e9, 1e17, 1e300})
        EXPECT_EQ(FixedText4(v), platform::rtl::FormatFloat("0.0000", v)) << v;
    EXPECT_EQ(FixedText4(12.5), "12.5000");
    // Pressures as a filter gives them (single precision plus an offset), and values right at a half.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pressure(-50.0, 400.0);
    for (int k = 0; k < 20000; ++k) {
        const double v =
            k % 2 ? double(float(pressure(random))) + 0.25 : std::round(pressure(random) * 1e5) / 1e5;
        ASSERT_EQ(FixedText4(v), platform::rtl::FormatFloat("0.0000", v)) << v;
    }
}

// The whole curve's text: the sample StartIndex places at each line, raised by Offset, as FormatFloat writes
// it with four decimals, a line each; also for a curve with a value too large for the fast writing.
TEST(FilterCurve, CurveTextIsEverySampleFromTheStartLikeFormatFloat) {
    const std::vector<float> samples = {12.5f, -0.00004f, 1.23455f, 99999.99f, -3.5f, 0.0f, 7.25e-5f, 1.5e9f};
    for (const bool withTheLargeOne : {false, true}) {
        SCOPED_TRACE(withTheLargeOne ? "with a value of 1.5e9" : "plain values");
        const int n = withTheLargeOne ? 8 : 7;
        TFFTDatablock block(n);
        std::copy(samples.begin(), samples.begin() + n, block.Filtered.begin());
        block.StartIndex = 5;
        block.Offset = 0.25;
        QString expected;
        for (int k = 0; k < n; ++k)
            expected +=
                platform::rtl::FormatFloat("0.0000", double(samples[size_t((k - 5 + n) % n)]) + 0.25) +
                QStringLiteral("\r\n");
        EXPECT_EQ(block.FillStringlistFromDataArray(), expected);
    }
}

TEST(FilterCurve, ButterworthGainIsHalfAtTheCutOffAndFallsWithTheOrder) {
    struct Case {
        int i, fc, order;
        double gain;
    };
    // 1 / (1 + (i/fc)^(2 order)), by hand.
    for (const Case c : {Case{180, 180, 20, 0.5},
                         {0, 180, 20, 1.0},
                         {90, 180, 1, 0.8},
                         {360, 180, 2, 1.0 / 17},
                         {270, 180, 3, 1.0 / (1 + 11.390625)},
                         {100, 50, 0, 0.5}})
        EXPECT_NEAR(ButterworthGain(c.i, c.fc, c.order), c.gain, 1e-12)
            << c.i << "/" << c.fc << "^" << c.order;
}

TEST(FilterCurve, StoredSettingsFallBackToTheDefaults) {
    const FilterSettings defaults{300, 20, -20.0, 45.0};
    auto same = [](const FilterSettings& a, const FilterSettings& b) {
        return a.Passband == b.Passband && a.Order == b.Order && a.FromDeg == b.FromDeg && a.ToDeg == b.ToDeg;
    };
    EXPECT_TRUE(same(settingsFrom(250, 8, -10.0, 30.0), {250, 8, -10.0, 30.0}));
    EXPECT_TRUE(same(settingsFrom(std::nullopt, 8, -10.0, 30.0), defaults));
    EXPECT_TRUE(same(settingsFrom(250, 8, -10.0, std::nullopt), defaults));
    EXPECT_TRUE(same(settingsFrom(250, 0, -10.0, 30.0), {250, 20, -10.0, 30.0}));
    EXPECT_TRUE(same(settingsFrom(250, -3, -10.0, 30.0), {250, 20, -10.0, 30.0}));
}

} // namespace
} // namespace qvnfilter::test
