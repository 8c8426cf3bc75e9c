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
