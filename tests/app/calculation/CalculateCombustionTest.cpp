// The calculation's compression, ignition and smoothing.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "tests/app/calculation/CalculateTestData.h"
#include "tests/app/calculation/RecordingSink.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace qvnw::test {
namespace {

using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;

// ---- compression and ignition ----

TEST(CompressionCurve, WindowAcrossTheEndOfTheListContinuesAtItsStart) {
    // One degree per sample with sample 0 at −5°: the walk back from 0° passes sample 0 to the last samples.
    const QStringList angles = anglesFor(twoStroke(), 360, -5);
    ASSERT_EQ(angles[5], "0.00");
    ASSERT_EQ(angles[359], "-6.00");
    const QStringList pressure = curveOf(angles, [](double a) { return 40 + 0.25 * a * a; });
    QStringList compression = pressure;
    const calc::CompressionResult r = text::CalculateCompressionCurve(twoStroke(), angles, compression);
    EXPECT_EQ(r.StartIndex, 354); // −11°, the first at or before −10.5°
    EXPECT_EQ(r.EndIndex, 15);    // 10°, the last below +10.5°
    EXPECT_NEAR(r.Pcomp, 40.0, 1e-6);
    for (int i = 0; i < 360; ++i) {
        const double a = StrToFloat(angles[i]);
        if (a >= -11 && a <= 10)
            EXPECT_EQ(compression[i], FormatFloat("0.00", 40 + 0.25 * a * a)) << "angle " << a;
        else
            EXPECT_EQ(compression[i], "0.0") << "angle " << a;
    }
}

struct WindowCase {
    const char* name;
    bool early;
    bool late;
    int startAngle;
    int endAngle;
};

class CompressionWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CompressionWindow, FollowsTheIgnitionTiming) {
    calc::EngineTypeValues type = twoStroke();
    type.EarlyIgnPoint = GetParam().early;
    type.LateIgnPoint = GetParam().late;
    const QStringList angles = anglesFor(type, 360, 0);
    QStringList compression = curveOf(angles, [](double a) { return 60 + 0.1 * a * a; });
    const calc::CompressionResult r = text::CalculateCompressionCurve(type, angles, compression);
    EXPECT_EQ(StrToFloat(angles[r.StartIndex]), GetParam().startAngle);
    EXPECT_EQ(StrToFloat(angles[r.EndIndex]), GetParam().endAngle);
    EXPECT_NEAR(r.Pcomp, 60, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(CompressionCurve, CompressionWindow,
                         ::testing::Values(WindowCase{"Normal", false, false, -11, 10},
                                           WindowCase{"Early", true, false, -15, 14},
                                           WindowCase{"EarlyWins", true, true, -15, 14},
                                           WindowCase{"Late", false, true, -9, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressionCurve, TooFewPointsGiveAZeroCurve) {
    // 24 samples 15° apart: one point in the window, two with the mirror: the fit fails and leaves zeros.
    const QStringList angles = anglesFor(twoStroke(), 24, 0);
    QStringList compression = repeated(24, "50");
    const calc::CompressionResult r = text::CalculateCompressionCurve(twoStroke(), angles, compression);
    EXPECT_EQ(r.Pcomp, 0.0);
    EXPECT_EQ(compression[r.StartIndex], "0.00");
}

TEST(Ignition, TwoStrokeWithoutARiseIgnitesAfterTheCompressionCurve) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return 40 + 0.25 * a * a; });
    const calc::IgnitionResult r = text::FindIgnitionPoint(twoStroke(), angles, pressure);
    EXPECT_EQ(r.IgnIndex, r.EndIndex);
    EXPECT_EQ(r.IgnPoint, StrToFloat(angles[r.EndIndex]));
    EXPECT_NEAR(r.Pcomp, 40, 1e-6);
}

TEST(Ignition, TwoStrokeIgnitionOutsideTwentyDegreesIsStoredAsZero) {
    // 15° steps with the offset 8°: the window starts at −22°; a steep rise over the whole window walks the
    // search back to that sample.
    const QStringList angles = anglesFor(twoStroke(), 24, 8);
    const int start = int(angles.indexOf("-22.00"));
    ASSERT_GE(start, 0);
    QStringList pressure = repeated(24, "0");
    pressure[start] = "0";
    pressure[(start + 1) % 24] = "50";
    pressure[(start + 2) % 24] = "100";
    const calc::IgnitionResult r = text::FindIgnitionPoint(twoStroke(), angles, pressure);
    EXPECT_EQ(r.StartIndex, start);
    EXPECT_EQ(r.IgnIndex, start);
    EXPECT_EQ(r.IgnPoint, 0.0);
}

TEST(Ignition, FourStrokeSearchWithoutACandidateKeepsTheWindowStart) {
    const QStringList angles = anglesFor(fourStroke(), 720, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return 30 + 0.2 * a * a; });
    const calc::IgnitionResult r = text::FindIgnitionPoint(fourStroke(), angles, pressure);
    EXPECT_EQ(r.IgnIndex, r.StartIndex);
    EXPECT_EQ(r.IgnPoint, StrToFloat(angles[r.StartIndex]));
}

TEST(Ignition, FourStrokeTakesTheRiseAfterCompression) {
    // Compression, then a steep combustion rise from −2° that flattens out after the peak.
    const QStringList angles = anglesFor(fourStroke(), 720, 0);
    const QStringList pressure = curveOf(angles, [](double a) {
        const double comp = 30 + 0.2 * a * a;
        if (a < -2 || a > 40)
            return comp;
        return comp + std::min(60.0, 15.0 * (a + 2));
    });
    const calc::IgnitionResult r = text::FindIgnitionPoint(fourStroke(), angles, pressure);
    EXPECT_NE(r.IgnIndex, r.StartIndex);
    EXPECT_GE(r.IgnPoint, -3.0);
    EXPECT_LE(r.IgnPoint, 0.0);
}

TEST(Ignition, AnotherStrokeIgnitesAtTheEndOfTheCompressionCurve) {
    calc::EngineTypeValues type = twoStroke();
    const QStringList angles = anglesFor(type, 360, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return a > 0 && a < 30 ? 90.0 : 30.0; });
    type.Stroke = 3;
    const calc::IgnitionResult r = text::FindIgnitionPoint(type, angles, pressure);
    EXPECT_EQ(r.IgnIndex, r.EndIndex);
}

// Hand-made angle lists that no real curve has: every walk that only the data can end must give up.
QStringList anglesFrom(double first, double step, int count) {
    QStringList angles;
    for (int i = 0; i < count; ++i)
        angles << FormatFloat("0.00", first + i * step);
    return angles;
}

struct WalkCase {
    const char* name;
    std::function<void()> run;
};

class BoundedWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(BoundedWalk, RaisesWhenTheDataNeverEndsIt) {
    EXPECT_THROW(GetParam().run(), platform::EMathError);
}

INSTANTIATE_TEST_SUITE_P(Walks, BoundedWalk,
                         ::testing::Values(
                             // No sample at or before the window start.
                             WalkCase{"CompressionWindow",
                                      [] {
                                          QStringList compression = repeated(20, "1");
                                          text::CalculateCompressionCurve(
                                              twoStroke(), anglesFrom(-5, 0.5, 20), compression);
                                      }},
                             // No sample at or after 40°.
                             WalkCase{"ExpansionPressure",
                                      [] {
                                          const QStringList angles = anglesFrom(-40, 1, 76);
                                          QStringList pressure = repeated(76, "5.00");
                                          text::CalculateCylinderResults(twoStroke(), angles,
                                                                         repeated(76, "0"), pressure, {},
                                                                         false, 90, 1);
                                      }},
                             // No sample at or after the smoothing angles.
                             WalkCase{"SmoothingIndex",
                                      [] {
                                          QStringList pressure = repeated(20, "1");
                                          text::SmoothCurve(anglesFrom(-5, 0.5, 20), pressure, 100, 100);
                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- smoothing ----

struct FitCase {
    const char* name;
    int first;
    int end;
    int step;
    std::vector<int> samples;
};

class SmoothingFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(SmoothingFit, TakesItsPointsStepPlusOneApart) {
    // 1440 samples half a degree apart; sample 1436 lies at 0°, the last (1439) at 1.5° and sample 0 at 2°.
    const calc::Curve angles = calc::Curve::fromText(anglesFor(fourStroke(), 1440, -718));
    ASSERT_EQ(angles.at(1436), 0.0);
    ASSERT_EQ(angles.at(0), 2.0);
    const FitCase& c = GetParam();
    EXPECT_EQ(calc::SmoothingFitSamples(angles, c.first, c.end, c.step), c.samples);
}

INSTANTIATE_TEST_SUITE_P(
    SmoothCurve, SmoothingFit,
    ::testing::Values(
        // The start moves on after each point and is then tested: 1438 + 2 reaches the end, so the third
        // point is 0 + 3.
        FitCase{"StartReachesTheListEnd", 1436, 20, 1, {1437, 1439, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21}},
        // A point past the last sample is sample 0.
        FitCase{
            "PointPastTheListEnd", 1436, 40, 2, {1438, 0, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42}},
        FitCase{"InsideTheList", 100, 160, 2, {102, 105, 108, 111, 114, 117, 120, 123, 126, 129, 132,
                                               135, 138, 141, 144, 147, 150, 153, 156, 159, 162}},
        // At most 29 points.
        FitCase{"TwentyNinePoints", 0, 700, 1,
                [] {
                    std::vector<int> v;
                    for (int j = 1; j <= 29; ++j)
                        v.push_back(2 * j - 1);
                    return v;
                }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmoothCurve, ReproducesAQuadraticCurveAwayFromTheJunctions) {
    // Ignition 2°, maximum 10°: pieces 2.5 .. 5, 5 .. 15, 15 .. 27 with junctions at 3°, 5°, 15° and 27°.
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure = curveOf(angles, [](double a) { return 100 - 0.05 * (a - 10) * (a - 10); });
    const QStringList before = pressure;
    text::SmoothCurve(angles, pressure, 2, 10);
    for (int i = 0; i < 360; ++i) {
        const double a = StrToFloat(angles[i]);
        bool nearJunction = false;
        for (double j : {3.0, 5.0, 15.0, 27.0})
            nearJunction = nearJunction || std::fabs(a - j) <= 1;
        // The junction blend of a concave curve lowers it by a fraction of a bar.
        EXPECT_NEAR(StrToFloat(pressure[i]), StrToFloat(before[i]), nearJunction ? 0.2 : 0.011)
            << "angle " << a;
    }
}

TEST(SmoothCurve, FlattensNoiseInsideAPiece) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    auto clean = [](double a) { return 100 - 0.05 * (a - 10) * (a - 10); };
    QStringList pressure = curveOf(angles, [&](double a) {
        const int phase = int(std::lround(a)) % 4;
        return clean(a) + (phase == 0 ? 3.0 : phase == 2 ? -3.0 : 0.0);
    });
    text::SmoothCurve(angles, pressure, 2, 10);
    // Inside the middle piece, away from its junctions, the ±3 bar noise is gone.
    for (int a = 7; a <= 13; ++a) {
        const double smooth = StrToFloat(pressure[int(angles.indexOf(FormatFloat("0.00", a)))]);
        EXPECT_NEAR(smooth, clean(a), 1.0) << a;
    }
}

TEST(SmoothCurve, LinesItDoesNotSmoothKeepTheirText) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure;
    for (const QString& a : angles)
        pressure << FloatToStr(std::round(100 - 0.05 * std::pow(StrToFloat(a) - 10, 2)));
    const QStringList before = pressure;
    text::SmoothCurve(angles, pressure, 2, 10);
    int written = 0;
    for (int i = 0; i < 360; ++i) {
        const double a = StrToFloat(angles[i]);
        if (a < 0 || a > 35) {
            EXPECT_EQ(pressure[i], before[i]) << "angle " << a;
        } else if (a >= 3 && a <= 26) {
            // Inside the pieces every line is written with two decimals.
            EXPECT_EQ(pressure[i], FormatFloat("0.00", StrToFloat(pressure[i]))) << "angle " << a;
            ++written;
        }
    }
    EXPECT_GT(written, 20);
}

} // namespace
} // namespace qvnw::test
