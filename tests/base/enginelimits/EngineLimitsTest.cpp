// The speeds, shaft values and curves an engine can produce, against values worked out by hand from the
// engine type's rating and limits.

#include "base/enginelimits/EngineLimits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ventrix::engine {
namespace {

// Infinity, which the messages below must name as "infinite" instead of accepting it as a speed or
// power above every limit.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(EngineSpeed, RunningSpeedsLieAboveZeroAndWithin120PercentOfTheRating) {
    // The rated speed comes first: 127 rpm x 120 % = 152.4 rpm, the highest running speed accepted
    // for this rating.
    const Rating demo{127, 9480}; // 152.4 rpm at most
    // A default-constructed Rating, so the check falls back to the fixed ceiling tested at 10000
    // and 10001 rpm.
    const Rating unrated{};       // 10000 rpm at most
    // 152.4 sits exactly on the limit and passes, while 152.5 fails, so only speeds strictly above
    // the limit are refused; large speeds appear in messages with six significant digits, as
    // 2.94913e+08 shows.
    const struct {
        double rpm;
        Rating rating;
        const char* says; // empty: possible
    } cases[] = {
        {105, demo, ""},
        {152.4, demo, ""},
        {152.5, demo,
         "an engine speed of 152.5 rpm, above 152.4 rpm, 120 % of the engine type's rated speed of 127"},
        {294912755, demo, "an engine speed of 2.94913e+08 rpm, above 152.4 rpm"},
        {0, demo, "an engine speed of 0 rpm, where a running engine turns above 0 rpm"},
        {-1, demo, "an engine speed of -1 rpm"},
        {kInf, demo, "an engine speed of infinite rpm"},
        {std::nan(""), demo, "an engine speed of not a number rpm"},
        {10000, unrated, ""},
        {10001, unrated, "an engine speed of 10001 rpm, above 10000 rpm, more than any engine turns"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the rpm of its case, since all cases share one test.
        SCOPED_TRACE(c.rpm);
        const QString problem = runningSpeedProblem(c.rpm, c.rating);
        // An empty string means the speed must pass; otherwise the message only has to start with
        // the listed text, so its tail can grow without breaking the case.
        if (*c.says == 0)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.says))) << problem.toStdString();
    }
}

TEST(EngineRevolutions, AMeasurementTurnsTheEngineAtLeastOnceAndAtMostAtItsHighestSpeed) {
    // Rated speed 100 rpm gives 120 rpm at most, and over 90 s that is 120 x 90 / 60 = 180
    // revolutions, the largest count accepted.
    const Rating rating{100, 0}; // 120 rpm at most: 180 revolutions in 90 s
    EXPECT_TRUE(revolutionsProblem(1, 90, rating).isEmpty());
    EXPECT_TRUE(revolutionsProblem(180, 90, rating).isEmpty());
    EXPECT_TRUE(
        revolutionsProblem(181, 90, rating)
            .startsWith("181 revolutions, where a measurement turns the engine 1 to 180 times (at most "
                        "120 rpm, 120 % of the engine type's rated speed of 100 rpm (MCRRpm) in the 90 s"));
    // At least one revolution is needed, so 0 and negative counts are refused and named by their
    // count.
    EXPECT_TRUE(revolutionsProblem(0, 90, rating).startsWith("0 revolutions"));
    EXPECT_TRUE(revolutionsProblem(-3, 90, rating).startsWith("-3 revolutions"));
    // Unrated, the 10000 rpm ceiling over 90 s (1.5 min) gives 15000 revolutions; one more is
    // refused.
    EXPECT_TRUE(revolutionsProblem(15000, 90, Rating{}).isEmpty());
    EXPECT_FALSE(revolutionsProblem(15001, 90, Rating{}).isEmpty());
}

TEST(ShaftValues, MeansFromNoneUpTo120PercentOfTheRating) {
    // Speed 108 rpm x 1.2 = 129.6 rpm and power 9960 kW x 1.2 = 11952 kW; the next two checks show
    // both limits are inclusive, from zero up to the exact maxima.
    const Rating rating{108, 9960}; // 11952 kW and 129.6 rpm at most
    EXPECT_TRUE(shaftValuesProblem(0, 0, rating).isEmpty());
    EXPECT_TRUE(shaftValuesProblem(11952, 129.6, rating).isEmpty());
    // Infinity and 1e300 are refused rather than treated as very large powers, and the message
    // gives the accepted span of 0 to 11952 kW.
    EXPECT_TRUE(shaftValuesProblem(kInf, 101, rating)
                    .startsWith("a shaft power of infinite kW, where the engine "
                                "delivers 0 to 11952 kW"));
    EXPECT_TRUE(shaftValuesProblem(1e300, 101, rating).startsWith("a shaft power of 1e+300 kW"));
    EXPECT_TRUE(shaftValuesProblem(-5, 101, rating).startsWith("a shaft power of -5 kW"));
    // A valid power of 4200 kW with a speed 0.1 rpm over the limit fails on the speed alone.
    EXPECT_TRUE(shaftValuesProblem(4200, 129.7, rating).startsWith("a shaft speed of 129.7 rpm"));
    // When both values are bad the message names both, the speed part joined on with " and ".
    const QString both = shaftValuesProblem(std::nan(""), std::nan(""), rating);
    EXPECT_TRUE(both.contains("not a number kW") && both.contains(" and a shaft speed of not a number rpm"))
        << both.toStdString();
    // Unrated, 199999 kW at 9999 rpm passes and 200001 kW fails, so the fixed power ceiling lies
    // between the two.
    EXPECT_TRUE(shaftValuesProblem(199999, 9999, Rating{}).isEmpty());
    EXPECT_FALSE(shaftValuesProblem(200001, 100, Rating{}).isEmpty());
}

TEST(CylinderCurves, RangeFollowsPmaxAbsAndTheStartThreshold) {
    // PmaxAbs 160 bar with a start threshold of 30 %: the top is 2 x 160 = 320 bar, the bottom -32
    // bar, a tenth of the top below zero, and the least swing 30 % of 160 = 48 bar.
    const PressureRange demo = cylinderPressureRange(160, 30);
    EXPECT_DOUBLE_EQ(demo.highest, 320);
    EXPECT_DOUBLE_EQ(demo.lowest, -32);
    EXPECT_DOUBLE_EQ(demo.leastSwing, 48);
    // Without PmaxAbs the range falls back to 400 down to -40 bar, again a tenth of the top below
    // zero, and no least swing is asked; a threshold of 0 also drops the least swing to 0.
    const PressureRange none = cylinderPressureRange(0, 30);
    EXPECT_DOUBLE_EQ(none.highest, 400);
    EXPECT_DOUBLE_EQ(none.lowest, -40);
    EXPECT_DOUBLE_EQ(none.leastSwing, 0);
    EXPECT_DOUBLE_EQ(cylinderPressureRange(160, 0).leastSwing, 0);
}

// A "mV/bar" sensor of 20 mV/bar: volts x 1000 / 20 bar.
double mvPerBar(double volts) {
    // For example 6.4 V gives 6400 / 20 = 320 bar, exactly the top of the range for PmaxAbs 160.
    return volts * 1000 / 20;
}

// A curve no sensor gives is refused: a sample outside the range, one that is no number, no samples, no
// variation at all. A curve that varies less than the start threshold (48 bar here) is a measurement that
// warns: the sensor showed that swing when it was connected, so the cylinder itself did less.
TEST(CylinderCurves, SamplesOutsideTheRangeOrWithoutVariationAreRefusedAWeakRiseWarns) {
    const PressureRange range = cylinderPressureRange(160, 30);
    // Accepted expects both findings empty, Refused a refusal and no warning, Warned a warning and
    // no refusal.
    enum Verdict { Accepted, Refused, Warned };
    // Samples are text as stored, so parsing is part of the check and "x" becomes not a number;
    // through mvPerBar 6.4002 V is 320.01 bar, just over 320, -0.6402 V is -32.01 bar, just under
    // -32, 0.1 to 1.04 V is 0.94 V or 47 bar and warns, while 0.1 to 1.06 V is exactly 48 bar and
    // passes; a constant reading is refused even inside the range, as 1.3 V (65 bar) shows.
    const struct {
        const char* name;
        QStringList samples;
        Verdict verdict;
        const char* says;
    } cases[] = {
        {"healthy", {"0.05", "1.9", "2.7", "2.0", "0.05"}, Accepted, ""},
        {"at the top of the range", {"0.05", "6.4"}, Accepted, ""},
        {"just above it",
         {"0.05", "6.4002"},
         Refused,
         "sample 2 of the cylinder pressure curve reads 6.4002, which is 320.01 bar, outside the -32 to 320 "
         "bar"},
        {"1e20 in every sample",
         {"1e20", "1e20"},
         Refused,
         "sample 1 of the cylinder pressure curve reads 1e20, which is 5e+21 bar"},
        {"-5 in every sample",
         {"-5", "-5"},
         Refused,
         "sample 1 of the cylinder pressure curve reads -5, which is -250 bar"},
        {"just below the lowest",
         {"-0.6402", "1.5"},
         Refused,
         "sample 1 of the cylinder pressure curve reads "
         "-0.6402, which is -32.01 bar"},
        {"0 in every sample",
         {"0", "0", "0"},
         Refused,
         "every sample of the cylinder pressure curve reads 0 (0 bar): the curve shows no compression"},
        {"the same reading in every sample",
         {"1.3", "1.3"},
         Refused,
         "every sample of the cylinder pressure curve reads 1.3 (65 bar): the curve shows no compression"},
        {"a rise of 47 bar",
         {"0.1", "1.04", "0.5"},
         Warned,
         "the cylinder pressure curve rises only 47 bar, below the 48 bar start threshold (PmaxAbs x "
         "CylMeasureStartLimit %) its sensor passed"},
        {"a rise of exactly the threshold", {"0.1", "1.06"}, Accepted, ""},
        {"a rise of 50 bar", {"0.1", "1.1"}, Accepted, ""},
        {"a sample that is no number",
         {"0.1", "x", "2.5"},
         Refused,
         "sample 2 of the cylinder pressure curve reads x, which is not a number bar"},
        {"no samples", {}, Refused, "the cylinder pressure curve has no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurveFindings found =
            checkPressureCurve(QStringLiteral("cylinder pressure"), c.samples, mvPerBar, range);
        // Picks the finding that should hold the message for the verdict and requires the other to
        // stay empty; for Accepted this checks the refusal here and the warning just below.
        const QString& expected = c.verdict == Refused ? found.refusal : found.warning;
        const QString& other = c.verdict == Refused ? found.warning : found.refusal;
        EXPECT_TRUE(other.isEmpty()) << other.toStdString();
        if (c.verdict == Accepted)
            EXPECT_TRUE(found.refusal.isEmpty() && found.warning.isEmpty())
                << found.refusal.toStdString() << found.warning.toStdString();
        else
            EXPECT_TRUE(expected.startsWith(QString::fromUtf8(c.says))) << expected.toStdString();
    }
    // Without PmaxAbs the range is the fixed one and any variation is as expected.
    const CurveFindings small =
        checkPressureCurve("cylinder pressure", {"0.1", "0.11"}, mvPerBar, cylinderPressureRange(0, 30));
    // 0.1 and 0.11 V are 5 and 5.5 bar, a swing of only 0.5 bar, which passes because the least
    // swing is 0.
    EXPECT_TRUE(small.refusal.isEmpty() && small.warning.isEmpty());
    // 8.2 V is 410 bar, above the fixed 400 bar top, and is refused.
    EXPECT_FALSE(
        checkPressureCurve("cylinder pressure", {"0.1", "8.2"}, mvPerBar, cylinderPressureRange(0, 30))
            .refusal.isEmpty());
}

TEST(CurrentLoops, ReadFromJustBelowTheirZeroToJustAboveFullScale) {
    // 0.1 V per mA across the shunt; zero at 4 mA: 3.6 to 21 mA, 0.36 to 2.1 V.
    const auto toMa = [](double volts) { return volts / 0.1; };
    // toMa divides by the 0.1 V per mA of the shunt and the last argument is the loop zero in mA;
    // 0.36 and 2.1 V, the two ends of the span, are 3.6 and 21 mA and pass.
    const QString healthy = currentLoopProblem("fuel pressure", {"0.36", "0.4", "1.68", "2.1"}, toMa, 4);
    EXPECT_TRUE(healthy.isEmpty()) << healthy.toStdString();
    // Each fault names the first bad sample by its 1-based number: 0.35 V is 3.5 mA, just under
    // 3.6, 2.11 V is 21.1 mA, just over 21, and a dead loop reading 0 V is 0 mA.
    const struct {
        QStringList samples;
        const char* says;
    } faults[] = {
        {{"0.4", "0.35"},
         "sample 2 of the fuel pressure curve reads 0.35, which is 3.5 mA, outside the 3.6 to 21 mA"},
        {{"2.11"}, "sample 1 of the fuel pressure curve reads 2.11, which is 21.1 mA"},
        {{"0", "0"}, "sample 1 of the fuel pressure curve reads 0, which is 0 mA"},
        {{"1e20"}, "sample 1 of the fuel pressure curve reads 1e20, which is 1e+21 mA"},
        {{"-5"}, "sample 1 of the fuel pressure curve reads -5, which is -50 mA"},
    };
    for (const auto& f : faults) {
        // Only the start of each message is fixed, so the wording after the range may change
        // freely.
        const QString problem = currentLoopProblem("fuel pressure", f.samples, toMa, 4);
        EXPECT_TRUE(problem.startsWith(QString::fromUtf8(f.says))) << problem.toStdString();
    }
}

} // namespace
} // namespace ventrix::engine
