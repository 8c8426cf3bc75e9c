// The sensor test's statistics, angles and simulator verdicts, against hand-worked values.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestData.h"

#include <cmath>
#include <gtest/gtest.h>

namespace rt40::test {
namespace {

// 54 words: channel c of scan k from analog(k, c); the 31 gaps at 600 rpm (128 = 3, 384 = 9, 512 = 12
// degrees) with the 3-degree gap at position index3 (0-based) and the 9-degree gap after it.
QStringList words(const std::function<int(int, int)>& analog, int index3 = 0) {
    QStringList w;
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 4; ++c)
            w << QString::number(analog(k, c));
    for (int g = 0; g < 31; ++g)
        w << QString::number(g == index3 ? 128 : g == (index3 + 1) % 31 ? 384 : 512);
    return w << "0"
             << "0"
             << "0";
}

TEST(Rt40SensorTestData, AChannelsMeanAndDeviationOverTheRun) {
    TSensorTestData d;
    d.addLogging(words([](int k, int c) { return c == 0 ? 10 * (k + 1) : 0; }), 600, 1, 0, 0, 0, 0);
    // 10, 20, 30, 40, 50: mean 30, squares 400 + 100 + 0 + 100 + 400 over 4.
    EXPECT_DOUBLE_EQ(d.channels[0].Mean, 30.0);
    EXPECT_NEAR(d.channels[0].StdDev, std::sqrt(1000.0 / 4), 1e-9);
    d.addLogging(words([](int, int c) { return c == 0 ? 30 : 0; }), 600, 1, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(d.channels[0].Mean, 30.0); // 300 over 10 readings
    EXPECT_EQ(d.LogCount, 2);
}

TEST(Rt40SensorTestData, ScavengingAirIsPhysicalOnlyWithItsMultiplier) {
    TSensorTestData d;
    d.addLogging(words([](int, int c) { return c >= 2 ? 1400 : 0; }), 600, 1, 100, 0, 4, 0.25);
    EXPECT_FLOAT_EQ(d.channels[2].Physical, 2.5f); // (1400 / 100 - 4) x 0.25
    EXPECT_FLOAT_EQ(d.channels[3].Physical, 0.0f); // no multiplier: the value it had after the reset
}

TEST(Rt40SensorTestData, AnglesWalkFromTheSmallestGapTowardsItsSmallerNeighbour) {
    for (const int index3 : {0, 12, 30}) {
        TSensorTestData d;
        d.addLogging(words([](int, int) { return 0; }, index3), 600, 0.5, 0, 0, 0, 0);
        EXPECT_NEAR(d.rpm[0].Actual, 3.0, 1e-3) << index3;
        EXPECT_NEAR(d.rpm[1].Actual, 9.0, 1e-3) << index3; // after position 31 comes position 1
        EXPECT_NEAR(d.rpm[30].Actual, 12.0, 1e-3) << index3;
        EXPECT_EQ(d.rpm[1].TimesHigh + d.rpm[1].TimesLow, 0);
    }
    TSensorTestData none;
    none.addLogging(words([](int, int) { return 0; }), 0, 0.5, 0, 0, 0, 0);
    EXPECT_EQ(none.rpm[5].Actual, 0.0f);
    EXPECT_EQ(none.rpm[5].TimesLow, 1) << "no engine speed counts every angle as low";
}

TEST(Rt40SensorTestData, SimulatorVerdictNeedsThirteenHighAndLowReadings) {
    TSensorTestData d;
    d.resetSimulator();
    // Low 50 three times and high 151 twice a logging: 40 x (2.5 + 0.025) apart, the upper limit.
    const QStringList w = words([](int k, int c) { return c == 0 ? (k % 2 == 0 ? 50 : 151) : 0; });
    for (int logging = 1; logging <= 7; ++logging) {
        d.addLogging(w, 600, 1, 0, 0, 0, 0);
        d.analyseSimulator(0, kCylinderStepSim, 40, 1);
        if (logging < 7) {
            EXPECT_EQ(d.channels[0].Comment, notEnoughDataComment()) << logging;
        }
    }
    EXPECT_EQ(d.channels[0].HighCount, 14);
    EXPECT_EQ(d.channels[0].LowCount, 21);
    EXPECT_TRUE(d.channels[0].Comment.endsWith("  - System OK")) << d.channels[0].Comment.toStdString();
    EXPECT_TRUE(d.channels[0].Comment.contains("  - Measured:  2.53 V"))
        << d.channels[0].Comment.toStdString();

    TSensorTestData noMult;
    for (int logging = 1; logging <= 7; ++logging) {
        noMult.addLogging(w, 600, 1, 0, 0, 0, 0);
        noMult.analyseSimulator(0, kCylinderStepSim, 0, 1);
    }
    EXPECT_EQ(noMult.channels[0].Comment,
              "Cyl.press. multipliers not set\nCannot calculate simulator oscillations");
    EXPECT_EQ(fuelStepSim("N/A"), nullptr);
    EXPECT_EQ(fuelStepSim("Omega PX605-20K")->Expected, 16.0);
}

TEST(Rt40SensorTestData, CellsBeyondTheToleranceAreRed) {
    // Tolerance 1 degree; Deviation and MeanDev on their own decide their columns, a count above 0 its own.
    struct Case {
        float deviation, meanDev;
        int high, low;
        std::array<bool, kRpmColumnCount> red; // Pos, Expected, Actual, Deviation, Mean, Mean dev., High, Low
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0, 0, {false, false, false, false, false, false, false, false}},
        {1.0f, -1.0f, 0, 0, {false, false, false, false, false, false, false, false}},
        {-1.5f, 0.2f, 0, 1, {false, false, true, true, false, false, false, true}},
        {0.2f, 1.25f, 2, 0, {false, false, false, false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        RpmRow row;
        row.Deviation = c.deviation;
        row.MeanDev = c.meanDev;
        row.TimesHigh = c.high;
        row.TimesLow = c.low;
        for (int col = 0; col < kRpmColumnCount; ++col)
            EXPECT_EQ(drawnInRed(row, RpmColumn(col), 1.0), c.red[std::size_t(col)])
                << "deviation " << c.deviation << " meanDev " << c.meanDev << " column " << col;
    }
}

} // namespace
} // namespace rt40::test
