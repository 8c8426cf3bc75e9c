// The calculation on plain values: crank geometry, conversion, compression, ignition, maximum, Pmi, ISO
// corrections, TDC offsets, plausibility checks and engine means.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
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

// Writes each value with FloatToStr, the text the calculation parses back with StrToFloat; an
// empty vector gives an empty list, which the Empty cases of both maximum searches rely on.
QStringList texts(const std::vector<double>& values) {
    QStringList list;
    for (double v : values)
        list << FloatToStr(v);
    return list;
}

// n copies of one text; n of zero or less gives an empty list, and equal samples are what keep a
// four-stroke curve from being rotated.
QStringList repeated(int n, const QString& text) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << text;
    return list;
}

// A curve of n samples from a function of the sample's angle, written as the calculation writes pressures.
QStringList curveOf(const QStringList& angles, const std::function<double(double)>& p) {
    QStringList list;
    for (const QString& a : angles)
        list << FormatFloat("0.00", p(StrToFloat(a)));
    return list;
}

// The base engine type for most tests; every other helper type copies it and changes a field or
// two. The piston tests compare its output with pistonFormula(50, 130, angle), and the piston at
// 90° is then 130 + 50 − √(130² − 50²) = 60.
calc::EngineTypeValues twoStroke() {
    calc::EngineTypeValues t;
    t.Stroke = 2;
    t.CylStroke = 100;
    t.ConnectingRod = 130;
    t.CylDiameter = 50;
    return t;
}

// Same geometry as twoStroke with only Stroke changed, so the crank angles span ±360° instead of
// ±180° (half = 90 × Stroke in AngleWrap).
calc::EngineTypeValues fourStroke() {
    calc::EngineTypeValues t = twoStroke();
    t.Stroke = 4;
    return t;
}

// Crank angles for n samples at the given offset, with the piston list thrown away. The n zero
// pressures have no peak half a cycle on, so a four-stroke list comes back in its plain,
// unexchanged order.
QStringList anglesFor(const calc::EngineTypeValues& type, int n, double offset) {
    QStringList angles, piston;
    calc::FillCrankAndPistonPos(type, offset, repeated(n, "0"), angles, piston);
    return angles;
}

// Reference piston travel from TDC, computed apart from the code under test: x = l + r − r·cos t −
// √(l² − (r·sin t)²), which gives 0 at 0° and 2r at 180°.
double pistonFormula(double r, double l, double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    return l + r - r * std::cos(t) - std::sqrt(l * l - std::pow(r * std::sin(t), 2));
}

// ---- crank geometry ----

struct PistonCase {
    const char* name;
    // Crank offset in degrees passed to FillCrankAndPistonPos; sample is the index checked and
    // angle its expected crank angle.
    double offset;
    int sample;
    double angle;
};

class PistonPosition : public ::testing::TestWithParam<PistonCase> {};

// Twenty-four samples over a two-stroke cycle are 15° apart. Sample 2 is therefore 30°, sample 9
// is 135°, and sample 22 is 330°, which is written as −30°.
TEST_P(PistonPosition, FollowsTheCrankFormula) {
    const PistonCase& c = GetParam();
    QStringList angles, piston;
    calc::FillCrankAndPistonPos(twoStroke(), c.offset, repeated(24, "0"), angles, piston);
    ASSERT_EQ(angles.size(), 24);
    ASSERT_EQ(piston.size(), 24);
    // Both the angle and the piston position are compared as two-decimal text, the form
    // FillCrankAndPistonPos writes.
    EXPECT_EQ(angles[c.sample], FormatFloat("0.00", c.angle));
    EXPECT_EQ(piston[c.sample], FormatFloat("0.00", pistonFormula(50, 130, c.angle)));
}

// BdcFromBelow uses offset −180: sample 0 stays at −180 rather than being written as +180, so the
// lower end of the range is kept as it is.
INSTANTIATE_TEST_SUITE_P(CrankGeometry, PistonPosition,
                         ::testing::Values(PistonCase{"Tdc", 0, 0, 0}, PistonCase{"Plus30", 0, 2, 30},
                                           PistonCase{"Minus30", 0, 22, -30}, PistonCase{"Plus90", 0, 6, 90},
                                           PistonCase{"Plus135", 0, 9, 135}, PistonCase{"Bdc", 0, 12, 180},
                                           PistonCase{"BdcFromBelow", -180, 0, -180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrankGeometry, PistonPositionsAtTdcAndBdcAreZeroAndTheStroke) {
    QStringList angles, piston;
    calc::FillCrankAndPistonPos(twoStroke(), 0, repeated(24, "0"), angles, piston);
    EXPECT_EQ(piston[0], "0.00");
    // 180° is bottom dead centre, where the travel equals 2r = 100.
    EXPECT_EQ(piston[12], "100.00");
    EXPECT_EQ(piston[6], "60.00"); // 130 + 50 − √(130² − 50²) = 180 − 120
}

struct WrapCase {
    const char* name;
    int stroke;
    double offset;
    int sample;
    const char* angle;
};

class AngleWrap : public ::testing::TestWithParam<WrapCase> {};

// Every angle must lie within ±half, where half is 180° for a two-stroke and 360° for a
// four-stroke. An angle past half a cycle is moved down by a full cycle.
TEST_P(AngleWrap, KeepsEveryAngleWithinHalfACycle) {
    const WrapCase& c = GetParam();
    calc::EngineTypeValues type = twoStroke();
    type.Stroke = c.stroke;
    // Equal pressures: a four-stroke curve is not rotated.
    const QStringList angles = anglesFor(type, 24, c.offset);
    // Traced cases: PastHalfCycle has sample 13 at 195°, and 195 − 360 = −165. LargeOffset 400
    // gives 40. NegativeOffset −500 gives −140. FourStrokeWrap uses 30° steps, so sample 13 at
    // 390° becomes 390 − 720 = −330.
    EXPECT_EQ(angles[c.sample], c.angle);
    const double half = 90.0 * c.stroke;
    for (const QString& a : angles) {
        EXPECT_LE(StrToFloat(a), half);
        EXPECT_GE(StrToFloat(a), -half);
    }
}

// Both exact ends of the range, +half and −half, keep their own sign. Only angles beyond them
// wrap.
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
    // Four-stroke spacing is 720 / 8 = 90°. Sample 4 sits at +360, the far end of the range, and
    // is not wrapped.
    ASSERT_EQ(plain,
              (QStringList{"0.00", "90.00", "180.00", "270.00", "360.00", "-270.00", "-180.00", "-90.00"}));
    QStringList expected = plain;
    // The expected result swaps each sample k with k + 4, which is half of the eight-sample cycle.
    for (int k = 0; k < 4; ++k)
        expected.swapItemsAt(k, k + 4);

    QStringList angles, piston;
    const QStringList pressure{"10", "1", "1", "1", "80", "1", "1", "1"}; // the peak half a cycle on
    // Sample 4 holds 80 against 10 at sample 0. The higher peak half a cycle on makes
    // FillCrankAndPistonPos exchange the two halves of the angle list.
    calc::FillCrankAndPistonPos(fourStroke(), 0, pressure, angles, piston);
    EXPECT_EQ(angles, expected);
    // Piston positions repeat every 360° and are not exchanged.
    QStringList unchangedPiston, ignored;
    // Reference piston list taken from equal pressures, where nothing is exchanged.
    calc::FillCrankAndPistonPos(fourStroke(), 0, repeated(8, "0"), ignored, unchangedPiston);
    EXPECT_EQ(piston, unchangedPiston);
}

TEST(CrankGeometry, FourStrokeExchangeWrapsPastTheLastSample) {
    // Zero lies at sample 6: the exchange pairs 6↔2, 7↔3, 0↔4, 1↔5.
    QStringList angles, piston;
    const QStringList pressure{"1", "1", "90", "1", "1", "1", "5", "1"};
    // Offset 180 puts sample 0 at 180°, so sample 6 lies at 180 + 540 = 720, which becomes 0°.
    // Sample 2 lies at 360° and its 90 beats the 5 at zero, so the pairing runs modulo 8.
    calc::FillCrankAndPistonPos(fourStroke(), 180, pressure, angles, piston);
    QStringList expected = anglesFor(fourStroke(), 8, 180);
    ASSERT_EQ(expected[6], "0.00");
    for (auto [a, b] : {std::pair{6, 2}, {7, 3}, {0, 4}, {1, 5}})
        expected.swapItemsAt(a, b);
    EXPECT_EQ(angles, expected);
}

TEST(CrankGeometry, FourStrokeWithEqualPressureHalfACycleOnIsNotRotated) {
    QStringList angles, piston;
    // The pressure at 0° equals the pressure half a cycle on, so this tie leaves the list
    // unexchanged.
    calc::FillCrankAndPistonPos(fourStroke(), 0, {"50", "1", "1", "1", "50", "1", "1", "1"}, angles, piston);
    EXPECT_EQ(angles, anglesFor(fourStroke(), 8, 0));
}

TEST(CrankGeometry, NoSamplesClearsBothListsForATwoStrokeEngine) {
    RecordingSink log;
    QStringList tdc{"10.0"};
    QStringList angles{"stale"}, piston{"stale"};
    // Empty pressure on a two-stroke type: nothing is logged.
    calc::GenerateCrankAndPistonPosArray(1, twoStroke(), 0, 0, tdc, {}, angles, piston, log);
    EXPECT_TRUE(angles.isEmpty());
    EXPECT_TRUE(piston.isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(CrankGeometry, NoSamplesOnAFourStrokeEngineIsReportedLikeAnException) {
    RecordingSink log;
    QStringList tdc{"10.0"};
    QStringList angles{"stale"}, piston{"stale"};
    // The same empty input on a four-stroke type also empties both lists, but it writes one row in
    // the method's error-row format.
    calc::GenerateCrankAndPistonPosArray(1, fourStroke(), 0, 0, tdc, {}, angles, piston, log);
    EXPECT_TRUE(angles.isEmpty());
    EXPECT_TRUE(piston.isEmpty());
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].startsWith("QVNW_Calculate|GenerateCrankAndPistonPosArray|"));
    EXPECT_TRUE(log.events[0].endsWith(" Check System Setup for Engine Types|0||"));
}

TEST(CrankGeometry, ImpossibleGeometryIsReportedAndNotStored) {
    calc::EngineTypeValues type = twoStroke();
    // With a rod of 10 against the r = 50 of pistonFormula, l² − (r·sin t)² turns negative for
    // most angles, and the square root yields NaN.
    type.ConnectingRod = 10; // shorter than the crank radius: the square root has no real value
    RecordingSink log;
    QStringList tdc{"0"};
    QStringList angles, piston;
    // The NaN is reported as one "Invalid floating point operation" row. The loop below checks
    // that no "NAN" text reached the piston list.
    calc::GenerateCrankAndPistonPosArray(1, type, 0, 0, tdc, repeated(24, "0"), angles, piston, log);
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(
        log.events[0].contains("Invalid floating point operation Check System Setup for Engine Types"));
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
    calc::GenerateCrankAndPistonPosArray(2, twoStroke(), 1, 777, tdc, pressure, angles, piston, log);
    EXPECT_EQ(tdc, (QStringList{"0.0", "322.0"}));
    EXPECT_EQ(angles[50], "12.00");
    EXPECT_TRUE(log.events.isEmpty());
}

struct SourceCase {
    const char* name;
    // 0 uses the stored offset, 1 calibrates from the pressure peak against the line, and 2 reads
    // the offset from the line itself.
    uint8_t source;
    const char* line;
    double stored;
    const char* firstAngle;
};

class OffsetSource : public ::testing::TestWithParam<SourceCase> {};

// 36 samples of equal pressure are 10° apart. The first angle equals the offset that was chosen,
// so it shows which source was used.
TEST_P(OffsetSource, PlacesTheCurve) {
    const SourceCase& c = GetParam();
    QStringList tdc{QString::fromLatin1(c.line)};
    const QStringList before = tdc;
    QStringList angles, piston;
    RecordingSink log;
    calc::GenerateCrankAndPistonPosArray(1, twoStroke(), c.source, c.stored, tdc, repeated(36, "1"), angles,
                                         piston, log);
    // value(0) gives an empty text if the angle list stays empty, so a failed run fails this check
    // instead of crashing.
    EXPECT_EQ(angles.value(0), c.firstAngle);
    EXPECT_TRUE(log.events.isEmpty());
    // Only calibration may rewrite the TDC line; the stored and list sources must leave it as it
    // was.
    if (c.source != 1) {
        EXPECT_EQ(tdc, before);
    }
}

// StoredOffset ignores the line "99" and uses 25.5. A line that is not a number counts as 0 for
// the list source. With calibration, the flat curve's peak is at sample 0, so the offset is 0 as
// well.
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
    calc::GenerateCrankAndPistonPosArray(3, twoStroke(), 2, 0, tdc, repeated(36, "1"), angles, piston, log);
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].contains("GenerateCrankAndPistonPosArray"));
    EXPECT_TRUE(angles.isEmpty());
}

// ---- maximum ----

struct MaxCase {
    const char* name;
    std::vector<double> values;
    double max;
    int index;
};

class MaxValue : public ::testing::TestWithParam<MaxCase> {};

// Max is the largest value and Index the middle of its run. The run 10..13 gives (10 + 13) / 2 =
// 11.5 → 11, and the run 2..3 gives 2.
TEST_P(MaxValue, FindsTheMiddleOfTheMaximum) {
    const MaxCase& c = GetParam();
    const calc::MaxValue m = calc::FindMaxValue(texts(c.values));
    EXPECT_EQ(m.Max, c.max);
    EXPECT_EQ(m.Index, c.index);
}

// Twenty samples of 1 with a run of 9 at indices 10 to 13.
std::vector<double> plateau10To13() {
    std::vector<double> v(20, 1.0);
    for (int i = 10; i <= 13; ++i)
        v[i] = 9.0;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    FindMaxValue, MaxValue,
    ::testing::Values(MaxCase{"Single", {1, 5, 2}, 5, 1}, MaxCase{"Plateau10To13", plateau10To13(), 9, 11},
                      MaxCase{"PlateauOfThree", {0, 4, 4, 4, 1}, 4, 2},
                      // Only the last sample repeats the maximum at 0: the walk meets sample 1 first.
                      MaxCase{"MaxAtZeroRepeatedByTheLast", {7, 1, 2, 7}, 7, 0},
                      MaxCase{"Flat", {3, 3, 3, 3}, 3, 0}, MaxCase{"FlatZero", {0, 0, 0}, 0, 0},
                      MaxCase{"Empty", {}, 0, 0}, MaxCase{"AllNegative", {-1, -5}, 0, 0},
                      MaxCase{"RunToTheEnd", {1, 2, 6, 6}, 6, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct AbsCase {
    const char* name;
    std::vector<double> values;
    int index;
};

class MaxAbs : public ::testing::TestWithParam<AbsCase> {};

// Index of the first sample with the largest absolute value. A later equal magnitude, such as 180
// after −180, does not replace it, and empty input gives 0.
TEST_P(MaxAbs, FindsTheFirstLargestMagnitude) {
    EXPECT_EQ(calc::FindMaxAbsIndex(texts(GetParam().values)), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(FindMaxAbsIndex, MaxAbs,
                         ::testing::Values(AbsCase{"Empty", {}, 0}, AbsCase{"AllZero", {0, 0, 0}, 0},
                                           AbsCase{"Negative", {1, -180, 90}, 1},
                                           AbsCase{"TieKeepsTheFirst", {10, -180, 180}, 1},
                                           AbsCase{"Last", {1, 2, 3}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindZeroAngleIndex, TakesTheFirstNearest) {
    // |0.25| beats |−0.5|, and the second 0.25 does not replace the first, so the result is 1.
    EXPECT_EQ(calc::FindZeroAngleIndex({"-0.5", "0.25", "0.25"}), 1);
    EXPECT_EQ(calc::FindZeroAngleIndex({}), 0);
    // Text that is not a number raises EConvertError instead of being skipped.
    EXPECT_THROW(calc::FindZeroAngleIndex({"1", "x"}), platform::EConvertError);
}

// ---- conversion ----

// Twenty samples with angles whose farthest-from-TDC sample is 0: the zero level is the mean of samples 0..9.
QStringList conversionAngles() {
    QStringList angles;
    for (int i = 0; i < 20; ++i)
        angles << FormatFloat("0.00", i == 0 ? -180.0 : -170.0 + i);
    return angles;
}

// Second-generation conversion values. The flags choose floating zero and the milliampere sensor.
// NumRevsMeasured matters only for first-generation scaling and for the older single-multiplier
// format.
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
    // firstGen selects scaling by 1/NumRevsMeasured instead of ×1000. logged says whether the
    // implausible-zero row is expected.
    const char* name;
    bool firstGen;
    bool mA;
    bool floatingZero;
    double level;    // every sample of the curve
    double usedZero; // the zero level the conversion is to use
    bool logged;
};

class ZeroLevel : public ::testing::TestWithParam<ZeroCase> {};

// p of a sample by the conversion table (independent of the code under test).
double expectedPressure(const calc::ConversionValues& v, bool firstGen, double s, double z) {
    // Reference conversion. The mA form has no generation factor. Floating zero subtracts the zero
    // level z and adds ScavPress. Without it, z is unused. A negative result is clamped to 0.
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
    return p < 0 ? 0 : p;
}

// Every sample is c.level except sample 15. That sample lies outside the ten zero-level samples,
// so the mean stays at c.level, while sample 15 shows that the zero chosen is used for the whole
// curve.
TEST_P(ZeroLevel, IsClampedAndLoggedWhenImplausible) {
    const ZeroCase& c = GetParam();
    calc::ConversionValues v = secondGen(c.floatingZero, c.mA);
    QStringList pressure = repeated(20, FloatToStr(c.level));
    pressure[15] = FloatToStr(c.level + 100); // outside the ten samples of the zero level
    QStringList fuel;
    RecordingSink log;
    calc::ConvertData(conversionAngles(), pressure, fuel, false, v, c.firstGen, log);
    // For SecondGenHigh, the level 0.6 is above the 0.5 accepted by SecondGenAtLimit, so the
    // conversion uses 0.125 instead.
    EXPECT_EQ(pressure[0], FormatFloat("0.00", expectedPressure(v, c.firstGen, c.level, c.usedZero)));
    EXPECT_EQ(pressure[15], FormatFloat("0.00", expectedPressure(v, c.firstGen, c.level + 100, c.usedZero)));
    if (c.logged) {
        ASSERT_EQ(log.events.size(), 2);
        // A logged case writes two events: "beep", then the row with the measured zero level as
        // text.
        EXPECT_EQ(log.events[0], "beep");
        EXPECT_EQ(log.events[1],
                  "QVNW_Calculate|ConvertData|MinCyl value to high.|0||" + FloatToStr(c.level));
    } else {
        EXPECT_TRUE(log.events.isEmpty()) << log.events.join('\n').toStdString();
    }
}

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

// First-generation zero level from samples 0..9: the mean of five 20s and five 21s is 20.5, which
// rounds to the even 20, not to 21.
TEST(ConvertData, FirstGenerationZeroLevelRoundsHalvesToEven) {
    calc::ConversionValues v = secondGen(true, false);
    v.NumRevsMeasured = 10;
    QStringList pressure = repeated(20, "0");
    for (int i = 0; i < 10; ++i)
        pressure[i] = i < 5 ? "20" : "21"; // mean 20.5 → 20
    QStringList fuel;
    RecordingSink log;
    calc::ConvertData(conversionAngles(), pressure, fuel, false, v, true, log);
    // Sample 9 (21) converts with z = 20: ((21 − 20) / 2 − 0.01) × 0.05 / 10 + 1.5.
    EXPECT_EQ(pressure[9], FormatFloat("0.00", expectedPressure(v, true, 21, 20)));
}

TEST(ConvertData, OlderSingleMultiplierFormatUsesTheOldMultiplierAndFloatingZero) {
    calc::ConversionValues v = secondGen(false, true); // stored flags that the older format overrides
    // CylinderMult2 of 0 together with CylinderMult 0.04 selects the older format. It applies
    // floating zero and ignores the stored mA flag.
    v.CylinderMult2 = 0;
    v.CylinderMult = 0.04;
    QStringList pressure = repeated(20, "0.2");
    pressure[15] = "3.2"; // above 2.5: divided by the revolutions
    pressure[16] = "2.5"; // not above: multiplied by 1000
    QStringList fuel;
    RecordingSink log;
    calc::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    // The zero level is the mean of samples 0..9, all 0.2.
    const double z = 0.2;
    auto raw = [&](double s) { return ((s - z) / v.CylinderMult1 - v.CylinderOffset) * 0.04; };
    // raw(3.2) = (3.0 / 2 − 0.01) × 0.04 = 0.0596. Divided by 4 revolutions and plus 1.5, it gives
    // 1.5149, written as "1.51". raw(2.5) × 1000 + 1.5 = 45.6 + 1.5 = 47.10.
    EXPECT_EQ(pressure[15], FormatFloat("0.00", raw(3.2) / 4 + v.ScavPress));
    EXPECT_EQ(pressure[16], FormatFloat("0.00", raw(2.5) * 1000 + v.ScavPress));
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(ConvertData, ZeroFirstMultiplierCountsAsOne) {
    calc::ConversionValues v = secondGen(false, false);
    // A first multiplier of 0 is treated as 1 instead of dividing by zero: (0.3 − 0.01) × 0.05 ×
    // 1000 = 14.5.
    v.CylinderMult1 = 0;
    QStringList pressure = repeated(20, "0.3");
    QStringList fuel;
    RecordingSink log;
    calc::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    EXPECT_EQ(pressure[0], FormatFloat("0.00", (0.3 - v.CylinderOffset) * v.CylinderMult2 * 1000));
}

TEST(ConvertData, NegativePressureBecomesZero) {
    calc::ConversionValues v = secondGen(false, false);
    // (0.3 / 2 − 5) × 0.05 × 1000 = −242.5, clamped to 0.
    v.CylinderOffset = 5;
    QStringList pressure = repeated(20, "0.3");
    QStringList fuel;
    RecordingSink log;
    calc::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log);
    EXPECT_EQ(pressure[0], "0.00");
}

TEST(ConvertData, BadNumberTextIsLoggedAndTheSamplesSoFarStayConverted) {
    calc::ConversionValues v = secondGen(false, false);
    QStringList pressure = repeated(20, "0.3");
    // A comma decimal separator does not parse. The conversion stops at that sample: samples
    // before it stay converted, and it and all later samples keep their raw text.
    pressure[17] = "1,5";
    QStringList fuel{"100", "200"};
    v.FuelMult1 = 2;
    v.FuelMult2 = 1;
    RecordingSink log;
    // With fuel on, FuelMult1 2 and FuelMult2 1 turn 100 and 200 into 50.0 and 100.0. This step
    // runs even though the pressure step failed.
    calc::ConvertData(conversionAngles(), pressure, fuel, true, v, false, log);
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
    // No revolutions in the older format: the first sample above 2.5, sample 12, divides by zero.
    // That error is raised to the caller instead of being logged.
    v.NumRevsMeasured = 0;
    QStringList pressure = repeated(20, "0.2");
    pressure[12] = "3.2";
    QStringList fuel;
    RecordingSink log;
    EXPECT_THROW(calc::ConvertData(conversionAngles(), pressure, fuel, false, v, false, log),
                 platform::EMathError);
    const double z = 0.2;
    // Sample 11 is already converted: (0 / 2 − 0.01) × 0.04 × 1000 + 1.5 = 1.10.
    const double converted = ((0.2 - z) / v.CylinderMult1 - v.CylinderOffset) * 0.04 * 1000 + v.ScavPress;
    EXPECT_EQ(pressure[11], FormatFloat("0.00", converted));
    EXPECT_EQ(pressure[12], "3.2");
    EXPECT_EQ(pressure[13], "0.2");
}

TEST(ConvertData, EmptyPressureConvertsNothing) {
    QStringList pressure, fuel;
    RecordingSink log;
    // With no angles and no pressure, there is no zero level to check, so nothing is logged.
    calc::ConvertData({}, pressure, fuel, false, secondGen(true, false), false, log);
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
    // Second generation: (200 / 4 − 10) × 1.5 = 60.0. The second sample gives 20 / 4 − 10 = −5,
    // which is clamped and written as "0.0".
    calc::ConvertData({}, pressure, fuel, true, v, false, log);
    EXPECT_EQ(fuel, (QStringList{FormatFloat("0.0", (200.0 / 4 - 10) * 1.5), "0.0"}));
    fuel = QStringList{"200", "20"};
    // In first generation the two factors of 4 cancel out, so 20 gives (20 − 10) × 1.5 = 15.0.
    // Fuel values are written with one decimal.
    calc::ConvertData({}, pressure, fuel, true, v, true, log);
    EXPECT_EQ(fuel, (QStringList{FormatFloat("0.0", (200.0 * 4 / 4 - 10) * 1.5),
                                 FormatFloat("0.0", (20.0 - 10) * 1.5)}));
    // Without fuel nothing changes; a first-generation sample that is not an integer reaches the caller.
    fuel = QStringList{"200"};
    // The fuel flag is off, so the list keeps its raw text.
    calc::ConvertData({}, pressure, fuel, false, v, true, log);
    EXPECT_EQ(fuel, QStringList{"200"});
    fuel = QStringList{"200.5"};
    // First-generation fuel is read as an integer: "200.5" raises EConvertError.
    EXPECT_THROW(calc::ConvertData({}, pressure, fuel, true, v, true, log), platform::EConvertError);
    v.FuelMult1 = 0;
    fuel = QStringList{"1"};
    // A second-generation fuel multiplier of 0 raises EMathError. It is not treated as 1, which
    // the first pressure multiplier is.
    EXPECT_THROW(calc::ConvertData({}, pressure, fuel, true, v, false, log), platform::EMathError);
}

// ---- compression and ignition ----

TEST(CompressionCurve, WindowAcrossTheEndOfTheListContinuesAtItsStart) {
    // One degree per sample with sample 0 at −5°: the walk back from 0° passes sample 0 to the last samples.
    const QStringList angles = anglesFor(twoStroke(), 360, -5);
    // The −5° offset puts 0° at sample 5 and −6° at the last sample, so the window before TDC
    // wraps past sample 0.
    ASSERT_EQ(angles[5], "0.00");
    ASSERT_EQ(angles[359], "-6.00");
    const QStringList pressure = curveOf(angles, [](double a) { return 40 + 0.25 * a * a; });
    QStringList compression = pressure;
    // The compression list is rewritten in place. Samples inside the window become the fitted
    // curve with two decimals; all others become "0.0".
    const calc::CompressionResult r = calc::CalculateCompressionCurve(twoStroke(), angles, compression);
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

// The flags pick the window. Normal is −11..10, early −15..14, late −9..8. When both flags are
// set, the early window is used (EarlyWins).
TEST_P(CompressionWindow, FollowsTheIgnitionTiming) {
    calc::EngineTypeValues type = twoStroke();
    type.EarlyIgnPoint = GetParam().early;
    type.LateIgnPoint = GetParam().late;
    const QStringList angles = anglesFor(type, 360, 0);
    // A parabola with its minimum 60 at 0°, so Pcomp must come out at 60 whatever window is used.
    QStringList compression = curveOf(angles, [](double a) { return 60 + 0.1 * a * a; });
    const calc::CompressionResult r = calc::CalculateCompressionCurve(type, angles, compression);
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
    const calc::CompressionResult r = calc::CalculateCompressionCurve(twoStroke(), angles, compression);
    EXPECT_EQ(r.Pcomp, 0.0);
    // A failed fit writes "0.00" even over the start sample, replacing the input "50".
    EXPECT_EQ(compression[r.StartIndex], "0.00");
}

TEST(Ignition, TwoStrokeWithoutARiseIgnitesAfterTheCompressionCurve) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return 40 + 0.25 * a * a; });
    // Pure compression with no combustion rise: the two-stroke search ends at the compression
    // window's end. Pcomp is the parabola's value at 0°, 40.
    const calc::IgnitionResult r = calc::FindIgnitionPoint(twoStroke(), angles, pressure);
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
    const calc::IgnitionResult r = calc::FindIgnitionPoint(twoStroke(), angles, pressure);
    EXPECT_EQ(r.StartIndex, start);
    EXPECT_EQ(r.IgnIndex, start);
    // The ignition sample at −22° lies beyond ±20°, so IgnPoint is stored as 0 even though
    // IgnIndex points at it.
    EXPECT_EQ(r.IgnPoint, 0.0);
}

TEST(Ignition, FourStrokeSearchWithoutACandidateKeepsTheWindowStart) {
    const QStringList angles = anglesFor(fourStroke(), 720, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return 30 + 0.2 * a * a; });
    // With no candidate, the four-stroke search keeps IgnIndex at the window start, and IgnPoint
    // is that sample's angle.
    const calc::IgnitionResult r = calc::FindIgnitionPoint(fourStroke(), angles, pressure);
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
    const calc::IgnitionResult r = calc::FindIgnitionPoint(fourStroke(), angles, pressure);
    EXPECT_NE(r.IgnIndex, r.StartIndex);
    // The rise begins at −2°. The point found is that sample or one or two before it, so it must
    // lie within −3..0.
    EXPECT_GE(r.IgnPoint, -3.0);
    EXPECT_LE(r.IgnPoint, 0.0);
}

TEST(Ignition, AnotherStrokeIgnitesAtTheEndOfTheCompressionCurve) {
    calc::EngineTypeValues type = twoStroke();
    const QStringList angles = anglesFor(type, 360, 0);
    const QStringList pressure = curveOf(angles, [](double a) { return a > 0 && a < 30 ? 90.0 : 30.0; });
    // Stroke changes only after the two-stroke angles are made. A stroke of 3 is neither 2 nor 4,
    // and the search falls back to the end of the compression curve.
    type.Stroke = 3;
    const calc::IgnitionResult r = calc::FindIgnitionPoint(type, angles, pressure);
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

// Each case would walk forever over its angle list; instead it must raise EMathError.
TEST_P(BoundedWalk, RaisesWhenTheDataNeverEndsIt) {
    EXPECT_THROW(GetParam().run(), platform::EMathError);
}

INSTANTIATE_TEST_SUITE_P(Walks, BoundedWalk,
                         ::testing::Values(
                             // No sample at or before the window start.
                             WalkCase{"CompressionWindow",
                                      [] {
                                          // Angles run from −5 to 4.5 in steps of 0.5, so no
                                          // sample reaches the compression window's start.
                                          QStringList compression = repeated(20, "1");
                                          calc::CalculateCompressionCurve(
                                              twoStroke(), anglesFrom(-5, 0.5, 20), compression);
                                      }},
                             // No sample at or after 40°.
                             WalkCase{"ExpansionPressure",
                                      [] {
                                          // Angles run from −40 to 35, so the walk looking for the
                                          // first sample at or after 40° never ends.
                                          const QStringList angles = anglesFrom(-40, 1, 76);
                                          QStringList pressure = repeated(76, "5.00");
                                          calc::CalculateCylinderResults(twoStroke(), angles,
                                                                         repeated(76, "0"), pressure, {},
                                                                         false, 90, 1);
                                      }},
                             // No sample at or after the smoothing angles.
                             WalkCase{"SmoothingIndex",
                                      [] {
                                          QStringList pressure = repeated(20, "1");
                                          // With 100° for both smoothing angles and samples only
                                          // up to 4.5°, the index search has no target sample.
                                          calc::SmoothCurve(anglesFrom(-5, 0.5, 20), pressure, 100, 100);
                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- cylinder results ----

TEST(CylinderResults, MaximumBeforeIgnitionIsSearchedAgainUpToTwentyDegrees) {
    // A flat 10 bar curve with spikes placed by angle. Its ignition comes out at 10°, the
    // compression window's end, as in the no-rise ignition test.
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure = repeated(360, "10.00");
    QStringList piston, ignored;
    // The piston list is taken before the spikes are set; the geometry does not depend on them
    // anyway.
    calc::FillCrankAndPistonPos(twoStroke(), 0, pressure, ignored, piston);
    // One-degree samples make every integer angle present, so indexOf never returns −1 here.
    auto at = [&](int angle) -> QString& {
        return pressure[int(angles.indexOf(FormatFloat("0.00", angle)))];
    };
    at(-100) = "50.00"; // the global maximum, long before ignition
    at(15) = "30.00";
    at(20) = "35.00"; // the first sample at 20° still counts
    at(21) = "40.00"; // beyond it does not
    const calc::CylinderResults r =
        calc::CalculateCylinderResults(twoStroke(), angles, piston, pressure, {}, false, 100, 1);
    EXPECT_EQ(r.IgnPoint, 10.0);
    // The 50 bar at −100° lies before ignition, so the maximum is searched again up to 20°: 35 at
    // 20° counts, 40 at 21° does not.
    EXPECT_EQ(r.PCylMax, 35.0);
    EXPECT_EQ(r.PCylPos, 20.0);
    EXPECT_EQ(r.PmaxPcomp, r.PCylMax - r.Pcomp);
    // Pexp is the pressure at 40°, which is the flat 10 bar. With fuel off, both fuel results stay
    // 0.
    EXPECT_EQ(r.Pexp, 10.0);
    EXPECT_EQ(r.FuelMax, 0.0);
    EXPECT_EQ(r.FuelPos, 0.0);
}

TEST(CylinderResults, ExpansionPressureAndFuelMaximum) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList piston, ignored;
    calc::FillCrankAndPistonPos(twoStroke(), 0, repeated(360, "0"), ignored, piston);
    // Pressure falls from 100 at 0° to 40 at 60°, so the value at 40° is 60. Everywhere else it is
    // a flat 10.
    QStringList pressure = curveOf(angles, [](double a) { return a >= 0 && a <= 60 ? 100 - a : 10.0; });
    QStringList fuel = repeated(360, "0.0");
    fuel[int(angles.indexOf("-3.00"))] = "700.0";
    const calc::CylinderResults r =
        calc::CalculateCylinderResults(twoStroke(), angles, piston, pressure, fuel, true, 100, 1);
    EXPECT_EQ(r.Pexp, 60.0);
    EXPECT_EQ(r.FuelMax, 700.0);
    EXPECT_EQ(r.FuelPos, -3.0);
    // Pind must match IndicatedPower computed from the same Pmi and 100 rpm, which ties the result
    // to that function.
    EXPECT_EQ(r.Pind, calc::IndicatedPower(twoStroke(), r.Pmi, 100));
}

TEST(Pmi, FlatZeroCurveGivesPointOne) {
    QStringList piston, angles;
    calc::FillCrankAndPistonPos(twoStroke(), 0, repeated(360, "0"), angles, piston);
    // A curve of all zeros gives 0.1: the result is the loop integral divided by the stroke, plus
    // 0.1. Empty lists give the same value.
    EXPECT_EQ(calc::CalculatePmi(piston, repeated(360, "0.00"), 100), 0.1);
    EXPECT_EQ(calc::CalculatePmi({}, {}, 100), 0.1);
}

TEST(Pmi, IsTheClosedLoopIntegralOverTheStroke) {
    // A rectangle in the p-x plane: 10 bar on the way down (x 0 → 100), 2 bar on the way up.
    const QStringList x{"0", "50", "100", "100", "50", "0"};
    const QStringList p{"10", "10", "10", "2", "2", "2"};
    double expected = 0;
    for (int i = 1; i <= 6; ++i) {
        const int a = i - 1, b = i % 6;
        expected += (StrToFloat(p[a]) + StrToFloat(p[b])) / 2 * (StrToFloat(x[b]) - StrToFloat(x[a]));
    }
    // Traced: 10 × 50 + 10 × 50 + 0 − 2 × 50 − 2 × 50 + 0 = 800, and 800 / 100 + 0.1 = 8.1. A
    // stroke of 0 raises EMathError.
    EXPECT_DOUBLE_EQ(calc::CalculatePmi(x, p, 100), expected / 100 + 0.1);
    EXPECT_THROW(calc::CalculatePmi(x, p, 0), platform::EMathError);
}

TEST(IndicatedPower, FollowsTheCylinderVolumeAndCycles) {
    calc::EngineTypeValues type = twoStroke();
    type.CylDiameter = 500;
    type.CylStroke = 2000;
    const double two = calc::IndicatedPower(type, 15, 100);
    // 500² × 2000 × 1e−9 = 0.5, and 0.5 × 100 × π × 15 × 100 / 240 ≈ 981.7. The four-stroke result
    // below is exactly half of it.
    EXPECT_NEAR(two, 500.0 * 500 * 2000 * 1e-9 * 100 * std::numbers::pi * 15 * 100 / 240, 1e-9);
    type.Stroke = 4;
    EXPECT_NEAR(calc::IndicatedPower(type, 15, 100), two / 2, 1e-9);
}

TEST(IsoCorrection, AirTemperatureTermOnly) {
    // The temperature arguments 35 and 25 are ten degrees apart. Each pressure correction adds
    // (value + 1) × 10 × its coefficient: 150 + 151 × 10 × 0.002198 = 153.319.
    const calc::IsoResults r = calc::IsoCorrections(2, 150, 120, 35, 25);
    EXPECT_NEAR(r.ScavPressCorr, 2.08568, 1e-12);
    EXPECT_NEAR(r.PCylMaxCorr, 150 + 151 * 10 * 0.002198, 1e-12);
    EXPECT_NEAR(r.PcompCorr, 120 + 121 * 10 * 0.002954, 1e-12);
}

TEST(IsoCorrection, ReferenceValuesForMissingSettingsAddNothing) {
    // With the missing-pressure value and both temperatures at the reference, the scavenging
    // correction is 0 and the other two values pass through unchanged.
    const calc::IsoResults r = calc::IsoCorrections(calc::kIsoMissingScavPress, 150, 120,
                                                    calc::kIsoReferenceTemp, calc::kIsoReferenceTemp);
    EXPECT_EQ(r.ScavPressCorr, 0.0);
    EXPECT_EQ(r.PCylMaxCorr, 150.0);
    EXPECT_EQ(r.PcompCorr, 120.0);
    // IsoCorrected on its own: (1 + 1) × (35 − 25) × 0.0022 added to 1 gives 1.044.
    EXPECT_NEAR(calc::IsoCorrected(1, 25, 35, 0, 0.0022), 1 + 2 * 10 * 0.0022, 1e-12);
}

TEST(SmoothCurve, ReproducesAQuadraticCurveAwayFromTheJunctions) {
    // Ignition 2°, maximum 10°: pieces 2.5 .. 5, 5 .. 15, 15 .. 27 with junctions at 3°, 5°, 15° and 27°.
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure = curveOf(angles, [](double a) { return 100 - 0.05 * (a - 10) * (a - 10); });
    const QStringList before = pressure;
    calc::SmoothCurve(angles, pressure, 2, 10);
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
        // A four-degree pattern: +3 bar at multiples of 4°, −3 bar at 2 mod 4, and none in
        // between.
        const int phase = int(std::lround(a)) % 4;
        return clean(a) + (phase == 0 ? 3.0 : phase == 2 ? -3.0 : 0.0);
    });
    calc::SmoothCurve(angles, pressure, 2, 10);
    // Inside the middle piece, away from its junctions, the ±3 bar noise is gone.
    for (int a = 7; a <= 13; ++a) {
        const double smooth = StrToFloat(pressure[int(angles.indexOf(FormatFloat("0.00", a)))]);
        EXPECT_NEAR(smooth, clean(a), 1.0) << a;
    }
}

TEST(SmoothCurve, LinesItDoesNotSmoothKeepTheirText) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure;
    // Whole-number pressures written by FloatToStr have no decimals. Any line the smoothing
    // rewrites therefore shows up as two-decimal text.
    for (const QString& a : angles)
        pressure << FloatToStr(std::round(100 - 0.05 * std::pow(StrToFloat(a) - 10, 2)));
    const QStringList before = pressure;
    calc::SmoothCurve(angles, pressure, 2, 10);
    int written = 0;
    for (int i = 0; i < 360; ++i) {
        const double a = StrToFloat(angles[i]);
        // Outside 0..35°, every line must keep its exact original text. The bands 0..3° and
        // 26..35° are not checked.
        if (a < 0 || a > 35) {
            EXPECT_EQ(pressure[i], before[i]) << "angle " << a;
        } else if (a >= 3 && a <= 26) {
            // Inside the pieces every line is written with two decimals.
            EXPECT_EQ(pressure[i], FormatFloat("0.00", StrToFloat(pressure[i]))) << "angle " << a;
            ++written;
        }
    }
    // Makes sure the loop above really saw written lines, not an empty band.
    EXPECT_GT(written, 20);
}

// ---- TDC offsets ----

calc::EngineTypeValues inLineSix() {
    // Six cylinders in line, firing 1-5-3-4-2-6. A two-stroke spreads them 360 / 6 = 60° apart.
    calc::EngineTypeValues t = twoStroke();
    t.NoOfCylinders = 6;
    t.Layout = "In-Line";
    t.FiringOrder = "1-5-3-4-2-6";
    return t;
}

TEST(TDCOffsets, InLineFollowsTheFiringOrder) {
    QStringList list{"100.00", "junk"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, inLineSix(), log);
    // The first line is the base offset, and "junk" is overwritten. Cylinder 2 fires fifth, so 100
    // − 4 × 60 = −140 → 220. Cylinder 6 fires sixth, so 100 − 300 → 160.
    EXPECT_EQ(list, (QStringList{"100.00", "220.00", "340.00", "280.00", "40.00", "160.00"}));
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(TDCOffsets, FourStrokeInLineSpreadsOverTwoRevolutions) {
    calc::EngineTypeValues t = inLineSix();
    t.Stroke = 4;
    QStringList list{"10"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, t, log);
    // 120° per position: 10, 10 − 480, 10 − 240, 10 − 360, 10 − 120, 10 − 600, each into 0 .. 360.
    EXPECT_EQ(list, (QStringList{"10.00", "250.00", "130.00", "10.00", "250.00", "130.00"}));
}

TEST(TDCOffsets, VeeEvenCylindersRunTheVAngleBehind) {
    calc::EngineTypeValues t = twoStroke();
    t.NoOfCylinders = 8;
    t.Layout = "Vee";
    t.V_Angle = 45;
    t.FiringOrder = "1-2-5-6-3-4-7-8";
    QStringList list{"20"};
    RecordingSink log;
    // Eight cylinders in a vee have four throws, which are 90° apart for a two-stroke. Each even
    // cylinder is its odd partner's offset minus the 45° vee angle, brought into 0..360.
    calc::CalculateTDCOffsets(list, t, log);
    // Throws in firing order 1, 5, 3, 7: 90° apart.
    const double odd[4] = {20, 20 - 90 * 2, 20 - 90 * 1, 20 - 90 * 3};
    QStringList expected;
    for (double o : odd) {
        expected << FormatFloat("0.00", calc::into360(o));
        expected << FormatFloat("0.00", calc::into360(calc::into360(o) - 45));
    }
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(TDCOffsets, CylinderMissingFromTheFiringOrderIsLogged) {
    calc::EngineTypeValues t = inLineSix();
    t.FiringOrder = "1-5-3-4-6";
    QStringList list{"100"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, t, log);
    // A cylinder missing from the firing order gets "0.0" and one row with flag 1. The other
    // cylinders are still computed: cylinder 5 fires second, so 100 − 60 = 40.
    EXPECT_EQ(list[1], "0.0");
    EXPECT_EQ(list[4], "40.00");
    EXPECT_EQ(log.events,
              QStringList{"QVNW_Calculate|CalculateTDCOffsets|Cylinder 2 not found in FiringString|1||"});

    calc::EngineTypeValues vee = t;
    vee.Layout = "Vee";
    vee.NoOfCylinders = 4;
    vee.V_Angle = 45;
    vee.FiringOrder = "1-2-5-6"; // no throw of cylinder 3
    list = QStringList{"100"};
    log.events.clear();
    calc::CalculateTDCOffsets(list, vee, log);
    // Cylinder 3's throw is missing, so it gets "0.0". Its partner, cylinder 4, is computed from
    // 0: 0 − 45 = −45 → 315.
    EXPECT_EQ(list, (QStringList{"100.00", "55.00", "0.0", "315.00"}));
    EXPECT_EQ(
        log.events,
        QStringList{
            "QVNW_Calculate|CalculateTDCOffsets|Cylinder 3 not found in FiringString for V-engine|1||"});
}

TEST(TDCOffsets, FirstLineNotANumberCountsAsZeroAndOtherLayoutsLeaveTheListEmpty) {
    QStringList list{"abc"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, inLineSix(), log);
    EXPECT_EQ(list.value(0), "0.00");
    EXPECT_EQ(list.value(1), "120.00"); // cylinder 2 fires fifth: 0 − 4 × 60
    EXPECT_TRUE(log.events.isEmpty());

    calc::EngineTypeValues other = inLineSix();
    other.Layout = "Radial";
    list = QStringList{"10"};
    // A layout that is neither in-line nor vee leaves the list empty.
    calc::CalculateTDCOffsets(list, other, log);
    EXPECT_TRUE(list.isEmpty());
}

// ---- plausibility checks ----

calc::EngineTypeValues mcrEngine() {
    // MCR of 6000 at 100 rpm is the reference for the expected power of a cylinder.
    calc::EngineTypeValues t = twoStroke();
    t.MCRPower = 6000;
    t.MCRRpm = 100;
    return t;
}

struct PowerCase {
    const char* name;
    double factor; // Pind as a multiple of the expected power
    double offset;
    std::optional<double> moved; // in pulses: +1 up, −1 down
};

class IndPower2Stroke : public ::testing::TestWithParam<PowerCase> {};

TEST_P(IndPower2Stroke, MovesTheOffsetOnePulseOutsideTheBand) {
    const PowerCase& c = GetParam();
    const double rpm = 90;
    // Expected power per cylinder: 6000 / 6 × 0.94 × (90 / 100)³ = 685.26.
    const double pexp = 6000.0 / 6 * 0.94 * std::pow(rpm / 100, 3);
    // The band is 0.8 to 1.2 times the expected power, bounds included. Below it the offset moves
    // up one pulse (360 / 72 = 5°); above it, down one pulse.
    const auto o = calc::CheckIndPower2StrokeOffset(mcrEngine(), 6, rpm, c.factor * pexp, 72, c.offset);
    if (!c.moved) {
        EXPECT_FALSE(o.has_value());
        return;
    }
    ASSERT_TRUE(o.has_value());
    // into360 wraps the moved offset: BelowWrapsAt360 gives 358 + 5 = 363 → 3.
    EXPECT_NEAR(*o, calc::into360(c.offset + *c.moved * 360.0 / 72), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Plausibility, IndPower2Stroke,
    ::testing::Values(PowerCase{"AtLowerBound", 0.8, 10, std::nullopt},
                      PowerCase{"AtUpperBound", 1.2, 10, std::nullopt},
                      PowerCase{"Inside", 1.0, 10, std::nullopt}, PowerCase{"Below", 0.79, 10, 1.0},
                      PowerCase{"Above", 1.21, 10, -1.0}, PowerCase{"BelowFromZero", 0.5, 0, 1.0},
                      PowerCase{"AboveFromZero", 1.5, 0, -1.0}, PowerCase{"BelowWrapsAt360", 0.5, 358, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plausibility, TwoStrokeOffsetZeroGivesOnePulseOrThreeSixtyMinusIt) {
    const auto up = calc::CheckIndPower2StrokeOffset(mcrEngine(), 6, 100, 1, 72, 0);
    const auto down = calc::CheckIndPower2StrokeOffset(mcrEngine(), 6, 100, 1e6, 72, 0);
    // From an offset of 0, a pulse up gives 5 and a pulse down gives −5 → 355.
    EXPECT_EQ(up, 360.0 / 72);
    EXPECT_EQ(down, 360.0 - 360.0 / 72);
}

struct PosCase {
    const char* name;
    double pos;
    double offset;
    std::optional<double> expected;
};

class IndPower4Stroke : public ::testing::TestWithParam<PosCase> {};

TEST_P(IndPower4Stroke, AcceptsFiveToTwentyFiveDegrees) {
    // A position from 5° to 25° leaves the offset alone. Below that, 120° is added; above it, 120°
    // is subtracted, each brought into 0..360: 20 − 120 = −100 → 260.
    EXPECT_EQ(calc::CheckIndPower4StrokeOffset(6, GetParam().pos, GetParam().offset), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Plausibility, IndPower4Stroke,
    ::testing::Values(PosCase{"AtFive", 5, 100, std::nullopt}, PosCase{"AtTwentyFive", 25, 100, std::nullopt},
                      PosCase{"Below", 4.99, 100, 220.0}, PosCase{"Above", 25.01, 100, 340.0},
                      PosCase{"BelowWraps", 0, 300, 60.0}, PosCase{"AboveWraps", 40, 20, 260.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- engine means ----

struct EffCase {
    const char* name;
    double shaftPower;
    double pindSum;
    int cylinders;
    const char* driver;
    double expected; // −1: the ratio itself
    bool logged;
};

class MechanicalEfficiency : public ::testing::TestWithParam<EffCase> {};

TEST_P(MechanicalEfficiency, IsKeptOnlyWithinItsBand) {
    const EffCase& c = GetParam();
    RecordingSink log;
    // The ratio shaft / Pind × 100 is kept if it lies between 75 and 98, bounds included. Outside
    // that band, the result is 0 with one row.
    const double e = calc::MechEff(c.shaftPower, c.pindSum, c.cylinders, c.driver, log);
    EXPECT_EQ(e, c.expected < 0 ? c.shaftPower / c.pindSum * 100 : c.expected);
    if (c.logged) {
        ASSERT_EQ(log.events.size(), 1);
        // The row holds the ratio as FloatToStr text, followed by a carriage return before the
        // second sentence.
        EXPECT_EQ(log.events[0], "FRM_QVNMain|CalculateMeanData|Mech. Eff. is " +
                                     FloatToStr(c.shaftPower / c.pindSum * 100) +
                                     "\rThis is not correct. Value is set to 0|0||");
    } else {
        EXPECT_TRUE(log.events.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(EngineMeans, MechanicalEfficiency,
                         ::testing::Values(EffCase{"Exactly75", 75, 100, 6, "QVNShaft_QXV.dll", 75, false},
                                           EffCase{"Exactly98", 98, 100, 6, "QVNShaft_QXV.dll", 98, false},
                                           EffCase{"Inside", 4300, 5000, 6, "QVNShaft_QXV.dll", -1, false},
                                           EffCase{"Below", 74.9, 100, 6, "QVNShaft_QXV.dll", 0, true},
                                           EffCase{"Above", 98.1, 100, 6, "QVNShaft_QXV.dll", 0, true},
                                           EffCase{"NoShaftPower", 0, 100, 6, "QVNShaft_QXV.dll", 0, true},
                                           EffCase{"NoDriver", 80, 100, 6, "", 0, false},
                                           EffCase{"DriverNone", 80, 100, 6, "None", 0, false},
                                           EffCase{"OneCylinder", 80, 100, 1, "QVNShaft_QXV.dll", 0, false},
                                           EffCase{"NoIndicatedPower", 80, 0, 6, "QVNShaft_QXV.dll", 0,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineMeans, ShaftPowerZeroRowReadsZero) {
    RecordingSink log;
    // The zero-shaft row prints the ratio as plain "0".
    calc::MechEff(0, 100, 2, "QVNShaft_QXV.dll", log);
    EXPECT_EQ(
        log.events,
        QStringList{
            "FRM_QVNMain|CalculateMeanData|Mech. Eff. is 0\rThis is not correct. Value is set to 0|0||"});
}

TEST(EngineMeans, MeanRevolutionsRoundHalvesToEven) {
    // The revolution sum divided by the count is rounded half to even: 2.5 → 2, 3.5 → 4.
    EXPECT_EQ(calc::MeanNumRevs(5, 2), 2);  // 2.5
    EXPECT_EQ(calc::MeanNumRevs(7, 2), 4);  // 3.5
    EXPECT_EQ(calc::MeanNumRevs(10, 3), 3); // 3.33
    EXPECT_EQ(calc::MeanNumRevs(11, 3), 4); // 3.67
}

TEST(EngineMeans, CurvesOfDifferentLengthsSumToTheLongest) {
    QStringList sum;
    // The start index rotates the added curve: {1, 2, 3} from index 1 adds 2, 3, 1. The sum grows
    // to the longest curve, and its missing lines count as 0.
    calc::AddCurveFromIndex(sum, {"1", "2", "3"}, 1); // from sample 1: 2, 3, 1
    calc::AddCurveFromIndex(sum, {"10", "20", "30", "40", "50"}, 0);
    EXPECT_EQ(sum, (QStringList{"12", "23", "31", "40", "50"}));
    // MeanCurve divides each line by the count. First generation rounds halves to even: 11.5 → 12
    // and 15.5 → 16, while 25 stays 25.
    EXPECT_EQ(calc::MeanCurve(sum, 2, false), (QStringList{"6", "11.5", "15.5", "20", "25"}));
    // First generation: whole numbers, halves to even.
    EXPECT_EQ(calc::MeanCurve(sum, 2, true), (QStringList{"6", "12", "16", "20", "25"}));
}

TEST(EngineMeans, RpmAnglesFoldTheFirstTwoLines) {
    QStringList sum;
    calc::AddRPMAngles(sum, {"1", "2", "5", "7"});
    // The first two lines are added together before summing: 1 + 2 = 3, then 5 and 7.
    EXPECT_EQ(sum, (QStringList{"3", "5", "7"}));
    calc::AddRPMAngles(sum, {"1.5", "1.5", "5", "7"});
    EXPECT_EQ(sum, (QStringList{"6", "10", "14"}));
    // Each line is divided by the number of curves added: 6 / 4 = 1.5.
    EXPECT_EQ(calc::MeanRPMAngles(sum, 4), (QStringList{"1.5", "2.5", "3.5"}));
}

// ---- list helpers ----

TEST(MemoText, LinesRoundTrip) {
    // CRLF and plain LF both split lines, a trailing line break adds no empty line, and memoText
    // ends every line with CRLF.
    EXPECT_EQ(calc::memoLines("1\r\n2\r\n"), (QStringList{"1", "2"}));
    EXPECT_EQ(calc::memoLines("1\n2"), (QStringList{"1", "2"}));
    EXPECT_TRUE(calc::memoLines("").isEmpty());
    EXPECT_EQ(calc::memoText({"1.5", "2"}), "1.5\r\n2\r\n");
}

TEST(Into360, BringsAnglesIntoRangeKeepingTheEnds) {
    EXPECT_EQ(calc::into360(-10), 350.0);
    // 360 stays 360 rather than becoming 0; 725 loses two full turns and gives 5; NaN raises
    // EMathError.
    EXPECT_EQ(calc::into360(360), 360.0);
    EXPECT_EQ(calc::into360(0), 0.0);
    EXPECT_EQ(calc::into360(725), 5.0);
    EXPECT_THROW(calc::into360(std::nan("")), platform::EMathError);
}

} // namespace
} // namespace qvnw::test
