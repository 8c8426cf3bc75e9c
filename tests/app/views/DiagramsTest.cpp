// The balance and RPM-angle bar diagrams against bars, limits, ranges and colours worked out by hand.

#include "app/views/QVNW_Diagrams.h"
#include "tests/app/views/ViewsTestEnv.h"

#include <gtest/gtest.h>

namespace {

using platform::chart::Chart;
using platform::chart::Series;
using qvnw::BalanceData;
using ventrix::test::ScriptedResponder;

// Cylinders are named "1", "2", ... in order. A factor of 1 labels the unit "bar" and any other
// factor "kPa". The KiloPascal test shows that factor 100 multiplies the deviations, the limit
// lines and the range.
BalanceData pressures(double mean, double limit, std::vector<double> values, double factor = 1.0) {
    BalanceData d;
    d.mean = mean;
    d.limit = limit;
    d.factor = factor;
    d.format = "0.0";
    d.unitText = factor == 1.0 ? "bar" : "kPa";
    int n = 0;
    for (double v : values)
        d.cylinders.push_back({QString::number(++n), v});
    return d;
}

std::vector<double> ys(const Series& s) {
    std::vector<double> out;
    for (const auto& p : s.points)
        out.push_back(p.y);
    return out;
}
QStringList colours(const Series& s) {
    QStringList out;
    for (const auto& p : s.points)
        out << (p.colour == qvnw::kBarRed ? "red" : p.colour == qvnw::kBarGreen ? "green" : "other");
    return out;
}
// Returns the first series, in chart order, whose name contains the fragment. If none does, it
// throws with the fragment, which fails the test and names what was missing.
const Series& series(const Chart& c, const char* part) {
    for (const Series& s : c.series())
        if (s.name.contains(part))
            return s;
    throw std::runtime_error(part);
}

TEST(BalanceDiagram, RelativeBarsAgainstTheMeanAndLimits) {
    Chart chart = qvnw::makeBalanceChart();
    // Kind 1 subtracts the mean. This gives 0.8, -0.4 and 0, and only 0.8 exceeds the limit of
    // 0.5, so only it is red.
    EXPECT_EQ(qvnw::drawBalance(1, pressures(15.0, 0.5, {15.8, 14.6, 15.0}), chart), qvnw::ukPressure);
    const Series& bars = series(chart, "BarsOK");
    ASSERT_EQ(bars.points.size(), 3u);
    EXPECT_NEAR(bars.points[0].y, 0.8, 1e-9);
    EXPECT_NEAR(bars.points[1].y, -0.4, 1e-9);
    EXPECT_EQ(bars.points[2].y, 0.0);
    EXPECT_EQ(colours(bars), (QStringList{"red", "green", "green"}));
    // Bar labels read "Cyl " plus the cylinder name, not the bare name.
    EXPECT_EQ(bars.points[1].label, "Cyl 2");
    // m = max(0.8, 0.5) * 1.5
    EXPECT_NEAR(chart.left().minimum, -1.2, 1e-9);
    EXPECT_NEAR(chart.left().maximum, 1.2, 1e-9);
    // A span of ±1.2 gets a half-unit step with four minor ticks. Compare the 0.1 step at ±0.75 in
    // the next test.
    EXPECT_EQ(chart.left().increment, 0.5);
    EXPECT_EQ(chart.left().minorTickCount, 4);
    EXPECT_EQ(chart.left().title, "Mean ind. pressure relative to engine mean (bar)");
    EXPECT_EQ(chart.title.lines, QStringList{"Relative Mean Indicated Pressure"});
    EXPECT_EQ(ys(series(chart, "UpperLimit")), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(ys(series(chart, "LowerLimit")), (std::vector<double>{-0.5, -0.5}));
    EXPECT_EQ(ys(series(chart, "ZeroLine")), (std::vector<double>{0.0, 0.0}));
    // For three bars the zero line ends at x = 1. The RPM limit lines, by contrast, end at the
    // pulse count.
    EXPECT_EQ(series(chart, "ZeroLine").points.back().x, 1.0);
    EXPECT_TRUE(series(chart, "BarsNotOK").points.empty());
}

TEST(BalanceDiagram, SmallDeviationsGetTheFineStep) {
    Chart chart = qvnw::makeBalanceChart();
    // Deviations are 0.4 and -0.2. The range is max(0.4, 0.5) * 1.5 = 0.75, small enough for the
    // 0.1 step.
    qvnw::drawBalance(3, pressures(100.0, 0.5, {100.4, 99.8}), chart);
    EXPECT_NEAR(chart.left().maximum, 0.75, 1e-9);
    EXPECT_EQ(chart.left().increment, 0.1);
    EXPECT_EQ(chart.left().title, "Compression pressure relative to engine mean (bar)");
}

TEST(BalanceDiagram, AllAtTheMeanWithoutLimitGivesAZeroSpan) {
    Chart chart = qvnw::makeBalanceChart();
    // Every deviation is 0 and the limit is 0, so max(0, 0) * 1.5 gives a zero span. The axis is
    // fixed at 0..0 rather than left automatic.
    qvnw::drawBalance(4, pressures(20.0, 0.0, {20.0, 20.0, 20.0}), chart);
    EXPECT_EQ(chart.left().minimum, 0.0);
    EXPECT_EQ(chart.left().maximum, 0.0);
    EXPECT_FALSE(chart.left().automatic);
    EXPECT_EQ(chart.left().increment, 0.1);
    EXPECT_EQ(colours(series(chart, "BarsOK")), (QStringList{"green", "green", "green"}));
    // A limit of 0 draws no limit lines. The zero line keeps its two points.
    EXPECT_TRUE(series(chart, "UpperLimit").points.empty());
    EXPECT_TRUE(series(chart, "LowerLimit").points.empty());
    EXPECT_EQ(series(chart, "ZeroLine").points.size(), 2u);
}

TEST(BalanceDiagram, KiloPascalScalesValuesLimitsAndRange) {
    Chart chart = qvnw::makeBalanceChart();
    // The deviations 1.0 and -0.2 bar times 100 give 100 and -20. The limit becomes 50, and the
    // range is max(100, 50) * 1.5 = 150, so only the first bar is red.
    qvnw::drawBalance(2, pressures(150.0, 0.5, {151.0, 149.8}, 100.0), chart);
    EXPECT_NEAR(series(chart, "BarsOK").points[0].y, 100.0, 1e-9);
    EXPECT_NEAR(series(chart, "BarsOK").points[1].y, -20.0, 1e-9);
    EXPECT_EQ(colours(series(chart, "BarsOK")), (QStringList{"red", "green"}));
    EXPECT_NEAR(chart.left().maximum, 150.0, 1e-9);
    EXPECT_EQ(ys(series(chart, "UpperLimit")), (std::vector<double>{50.0, 50.0}));
    EXPECT_EQ(chart.left().title, "Max cyl. pressure relative to engine mean (kPa)");
}

TEST(BalanceDiagram, AbsoluteKindsStartAtZeroWithoutMeanLine) {
    Chart chart = qvnw::makeBalanceChart();
    // Kind 8 plots absolute values and ignores the mean. 12 is above the limit of 10, so it is
    // red, and 8 is green.
    EXPECT_EQ(qvnw::drawBalance(8, pressures(0, 10.0, {12.0, 8.0}), chart), qvnw::ukPressure);
    EXPECT_EQ(chart.left().minimum, 0.0);
    EXPECT_NEAR(chart.left().maximum, 18.0, 1e-9); // max(12, 10) * 1.5
    // Unlike the relative kinds, this one sets no fixed step: the increment stays 0.
    EXPECT_EQ(chart.left().increment, 0.0);
    EXPECT_EQ(colours(series(chart, "BarsOK")), (QStringList{"red", "green"}));
    // Both lines, the lower one below the visible range.
    EXPECT_EQ(ys(series(chart, "UpperLimit")), (std::vector<double>{10.0, 10.0}));
    EXPECT_EQ(ys(series(chart, "LowerLimit")), (std::vector<double>{-10.0, -10.0}));
    EXPECT_TRUE(series(chart, "ZeroLine").points.empty());
    EXPECT_EQ(chart.title.lines, QStringList{"Pressure rise from Pcomp to Pmax"});
}

TEST(BalanceDiagram, AngleAtPmaxUsesTheLowerField) {
    Chart chart = qvnw::makeBalanceChart();
    BalanceData d = pressures(0, 15.0, {7.9, 8.0, 15.1});
    // Kind 9 checks the low side against lowerLimit instead of -limit. 7.9 is below 8, so it is
    // red. 8.0 equals the bound, so it is green. 15.1 is above 15, so it is red.
    d.lowerLimit = 8.0;
    d.unitText = "deg";
    // This kind reports crank-angle units instead of pressure.
    EXPECT_EQ(qvnw::drawBalance(9, d, chart), qvnw::ukCrankAngle);
    EXPECT_EQ(colours(series(chart, "BarsOK")), (QStringList{"red", "green", "red"}));
    EXPECT_EQ(ys(series(chart, "LowerLimit")), (std::vector<double>{8.0, 8.0}));
    EXPECT_EQ(chart.left().title, "Angle at Pmax  (deg)");
    // Without an upper limit nothing is red and no line is drawn.
    d.limit = 0;
    qvnw::drawBalance(9, d, chart);
    EXPECT_EQ(colours(series(chart, "BarsOK")), (QStringList{"green", "green", "green"}));
    EXPECT_TRUE(series(chart, "LowerLimit").points.empty());
    EXPECT_TRUE(series(chart, "UpperLimit").points.empty());
}

TEST(BalanceDiagram, UnknownKindEmptiesBarsAndSaysSo) {
    Chart chart = qvnw::makeBalanceChart();
    // The first drawing leaves limit lines at ±0.5 and a range of 0.8 * 1.5 = 1.2. The failing
    // kind below should not touch them.
    qvnw::drawBalance(1, pressures(15.0, 0.5, {15.8, 14.6}), chart);
    ScriptedResponder responder;
    // The responder must receive this message. Kind 10 returns ukNone and clears only the bars and
    // the title.
    responder.expectMessage("Not yet implemented");
    EXPECT_EQ(qvnw::drawBalance(10, pressures(15.0, 0.5, {15.8}), chart), qvnw::ukNone);
    EXPECT_TRUE(series(chart, "BarsOK").points.empty());
    EXPECT_TRUE(chart.title.lines.isEmpty());
    // Lines and axes stay as the last drawing left them.
    EXPECT_EQ(series(chart, "UpperLimit").points.size(), 2u);
    EXPECT_NEAR(chart.left().maximum, 1.2, 1e-9);
}

TEST(BalanceDiagram, ASeriesOfAnotherKindIsNamed) {
    Chart chart = qvnw::makeBalanceChart();
    // Adding a line series that drawBalance does not recognise makes it report the name. It still
    // draws the one bar.
    chart.addSeries(platform::chart::SeriesKind::Line, "Extra");
    ScriptedResponder responder;
    responder.expectMessage("Unknown chart series: Extra");
    qvnw::drawBalance(6, pressures(0, 0, {1.0}), chart);
    EXPECT_EQ(series(chart, "BarsOK").points.size(), 1u);
}

// The fixture supplies the database through which BalanceUpdateGraphics reads engine types,
// engines and measurement sets.
class BalanceTables : public qvnw::apptest::ViewsEnv {};

TEST_F(BalanceTables, ACylinderWithoutRowHasNoBar) {
    addEngineType("L4", 4, false, {{"PmiRel", 0.5}});
    addEngine(1, "ME Port", "L4");
    // Cylinder 3 has no row. Against MeanPmi 15 the deviations are 0.2, -0.6 and 0.1, and only
    // -0.6 passes the PmiRel limit of 0.5.
    addSet(3, {{"MeanPmi", 15.0}}, {{1, {{"Pmi", 15.2}}}, {2, {{"Pmi", 14.4}}}, {4, {{"Pmi", 15.1}}}});
    open(3);
    Chart chart = qvnw::makeBalanceChart();
    EXPECT_EQ(qvnw::BalanceUpdateGraphics(dm(), 1, chart), qvnw::ukPressure);
    const Series& bars = series(chart, "BarsOK");
    ASSERT_EQ(bars.points.size(), 3u);
    // The labels follow the cylinder numbers that have rows, so cylinder 3 is skipped, not drawn
    // as a zero bar.
    EXPECT_EQ(bars.points[0].label, "Cyl 1");
    EXPECT_EQ(bars.points[1].label, "Cyl 2");
    EXPECT_EQ(bars.points[2].label, "Cyl 4");
    EXPECT_NEAR(bars.points[1].y, -0.6, 1e-9);
    EXPECT_NEAR(bars.points[2].y, 0.1, 1e-9);
    EXPECT_EQ(colours(bars), (QStringList{"green", "red", "green"}));
}

TEST(RpmAngles, SixtyPulsesWithFiftyEightLines) {
    QStringList lines;
    for (int i = 0; i < 58; ++i)
        lines << (i == 10 ? "7.5" : "6.0");
    const qvnw::TRpmTestData data = qvnw::buildRpmTestData(60, lines, 1.0);
    ASSERT_EQ(data.size(), 60u);
    for (const auto& e : data)
        EXPECT_FLOAT_EQ(e.Nominal, 6.0f);
    EXPECT_FLOAT_EQ(data[10].Deviation, 1.5f);
    EXPECT_EQ(data[10].TimesHigh, 1);
    EXPECT_FLOAT_EQ(data[57].Deviation, 0.0f);
    // The two missing pulses read 0: 6 degrees short, outside the tolerance.
    EXPECT_FLOAT_EQ(data[58].Measured, 0.0f);
    EXPECT_FLOAT_EQ(data[59].Deviation, -6.0f);
    EXPECT_EQ(data[59].TimesLow, 1);
    EXPECT_EQ(data[59].TimesHigh, 0);
}

// Angles read from the device's text, stored in single precision, against tolerances entered as decimal
// numbers: a deviation that is the tolerance (6.8 or 5.2 against 6 +- 0.8) is green and not counted, one a
// hundredth beyond it is red and counted.
TEST(RpmAngles, ADeviationEqualToTheToleranceIsWithin) {
    struct Case {
        // A case carries the pulse count, the tolerance, one measured line and the side it should
        // fall on. Nominals: 360/60 = 6, 360/48 = 7.5, 360/36 = 10, 360/72 = 5, 360/120 = 3 and
        // 360/30 = 12.
        int pulses; // nominal 360 / pulses
        double tolerance;
        const char* line;
        int side; // +1 above, -1 below, 0 within
    };
    const Case cases[] = {
        {60, 0.8, "6.8", 0},   {60, 0.8, "5.2", 0},    {60, 0.8, "6.81", 1},  {60, 0.8, "5.19", -1},
        {60, 0.8, "6.79", 0},  {48, 0.3, "7.8", 0},    {48, 0.3, "7.2", 0},   {48, 0.3, "7.81", 1},
        {36, 0.1, "10.1", 0},  {36, 0.1, "9.9", 0},    {36, 0.1, "10.11", 1}, {36, 0.1, "9.89", -1},
        {72, 0.05, "5.05", 0}, {72, 0.05, "4.95", 0},  {72, 0.05, "5.06", 1}, {120, 0.7, "3.7", 0},
        {120, 0.7, "2.3", 0},  {120, 0.7, "2.29", -1}, {30, 1.2, "13.2", 0},  {30, 1.2, "10.8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " against 360/" << c.pulses << " +- " << c.tolerance);
        // Each case has a single line, so only pulse 0 is checked.
        const qvnw::TRpmTestData data = qvnw::buildRpmTestData(c.pulses, {c.line}, c.tolerance);
        EXPECT_EQ(data[0].TimesHigh, c.side > 0 ? 1 : 0);
        EXPECT_EQ(data[0].TimesLow, c.side < 0 ? 1 : 0);
        Chart chart = qvnw::makeRpmAnglesChart();
        // A count of 1 draws just the one bar, and its colour must agree with the high and low
        // counters.
        qvnw::RPMAnglesUpdateGraphics(data, chart, 1, c.tolerance, true);
        EXPECT_EQ(colours(series(chart, "OK")), QStringList{c.side == 0 ? "green" : "red"});
    }
}

TEST(RpmAngles, BarsAgainstTheTolerance) {
    // The deviations are set directly, bypassing buildRpmTestData, to test only the drawing
    // against the tolerance.
    qvnw::TRpmTestData data(3);
    data[0].Deviation = 1.0f; // on the tolerance: green
    data[1].Deviation = -1.25f;
    data[2].Deviation = 0.5f;
    Chart chart = qvnw::makeRpmAnglesChart();
    qvnw::RPMAnglesUpdateGraphics(data, chart, 3, 1.0, true);
    const Series& ok = series(chart, "OK");
    EXPECT_EQ(ys(ok), (std::vector<double>{1.0, -1.25, 0.5}));
    // Bar i sits at x = i + 1, so the third bar is at 3.
    EXPECT_EQ(ok.points[2].x, 3.0);
    EXPECT_EQ(colours(ok), (QStringList{"green", "red", "green"}));
    EXPECT_TRUE(ok.showMarks);
    EXPECT_EQ(chart.left().labelFormat, "0.0"); // the marks' format
    EXPECT_EQ(ys(series(chart, "HighLimit")), (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(series(chart, "LowLimit").points.back().x, 3.0);
    EXPECT_EQ(ys(series(chart, "LowLimit")), (std::vector<double>{-1.0, -1.0}));
    // A count of 0 with values off empties the bars and hides the marks, but the limit lines keep
    // their two points.
    qvnw::RPMAnglesUpdateGraphics(data, chart, 0, 1.0, false);
    EXPECT_TRUE(series(chart, "OK").points.empty());
    EXPECT_FALSE(series(chart, "OK").showMarks);
    EXPECT_EQ(series(chart, "HighLimit").points.size(), 2u);
}

} // namespace
