// Axis ranges, tick positions and label texts, checked on the layout without painting.
#include "platform/chart/ChartLayout.h"
#include "tests/platform/chart/ChartTestFont.h"
#include "tests/support/ScopedTimeZone.h"

#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace platform::chart {
namespace {

using test::chartFont;

// Layouts are made for a 96-dpi image, so sizes are the same on every machine.
ChartLayout layoutOn(const Chart& chart, int width, int height) {
    QImage device(width, height, QImage::Format_RGB32);
    // The layout area is the whole image, starting at its origin.
    return layoutChart(chart, QRectF(0, 0, width, height), &device);
}

// The legend is hidden because it takes its room from the plot. Plot sizes then depend only on the
// axes.
Chart plainChart() {
    Chart c;
    c.setFonts(chartFont());
    c.legend.visible = false;
    return c;
}

// Labels are returned in tick order. On the left axis that runs from the lowest value upward.
QStringList labels(const AxisLayout& a) {
    QStringList out;
    for (const auto& t : a.ticks)
        out << t.label;
    return out;
}

// The height is measured on a 1x1 image so that it matches the resolution the layouts use. It is
// the least pixel gap allowed between neighbouring left-axis ticks.
double labelHeight(const Chart& c, AxisId id) {
    QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(c.axis(id).labelFont, &device).height();
}

// The range 0 to 100 with increment 10 gives eleven ticks, both ends included. The left axis grows
// upward, so 0 lies on the plot's bottom edge and 100 on its top.
TEST(AxisTicks, ManualRangeWithRoomKeepsTheIncrement) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.left().setRange(0, 100);
    c.left().increment = 10;
    const ChartLayout l = layoutOn(c, 640, 480);
    const AxisLayout& a = l.axis(AxisId::Left);
    EXPECT_EQ(labels(a), QStringList({"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    EXPECT_DOUBLE_EQ(a.step, 10);
    EXPECT_DOUBLE_EQ(a.ticks.front().position, l.plot.bottom());
    EXPECT_DOUBLE_EQ(a.ticks.back().position, l.plot.top());
    // Pixel positions fall as values rise. Each gap is exactly a tenth of the plot height.
    for (std::size_t i = 1; i < a.ticks.size(); ++i)
        EXPECT_NEAR(a.ticks[i - 1].position - a.ticks[i].position, l.plot.height() / 10, 1e-9);
}

// Adding 0.1 three times to -0.3 may land just below zero. Formatted with "0.00", that value must
// still read "0.00" and not "-0.00".
TEST(AxisTicks, LabelsUseTheAxisFormatAndNeverShowMinusZero) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.left().setRange(-0.3, 0.3);
    c.left().increment = 0.1;
    c.left().labelFormat = "0.00";
    const ChartLayout l = layoutOn(c, 640, 480);
    EXPECT_EQ(labels(l.axis(AxisId::Left)),
              QStringList({"-0.30", "-0.20", "-0.10", "0.00", "0.10", "0.20", "0.30"}));
}

TEST(AxisTicks, AutomaticStepIsOneTwoOrFiveTimesAPowerOfTen) {
    ASSERT_CHART_FONT();
    struct Case {
        double min, max;
        int height;
    };
    for (const Case& k :
         {Case{0, 1, 300}, Case{-37, 912, 480}, Case{0.001, 0.0042, 200}, Case{1e5, 3e6, 700}}) {
        Chart c = plainChart();
        c.left().setRange(k.min, k.max);
        const AxisLayout a = layoutOn(c, 500, k.height).axis(AxisId::Left);
        SCOPED_TRACE(testing::Message() << k.min << ".." << k.max);
        ASSERT_GE(a.ticks.size(), 3u);
        // The mantissa is the step divided by the power of ten below it. For example, a step of
        // 0.2 gives floor(-0.699) = -1 and 0.2 / 0.1 = 2. The 1e-12 lifts a log10 of an exact
        // power such as 1000 that comes out just under 3, so the mantissa is 1 and not 10.
        const double mantissa = a.step / std::pow(10.0, std::floor(std::log10(a.step) + 1e-12));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 5) < 1e-9)
            << a.step;
        // Neighbouring ticks must be at least one label height apart so their labels cannot
        // overlap.
        for (std::size_t i = 1; i < a.ticks.size(); ++i)
            EXPECT_GE(a.ticks[i - 1].position - a.ticks[i].position, labelHeight(c, AxisId::Left));
    }
}

// A balance chart in kPa: +-120 with a minimum step of 0.5 would be 481 labels on top of each other.
TEST(AxisTicks, MinimumStepGrowsUntilLabelsAreReadable) {
    ASSERT_CHART_FONT();
    for (int height : {250, 480, 1000}) {
        Chart c = plainChart();
        c.left().setRange(-120, 120);
        c.left().increment = 0.5;
        c.left().minorTickCount = 4;
        const ChartLayout l = layoutOn(c, 640, height);
        const AxisLayout& a = l.axis(AxisId::Left);
        SCOPED_TRACE(height);
        // The check holds at all three heights: far fewer than the 481 labels the increment alone
        // would give, yet still at least three.
        EXPECT_LT(a.ticks.size(), 60u);
        EXPECT_GE(a.ticks.size(), 3u);
        // The step is the increment times 1, 2, 5, 10, 20, 50, ...
        const double multiple = a.step / 0.5;
        // The step must stay an integer multiple of 0.5, so every label still lies on the
        // increment's grid.
        EXPECT_NEAR(multiple, std::round(multiple), 1e-9);
        // "0" must be among the labels, which shows the ticks stay on multiples of the step.
        EXPECT_TRUE(labels(a).contains("0"));
        for (std::size_t i = 1; i < a.ticks.size(); ++i) {
            EXPECT_GE(a.ticks[i - 1].position - a.ticks[i].position, labelHeight(c, AxisId::Left));
            EXPECT_NEAR(a.ticks[i].value - a.ticks[i - 1].value, a.step, 1e-9);
        }
        // Four minor ticks between two labels, none outside the plot.
        const auto between = std::count_if(a.minorTicks.begin(), a.minorTicks.end(), [&](double m) {
            // ticks[0] is the lowest value and so has the larger y. A minor tick between the first
            // two labels has a y strictly between theirs.
            return m < a.ticks[0].position && m > a.ticks[1].position;
        });
        EXPECT_EQ(between, 4);
        // The 1e-9 tolerance lets minor ticks lie exactly on the plot's top or bottom edge.
        for (double m : a.minorTicks) {
            EXPECT_GE(m, l.plot.top() - 1e-9);
            EXPECT_LE(m, l.plot.bottom() + 1e-9);
        }
    }
}

TEST(AxisTicks, MinimumStepIsKeptWhenTheAxisIsLongEnough) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.left().setRange(-2, 2);
    c.left().increment = 0.5;
    // At 600 pixels, all nine labels at 0.5 fit, so the step stays 0.5. Without a label format,
    // labels show no trailing zeros, for example "-1" and not "-1.0".
    const AxisLayout a = layoutOn(c, 640, 600).axis(AxisId::Left);
    EXPECT_EQ(labels(a), QStringList({"-2", "-1.5", "-1", "-0.5", "0", "0.5", "1", "1.5", "2"}));
}

TEST(AxisTicks, BottomLabelsDoNotOverlapSideways) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    // 360 degrees at a step of 5 would be 73 labels across about 400 pixels, so the step has to
    // grow.
    c.bottom().setRange(-180, 180);
    c.bottom().increment = 5;
    c.left().setRange(0, 1);
    const AxisLayout a = layoutOn(c, 400, 300).axis(AxisId::Bottom);
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetricsF fm(c.bottom().labelFont, &device);
    ASSERT_GE(a.ticks.size(), 3u);
    EXPECT_GT(a.step, 5.0);
    for (std::size_t i = 1; i < a.ticks.size(); ++i) {
        const double halfWidths =
            (fm.horizontalAdvance(a.ticks[i].label) + fm.horizontalAdvance(a.ticks[i - 1].label)) / 2;
        // The distance between two tick positions must exceed the mean of the two labels' widths.
        EXPECT_GT(a.ticks[i].position - a.ticks[i - 1].position, halfWidths);
    }
}

// The power axis of a load diagram: 40 to 120 every 10, logarithmic.
Chart loadDiagramLeftAxis() {
    // 40 to 120 with an increment of 10 gives nine tick values.
    Chart c = plainChart();
    c.left().setRange(40, 120);
    c.left().increment = 10;
    c.left().logarithmic = true;
    return c;
}

// Load diagrams: linear tick lists (every 10) at logarithmic positions.
TEST(AxisTicks, LogarithmicAxisPlacesALinearTickList) {
    ASSERT_CHART_FONT();
    Chart c = loadDiagramLeftAxis();
    c.bottom().setRange(60, 120);
    c.bottom().increment = 10;
    c.bottom().logarithmic = true;
    const ChartLayout l = layoutOn(c, 800, 600);
    const AxisLayout& left = l.axis(AxisId::Left);
    EXPECT_EQ(labels(left), QStringList({"40", "50", "60", "70", "80", "90", "100", "110", "120"}));
    for (const auto& t : left.ticks) {
        // A value's height is the share log(v/40) / log(3) of the plot height, measured up from
        // the bottom. For example, 40 sits at the bottom, 120 at the top, and sqrt(40 * 120),
        // about 69.3, in the middle.
        const double expected =
            l.plot.bottom() - std::log(t.value / 40) / std::log(120.0 / 40) * l.plot.height();
        EXPECT_NEAR(t.position, expected, 1e-6) << t.value;
    }
    const AxisLayout& bottom = l.axis(AxisId::Bottom);
    EXPECT_EQ(labels(bottom), QStringList({"60", "70", "80", "90", "100", "110", "120"}));
    // On the bottom axis, 60 to 120, the geometric mean sqrt(7200), about 84.85, maps to the
    // horizontal centre of the plot.
    EXPECT_NEAR(bottom.toPixel(std::sqrt(60.0 * 120)), l.plot.center().x(), 1e-6);
    // fromPixel inverts toPixel on a logarithmic axis as well.
    EXPECT_NEAR(bottom.fromPixel(bottom.toPixel(85)), 85, 1e-9);
}

TEST(AxisTicks, LogarithmicAxisThinsItsTicksWhereTheyCrowd) {
    ASSERT_CHART_FONT();
    Chart c = loadDiagramLeftAxis();
    // A plot only 90 pixels high cannot hold nine labels. On a logarithmic axis the higher ticks
    // also lie closer together, so every pair is checked.
    const AxisLayout a = layoutOn(c, 400, 90).axis(AxisId::Left);
    ASSERT_GE(a.ticks.size(), 2u);
    EXPECT_GT(a.step, 10.0);
    for (std::size_t i = 1; i < a.ticks.size(); ++i)
        EXPECT_GE(a.ticks[i - 1].position - a.ticks[i].position, labelHeight(c, AxisId::Left));
}

TEST(AxisTicks, DateAxisLabelsDays) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    Axis& b = c.bottom();
    // The range covers 29 February 2024. Without a format, labels read day.month.two-digit year.
    b.dateTime = true;
    b.setRange(toChartDate(QDateTime(QDate(2024, 2, 26), QTime())),
               toChartDate(QDateTime(QDate(2024, 3, 2), QTime())));
    b.increment = 1;
    c.left().setRange(0, 1);
    const AxisLayout a = layoutOn(c, 800, 300).axis(AxisId::Bottom);
    EXPECT_EQ(labels(a),
              QStringList({"26.02.24", "27.02.24", "28.02.24", "29.02.24", "01.03.24", "02.03.24"}));
    // Too narrow for every day: every second one, still whole days.
    const AxisLayout narrow = layoutOn(c, 260, 300).axis(AxisId::Bottom);
    EXPECT_GE(narrow.step, 2.0);
    // Chart dates count days, so a whole value is a midnight.
    for (const auto& t : narrow.ticks)
        EXPECT_EQ(t.value, std::floor(t.value));
}

TEST(AxisTicks, DateAxisTakesItsFormatAndAutomaticRange) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.bottom().dateTime = true;
    // In the axis format, "mm" is the month. Qt's parser needs "MM" for the month, hence the
    // different pattern in the check below.
    c.bottom().labelFormat = "dd.mm.yyyy";
    Series& s = c.addSeries(SeriesKind::FastLine, "Cyl_1");
    s.addXY(toChartDate(QDateTime(QDate(2023, 1, 10), QTime(12, 0))), 5);
    s.addXY(toChartDate(QDateTime(QDate(2023, 4, 20), QTime())), 7);
    const AxisLayout a = layoutOn(c, 800, 300).axis(AxisId::Bottom);
    ASSERT_FALSE(a.ticks.empty());
    for (const auto& t : a.ticks)
        EXPECT_TRUE(QDate::fromString(t.label, "dd.MM.yyyy").isValid()) << t.label.toStdString();
    // The automatic minimum is the first point's x, noon on 10 January, and is not rounded to a
    // whole day.
    EXPECT_DOUBLE_EQ(a.minimum, toChartDate(QDateTime(QDate(2023, 1, 10), QTime(12, 0))));
}

// Labels with the time of day step in whole minutes and hours, so a span shorter than a day still has
// labels (a day's step would leave it none).
TEST(AxisTicks, DateAxisWithTheTimeOfDayStepsInMinutesAndHours) {
    ASSERT_CHART_FONT();
    struct Case {
        QDateTime from, to;
        double unitSeconds; // every label stands on a whole number of these
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 26), QTime(10, 0)), QDateTime(QDate(2024, 2, 26), QTime(10, 30)), 60},
        {QDateTime(QDate(2024, 2, 26), QTime(10, 0)), QDateTime(QDate(2024, 2, 26), QTime(10, 7)), 60},
        {QDateTime(QDate(2024, 2, 26), QTime(8, 0)), QDateTime(QDate(2024, 2, 27), QTime(20, 0)), 3600},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.to.toString().toStdString());
        Chart c = plainChart();
        c.bottom().dateTime = true;
        // The axis format's "hh:nn" is hours and minutes, and the check parses it with Qt's
        // "HH:mm".
        c.bottom().labelFormat = "dd.mm.yy hh:nn";
        c.bottom().setRange(toChartDate(k.from), toChartDate(k.to));
        c.left().setRange(0, 1);
        const AxisLayout a = layoutOn(c, 800, 300).axis(AxisId::Bottom);
        ASSERT_GE(a.ticks.size(), 2u);
        for (const auto& t : a.ticks) {
            // The value is in days, so multiplying by 86400 and dividing by the unit gives a count
            // of units. For example, 10:05 is 605 whole minutes after the day's start.
            const double units = t.value * 86400.0 / k.unitSeconds;
            EXPECT_NEAR(units, std::round(units), 1e-6) << t.label.toStdString();
            const QDateTime shown = QDateTime::fromString(t.label, "dd.MM.yy HH:mm");
            EXPECT_TRUE(shown.isValid()) << t.label.toStdString();
            // Every label must lie inside the set range, within 1e-9 of a day.
            EXPECT_GE(t.value, toChartDate(k.from) - 1e-9);
            EXPECT_LE(t.value, toChartDate(k.to) + 1e-9);
        }
    }
}

// Points at one instant: the automatic date axis opens around it by an hour, not by centuries, and its
// one label names it.
TEST(AxisTicks, ADateAxisOfOneInstantLabelsIt) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.bottom().dateTime = true;
    c.bottom().labelFormat = "dd.mm.yy hh:nn";
    c.left().setRange(0, 10);
    Series& s = c.addSeries(SeriesKind::FastLine, "Cyl_1");
    const double at = toChartDate(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
    s.addXY(at, 5);
    s.addXY(at, 7);
    const AxisLayout a = layoutOn(c, 800, 300).axis(AxisId::Bottom);
    EXPECT_EQ(labels(a), QStringList{"16.12.26 09:30"});
    // An hour is 1/24 of a chart day, so the range is the instant plus or minus 1/24.
    EXPECT_NEAR(a.minimum, at - 1.0 / 24, 1e-9);
    EXPECT_NEAR(a.maximum, at + 1.0 / 24, 1e-9);
}

// The labels are the wall clock's: the hour the local clocks skip when daylight saving starts is labelled
// like any other.
TEST(AxisTicks, DateLabelsDoNotDependOnTheTimeZone) {
    ASSERT_CHART_FONT();
    // The process time zone is central European only while the zone object lives. The range below
    // is built from UTC times.
    const ventrix::test::ScopedTimeZone zone(ventrix::test::kCentralEurope);
    Chart c = plainChart();
    c.bottom().dateTime = true;
    c.bottom().labelFormat = "hh:nn";
    c.bottom().setRange(toChartDate(QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC)),
                        toChartDate(QDateTime(QDate(2026, 3, 29), QTime(4, 0), Qt::UTC)));
    c.left().setRange(0, 1);
    const AxisLayout a = layoutOn(c, 800, 300).axis(AxisId::Bottom);
    ASSERT_GE(a.ticks.size(), 3u);
    // Without "02:00" in the list, the labels would depend on local clocks, which skip that hour.
    EXPECT_TRUE(labels(a).contains("02:00")) << labels(a).join(' ').toStdString();
    for (const auto& t : a.ticks)
        EXPECT_FALSE(t.label.isEmpty()) << t.value;
}

TEST(AxisTicks, DateStepsOfMonthsFallOnTheFirstOfAMonth) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    c.bottom().dateTime = true;
    // The range of about seventeen months on 500 pixels forces steps of at least one month, about
    // 28 days or more.
    c.bottom().setRange(toChartDate(QDateTime(QDate(2023, 3, 14), QTime())),
                        toChartDate(QDateTime(QDate(2024, 8, 11), QTime())));
    c.left().setRange(0, 1);
    const AxisLayout a = layoutOn(c, 500, 300).axis(AxisId::Bottom);
    ASSERT_GE(a.ticks.size(), 3u);
    EXPECT_GE(a.step, 28.0);
    for (const auto& t : a.ticks)
        EXPECT_TRUE(t.label.startsWith("01.")) << t.label.toStdString();
    // step / 30.4375, the mean month length, rounds to the number of months per step. For example,
    // with a two-month step, ticks on 1 May and 1 July give 5 == 7 - 2.
    EXPECT_EQ(fromChartDate(a.ticks.front().value).date().month() % 12,
              fromChartDate(a.ticks[1].value).date().month() - int(std::lround(a.step / 30.4375)));
}

TEST(AxisTicks, ZeroSpanDrawsOneTickInTheMiddle) {
    ASSERT_CHART_FONT();
    struct Case {
        bool automatic;
        double value;
        bool logarithmic;
    };
    for (const Case& k :
         {Case{false, 0, false}, Case{false, 75, false}, Case{true, 0, false}, Case{false, 100, true}}) {
        Chart c = plainChart();
        if (!k.automatic)
            c.left().setRange(k.value, k.value);
        c.left().increment = 0.1;
        c.left().logarithmic = k.logarithmic;
        const ChartLayout l = layoutOn(c, 400, 300);
        const AxisLayout& a = l.axis(AxisId::Left);
        SCOPED_TRACE(k.value);
        ASSERT_EQ(a.ticks.size(), 1u);
        // The one label is the value in QString::number's form: "0", "75" or "100".
        EXPECT_EQ(a.ticks[0].label, QString::number(k.value));
        EXPECT_NEAR(a.ticks[0].position, l.plot.center().y(), 1e-6);
        // A value off the zero-width range must still map to a finite pixel, so the span of zero
        // never becomes a divisor.
        EXPECT_TRUE(std::isfinite(a.toPixel(k.value + 1)));
    }
}

// axisRange works on the model alone, so this test needs no font check.
TEST(AxisTicks, AutomaticRangeFollowsVisibleSeriesOnTheAxis) {
    Chart c = plainChart();
    Series& left = c.addSeries(SeriesKind::Line, "Cyl_Angle_1");
    left.addXY(-180, 3);
    left.addXY(170, 140);
    Series& fuel = c.addSeries(SeriesKind::FastLine, "Fuel_Angle_1");
    fuel.verticalAxis = AxisId::Right;
    fuel.addXY(-10, 700);
    Series& hidden = c.addSeries(SeriesKind::Line, "Hidden");
    hidden.visible = false;
    hidden.addXY(500, 9000);
    // Without the hidden series, its point (500, 9000) would widen both the left and the bottom
    // range.
    EXPECT_EQ(axisRange(c, AxisId::Left), std::make_pair(3.0, 140.0));
    // Only the fuel series uses the right axis, so its range collapses to 700 to 700.
    EXPECT_EQ(axisRange(c, AxisId::Right), std::make_pair(700.0, 700.0));
    EXPECT_EQ(axisRange(c, AxisId::Bottom), std::make_pair(-180.0, 170.0));

    Chart bars = plainChart();
    Series& b = bars.addSeries(SeriesKind::Bar, "BarsOK");
    b.addBar(0.4, "Cyl 1");
    b.addBar(1.2, "Cyl 2");
    EXPECT_EQ(axisRange(bars, AxisId::Left), std::make_pair(0.0, 1.2)); // bars stand on zero
    // The two bars stand at x 0 and 1. The bottom axis extends half a slot past each of them.
    EXPECT_EQ(axisRange(bars, AxisId::Bottom), std::make_pair(-0.5, 1.5));
}

TEST(AxisTicks, BarLabelsStandUnderTheirBars) {
    ASSERT_CHART_FONT();
    Chart c = plainChart();
    Series& b = c.addSeries(SeriesKind::Bar, "BarsOK");
    for (int i = 1; i <= 6; ++i)
        b.addBar(i * 0.1 - 0.3, QString("Cyl %1").arg(i), i % 2 ? Qt::green : Qt::red);
    const ChartLayout l = layoutOn(c, 640, 400);
    const AxisLayout& a = l.axis(AxisId::Bottom);
    EXPECT_EQ(labels(a), QStringList({"Cyl 1", "Cyl 2", "Cyl 3", "Cyl 4", "Cyl 5", "Cyl 6"}));
    // Each label's position is the centre of its bar.
    for (std::size_t i = 0; i < a.ticks.size(); ++i)
        EXPECT_NEAR(a.ticks[i].position, barRect(l, b, b.points[i]).center().x(), 1e-9);
    // 85 % of the room per bar.
    EXPECT_NEAR(barRect(l, b, b.points[0]).width(), l.plot.width() / 6 * 0.85, 1e-9);
}

// An automatic axis of bars leaves room over the highest bar and under the lowest for their value marks,
// and lines at the ends of the range (limits) stay off the frame: with any font, marks shown or not.
TEST(AxisTicks, AutomaticBarAxisLeavesRoomForMarksAndLimits) {
    ASSERT_CHART_FONT();
    struct Case {
        std::vector<double> bars;
        double limit; // lines at +limit and -limit; 0: none
        bool marks;
    };
    const Case cases[] = {
        {{0.3, -1.5, 0.7, 1.6, -0.2}, 0.8, true},  // bars beyond both limits
        {{0.3, -0.5, 0.7, 0.6, -0.2}, 0.8, true},  // the limits are the range's ends
        {{0.3, -0.5, 0.7, 0.6, -0.2}, 0.8, false}, // the same without marks
        {{0.4, 1.2, 0.9}, 0.0, true},              // only up
        {{-0.4, -1.2, -0.9}, 0.0, true},           // only down
    };
    // Two sizes of the test font and one other family are used, so the room must come from font
    // metrics and not from fixed pixels.
    for (const QFont& font : {chartFont(8), chartFont(14), QFont(QStringLiteral("Arial"), 10)}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message()
                         << font.family().toStdString() << " " << font.pointSizeF() << " pt, "
                         << k.bars.size() << " bars, limit " << k.limit << (k.marks ? ", marks" : ""));
            Chart c = plainChart();
            c.setFonts(font);
            c.left().labelFormat = QStringLiteral("0.0");
            Series& b = c.addSeries(SeriesKind::Bar, "Bars");
            for (double v : k.bars)
                b.addBar(v, QString(), Qt::green);
            b.showMarks = k.marks;
            // Each limit is a line from x 1 to x equal to the bar count, at +limit and at -limit.
            if (k.limit > 0)
                for (double y : {k.limit, -k.limit}) {
                    Series& line = c.addSeries(SeriesKind::Line, "Limit");
                    line.addXY(1, y);
                    line.addXY(double(k.bars.size()), y);
                }
            const ChartLayout l = layoutOn(c, 640, 400);
            // With marks on, a bar needs one label height of room beyond its end, plus 2 pixels.
            // Without marks, the 2 pixels remain.
            const double mark = k.marks ? labelHeight(c, AxisId::Left) : 0.0;
            for (const DataPoint& p : b.points) {
                const QRectF r = barRect(l, b, p);
                if (p.y > 0)
                    EXPECT_GE(r.top() - l.plot.top(), mark + 2) << p.y;
                else
                    EXPECT_GE(l.plot.bottom() - r.bottom(), mark + 2) << p.y;
            }
            const AxisLayout& a = l.axis(AxisId::Left);
            for (double y : {k.limit, -k.limit})
                if (k.limit > 0) {
                    // Both limit lines must lie at least 3 pixels inside the top and bottom of the
                    // plot.
                    EXPECT_GE(a.toPixel(y) - l.plot.top(), 3) << y;
                    EXPECT_GE(l.plot.bottom() - a.toPixel(y), 3) << y;
                }
        }
    }
}

} // namespace
} // namespace platform::chart
