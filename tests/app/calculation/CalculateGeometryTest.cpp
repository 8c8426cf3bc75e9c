// The calculation's geometry and conversion: crank and piston arrays, maxima, the zero angle, the conversion
// of raw samples and the text-list helpers.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exception.h"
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

// Piston travel from top dead centre for crank radius r, rod length l and a crank angle in
// degrees: l + r − r cos t − √(l² − (r sin t)²). It is 0 at 0° and 2r at 180°. For r 50 and l 130
// at 180° it gives 130 + 50 + 50 − 130 = 100. When r sin t exceeds l the root has no real value
// and the result is NaN.
double pistonFormula(double r, double l, double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    return l + r - r * std::cos(t) - std::sqrt(l * l - std::pow(r * std::sin(t), 2));
}

// ---- crank geometry ----

struct PistonCase {
    // Case label, also used as the generated test name.
    const char* name;
    // Crank offset in degrees handed to FillCrankAndPistonPos.
    double offset;
    // Index of the checked sample among 24 samples that lie 15° apart on a two-stroke cycle.
    int sample;
    // Angle expected at that sample, already wrapped into −180..180. Both the expected angle text
    // and the expected piston text are derived from it.
    double angle;
};

class PistonPosition : public ::testing::TestWithParam<PistonCase> {};

// Builds a 24-sample two-stroke curve of zero pressure, so each sample lies 360 / 24 = 15° from
// the next. It then checks one sample's angle text and piston text, both to two decimals. The
// radius 50 and rod 130 given to pistonFormula are the crank geometry that the other tests also
// take for twoStroke().
TEST_P(PistonPosition, FollowsTheCrankFormula) {
    const PistonCase& c = GetParam();
    QStringList angles, piston;
    text::FillCrankAndPistonPos(twoStroke(), c.offset, repeated(24, "0"), angles, piston);
    // Both lists must hold one entry per pressure sample. ASSERT stops the test here, so the
    // indexing below cannot go out of range.
    ASSERT_EQ(angles.size(), 24);
    ASSERT_EQ(piston.size(), 24);
    EXPECT_EQ(angles[c.sample], FormatFloat("0.00", c.angle));
    EXPECT_EQ(piston[c.sample], FormatFloat("0.00", pistonFormula(50, 130, c.angle)));
}

// Minus30 is sample 22: 22 × 15 = 330 lies past the half cycle and wraps to 330 − 360 = −30.
// BdcFromBelow shifts every angle by −180, so sample 0 sits exactly on −180 and is kept there, not
// moved to +180.
INSTANTIATE_TEST_SUITE_P(CrankGeometry, PistonPosition,
                         ::testing::Values(PistonCase{"Tdc", 0, 0, 0}, PistonCase{"Plus30", 0, 2, 30},
                                           PistonCase{"Minus30", 0, 22, -30}, PistonCase{"Plus90", 0, 6, 90},
                                           PistonCase{"Plus135", 0, 9, 135}, PistonCase{"Bdc", 0, 12, 180},
                                           PistonCase{"BdcFromBelow", -180, 0, -180}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spot values of the two-stroke curve. Sample 0 lies at 0°. Sample 12 lies at 180° and gives the
// full stroke of 2 × 50. Sample 6 lies at 90°.
TEST(CrankGeometry, PistonPositionsAtTdcAndBdcAreZeroAndTheStroke) {
    QStringList angles, piston;
    text::FillCrankAndPistonPos(twoStroke(), 0, repeated(24, "0"), angles, piston);
    EXPECT_EQ(piston[0], "0.00");
    EXPECT_EQ(piston[12], "100.00");
    EXPECT_EQ(piston[6], "60.00"); // 130 + 50 − √(130² − 50²) = 180 − 120
}

// Compares every piston position of the type's curve of n samples at the offset with the crank formula on
// the library's sine and cosine of its angle, rounded to two decimals as it is stored; the number compared.
int expectEveryPistonPositionIsTheFormula(const calc::EngineTypeValues& type, int n, double offset) {
    // The pressure is n equal samples, so a four-stroke curve has no later peak to move it and the
    // angles stay in sample order.
    calc::Curve pressure;
    for (int i = 0; i < n; ++i)
        pressure.append(1.0, 2);
    calc::Curve angles, piston;
    calc::FillCrankAndPistonPos(type, offset, pressure, angles, piston);
    EXPECT_EQ(piston.size(), n);
    // On a length mismatch nothing more is compared and 0 is returned. The caller's total then
    // shows the shortfall, and no sample past the end is read.
    if (piston.size() != n)
        return 0;
    // The angle each position was taken at, before the four-stroke halves are exchanged.
    const double d = 180.0 * type.Stroke;
    int compared = 0;
    for (int i = 0; i < n; ++i) {
        // Sample i lies i steps of d / n past the offset. For a two-stroke with n 720 and offset
        // 13.37, sample 700 is at 700 × 0.5 + 13.37 = 363.37, which the loops below bring to 3.37.
        double a = i * (d / n) + offset;
        // Wraps the angle into −d/2 .. d/2 with both ends kept: exactly +d/2 and −d/2 are left as
        // they are, as in the AngleWrap cases at ±180 and ±360. An offset such as −540.25 can take
        // more than one pass.
        while (a > d / 2)
            a -= d;
        while (a < -d / 2)
            a += d;
        const double expected =
            StrToFloat(FormatFloat("0.00", pistonFormula(type.CylStroke / 2, type.ConnectingRod, a)));
        if (piston.at(i) != expected)
            ADD_FAILURE() << "sample " << i << " at " << a << ": " << piston.at(i) << ", not " << expected;
        // Counted whether or not the sample matched. The count proves that every sample was
        // visited, and mismatches are reported on their own.
        ++compared;
    }
    return compared;
}

// Every piston position, for engines from small to large, sample counts whose angles fall on halves of a
// hundredth too (14,400: 0.025 degrees apart), offsets anywhere and both strokes, is the crank formula on
// the library's sine and cosine of its angle, rounded to two decimals as it is stored.
TEST(CrankGeometry, EveryPistonPositionIsTheFormulaOfItsAngleRounded) {
    struct Engine {
        double stroke, rod;
    };
    // Stroke and rod pairs from a very small engine to large ones. Two of the pairs have
    // fractional values.
    const Engine engines[] = {{100, 130}, {2000, 4000}, {3150, 7500}, {420, 1130.5}, {9.9, 20.3}};
    int compared = 0;
    // Each combination of stroke count, engine, sample count and offset makes one curve, and
    // SCOPED_TRACE names that combination in any failure.
    for (int strokes : {2, 4})
        for (const Engine& e : engines)
            for (int n : {720, 3600, 7199, 14400})
                for (double offset : {0.0, 180.0, 179.8, 13.37, -540.25}) {
                    SCOPED_TRACE(testing::Message() << strokes << "-stroke " << e.stroke << "/" << e.rod
                                                    << ", " << n << " samples, offset " << offset);
                    // Only Stroke comes from the base type, because the crank stroke and rod are
                    // overwritten per engine.
                    calc::EngineTypeValues type = strokes == 2 ? twoStroke() : fourStroke();
                    type.CylStroke = e.stroke;
                    type.ConnectingRod = e.rod;
                    compared += expectEveryPistonPositionIsTheFormula(type, n, offset);
                }
    // 2 stroke counts × 5 engines × (720 + 3600 + 7199 + 14400 = 25919) samples × 5 offsets =
    // 1,295,950 comparisons.
    EXPECT_EQ(compared, 2 * 5 * (720 + 3600 + 7199 + 14400) * 5);
}

// EngineTypes.DB holds any 16-bit Stroke. For one other than 2 or 4 the cycle is 180 × Stroke degrees: an
// odd stroke's is no whole number of turns, so an angle wrapped by it has another sine and cosine.
TEST(CrankGeometry, EveryPistonPositionOfAnyOtherStrokeIsTheFormulaOfItsAngleRounded) {
    int compared = 0;
    // 32767 is the largest 16-bit value, giving a cycle of 180 × 32767 degrees.
    for (int strokes : {1, 3, 5, 6, 7, 8, 9, 32767})
        for (int n : {720, 7199})
            for (double offset : {0.0, 13.37, -540.25}) {
                SCOPED_TRACE(testing::Message()
                             << "stroke " << strokes << ", " << n << " samples, offset " << offset);
                // twoStroke() supplies the other fields. Stroke, a crank stroke of 420 (radius
                // 210) and a rod of 1130.5 are set here.
                calc::EngineTypeValues type = twoStroke();
                type.Stroke = strokes;
                type.CylStroke = 420;
                type.ConnectingRod = 1130.5;
                compared += expectEveryPistonPositionIsTheFormula(type, n, offset);
            }
    // 8 strokes × (720 + 7199 = 7919) samples × 3 offsets = 190,056.
    EXPECT_EQ(compared, 8 * (720 + 7199) * 3);
}

// A three-stroke cycle of 540° in twelve steps of 45°: past +270° the angles go on at −225°. Worked by hand
// for a crank radius of 50 and a rod of 130: x = 180 − 50 cos a − √(130² − (50 sin a)²).
TEST(CrankGeometry, ThreeStrokePistonPositionsPastTheWrapAreWorkedByHand) {
    calc::EngineTypeValues type = twoStroke();
    type.Stroke = 3;
    QStringList angles, piston;
    // Twelve samples over d = 540 give 45° steps. Sample 7 at 315 exceeds 270 and becomes 315 −
    // 540 = −225.
    text::FillCrankAndPistonPos(type, 0, repeated(12, "1"), angles, piston);
    EXPECT_EQ(angles, (QStringList{"0.00", "45.00", "90.00", "135.00", "180.00", "225.00", "270.00",
                                   "-225.00", "-180.00", "-135.00", "-90.00", "-45.00"}));
    // ±45°: 180 − 35.3553 − √15650 = 19.5447; ±135° and ±225°: 180 + 35.3553 − 125.0999 = 90.2554.
    EXPECT_EQ(piston, (QStringList{"0.00", "19.54", "60.00", "90.26", "100.00", "90.26", "60.00", "90.26",
                                   "100.00", "90.26", "60.00", "19.54"}));
}

// A Stroke of 0 or less gives no cycle to place the samples in: refused with what to correct, never a
// wait on a wrap that cannot end.
TEST(CrankGeometry, AStrokeOfZeroOrLessIsRefused) {
    // Runs from zero down to the most negative 16-bit value, and each of these gives a cycle
    // length of 0 or less.
    for (int stroke : {0, -1, -2, -32768}) {
        SCOPED_TRACE(stroke);
        calc::EngineTypeValues type = twoStroke();
        type.Stroke = stroke;
        QStringList angles, piston;
        // text::FillCrankAndPistonPos is expected to throw a platform::Exception carrying the
        // message below with the Stroke filled in. Reaching the next line means it returned
        // without one.
        try {
            text::FillCrankAndPistonPos(type, 10, repeated(12, "1"), angles, piston);
            ADD_FAILURE() << "placed samples in no cycle: " << angles.join(' ').toStdString();
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Stroke %1 of the engine type gives no working cycle (2 for a "
                                     "two-stroke, 4 for a four-stroke engine): correct it in "
                                     "System Setup, Engine Types.")
                          .arg(stroke));
        }
        // The calculation's own call logs it and writes no offset back.
        RecordingSink log;
        QStringList tdc{"25.0"};
        // The first argument picks the line of the TDC list, counting from 1. Source 1 is the
        // calibration that writes a new offset into that line. Here it must log exactly one row
        // and leave "25.0" untouched.
        text::GenerateCrankAndPistonPosArray(1, type, 1, 0, tdc, repeated(12, "1"), angles, piston, log);
        EXPECT_EQ(tdc, QStringList{"25.0"});
        ASSERT_EQ(log.events.size(), 1);
        EXPECT_TRUE(log.events[0].contains(QStringLiteral("Stroke %1 of the engine type").arg(stroke)));
        // The row ends with 0 after the text in the sink's pipe-separated fields, the same ending
        // as in the empty four-stroke case.
        EXPECT_TRUE(log.events[0].endsWith(" Check System Setup for Engine Types|0||"));
    }
}

// The maxima, the largest magnitude and the zero angle of curves with many equal values, of every length up
// to twice the four interleaved searches, against plain searches from the first sample on.
TEST(CrankGeometry, SearchesTakeTheFirstOfEqualValues) {
    unsigned seed = 7;
    // A fixed-seed linear congruential generator that keeps the high bits, so every run builds the
    // same curves.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Covers lengths 0 to 40, empty and single-sample curves included, with fifty curves at each
    // length.
    for (int n = 0; n <= 40; ++n)
        for (int round = 0; round < 50; ++round) {
            calc::Curve c;
            for (int i = 0; i < n; ++i)
                c.append(double(int(next() % 7) - 3) * (round % 2 ? 1.0 : 0.5), 2);
            int maxIndex = 0, absIndex = 0, zeroIndex = 0;
            // The reference maximum and largest magnitude start at 0 and use strict comparisons.
            // An empty or all-negative curve therefore reports 0 at index 0, and the first of
            // equal values wins. The nearest-to-zero search starts far above any sample, so sample
            // 0 always counts.
            double max = 0, best = 0, nearest = 99999;
            for (int i = 0; i < n; ++i) {
                if (c.at(i) > max) {
                    max = c.at(i);
                    maxIndex = i;
                }
                if (std::fabs(c.at(i)) > best) {
                    best = std::fabs(c.at(i));
                    absIndex = i;
                }
                if (std::fabs(c.at(i)) < nearest) {
                    nearest = std::fabs(c.at(i));
                    zeroIndex = i;
                }
            }
            // The maximum moves to the middle of the run of equal samples that starts there (wrapping round).
            int last = maxIndex;
            // k stays below n, so a walk that comes back to its start stops after the whole list.
            for (int k = 1; k < n && c.at((maxIndex + k) % n) == max; ++k)
                last = maxIndex + k;
            SCOPED_TRACE(testing::Message() << n << " samples, round " << round);
            const calc::MaxValue found = calc::FindMaxValue(c);
            EXPECT_EQ(found.Max, max);
            // The expected index is the middle of the run, rounded down: a run from 10 to 13 gives
            // 10 + 3 / 2 = 11.
            EXPECT_EQ(found.Index, maxIndex + (last - maxIndex) / 2);
            EXPECT_EQ(calc::FindMaxAbsIndex(c), absIndex);
            EXPECT_EQ(calc::FindZeroAngleIndex(c), zeroIndex);
        }
}

struct WrapCase {
    const char* name;
    // Stroke written into a two-stroke base type. The cycle is 180 × stroke degrees.
    int stroke;
    double offset;
    // Index of the checked sample among 24.
    int sample;
    // Expected angle text, to two decimals.
    const char* angle;
};

class AngleWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(AngleWrap, KeepsEveryAngleWithinHalfACycle) {
    const WrapCase& c = GetParam();
    calc::EngineTypeValues type = twoStroke();
    type.Stroke = c.stroke;
    // Equal pressures: a four-stroke curve is not rotated.
    const QStringList angles = anglesFor(type, 24, c.offset);
    EXPECT_EQ(angles[c.sample], c.angle);
    // Half a cycle is 180° for a two-stroke and 360° for a four-stroke. Every angle must lie
    // within ±half, both ends included.
    const double half = 90.0 * c.stroke;
    for (const QString& a : angles) {
        EXPECT_LE(StrToFloat(a), half);
        EXPECT_GE(StrToFloat(a), -half);
    }
}

// PastHalfCycle sample 13 is at 195°, wrapped to 195 − 360 = −165. LargeOffset puts sample 0 at
// 400 − 360 = 40, and NegativeOffset puts it at −500 + 360 = −140. FourStrokeWrap sample 13 is at
// 390 − 720 = −330.
INSTANTIATE_TEST_SUITE_P(CrankGeometry, AngleWrap,
                         ::testing::Values(WrapCase{"PastHalfCycle", 2, 0, 13, "-165.00"},
                                           WrapCase{"ExactlyPlusHalf", 2, 0, 12, "180.00"},
                                           WrapCase{"ExactlyMinusHalf", 2, -180, 0, "-180.00"},
                                           WrapCase{"LargeOffset", 2, 400, 0, "40.00"},
                                           WrapCase{"NegativeOffset", 2, -500, 0, "-140.00"},
                                           WrapCase{"FourStrokeExactlyPlusHalf", 4, 0, 12, "360.00"},
                                           WrapCase{"FourStrokeWrap", 4, 0, 13, "-330.00"},
                                           WrapCase{"FourStrokeExactlyMinusHalf", 4, -360, 0, "-360.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrankGeometry, FourStrokeCurveOnTheGasExchangeTdcHasItsHalvesExchanged) {
    // Eight samples 90° apart: 0, 90, 180, 270, 360, −270, −180, −90.
    const QStringList plain = anglesFor(fourStroke(), 8, 0);
    ASSERT_EQ(plain,
              (QStringList{"0.00", "90.00", "180.00", "270.00", "360.00", "-270.00", "-180.00", "-90.00"}));
    // The expected result exchanges sample k with sample k + 4, half a cycle on, for k 0..3.
    // Sample 4, at the pressure peak, then takes the angle 0.
    QStringList expected = plain;
    for (int k = 0; k < 4; ++k)
        expected.swapItemsAt(k, k + 4);

    QStringList angles, piston;
    const QStringList pressure{"10", "1", "1", "1", "80", "1", "1", "1"}; // the peak half a cycle on
    // The peak of 80 at sample 4 exceeds the 10 at sample 0, which is what brings about the
    // exchange.
    text::FillCrankAndPistonPos(fourStroke(), 0, pressure, angles, piston);
    EXPECT_EQ(angles, expected);
    // Piston positions repeat every 360° and are not exchanged.
    QStringList unchangedPiston, ignored;
    // A second curve of equal pressure, which is not exchanged, gives the reference piston
    // positions.
    text::FillCrankAndPistonPos(fourStroke(), 0, repeated(8, "0"), ignored, unchangedPiston);
    // Only the angles move. The piston list stays in sample order because the positions at θ and
    // at θ ± 360° are equal.
    EXPECT_EQ(piston, unchangedPiston);
}

TEST(CrankGeometry, FourStrokeExchangeWrapsPastTheLastSample) {
    // Zero lies at sample 6: the exchange pairs 6↔2, 7↔3, 0↔4, 1↔5.
    QStringList angles, piston;
    const QStringList pressure{"1", "1", "90", "1", "1", "1", "5", "1"};
    // Offset 180 with 90° steps puts sample 6 at 6 × 90 + 180 = 720, which wraps to 0. The peak of
    // 90 at sample 2, four samples on after wrapping, outweighs the 5 at sample 6.
    text::FillCrankAndPistonPos(fourStroke(), 180, pressure, angles, piston);
    QStringList expected = anglesFor(fourStroke(), 8, 180);
    ASSERT_EQ(expected[6], "0.00");
    // The same pairs as the exchange, starting from the sample at 0° and wrapping past index 7.
    for (auto [a, b] : {std::pair{6, 2}, {7, 3}, {0, 4}, {1, 5}})
        expected.swapItemsAt(a, b);
    EXPECT_EQ(angles, expected);
}

TEST(CrankGeometry, FourStrokeWithEqualPressureHalfACycleOnIsNotRotated) {
    QStringList angles, piston;
    // Equal peaks of 50 at samples 0 and 4 make a tie, which leaves the angles as anglesFor gives
    // them.
    text::FillCrankAndPistonPos(fourStroke(), 0, {"50", "1", "1", "1", "50", "1", "1", "1"}, angles, piston);
    EXPECT_EQ(angles, anglesFor(fourStroke(), 8, 0));
}

// With no samples, a two-stroke engine gets both lists emptied, stale entries included, and no row
// is logged.
TEST(CrankGeometry, NoSamplesClearsBothListsForATwoStrokeEngine) {
    RecordingSink log;
    QStringList tdc{"10.0"};
    QStringList angles{"stale"}, piston{"stale"};
    text::GenerateCrankAndPistonPosArray(1, twoStroke(), 0, 0, tdc, {}, angles, piston, log);
    EXPECT_TRUE(angles.isEmpty());
    EXPECT_TRUE(piston.isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
}

// The same empty input on a four-stroke engine also empties the lists, but logs one row in the
// calculation's error form.
TEST(CrankGeometry, NoSamplesOnAFourStrokeEngineIsReportedLikeAnException) {
    RecordingSink log;
    QStringList tdc{"10.0"};
    QStringList angles{"stale"}, piston{"stale"};
    text::GenerateCrankAndPistonPosArray(1, fourStroke(), 0, 0, tdc, {}, angles, piston, log);
    EXPECT_TRUE(angles.isEmpty());
    EXPECT_TRUE(piston.isEmpty());
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].startsWith("QVNW_Calculate|GenerateCrankAndPistonPosArray|"));
    EXPECT_TRUE(log.events[0].endsWith(" Check System Setup for Engine Types|0||"));
}

TEST(CrankGeometry, ImpossibleGeometryIsReportedAndNotStored) {
    calc::EngineTypeValues type = twoStroke();
    type.ConnectingRod = 10; // shorter than the crank radius: the square root has no real value
    RecordingSink log;
    QStringList tdc{"0"};
    QStringList angles, piston;
    // Source 0 takes the stored offset of 0, and the failure is logged rather than thrown.
    text::GenerateCrankAndPistonPosArray(1, type, 0, 0, tdc, repeated(24, "0"), angles, piston, log);
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(
        log.events[0].contains("Invalid floating point operation Check System Setup for Engine Types"));
    // Whatever the piston list holds afterwards, no entry may be a NaN text.
    for (const QString& x : piston)
        EXPECT_FALSE(x.contains("NAN"));
}

TEST(CrankGeometry, CalibrationPutsThePeakAtTheListsAngleAndWritesTheOffsetBack) {
    // 360 samples, one degree apart; the peak at sample 50 is to lie at 12°: offset 12 − 50 = −38 → 322.
    QStringList pressure = repeated(360, "10");
    pressure[50] = "90";
    QStringList tdc{"0.0", "12.0"};
    QStringList angles, piston;
    RecordingSink log;
    // Line number 2 with calibration source 1. The stored offset of 777 plays no part.
    text::GenerateCrankAndPistonPosArray(2, twoStroke(), 1, 777, tdc, pressure, angles, piston, log);
    // The new offset is written back with one decimal.
    EXPECT_EQ(tdc, (QStringList{"0.0", "322.0"}));
    // Sample 50 lies at 50 + 322 = 372°, which wraps to 12.
    EXPECT_EQ(angles[50], "12.00");
    EXPECT_TRUE(log.events.isEmpty());
}

struct SourceCase {
    const char* name;
    // As the cases below show, 0 uses the stored offset, 2 reads the offset from the TDC line, and
    // 1 calibrates the pressure peak to the line's angle.
    uint8_t source;
    // Text of the single TDC line.
    const char* line;
    // Stored offset passed in, used only by source 0.
    double stored;
    // Expected angle text of sample 0.
    const char* firstAngle;
};

class OffsetSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OffsetSource, PlacesTheCurve) {
    const SourceCase& c = GetParam();
    QStringList tdc{QString::fromLatin1(c.line)};
    const QStringList before = tdc;
    QStringList angles, piston;
    RecordingSink log;
    // The pressure maximum at sample 0: a calibration puts sample 0 at the line's angle.
    QStringList pressure = repeated(36, "1");
    // A single peak at sample 0, so the calibration offset equals the line's angle.
    pressure[0] = "2";
    text::GenerateCrankAndPistonPosArray(1, twoStroke(), c.source, c.stored, tdc, pressure, angles, piston,
                                         log);
    // value(0) gives an empty string instead of failing if no angles were made.
    EXPECT_EQ(angles.value(0), c.firstAngle);
    EXPECT_TRUE(log.events.isEmpty());
    // Only the calibration may rewrite the line, so the list is compared only for the other
    // sources.
    if (c.source != 1) {
        EXPECT_EQ(tdc, before);
    }
}

// A TDC line that is no number gives an offset of 0, whether it is read as the offset or used as
// the calibration target, and nothing is logged.
INSTANTIATE_TEST_SUITE_P(CrankGeometry, OffsetSource,
                         ::testing::Values(SourceCase{"StoredOffset", 0, "99", 25.5, "25.50"},
                                           SourceCase{"ListOffset", 2, "33.3", 25.5, "33.30"},
                                           SourceCase{"ListOffsetNotANumber", 2, "abc", 25.5, "0.00"},
                                           SourceCase{"CalibrationLineNotANumber", 1, "x", 25.5, "0.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrankGeometry, AMissingOffsetLineIsReported) {
    QStringList tdc{"1.0"};
    QStringList angles, piston;
    RecordingSink log;
    text::GenerateCrankAndPistonPosArray(3, twoStroke(), 2, 0, tdc, repeated(36, "1"), angles, piston, log);
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].contains("GenerateCrankAndPistonPosArray"));
    EXPECT_TRUE(angles.isEmpty());
}

// ---- maximum ----

struct MaxCase {
    const char* name;
    // Sample values, turned into number texts by texts().
    std::vector<double> values;
    double max;
    // Expected index of the middle of the run.
    int index;
};

class MaxValue : public ::testing::TestWithParam<MaxCase> {};

// Runs the text-list FindMaxValue against the same rules that SearchesTakeTheFirstOfEqualValues
// checks for the Curve version.
TEST_P(MaxValue, FindsTheMiddleOfTheMaximum) {
    const MaxCase& c = GetParam();
    const calc::MaxValue m = text::FindMaxValue(texts(c.values));
    EXPECT_EQ(m.Max, c.max);
    EXPECT_EQ(m.Index, c.index);
}

// Twenty samples of 1 with a plateau of 9 at indices 10..13, whose middle rounded down is 11.
std::vector<double> plateau10To13() {
    std::vector<double> v(20, 1.0);
    for (int i = 10; i <= 13; ++i)
        v[i] = 9.0;
    return v;
}

// A raw calibration curve of the fuel pump blocked at zero pressure: "-0.01", then 719 × "0.00".
std::vector<double> calibrationCurveOfZeros() {
    std::vector<double> v(720, 0.0);
    v[0] = -0.01;
    return v;
}

// Negative samples never raise the maximum above 0, so FlatNegative, AllNegative and an empty list
// all report 0 at index 0. RunToTheLastBehindALowerStart has its run at 1..4, with middle 1 + 3
// div 2 = 2.
INSTANTIATE_TEST_SUITE_P(
    FindMaxValue, MaxValue,
    ::testing::Values(MaxCase{"Single", {1, 5, 2}, 5, 1}, MaxCase{"Plateau10To13", plateau10To13(), 9, 11},
                      MaxCase{"PlateauOfThree", {0, 4, 4, 4, 1}, 4, 2},
                      // Only the last sample repeats the maximum at 0: the walk meets sample 1 first.
                      MaxCase{"MaxAtZeroRepeatedByTheLast", {7, 1, 2, 7}, 7, 0},
                      // A walk that comes back to its start: the whole list is the run, (N − 1) div 2.
                      MaxCase{"Flat", {3, 3, 3, 3}, 3, 1}, MaxCase{"FlatZero", {0, 0, 0}, 0, 1},
                      MaxCase{"FlatOfFive", {2, 2, 2, 2, 2}, 2, 2}, MaxCase{"OneSample", {4}, 4, 0},
                      MaxCase{"FlatNegative", {-1, -1, -1}, 0, 0},
                      // The run of zeros after sample 0 ends only when the walk wraps back to sample 0.
                      MaxCase{"ZerosAfterOneNegative", calibrationCurveOfZeros(), 0, 359},
                      MaxCase{"ThreeZerosAfterOneNegative", {-0.01, 0, 0, 0}, 0, 1},
                      MaxCase{"RunToTheLastBehindALowerStart", {5, 9, 9, 9, 9}, 9, 2},
                      MaxCase{"Empty", {}, 0, 0}, MaxCase{"AllNegative", {-1, -5}, 0, 0},
                      MaxCase{"RunToTheEnd", {1, 2, 6, 6}, 6, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct AbsCase {
    const char* name;
    std::vector<double> values;
    // Expected index of the first largest magnitude, which is 0 for an empty or all-zero list.
    int index;
};

class MaxAbs : public ::testing::TestWithParam<AbsCase> {};

TEST_P(MaxAbs, FindsTheFirstLargestMagnitude) {
    EXPECT_EQ(text::FindMaxAbsIndex(texts(GetParam().values)), GetParam().index);
}

// In TieKeepsTheFirst, |−180| and |180| are equal, so index 1 is kept over index 2.
INSTANTIATE_TEST_SUITE_P(FindMaxAbsIndex, MaxAbs,
                         ::testing::Values(AbsCase{"Empty", {}, 0}, AbsCase{"AllZero", {0, 0, 0}, 0},
                                           AbsCase{"Negative", {1, -180, 90}, 1},
                                           AbsCase{"TieKeepsTheFirst", {10, -180, 180}, 1},
                                           AbsCase{"Last", {1, 2, 3}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindZeroAngleIndex, TakesTheFirstNearest) {
    // |−0.5| = 0.5 loses to 0.25, and the first 0.25, at index 1, wins.
    EXPECT_EQ(text::FindZeroAngleIndex({"-0.5", "0.25", "0.25"}), 1);
    // An empty list gives 0.
    EXPECT_EQ(text::FindZeroAngleIndex({}), 0);
    // A text that is no number raises EConvertError, even after a readable first sample.
    EXPECT_THROW(text::FindZeroAngleIndex({"1", "x"}), platform::EConvertError);
}

// ---- conversion ----

// Twenty samples with angles whose farthest-from-TDC sample is 0: the zero level is the mean of samples 0..9.
QStringList conversionAngles() {
    QStringList angles;
    for (int i = 0; i < 20; ++i)
        angles << FormatFloat("0.00", i == 0 ? -180.0 : -170.0 + i);
    return angles;
}

// The two arguments set the cylinder flags for floating zero and mA sensor. The rest is fixed:
// four revolutions, ScavPress 1.5, multipliers 2 and 0.05, and offset 0.01.
calc::ConversionValues secondGen(bool floatingZero, bool mA) {
    calc::ConversionValues v;
    v.NumRevsMeasured = 4;
    v.ScavPress = 1.5;
    v.CylinderMult1 = 2;
    v.CylinderMult2 = 0.05;
    v.CylinderOffset = 0.01;
    v.CylFloatingZero = floatingZero;
    v.CylismASensor = mA;
    return v;
}

struct ZeroCase {
    const char* name;
    // Chooses the first-generation conversion.
    bool firstGen;
    // Sets CylismASensor.
    bool mA;
    // Sets CylFloatingZero.
    bool floatingZero;
    double level;    // every sample of the curve
    double usedZero; // the zero level the conversion is to use
    // Whether a beep and a row about the zero level are expected.
    bool logged;
};

class ZeroLevel : public ::testing::TestWithParam<ZeroCase> {};

// p of a sample by the conversion table (independent of the code under test).
double expectedPressure(const calc::ConversionValues& v, bool firstGen, double s, double z) {
    // Four cases. An mA sensor divides by CylinderMult2; otherwise the value is multiplied by
    // CylinderMult2 and by 1/NumRevsMeasured (first generation) or by 1000. Floating zero
    // subtracts z first and adds ScavPress. For SecondGenHigh, s 0.6 and z 0.125 give (0.475 / 2 −
    // 0.01) × 0.05 × 1000 + 1.5 = 12.875.
    double p = 0;
    if (v.CylismASensor)
        p = v.CylFloatingZero ? ((s - z) / v.CylinderMult1 - v.CylinderOffset) / v.CylinderMult2 + v.ScavPress
                              : (s / v.CylinderMult1 - v.CylinderOffset) / v.CylinderMult2;
    else if (v.CylFloatingZero)
        p = ((s - z) / v.CylinderMult1 - v.CylinderOffset) * v.CylinderMult2 *
                (firstGen ? 1.0 / v.NumRevsMeasured : 1000.0) +
            v.ScavPress;
    else
        p = (s / v.CylinderMult1 - v.CylinderOffset) * v.CylinderMult2 *
            (firstGen ? 1.0 / v.NumRevsMeasured : 1000.0);
    // Negative pressures are stored as 0.
    return p < 0 ? 0 : p;
}

TEST_P(ZeroLevel, IsClampedAndLoggedWhenImplausible) {
    const ZeroCase& c = GetParam();
    calc::ConversionValues v = secondGen(c.floatingZero, c.mA);
    QStringList pressure = repeated(20, FloatToStr(c.level));
    pressure[15] = FloatToStr(c.level + 100); // outside the ten samples of the zero level
    QStringList fuel;
    RecordingSink log;
    // ConvertData rewrites the pressure texts in place, with two decimals. The fourth argument,
    // false, leaves the fuel list out.
    text::ConvertData(conversionAngles(), pressure, fuel, false, v, c.firstGen, log);
    // Sample 0 and sample 15 must both be converted with the zero level that the case names, so
    // the chosen level applies to the whole curve.
    EXPECT_EQ(pressure[0], FormatFloat("0.00", expectedPressure(v, c.firstGen, c.level, c.usedZero)));
    EXPECT_EQ(pressure[15], FormatFloat("0.00", expectedPressure(v, c.firstGen, c.level + 100, c.usedZero)));
    if (c.logged) {
        // A logged case gives exactly two events: the beep, then the row carrying the measured
        // level as FloatToStr writes it.
        ASSERT_EQ(log.events.size(), 2);
        EXPECT_EQ(log.events[0], "beep");
        EXPECT_EQ(log.events[1],
                  "QVNW_Calculate|ConvertData|MinCyl value to high.|0||" + FloatToStr(c.level));
    } else {
        EXPECT_TRUE(log.events.isEmpty()) << log.events.join('\n').toStdString();
    }
}

// The cases show these limits. Second-generation voltage keeps 0.5 and 3.0 but replaces 0.6 by
// 0.125. mA keeps 0.7 and replaces 0.9 by 0.5. First generation keeps 100 and replaces 101 by 52.
INSTANTIATE_TEST_SUITE_P(
    ConvertData, ZeroLevel,
    ::testing::Values(ZeroCase{"SecondGenHigh", false, false, true, 0.6, 0.125, true},
                      ZeroCase{"SecondGenAtLimit", false, false, true, 0.5, 0.5, false},
                      ZeroCase{"SecondGenAboveTwoAndAHalfKept", false, false, true, 3.0, 3.0, false},
                      ZeroCase{"SecondGenMilliAmpHigh", false, true, true, 0.9, 0.5, true},
                      ZeroCase{"SecondGenMilliAmpPlausible", false, true, true, 0.7, 0.7, false},
                      ZeroCase{"FirstGenHigh", true, false, true, 101, 52, true},
                      ZeroCase{"FirstGenAtLimit", true, false, true, 100, 100, false},
                      // Without floating zero the check and its row still happen, and 0 is used.
                      ZeroCase{"FloatingZeroOffHigh", false, false, false, 0.6, 0, true},
                      ZeroCase{"FloatingZeroOffPlausible", false, false, false, 0.3, 0, false},
                      ZeroCase{"MilliAmpFloatingZeroOff", false, true, false, 4.0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertData, FirstGenerationZeroLevelRoundsHalvesToEven) {
    calc::ConversionValues v = secondGen(true, false);
    // NumRevsMeasured of 10 is the first-generation divisor.
    v.NumRevsMeasured = 10;
    QStringList pressure = repeated(20, "0");
    for (int i = 0; i < 10; ++i)
        pressure[i] = i < 5 ? "20" : "21"; // mean 20.5 → 20
    QStringList fuel;
    RecordingSink log;
    text::ConvertData(conversionAngles(), pressure, fuel, false, v, true, log);
    // Sample 9 is 21 and the zero level is 20: ((21 − 20) / 2 − 0.01) × 0.05 / 10 + 1.5.
    EXPECT_EQ(pressure[9], FormatFloat("0.00", expectedPressure(v, true, 21, 20)));
}

TEST(ConvertData, OlderSingleMultiplierFormatUsesTheOldMultiplierAndFloatingZero) {
    calc::ConversionValues v = secondGen(false, true); // stored flags that the older format overrides
    // A CylinderMult2 of 0 selects the single CylinderMult. The pressures are then zeroed and
    // raised by ScavPress although the stored floating-zero flag is off, and they are multiplied,
    // not divided, although the mA flag is on.
    v.CylinderMult2 = 0;
    v.CylinderMult = 0.04;
    QStringList pressure = repeated(20, "0.2");
    pressure[15] = "3.2"; // above 2.5: divided by the revolutions
    pressure[16] = "2.5"; // not above: multiplied by 1000
    QStringList fuel;
    RecordingSink log;
    text::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    // Zero level is the mean of samples 0..9, which are all 0.2.
    const double z = 0.2;
    auto raw = [&](double s) { return ((s - z) / v.CylinderMult1 - v.CylinderOffset) * 0.04; };
    // For 3.2: ((3.2 − 0.2) / 2 − 0.01) × 0.04 = 0.0596, then / 4 + 1.5.
    EXPECT_EQ(pressure[15], FormatFloat("0.00", raw(3.2) / 4 + v.ScavPress));
    EXPECT_EQ(pressure[16], FormatFloat("0.00", raw(2.5) * 1000 + v.ScavPress));
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ConvertData, ZeroFirstMultiplierCountsAsOne) {
    calc::ConversionValues v = secondGen(false, false);
    v.CylinderMult1 = 0;
    QStringList pressure = repeated(20, "0.3");
    QStringList fuel;
    RecordingSink log;
    text::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    // (0.3 / 1 − 0.01) × 0.05 × 1000 = 14.5, because a CylinderMult1 of 0 divides as 1.
    EXPECT_EQ(pressure[0], FormatFloat("0.00", (0.3 - v.CylinderOffset) * v.CylinderMult2 * 1000));
}

TEST(ConvertData, NegativePressureBecomesZero) {
    calc::ConversionValues v = secondGen(false, false);
    v.CylinderOffset = 5;
    QStringList pressure = repeated(20, "0.3");
    QStringList fuel;
    RecordingSink log;
    text::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    // 0.3 / 2 − 5 is negative, so the stored text is 0.00, not a negative pressure.
    EXPECT_EQ(pressure[0], "0.00");
}

TEST(ConvertData, BadNumberTextIsLoggedAndTheSamplesSoFarStayConverted) {
    calc::ConversionValues v = secondGen(false, false);
    QStringList pressure = repeated(20, "0.3");
    // Sample 17 uses a comma, which the conversion cannot read.
    pressure[17] = "1,5";
    QStringList fuel{"100", "200"};
    v.FuelMult1 = 2;
    v.FuelMult2 = 1;
    RecordingSink log;
    text::ConvertData(conversionAngles(), pressure, fuel, true, v, false, log);
    // Samples before 17 are converted, while sample 17 and all later samples keep their raw text.
    EXPECT_EQ(pressure[16], FormatFloat("0.00", expectedPressure(v, false, 0.3, 0)));
    EXPECT_EQ(pressure[17], "1,5");
    EXPECT_EQ(pressure[18], "0.3");
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].startsWith("QVNW_Calculate|Convertdata|Cannot calculate data "));
    EXPECT_TRUE(log.events[0].endsWith(
        ". Check system setup and regional settings (use . as desimal seperator)|1||"));
    // The fuel step still runs.
    EXPECT_EQ(fuel, (QStringList{"50.0", "100.0"}));
}

TEST(ConvertData, AnErrorThatReachesTheCallerLeavesTheSamplesSoFarConverted) {
    // Older format without revolutions: the first sample above 2.5 divides by zero.
    calc::ConversionValues v = secondGen(false, false);
    v.CylinderMult2 = 0;
    v.CylinderMult = 0.04;
    v.NumRevsMeasured = 0;
    QStringList pressure = repeated(20, "0.2");
    pressure[12] = "3.2";
    QStringList fuel;
    RecordingSink log;
    // The EMathError leaves ConvertData instead of being logged.
    EXPECT_THROW(text::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log),
                 platform::EMathError);
    const double z = 0.2;
    // Sample 11 lies at the zero level: (0 / 2 − 0.01) × 0.04 × 1000 + 1.5 = 1.1.
    const double converted = ((0.2 - z) / v.CylinderMult1 - v.CylinderOffset) * 0.04 * 1000 + v.ScavPress;
    EXPECT_EQ(pressure[11], FormatFloat("0.00", converted));
    // The failing sample and all samples after it keep their raw text.
    EXPECT_EQ(pressure[12], "3.2");
    EXPECT_EQ(pressure[13], "0.2");
}

TEST(ConvertData, EmptyPressureConvertsNothing) {
    QStringList pressure, fuel;
    RecordingSink log;
    // No angles and no samples: nothing is converted and nothing is logged, and there is no
    // zero-level row although floating zero is on.
    text::ConvertData({}, pressure, fuel, false, secondGen(true, false), false, log);
    EXPECT_TRUE(pressure.isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ConvertData, FuelByGeneration) {
    calc::ConversionValues v = secondGen(false, false);
    v.FuelMult1 = 4;
    v.FuelMult2 = 1.5;
    v.FuelOffset = 10;
    RecordingSink log;
    QStringList pressure;
    QStringList fuel{"200", "20"};
    // Second generation: 200 gives (200 / 4 − 10) × 1.5 = 60.0, and 20 gives (5 − 10) × 1.5 =
    // −7.5, stored as 0.0.
    text::ConvertData({}, pressure, fuel, true, v, false, log);
    EXPECT_EQ(fuel, (QStringList{FormatFloat("0.0", (200.0 / 4 - 10) * 1.5), "0.0"}));
    fuel = QStringList{"200", "20"};
    // The same values in the first generation give 285.0, and (20 − 10) × 1.5 = 15.0.
    text::ConvertData({}, pressure, fuel, true, v, true, log);
    EXPECT_EQ(fuel, (QStringList{FormatFloat("0.0", (200.0 * 4 / 4 - 10) * 1.5),
                                 FormatFloat("0.0", (20.0 - 10) * 1.5)}));
    // Without fuel nothing changes; a first-generation sample that is not an integer reaches the caller.
    fuel = QStringList{"200"};
    text::ConvertData({}, pressure, fuel, false, v, true, log);
    EXPECT_EQ(fuel, QStringList{"200"});
    fuel = QStringList{"200.5"};
    EXPECT_THROW(text::ConvertData({}, pressure, fuel, true, v, true, log), platform::EConvertError);
    v.FuelMult1 = 0;
    fuel = QStringList{"1"};
    // In the second generation a FuelMult1 of 0 raises EMathError, unlike a CylinderMult1 of 0,
    // which counts as one.
    EXPECT_THROW(text::ConvertData({}, pressure, fuel, true, v, false, log), platform::EMathError);
}

// ---- list helpers ----

TEST(Into360, BringsAnglesIntoRangeKeepingTheEnds) {
    // into360 adds or subtracts whole turns, so −10 becomes 350 and 725 becomes 5. 0 and 360 are
    // both left as they are, so the range is 0..360 with both ends kept. NaN raises EMathError.
    EXPECT_EQ(calc::into360(-10), 350.0);
    EXPECT_EQ(calc::into360(360), 360.0);
    EXPECT_EQ(calc::into360(0), 0.0);
    EXPECT_EQ(calc::into360(725), 5.0);
    EXPECT_THROW(calc::into360(std::nan("")), platform::EMathError);
}

} // namespace
} // namespace qvnw::test
