// The calculation's results: cylinder results, Pmi, indicated power, ISO corrections, TDC offsets,
// plausibility checks and engine means.

#include "app/calculation/CalculateCore.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/NumberText.h"
#include "tests/app/calculation/CalculateTestData.h"
#include "tests/app/calculation/RecordingSink.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace qvnw::test {
namespace {

using platform::rtl::FloatToStr;
using platform::rtl::FormatFloat;
using platform::rtl::StrToFloat;

// ---- cylinder results ----

TEST(CylinderResults, MaximumBeforeIgnitionIsSearchedAgainUpToTwentyDegrees) {
    // 360 samples one degree apart on a two-stroke cycle.
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList pressure = repeated(360, "10.00");
    QStringList piston, ignored;
    text::FillCrankAndPistonPos(twoStroke(), 0, pressure, ignored, piston);
    // Returns a reference to the pressure text at the sample whose angle text matches, so the
    // curve can be edited by angle.
    auto at = [&](int angle) -> QString& {
        return pressure[int(angles.indexOf(FormatFloat("0.00", angle)))];
    };
    at(-100) = "50.00"; // the global maximum, long before ignition
    at(15) = "30.00";
    at(20) = "35.00"; // the first sample at 20° still counts
    at(21) = "40.00"; // beyond it does not
    // The maximum is searched again only from ignition at 10° up to and including 20°. 35 at 20°
    // therefore wins over 40 at 21° and over the global 50 at −100°.
    const calc::CylinderResults r =
        text::CalculateCylinderResults(twoStroke(), angles, piston, pressure, {}, false, 100, 1);
    EXPECT_EQ(r.IgnPoint, 10.0);
    EXPECT_EQ(r.PCylMax, 35.0);
    EXPECT_EQ(r.PCylPos, 20.0);
    // PmaxPcomp is the difference of the two results.
    EXPECT_EQ(r.PmaxPcomp, r.PCylMax - r.Pcomp);
    EXPECT_EQ(r.Pexp, 10.0);
    // Without fuel, the fuel maximum and its position are 0.
    EXPECT_EQ(r.FuelMax, 0.0);
    EXPECT_EQ(r.FuelPos, 0.0);
}

TEST(CylinderResults, ExpansionPressureAndFuelMaximum) {
    const QStringList angles = anglesFor(twoStroke(), 360, 0);
    QStringList piston, ignored;
    text::FillCrankAndPistonPos(twoStroke(), 0, repeated(360, "0"), ignored, piston);
    // Pressure falls linearly from 100 at 0° to 40 at 60° and is 10 elsewhere. The expected Pexp
    // of 60 is the curve's value at 40°.
    QStringList pressure = curveOf(angles, [](double a) { return a >= 0 && a <= 60 ? 100 - a : 10.0; });
    QStringList fuel = repeated(360, "0.0");
    // A single fuel peak of 700 at −3°.
    fuel[int(angles.indexOf("-3.00"))] = "700.0";
    const calc::CylinderResults r =
        text::CalculateCylinderResults(twoStroke(), angles, piston, pressure, fuel, true, 100, 1);
    EXPECT_EQ(r.Pexp, 60.0);
    EXPECT_EQ(r.FuelMax, 700.0);
    EXPECT_EQ(r.FuelPos, -3.0);
    // Pind must equal IndicatedPower on the same Pmi and 100.
    EXPECT_EQ(r.Pind, calc::IndicatedPower(twoStroke(), r.Pmi, 100));
}

TEST(Pmi, FlatZeroCurveGivesPointOne) {
    QStringList piston, angles;
    text::FillCrankAndPistonPos(twoStroke(), 0, repeated(360, "0"), angles, piston);
    // A flat zero curve and empty lists both give 0.1, the constant that CalculatePmi adds to the
    // integral.
    EXPECT_EQ(text::CalculatePmi(piston, repeated(360, "0.00"), 100), 0.1);
    EXPECT_EQ(text::CalculatePmi({}, {}, 100), 0.1);
}

TEST(Pmi, IsTheClosedLoopIntegralOverTheStroke) {
    // A rectangle in the p-x plane: 10 bar on the way down (x 0 → 100), 2 bar on the way up.
    const QStringList x{"0", "50", "100", "100", "50", "0"};
    const QStringList p{"10", "10", "10", "2", "2", "2"};
    double expected = 0;
    // Trapezoid rule round the closed loop, with the last point joined to the first: 500 + 500 + 0
    // − 100 − 100 + 0 = 800.
    for (int i = 1; i <= 6; ++i) {
        const int a = i - 1, b = i % 6;
        expected += (StrToFloat(p[a]) + StrToFloat(p[b])) / 2 * (StrToFloat(x[b]) - StrToFloat(x[a]));
    }
    // 800 / 100 + 0.1 = 8.1.
    EXPECT_DOUBLE_EQ(text::CalculatePmi(x, p, 100), expected / 100 + 0.1);
    // A divisor of 0 raises EMathError.
    EXPECT_THROW(text::CalculatePmi(x, p, 0), platform::EMathError);
}

TEST(IndicatedPower, FollowsTheCylinderVolumeAndCycles) {
    calc::EngineTypeValues type = twoStroke();
    type.CylDiameter = 500;
    type.CylStroke = 2000;
    const double two = calc::IndicatedPower(type, 15, 100);
    // Two-stroke reference with Pmi 15 and 100, about 981.7.
    EXPECT_NEAR(two, 500.0 * 500 * 2000 * 1e-9 * 100 * std::numbers::pi * 15 * 100 / 240, 1e-9);
    type.Stroke = 4;
    // Four-stroke gives half the two-stroke value.
    EXPECT_NEAR(calc::IndicatedPower(type, 15, 100), two / 2, 1e-9);
}

TEST(IsoCorrection, AirTemperatureTermOnly) {
    const calc::IsoResults r = calc::IsoCorrections(2, 150, 120, 35, 25);
    EXPECT_NEAR(r.ScavPressCorr, 2.08568, 1e-12);
    // The temperatures 35 and 25 differ by 10, so the maximum pressure rises by 151 × 10 ×
    // 0.002198 ≈ 3.32 and the compression pressure by 121 × 10 × 0.002954 ≈ 3.57.
    EXPECT_NEAR(r.PCylMaxCorr, 150 + 151 * 10 * 0.002198, 1e-12);
    EXPECT_NEAR(r.PcompCorr, 120 + 121 * 10 * 0.002954, 1e-12);
}

TEST(IsoCorrection, ReferenceValuesForMissingSettingsAddNothing) {
    const calc::IsoResults r = calc::IsoCorrections(calc::kIsoMissingScavPress, 150, 120,
                                                    calc::kIsoReferenceTemp, calc::kIsoReferenceTemp);
    // The missing-ScavPress constant gives a correction of 0, and equal reference temperatures
    // leave both pressures as they are.
    EXPECT_EQ(r.ScavPressCorr, 0.0);
    EXPECT_EQ(r.PCylMaxCorr, 150.0);
    EXPECT_EQ(r.PcompCorr, 120.0);
    // Expected 1 + 2 × 10 × 0.0022 = 1.044, where 10 is 35 − 25.
    EXPECT_NEAR(calc::IsoCorrected(1, 25, 35, 0, 0.0022), 1 + 2 * 10 * 0.0022, 1e-12);
}

// ---- TDC offsets ----

calc::EngineTypeValues inLineSix() {
    // Six cylinders in line, with firing order 1-5-3-4-2-6, on the two-stroke base type.
    calc::EngineTypeValues t = twoStroke();
    t.NoOfCylinders = 6;
    t.Layout = "In-Line";
    t.FiringOrder = "1-5-3-4-2-6";
    return t;
}

// Each firing position is 60°, so a cylinder firing k places after cylinder 1 gets 100 − 60k,
// brought into 0..360. Cylinder 2 fires fourth after it: 100 − 240 = −140, giving 220. The "junk"
// line is overwritten, and the list grows to one line per cylinder.
TEST(TDCOffsets, InLineFollowsTheFiringOrder) {
    QStringList list{"100.00", "junk"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, inLineSix(), log);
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
    // Cylinder 1's offset, 20, comes from the first line.
    QStringList list{"20"};
    RecordingSink log;
    calc::CalculateTDCOffsets(list, t, log);
    // Throws in firing order 1, 5, 3, 7: 90° apart.
    const double odd[4] = {20, 20 - 90 * 2, 20 - 90 * 1, 20 - 90 * 3};
    QStringList expected;
    for (double o : odd) {
        expected << FormatFloat("0.00", calc::into360(o));
        // Each even cylinder trails its odd neighbour by the V angle: 20 − 45 = −25, giving 335
        // for cylinder 2.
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
    // A cylinder missing from the firing order gets "0.0", with one decimal, and one row is
    // logged. Cylinder 5 is still computed.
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
    // Cylinder 3's missing throw gives it "0.0". Cylinder 4 is taken from that 0, so 0 − 45 gives
    // 315. Cylinder 2 is 100 − 45 = 55.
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
    // "abc" counts as 0.
    EXPECT_EQ(list.value(0), "0.00");
    EXPECT_EQ(list.value(1), "120.00"); // cylinder 2 fires fifth: 0 − 4 × 60
    EXPECT_TRUE(log.events.isEmpty());

    calc::EngineTypeValues other = inLineSix();
    other.Layout = "Radial";
    list = QStringList{"10"};
    calc::CalculateTDCOffsets(list, other, log);
    // The layout "Radial" leaves the list empty.
    EXPECT_TRUE(list.isEmpty());
}

TEST(TDCOffsets, NoLineZeroCountsAsZeroAsALineThatIsNoNumber) {
    calc::EngineTypeValues inLineThree = twoStroke();
    inLineThree.NoOfCylinders = 3;
    inLineThree.Layout = "In-Line";
    inLineThree.FiringOrder = "1-3-2";
    calc::EngineTypeValues vee = twoStroke();
    vee.NoOfCylinders = 4;
    vee.Layout = "Vee";
    vee.V_Angle = 45;
    vee.FiringOrder = "1-2-3-4";
    const struct {
        calc::EngineTypeValues type;
        QStringList offsets;
    } cases[] = {
        {inLineThree, {"0.00", "120.00", "240.00"}},
        {vee, {"0.00", "315.00", "180.00", "135.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.Layout.toStdString());
        // An empty list and a first line that is no number must both give the same offsets,
        // counted from 0.
        for (const QStringList& before : {QStringList(), QStringList{"abc"}}) {
            QStringList list = before;
            RecordingSink log;
            calc::CalculateTDCOffsets(list, c.type, log);
            EXPECT_EQ(list, c.offsets) << before.join(',').toStdString();
            EXPECT_TRUE(log.events.isEmpty());
        }
    }
}

// ---- plausibility checks ----

TEST(Plausibility, OnlyTwoAndFourStrokeEnginesHaveTheCheck) {
    for (const int stroke : {2, 4})
        EXPECT_TRUE(calc::hasIndPowerCheck(stroke)) << stroke;
    for (const int stroke : {-2, 0, 1, 3, 5, 6, 8})
        EXPECT_FALSE(calc::hasIndPowerCheck(stroke)) << stroke;
}

// MCRPower 6000 at MCRRpm 100 on the two-stroke base type.
calc::EngineTypeValues mcrEngine() {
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
    // Six cylinders and 72 pulses per turn, so moving one pulse shifts the offset by 360 / 72 =
    // 5°.
    const auto o = calc::CheckIndPower2StrokeOffset(mcrEngine(), 6, rpm, c.factor * pexp, 72, c.offset);
    // No value means the offset is left as it is.
    if (!c.moved) {
        EXPECT_FALSE(o.has_value());
        return;
    }
    ASSERT_TRUE(o.has_value());
    // The moved offset goes through into360: 358 + 5 = 363, which becomes 3.
    EXPECT_NEAR(*o, calc::into360(c.offset + *c.moved * 360.0 / 72), 1e-9);
}

// The band of 0.8..1.2 times the expected power is inclusive. Below it the offset rises one pulse,
// and above it the offset falls one pulse.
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
    EXPECT_EQ(up, 360.0 / 72);
    // From 0, a move down gives 355 rather than −5.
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
    EXPECT_EQ(calc::CheckIndPower4StrokeOffset(6, GetParam().pos, GetParam().offset), GetParam().expected);
}

// Positions of 5 and 25 are kept. Below 5 the offset gains 120, and above 25 it gains 240, both
// brought into 0..360: 300 + 120 = 420 gives 60.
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
    // MechEff returns shaft power over the summed Pind as a percentage, or 0.
    const double e = calc::MechEff(c.shaftPower, c.pindSum, c.cylinders, c.driver, log);
    EXPECT_EQ(e, c.expected < 0 ? c.shaftPower / c.pindSum * 100 : c.expected);
    if (c.logged) {
        ASSERT_EQ(log.events.size(), 1);
        EXPECT_EQ(log.events[0], "FRM_QVNMain|CalculateMeanData|Mech. Eff. is " +
                                     FloatToStr(c.shaftPower / c.pindSum * 100) +
                                     "\rThis is not correct. Value is set to 0|0||");
    } else {
        EXPECT_TRUE(log.events.isEmpty());
    }
}

// The ratio is kept only within 75..98 inclusive. Outside that band, or with no shaft power, the
// result is 0 and one row is logged. An empty or "None" driver, one cylinder or no indicated power
// give 0 without a row. Inside: 4300 / 5000 × 100 = 86.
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
    calc::MechEff(0, 100, 2, "QVNShaft_QXV.dll", log);
    // The ratio 0 is written as "0" in the row.
    EXPECT_EQ(
        log.events,
        QStringList{
            "FRM_QVNMain|CalculateMeanData|Mech. Eff. is 0\rThis is not correct. Value is set to 0|0||"});
}

TEST(EngineMeans, MeanRevolutionsRoundHalvesToEven) {
    // Revolutions are divided by the count and rounded half to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(calc::MeanNumRevs(5, 2), 2);  // 2.5
    EXPECT_EQ(calc::MeanNumRevs(7, 2), 4);  // 3.5
    EXPECT_EQ(calc::MeanNumRevs(10, 3), 3); // 3.33
    EXPECT_EQ(calc::MeanNumRevs(11, 3), 4); // 3.67
}

// Copies a curve's samples so that whole curves can be compared with EXPECT_EQ.
std::vector<double> valuesOf(const calc::Curve& curve) {
    std::vector<double> values;
    for (int i = 0; i < curve.size(); ++i)
        values.push_back(curve.at(i));
    return values;
}

TEST(EngineMeans, CurvesOfDifferentLengthsSumToTheLongest) {
    calc::Curve sum;
    calc::AddCurveFromIndex(sum, calc::Curve::fromText({"1", "2", "3"}), 1); // from sample 1: 2, 3, 1
    calc::AddCurveFromIndex(sum, calc::Curve::fromText({"10", "20", "30", "40", "50"}), 0);
    // The sum grows to the longer length: 2 + 10, 3 + 20 and 1 + 30, then 40 and 50 alone.
    EXPECT_EQ(valuesOf(sum), (std::vector<double>{12, 23, 31, 40, 50}));
    // Each sample is divided by the count 2 and written without trailing zeros: 23 / 2 = 11.5.
    EXPECT_EQ(calc::MeanCurve(sum, 2, false), (QStringList{"6", "11.5", "15.5", "20", "25"}));
    // First generation: whole numbers, halves to even.
    EXPECT_EQ(calc::MeanCurve(sum, 2, true), (QStringList{"6", "12", "16", "20", "25"}));
}

TEST(EngineMeans, RpmAnglesFoldTheFirstTwoLines) {
    calc::Curve sum;
    // The first two lines are added into one (1 + 2 = 3), so four lines give three.
    calc::AddRPMAngles(sum, calc::Curve::fromText({"1", "2", "5", "7"}));
    EXPECT_EQ(valuesOf(sum), (std::vector<double>{3, 5, 7}));
    calc::AddRPMAngles(sum, calc::Curve::fromText({"1.5", "1.5", "5", "7"}));
    // The second curve folds 1.5 + 1.5 = 3, and its 3, 5, 7 are added to the running sum.
    EXPECT_EQ(valuesOf(sum), (std::vector<double>{6, 10, 14}));
    // Each sum is divided by 4.
    EXPECT_EQ(calc::MeanRPMAngles(sum, 4), (QStringList{"1.5", "2.5", "3.5"}));
}

TEST(EngineMeans, ASumIsItsGeneralTextReadBack) {
    // Three samples whose sum written as text reads 26.60215: its third is 8.86738333333333450..., which is
    // 8.86738333333333 at 15 digits of the exact value (not ...334 from its shortest text).
    calc::Curve sum;
    for (const char* sample : {"8.94376", "9.82647", "7.83192"})
        calc::AddCurveFromIndex(sum, calc::Curve::fromText({sample}), 0);
    EXPECT_EQ(sum.toText(), QStringList{"26.60215"});
    EXPECT_EQ(calc::MeanCurve(sum, 3, false), QStringList{"8.86738333333333"});
    EXPECT_EQ(calc::MeanRPMAngles(sum, 3), QStringList{"8.86738333333333"});
    calc::Curve small;
    calc::AddCurveFromIndex(small, calc::Curve::fromText({"0.1448"}), 0);
    calc::AddCurveFromIndex(small, calc::Curve::fromText({"0.1448"}), 0);
    // 0.1448 × 2 = 0.2896, and a third of it is written to 15 significant digits.
    EXPECT_EQ(calc::MeanCurve(small, 3, false), QStringList{"0.0965333333333333"});
}

TEST(EngineMeans, SummedCurvesAgreeWithTheSumsOfTheTextLists) {
    // The sums on text (every partial sum written with FloatToStr and read back) are what the stored lists
    // hold; the sums on curves must give the same mean texts.
    std::mt19937_64 random(1307);
    std::uniform_int_distribution<int> count(1, 9);
    std::uniform_int_distribution<int> length(1, 40);
    std::uniform_int_distribution<int> sample(-20000, 300000);
    std::uniform_int_distribution<int> decimals(0, 5);
    for (int round = 0; round < 300; ++round) {
        const int cylinders = count(random);
        QStringList textSum, textRpm;
        calc::Curve curveSum, curveRpm;
        for (int c = 0; c < cylinders; ++c) {
            QStringList lines;
            const int n = length(random);
            const int places = decimals(random);
            for (int i = 0; i < n; ++i)
                lines << FormatFloat(places == 0 ? QStringLiteral("0") : "0." + QString(places, u'0'),
                                     sample(random) / 1000.0);
            // A random start index for the rotation.
            const int z = std::uniform_int_distribution<int>(0, n - 1)(random);
            text::AddCurveFromIndex(textSum, lines, z);
            calc::AddCurveFromIndex(curveSum, calc::Curve::fromText(lines), z);
            text::AddRPMAngles(textRpm, lines);
            calc::AddRPMAngles(curveRpm, calc::Curve::fromText(lines));
        }
        for (const bool firstGen : {false, true})
            ASSERT_EQ(calc::MeanCurve(curveSum, cylinders, firstGen),
                      text::MeanCurve(textSum, cylinders, firstGen))
                << "round " << round;
        ASSERT_EQ(calc::MeanRPMAngles(curveRpm, cylinders), text::MeanCurve(textRpm, cylinders, false))
            << "round " << round;
    }
}

TEST(EngineMeans, ASampleThatIsNoNumberRaisesWhenTheMeanReadsIt) {
    calc::Curve sum;
    calc::AddCurveFromIndex(sum, calc::Curve::fromText({"1", "2"}), 0);
    // AddCurveFromIndex accepts the extra "x" line without reading it, and the mean raises only
    // when it reads that line.
    calc::AddCurveFromIndex(sum, calc::Curve::fromText({"1", "2", "x"}), 0); // a line the sum did not have
    EXPECT_THROW(calc::MeanCurve(sum, 2, false), platform::EConvertError);
    // A line added onto an existing sample must be read, so "1,5" raises at once.
    EXPECT_THROW(calc::AddCurveFromIndex(sum, calc::Curve::fromText({"1,5"}), 0), platform::EConvertError);
}

} // namespace
} // namespace qvnw::test
