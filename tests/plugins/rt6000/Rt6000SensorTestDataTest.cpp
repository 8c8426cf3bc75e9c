// The sensor test's arithmetic on values alone, against results worked out by hand: statistics of the
// analog channels, the supplies' physical values, the oscillating simulator's verdicts, the engine-box grid's
// headings, the speed pulses against the flywheel, the sampling of a cycle and the crank-angle scale.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace rt6000::test {
namespace {

QStringList cells(const SensorChannel& c) {
    QStringList out;
    for (int row = 1; row <= 8; ++row)
        out << analogCell(c, row);
    return out;
}

TEST(SensorTestStatistics, MeanAndDeviationFromTheSixthValue) {
    SensorChannel c;
    for (int v = 1; v <= 5; ++v) {
        addReading(c, float(v));
        EXPECT_EQ(analogCell(c, 6), "") << "no mean before the sixth value";
        EXPECT_EQ(analogCell(c, 7), "");
        EXPECT_EQ(analogCell(c, 8), "");
    }
    // Sixth value 6: the readings are 6, 5, 4, 3, 2; the mean is the newest reading, the squared
    // deviations 0 + 1 + 4 + 9 + 16 = 30, the deviation sqrt(30 / 1) = 5.477.
    addReading(c, 6);
    EXPECT_EQ(cells(c), (QStringList{"6.00", "5.00", "4.00", "3.00", "2.00", "6.00", "5.48", "0.00"}));
    // Seventh value 7: mean (6 + 7) / 2 = 6.5; the readings 7..3 add 0.25 + 0.25 + 2.25 + 6.25 + 12.25 =
    // 21.25, so sqrt(51.25 / 2) = 5.062.
    addReading(c, 7);
    EXPECT_EQ(analogCell(c, 6), "6.50");
    EXPECT_EQ(analogCell(c, 7), "5.06");
}

TEST(SensorTestStatistics, AChannelThatMissedALoggingKeepsItsOwnDivisor) {
    // Seven loggings, the third cut short before its reading: six values, so the statistics have begun
    // with one value in them and the mean is that value, not a sum divided by two.
    SensorChannel c;
    for (int logging = 1; logging <= 7; ++logging)
        if (logging != 3)
            addReading(c, 2.0f);
    EXPECT_EQ(c.Count, 6);
    EXPECT_EQ(analogCell(c, 6), "2.00");
    EXPECT_EQ(analogCell(c, 7), "0.00");
}

TEST(SensorTestStatistics, SupplyTestsInVolts) {
    SensorChannels channels;
    addReading(channels[3], 2.0f); // 24 V test: x 11
    addReading(channels[4], 2.5f); // 5 V test: x 2.2
    addReading(channels[5], 0.5f); // -5 V test: 0.5 + (0.5 - 5.5) x 1.2
    supplyPhysicals(channels);
    EXPECT_NEAR(channels[3].Physical, 22.0, 1e-5);
    EXPECT_NEAR(channels[4].Physical, 5.5, 1e-5);
    EXPECT_NEAR(channels[5].Physical, -5.5, 1e-5);
}

struct SimCase {
    const char* name;
    int high, low, outside;
    float highValue, lowValue;
    QString comment;
};

void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

class SensorTestSimulator : public ::testing::TestWithParam<SimCase> {};

TEST_P(SensorTestSimulator, Verdict) {
    const SimCase& k = GetParam();
    SensorChannel c;
    resetSimulator(c);
    const auto feed = [&](float v) {
        addReading(c, v);
        classifySimulator(c, kCylinderStepSim);
    };
    for (int i = 0; i < k.outside; ++i)
        feed(0.7f);
    for (int i = 0; i < std::max(k.high, k.low); ++i) {
        if (i < k.high)
            feed(k.highValue);
        if (i < k.low)
            feed(k.lowValue);
    }
    EXPECT_EQ(c.HighCount, k.high);
    EXPECT_EQ(c.LowCount, k.low);
    EXPECT_EQ(c.OutsideCount, k.outside);
    EXPECT_EQ(c.Comment, k.comment);
}

const QString kOk =
    "Simulator signal oscillation:\n\n  - Measured:  1.26V\n  - Allowed:   1.25V \u00b1 0.013V\n\n"
    "  - System OK";
const QString kNotOk = "Simulator signal oscillation:\n\n  - Measured:  1.20V\n  - Allowed:   1.25V \u00b1 "
                       "0.013V\n\n  - System not OK - please check";
const QString kMalfunction =
    "Simulator not connected, not stable or malfunctioning\n\n(Too high \"Outside\" count)";
const QString kNotEnough = "Not enough data to analyse\n\n(Both \"High\" and \"Low\" counts\nmust be > 12)";

// 0.2 x (13 + 13) = 5.2: five outside readings pass, six do not. 1.26 V lies inside 1.25 +- 0.0125, 1.20 V
// outside; the levels are met by readings just beyond them (1.2501 is high, 0.1999 low).
INSTANTIATE_TEST_SUITE_P(Cases, SensorTestSimulator,
                         ::testing::Values(SimCase{"Ok", 13, 13, 5, 1.46f, 0.2f, kOk},
                                           SimCase{"OkAtTheLevels", 13, 13, 0, 1.4599f, 0.1999f, kOk},
                                           SimCase{"NotOk", 13, 13, 0, 1.3f, 0.1f, kNotOk},
                                           SimCase{"TooManyOutside", 13, 13, 6, 1.46f, 0.2f, kMalfunction},
                                           SimCase{"NotEnoughHigh", 12, 30, 0, 1.46f, 0.2f, kNotEnough},
                                           SimCase{"NotEnoughLow", 30, 12, 0, 1.46f, 0.2f, kNotEnough}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SensorTestSimulator, ReadingsJustInsideAndOutsideTheLevels) {
    SensorChannel c;
    resetSimulator(c);
    for (const float v : {1.2501f, 1.2499f, 0.2001f, 0.1999f}) {
        addReading(c, v);
        classifySimulator(c, kCylinderStepSim);
    }
    EXPECT_EQ(c.HighCount, 1);
    EXPECT_EQ(c.LowCount, 1);
    EXPECT_EQ(c.OutsideCount, 2);
    EXPECT_FLOAT_EQ(c.HighMean, 1.2501f);
    EXPECT_FLOAT_EQ(c.LowMean, 0.1999f);
}

TEST(SensorTestGrid, EngineBoxHeadingsAndWidths) {
    const QList<BoxChannelRow> rows{
        {"Ana1", "Exhaust"}, {"Pulse0", "TC speed"}, {"Ana0", "Scav air"}, {"Ana1", "second row of Ana1"}};
    const std::array<GridColumn, 6> columns = engineBoxColumns("2101", rows);
    const char* headings[] = {"2101 Ana0 (Scav air)", "2101 Ana1 (Exhaust)", "2101 (empty)",
                              "2101 (empty)",         "2101 (empty)",        "2101 Pulse0 (TC speed)"};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(columns[size_t(n)].heading, headings[n]);
        EXPECT_EQ(columns[size_t(n)].width, 6 * int(strlen(headings[n])));
    }
}

TEST(SensorTestSpeedPulses, NominalAnglesWithTheIndexPulseInTheMiddle) {
    const std::vector<float> nominal = nominalAngles(60, 50);
    ASSERT_EQ(nominal.size(), 61u);
    EXPECT_FLOAT_EQ(nominal[0], 3.0f);
    EXPECT_FLOAT_EQ(nominal[1], 3.0f);
    for (size_t j = 2; j < 61; ++j)
        EXPECT_FLOAT_EQ(nominal[j], 6.0f) << j;
    const std::vector<float> quarter = nominalAngles(12, 25); // 30-degree gaps, the index a quarter in
    EXPECT_FLOAT_EQ(quarter[0], 7.5f);
    EXPECT_FLOAT_EQ(quarter[1], 22.5f);
}

TEST(SensorTestSpeedPulses, DeviationsMeansAndCountsAgainstTheTolerance) {
    // Six pulses of 60 degrees, the index at 50 %: 30, 30, then 60 x 5. Tolerance 1 degree.
    QStringList first{"30", "30", "61.5", "58.8", "60.9", "60", "60"};
    QStringList second{"30", "30", "60.5", "59.5", "61.1", "60", "60"};
    SpeedTest t;
    addSpeedLogging(t, 6, 50, 1.0, 100, first);
    addSpeedLogging(t, 6, 50, 1.0, 110, second);
    ASSERT_EQ(t.entries.size(), 7u);
    EXPECT_EQ(t.expected, 7);
    EXPECT_EQ(t.found, 7);
    // Entry 2: +1.5 then +0.5; mean 61.0, mean deviation +1.0.
    EXPECT_FLOAT_EQ(t.entries[2].Deviation, 0.5f);
    EXPECT_FLOAT_EQ(t.entries[2].Mean, 61.0f);
    EXPECT_NEAR(t.entries[2].MeanDev, 1.0, 1e-5);
    EXPECT_EQ(t.entries[2].TimesHigh, 1);
    EXPECT_EQ(t.entries[3].TimesLow, 1);  // -1.2 once, -0.5 once
    EXPECT_EQ(t.entries[4].TimesHigh, 1); // +0.9 is inside, +1.1 outside
    EXPECT_EQ(t.entries[4].TimesLow, 0);
    EXPECT_TRUE(t.outside);
    EXPECT_DOUBLE_EQ(t.FirstRpm, 100);
    EXPECT_DOUBLE_EQ(t.LastRpm, 110);
    EXPECT_DOUBLE_EQ(t.MeanRpm, 105);
    // The bars: the index pulse's halves as one gap at x 1, then the other gaps.
    ASSERT_EQ(t.bars.size(), 6u);
    EXPECT_FLOAT_EQ(t.bars[0], 0.0f);
    EXPECT_NEAR(t.bars[1], 0.5, 1e-5);
    const QList<QStringList> rows = speedGridRows(t);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[2], (QStringList{"3", "60.00", "60.50", "0.50", "61.00", "1.00", "1", "0"}));
}

TEST(SensorTestSpeedPulses, AShortReplyLeavesTheMissingGapsAtZero) {
    SpeedTest t;
    addSpeedLogging(t, 6, 50, 1.0, 100, {"30", "30", "60"});
    EXPECT_EQ(t.expected, 7);
    EXPECT_EQ(t.found, 3);
    EXPECT_TRUE(t.outside);
    ASSERT_EQ(t.entries.size(), 7u);
    EXPECT_FLOAT_EQ(t.entries[5].Measured, 0.0f);
    EXPECT_FLOAT_EQ(t.entries[5].Deviation, -60.0f);
    EXPECT_EQ(t.entries[5].TimesLow, 1);
}

TEST(SensorTestSpeedPulses, GapsJustInsideAndBeyondTheTolerance) {
    // Tolerance 0.8 degrees on 6-degree gaps: 6.79 and 5.21 lie inside, 6.81 and 5.19 beyond.
    SpeedTest t;
    addSpeedLogging(t, 60, 50, 0.8, 100, {"3", "3", "6.79", "6.81", "5.21", "5.19"});
    EXPECT_EQ(t.entries[2].TimesHigh, 0);
    EXPECT_EQ(t.entries[3].TimesHigh, 1);
    EXPECT_EQ(t.entries[4].TimesLow, 0);
    EXPECT_EQ(t.entries[5].TimesLow, 1);
    EXPECT_FALSE(beyond(t.entries[2].Deviation, 0.8));
    EXPECT_TRUE(beyond(t.entries[3].Deviation, 0.8));
}

TEST(SensorTestSpeedPulses, EachCellIsColouredByTheValueItShows) {
    // 60 pulses, the index in the middle: 3 + 3 degrees nominal. The index gap's halves read 3.7 and 1.8:
    // +0.70 and -1.20 against a tolerance of 0.8, together -0.5. The grid shows the halves, the chart the
    // whole gap.
    QStringList angles{"3.7", "1.8"};
    for (int j = 2; j <= 60; ++j)
        angles << (j == 7 ? "5.1" : "6");
    SpeedTest t;
    addSpeedLogging(t, 60, 50, 0.8, 100, angles);
    ASSERT_EQ(t.grid.size(), 61);
    ASSERT_EQ(t.gridRed.size(), 61);
    EXPECT_EQ(t.grid[0], (QStringList{"1", "3.00", "3.70", "0.70", "3.70", "0.70", "0", "0"}));
    EXPECT_EQ(t.grid[1], (QStringList{"2", "3.00", "1.80", "-1.20", "1.80", "-1.20", "0", "1"}));
    EXPECT_EQ(t.grid[7], (QStringList{"8", "6.00", "5.10", "-0.90", "5.10", "-0.90", "0", "1"}));
    const std::array<bool, 8> none{};
    const std::array<bool, 8> low{false, false, true, true, true, true, false, true};
    EXPECT_EQ(t.gridRed[0], none) << "0.70 is within 0.8";
    EXPECT_EQ(t.gridRed[1], low) << "-1.20 is beyond 0.8";
    EXPECT_EQ(t.gridRed[7], low);
    EXPECT_EQ(t.gridRed[2], none);
    EXPECT_FLOAT_EQ(t.bars[0], -0.5f) << "the chart's first bar is the whole index gap";
}

struct ReadingCase {
    const char* name;
    std::function<QString()> problem;
    bool refused;
};

TEST(SensorTestReadings, WhatNoSensorGivesIsRefusedAndWhatOneGivesIsNot) {
    const auto volts = [](double v) { return [v] { return inputReadingProblem(v); }; };
    const auto count = [](double v) {
        return [v] { return counterCount(v) ? QString() : QStringLiteral("beyond the counter"); };
    };
    const auto gaps = [](QStringList a) { return [a] { return pulseAnglesProblem(a); }; };
    const auto version = [](QString v) { return [v] { return programVersionProblem(v, 5); }; };
    const ReadingCase cases[] = {
        {"a supply test", volts(2.1818), false},
        {"the -5 V test", volts(-0.4545), false},
        {"the highest input reading", volts(1000), false},
        {"the lowest input reading", volts(-1000), false},
        {"just beyond", volts(1000.001), true},
        {"1e20 V", volts(1e20), true},
        {"-1e20 V", volts(-1e20), true},
        {"a pulse count", count(1200), false},
        {"the largest count", count(2147483647), false},
        {"a count beyond 32 bits", count(2147483648.0), true},
        {"a count below 32 bits", count(-2147483649.0), true},
        {"1e20 pulses", count(1e20), true},
        {"gaps of a revolution", gaps({"3", "3", "6"}), false},
        {"gaps at the ends", gaps({"0", "360"}), false},
        {"no gaps", gaps({}), false},
        {"a gap of 1e39 degrees", gaps({"3", "1e39", "6"}), true},
        {"a negative gap", gaps({"-0.5"}), true},
        {"a gap beyond a revolution", gaps({"360.5"}), true},
        {"a version", version("1.02"), false},
        {"a version of five characters", version("10.25"), false},
        {"a version that is no number", version("abc"), true},
        {"no version", version(""), true},
        {"a version too long for the table", version("1.0345"), true},
        {"a version with a blank", version("1.0 "), true},
    };
    for (const ReadingCase& c : cases)
        EXPECT_EQ(!c.problem().isEmpty(), c.refused) << c.name;
}

TEST(SensorTestSampling, PointsAndIntervals) {
    struct Case {
        int stroke;
        double rpm;
        int points, interval;
    } cases[] = {
        {2, 100, 1024, 586},  // 60 / 100 / 1024 s = 585.9 us
        {4, 100, 1024, 1172}, // two revolutions
        {2, 4000, 512, 29},   // 1024 points would be 14.6 us
    };
    for (const Case& c : cases) {
        const std::optional<Sampling> s = cylinderSampling(c.stroke, c.rpm);
        ASSERT_TRUE(s) << c.rpm;
        EXPECT_EQ(s->points, c.points) << c.stroke << " " << c.rpm;
        EXPECT_EQ(s->intervalUs, c.interval) << c.stroke << " " << c.rpm;
    }
    // The oscilloscope at 1500 rpm with "4096": 9.8 us, so 2048 points at 19.5 -> 20 us.
    const std::optional<Sampling> osc = sampleCycle(60, 1500, oscilloscopePoints("4096"));
    ASSERT_TRUE(osc);
    EXPECT_EQ(osc->points, 2048);
    EXPECT_EQ(osc->intervalUs, 20);
    EXPECT_FALSE(cylinderSampling(2, 0));
    EXPECT_FALSE(cylinderSampling(2, -1));
    EXPECT_FALSE(cylinderSampling(2, 1e-9)) << "an interval no box can take";
    for (const char* text : {"", "x", "0", "1", "-4", "8193", "2.5"})
        EXPECT_EQ(oscilloscopePoints(text), kDefaultOscPoints) << text;
    EXPECT_EQ(oscilloscopePoints(" 512 "), 512);
}

TEST(SensorTestAngles, FirstMaximumComesToTwelveDegrees) {
    QStringList samples;
    for (int k = 0; k < 1024; ++k)
        samples << QString::number(k == 100 || k == 700 ? 2.0 : 0.5);
    const MaxValue max = FindFirstMaxValue(samples);
    EXPECT_EQ(max.index, 100);
    const QStringList angles = cylinderAngles(samples, 2);
    ASSERT_EQ(angles.size(), 1024);
    EXPECT_EQ(angles[100], "12.00");
    // 360 / 1024 = 0.3515625 degrees a sample.
    EXPECT_EQ(angles[101], "12.35");
    EXPECT_EQ(angles[99], "11.65");
    for (const QString& a : angles)
        EXPECT_LE(std::fabs(a.toDouble()), 180.0) << a.toStdString();
    EXPECT_EQ(FindFirstMaxValue({"-1", "-2"}).index, 0) << "no positive entry: index 0";
}

TEST(SensorTestAngles, FourStrokeGivesTheHigherHalfTheAnglesAroundZero) {
    // 720 samples over two revolutions, one degree apart, the largest at 100. The start is raised by whole
    // revolutions only: sample k gets k - 100 + 12 + 360, within +-360, so sample 448 gets 0 degrees and
    // sample 100 -348. Half a cycle from 448 lies 88, whose sample (2.0) is higher than 448's (0.1): the
    // halves trade their angles, and sample 100 comes to 12 degrees.
    QStringList samples;
    for (int k = 0; k < 720; ++k)
        samples << QString::number(k == 100 ? 3.0 : k == 88 ? 2.0 : 0.1);
    QStringList angles = cylinderAngles(samples, 4);
    ASSERT_EQ(angles.size(), 720);
    EXPECT_EQ(angles[100], "12.00");
    EXPECT_EQ(angles[88], "0.00");
    EXPECT_EQ(angles[448], "360.00");
    // With the higher sample at 448 the angles stay as they were.
    samples[88] = "0.1";
    samples[448] = "2.0";
    angles = cylinderAngles(samples, 4);
    EXPECT_EQ(angles[448], "0.00");
    EXPECT_EQ(angles[100], "-348.00");
}

TEST(SensorTestPotmeter, ValueByProgramVersion) {
    EXPECT_EQ(potmeterValueForBox(1.01, 100), 155);
    EXPECT_EQ(potmeterValueForBox(1.02, 100), 100);
}

TEST(SensorTestManualRpm, DigitsOnly) {
    EXPECT_EQ(manualRpm("95"), 95);
    EXPECT_EQ(manualRpm("0"), 0);
    for (const char* text : {"", "9.5", "-5", "1e3", "123456", " 95"})
        EXPECT_FALSE(manualRpm(text)) << text;
}

} // namespace
} // namespace rt6000::test
