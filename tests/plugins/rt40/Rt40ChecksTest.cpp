// What the run computes from the datalogger's words alone, against hand-worked values.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Checks.h"

#include <cmath>
#include <gtest/gtest.h>

namespace rt40::test {
namespace {

// The gap word of an angle at 600 rpm: 3.333 ms per 12 degrees is 512 units of 8 ticks of 8.138e-7 s.
QStringList gaps(int n12, int n9, int n3, QList<int> others = {}) {
    QStringList w;
    for (int i = 0; i < n3; ++i)
        w << QStringLiteral("0128");
    for (int i = 0; i < n9; ++i)
        w << QStringLiteral("0384");
    for (int i = 0; i < n12; ++i)
        w << QStringLiteral("0512");
    for (int o : others)
        w << QString::number(o);
    return w;
}

TEST(Rt40Checks, TwelveDegreeGapAt600RpmIsWord512) {
    const FlywheelCount c = checkFlywheel({QStringLiteral("0512")}, 600, 1);
    EXPECT_EQ(c.n12, 1);
}

TEST(Rt40Checks, FlywheelCountsAndTheirMessages) {
    struct Case {
        QStringList words;
        bool passed;
        const char* diagnosis; // the line after the counts ("" when the empty line follows them)
    } cases[] = {
        {gaps(29, 1, 1), true, ""},
        // 7 degrees (299) is one unknown gap: no diagnosis line follows.
        {gaps(29, 1, 0, {299}), false, ""},
        // Two 9-degree gaps: one 12-degree gap was seen wrongly, close to a known angle.
        {gaps(28, 2, 1), false, "It seems like one of the 12\u00b0 pulses is not detected properly."},
        {gaps(30, 0, 1), false, "Datalogger seems unable to detect index pulse."},
        {gaps(29, 0, 0, {299, 200}), false, "Index pulse is not detected in correct position."},
    };
    for (const Case& c : cases) {
        const FlywheelCount count = checkFlywheel(c.words, 600, 1);
        EXPECT_EQ(count.passed(), c.passed) << c.words.join(',').toStdString();
        if (c.passed)
            continue;
        const QStringList lines = flywheelMessage(count).split(u'\r');
        ASSERT_GE(lines.size(), 9);
        EXPECT_EQ(lines.last(), QStringLiteral("Measurement will be aborted"));
        EXPECT_EQ(lines[lines.size() - 2], QString());
        // The diagnosis follows the unknowns' line.
        const qsizetype unknowns =
            lines.indexOf(QStringLiteral("    No. of unknowns: Expected   0, Found %1").arg(count.unknown));
        ASSERT_GE(unknowns, 0);
        const QString after = lines[unknowns + 1];
        EXPECT_EQ(after, QString::fromUtf8(c.diagnosis)) << c.words.join(',').toStdString();
    }
}

TEST(Rt40Checks, NoSpeedMakesEveryGapFarOffAndUnknown) {
    const FlywheelCount c = checkFlywheel(gaps(29, 1, 1), 0, 1);
    EXPECT_EQ(c.unknown, 31);
    EXPECT_TRUE(c.farOff);
    const QString m = flywheelMessage(c);
    EXPECT_TRUE(m.contains("Multiple errors are detected in rpm measurements."));
    EXPECT_FALSE(m.contains("unstable engine condition"));
}

TEST(Rt40Checks, SpeedFromTicks) {
    EXPECT_EQ(ticksOf(45, 0, 7), 45 * 65536 + 7);
    EXPECT_DOUBLE_EQ(rpmFromTicks(2949127), 240.0 / (2949127 * 8.138e-7));
    EXPECT_DOUBLE_EQ(rpmFromTicks(1000, 2), 480.0 / (1000 * 8.138e-7)); // a four-stroke "S0"
    EXPECT_EQ(rpmFromTicks(0), 0.0);
}

TEST(Rt40Checks, ExtremesCountOnlyNearTheMeanOfTheirLastThree) {
    int min = 0, max = 0;
    QStringList bad;
    // 10s: the third is the first near its window's mean (0+10+10, 10+10+10); the jump to 100 and 200 is
    // far from it; the second 300 (mean of 200, 300, 300 is 267, 12 % off) is the maximum.
    GetMinMax({"10", "10", "10", "100", "x1", "200", "300", "300", "300"}, min, max, &bad);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 300);
    EXPECT_EQ(bad, QStringList{"x1"});
    GetMinMax({}, min, max);
    EXPECT_EQ(min, 2147483647);
    EXPECT_EQ(max, 0);
}

TEST(Rt40Checks, ConversionFactorsOfTheChain) {
    ChainValues chain;
    chain.dataloggerCylMult = 25;
    chain.amplifierCylMult = 10;
    chain.cylSensorMult = 20;
    QStringList problems;
    ConversionFactors f = cylinderFactors(chain, &problems);
    EXPECT_DOUBLE_EQ(f.mult2, 0.2); // 1000 / (10 x 25 x 20)
    EXPECT_TRUE(problems.isEmpty());
    chain.cylSensorMult = 0;
    f = cylinderFactors(chain, &problems);
    EXPECT_DOUBLE_EQ(f.mult2, 1.0);
    EXPECT_EQ(problems.size(), 1);

    struct FuelCase {
        const char* type;
        double mult1, mult2, offset;
        int problems;
    } cases[] = {
        {"N/A", 0, 0, 0, 0},
        {"Omega PX605-20K", 0.1, 86.18, 4, 0},
        {"Intersonde GX-22", 0.1, 1500.0 / (2 * 86.18 * 5), 4, 0},
        {"Mystery", 0.1, 1.0, 0, 1},
    };
    for (const FuelCase& c : cases) {
        ChainValues fuel;
        fuel.fuelSensorType = QString::fromLatin1(c.type);
        fuel.dataloggerFuelMult = 10;
        fuel.amplifierFuelMult = 2;
        fuel.fuelSensorMult = 86.18;
        fuel.fuelSensorOffset = 4;
        QStringList p;
        const ConversionFactors ff = fuelFactors(fuel, &p);
        EXPECT_DOUBLE_EQ(ff.mult1, c.mult1) << c.type;
        EXPECT_DOUBLE_EQ(ff.mult2, c.mult2) << c.type;
        EXPECT_DOUBLE_EQ(ff.offset, c.offset) << c.type;
        EXPECT_EQ(p.size(), c.problems) << c.type;
    }
}

TEST(Rt40Checks, ScavengingAirPressureAndItsLimit) {
    ChainValues c;
    c.dataloggerScavMult[0] = 100;
    c.scavAirSensorMult = 0.25;
    c.scavAirSensorOffset = 4;
    EXPECT_DOUBLE_EQ(scavengePressure(c, 0, 1400), 2.5); // (14 - 4) x 0.25
    EXPECT_FALSE(scavengeTooLow(c, 0, 350));             // 3.5 mA: exactly offset - 0.5
    EXPECT_TRUE(scavengeTooLow(c, 0, 349));
    EXPECT_TRUE(scavengeTooLow(c, 1, 1400)); // no multiplier for sensor 2
    EXPECT_DOUBLE_EQ(scavengePressure(c, 0, 300), 0.0);
}

TEST(Rt40Checks, ManualScavengingAirFromZeroToFiveBar) {
    double bar = -1;
    EXPECT_EQ(checkManualScavenge("5", bar), ManualValue::Accepted);
    EXPECT_EQ(bar, 5.0);
    EXPECT_EQ(checkManualScavenge("0", bar), ManualValue::Accepted);
    EXPECT_EQ(checkManualScavenge("5.01", bar), ManualValue::OutOfRange);
    EXPECT_EQ(checkManualScavenge("-0.1", bar), ManualValue::OutOfRange);
    EXPECT_EQ(checkManualScavenge("two", bar), ManualValue::NotANumber);
}

} // namespace
} // namespace rt40::test
