// Reference charts of each kind the diagrams draw, rendered to images and compared with the images kept in
// tests/platform/chart/golden. Texts use one font file (see ChartTestFont.h), so the images do not depend on
// the machine's fonts; a small share of differing pixels is allowed for anti-aliased text edges.
//
// After an intended change of the drawing, rewrite the images and look at them before committing:
//   VENTRIX_UPDATE_GOLDEN=1 build/bin/platform_chart_tests --gtest_filter='*ChartGolden*'
// A failing comparison leaves the drawn image and a difference image in <temp>/ventrix-chart-golden/.
#include "tests/platform/chart/GoldenImage.h"
#include "tests/platform/chart/ChartTestFont.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace platform::chart {
namespace {

using test::differingPixels;
using test::drawChart;

Chart referenceChart() {
    Chart c;
    c.setFonts(test::chartFont(8));
    return c;
}

void setAxis(Axis& axis, double min, double max, double increment, int minorTicks, const QString& title) {
    axis.visible = true;
    axis.setRange(min, max);
    axis.increment = increment;
    axis.minorTickCount = minorTicks;
    axis.title = title;
}

// Relative maximum pressure per cylinder, green inside and red outside the limits.
Chart balanceBars() {
    Chart c = referenceChart();
    c.title.lines = {"Relative Max Cylinder Pressure"};
    Series& ok = c.addSeries(SeriesKind::Bar, "ChartSeries_BarsOK", "OK");
    ok.colour = Qt::green;
    c.addSeries(SeriesKind::Bar, "ChartSeries_BarsNotOK", "Outside limits").colour = Qt::red;
    const double values[] = {0.3, -0.45, 0.8, -0.2, 0.1, -0.6};
    for (int i = 0; i < 6; ++i)
        ok.addBar(values[i], QString("Cyl %1").arg(i + 1), std::fabs(values[i]) > 0.5 ? Qt::red : Qt::green);
    struct Line {
        const char* name;
        const char* title;
        QColor colour;
        double y;
        bool legend;
    };
    for (const Line& l : {Line{"ChartSeries_ZeroLine", "Engine mean", Qt::black, 0.0, true},
                          Line{"ChartSeries_UpperLimit", "Limit(s)", Qt::blue, 0.5, true},
                          Line{"ChartSeries_LowerLimit", "", Qt::blue, -0.5, false}}) {
        Series& s = c.addSeries(SeriesKind::Line, l.name, l.title);
        s.colour = l.colour;
        s.penWidth = 3;
        s.showInLegend = l.legend;
        s.horizontalAxis = AxisId::Top;
        s.addXY(0, l.y);
        s.addXY(1, l.y);
    }
    c.top().setRange(0, 1); // hidden: a line from 0 to 1 spans the plot
    setAxis(c.left(), -1.2, 1.2, 0.5, 4, "Max cyl. pressure relative to engine mean (bar)");
    c.left().labelFormat = "0.0";
    return c;
}

// Deviation of each of 60 flywheel pulses, bars at their pulse numbers with their values printed.
Chart rpmAngleBars() {
    Chart c = referenceChart();
    c.legend.visible = false;
    Series& ok = c.addSeries(SeriesKind::Bar, "Series_Rpm_PulseDev_OK");
    ok.showMarks = true;
    for (int i = 1; i <= 60; ++i) {
        const double d = (i == 59 || i == 60) ? -6.0 : 0.8 * std::sin(i * 0.7);
        ok.addXY(i, d, QString(), std::fabs(d) > 1.0 ? Qt::red : Qt::green);
    }
    for (double y : {1.0, -1.0}) {
        Series& limit = c.addSeries(SeriesKind::Line,
                                    y > 0 ? "Series_Rpm_PulseDev_HighLimit" : "Series_Rpm_PulseDev_LowLimit");
        limit.colour = Qt::blue;
        limit.addXY(1, y);
        limit.addXY(60, y);
    }
    c.left().labelFormat = "0.0";
    return c;
}

double cylinderPressure(double angle, int cylinder) {
    return 18 + (92 + 3 * cylinder) * std::exp(-std::pow((angle - 8 - cylinder) / 28, 2)) +
           30 * std::exp(-std::pow(angle / 60, 2));
}

// Cylinder pressures on the left axis, fuel pressures on the right one.
Chart pressureCurves() {
    Chart c = referenceChart();
    for (int cyl = 1; cyl <= 3; ++cyl) {
        Series& s =
            c.addSeries(SeriesKind::FastLine, QString("Cyl_Angle_%1").arg(cyl), QString("Cyl. %1").arg(cyl));
        for (int i = 0; i <= 720; ++i)
            s.addXY(-180 + i * 0.5, cylinderPressure(-180 + i * 0.5, cyl));
    }
    for (int cyl = 1; cyl <= 3; ++cyl) {
        Series& s =
            c.addSeries(SeriesKind::FastLine, QString("Fuel_Angle_%1").arg(cyl), QString("Fuel %1").arg(cyl));
        s.verticalAxis = AxisId::Right;
        for (int i = 0; i <= 720; ++i) {
            const double a = -180 + i * 0.5;
            s.addXY(a, (600 + 20 * cyl) * std::exp(-std::pow((a + 4 - cyl) / 7, 2)));
        }
    }
    setAxis(c.left(), 0, 160, 10, 4, "Cylinder pressure (bar)");
    setAxis(c.right(), 0, 800, 50, 4, "Fuel pressure (bar)");
    c.right().grid = false;
    setAxis(c.bottom(), -180, 180, 45, 4, "Crank angle (deg)");
    return c;
}

// Pressure against volume: a closed loop whose x runs back and forth.
Chart pvLoop() {
    Chart c = referenceChart();
    c.title.lines = {"Cylinder pressure vs Cylinder Volume", "Cylinder 1"};
    Series& s = c.addSeries(SeriesKind::FastLine, "Cyl_Vol1", "Cyl 1");
    const double pi = std::acos(-1.0);
    for (int i = 0; i <= 720; ++i) {
        const double a = -180 + i * 0.5;
        s.addXY(50 * (1 - std::cos(a * pi / 180)), cylinderPressure(a, 1));
    }
    s.addXY(s.points.front().x, s.points.front().y);
    setAxis(c.left(), 0, 180, 10, 0, "Cylinder pressure (bar)");
    setAxis(c.bottom(), -5, 100, 10, 4, "Cylinder volume (% max)");
    return c;
}

// Engine load diagram on logarithmic axes: limit curve, measured point, MCR point.
Chart loadDiagram() {
    Chart c = referenceChart();
    Series& limits = c.addSeries(SeriesKind::FastLine, "Engine limits");
    for (auto [rpm, power] : {std::pair{60, 42}, {75, 62}, {90, 85}, {100, 100}, {104, 110}})
        limits.addXY(rpm, power);
    Series& measured = c.addSeries(SeriesKind::Point, "Measured point");
    measured.pointStyle = PointStyle::DiagonalCross;
    measured.addXY(87, 72);
    Series& mcr = c.addSeries(SeriesKind::Point, "MCR");
    mcr.pointStyle = PointStyle::Circle;
    mcr.addXY(100, 100);
    setAxis(c.bottom(), 60, 120, 10, 0, "Engine speed [%MCR]");
    c.bottom().logarithmic = true;
    setAxis(c.left(), 40, 120, 10, 0, "Indicated engine power [%MCR]");
    c.left().logarithmic = true;
    return c;
}

// One trend line per cylinder over the data sets' dates.
Chart dateTrend() {
    Chart c = referenceChart();
    const QDate first(2023, 3, 14);
    const int dayOffsets[] = {0, 12, 40, 55, 81, 95, 130, 151};
    for (int cyl = 1; cyl <= 4; ++cyl) {
        Series& s =
            c.addSeries(SeriesKind::FastLine, QString("Cyl_%1").arg(cyl), QString("Cyl. #%1").arg(cyl));
        for (int k = 0; k < 8; ++k) {
            const QDate d = first.addDays(dayOffsets[k]);
            s.addXY(toChartDate(QDateTime(d, QTime())), 120 + 4 * std::sin(k * 0.9 + cyl) + cyl,
                    d.toString("dd.MM.yy"));
        }
    }
    c.bottom().dateTime = true;
    c.bottom().labelFormat = "dd.mm.yy";
    c.bottom().labelFont.setPointSizeF(7);
    c.left().setRange(112, 131);
    c.left().title = "(bar)";
    return c;
}

struct Reference {
    const char* name;
    std::function<Chart()> build;
};

void PrintTo(const Reference& ref, std::ostream* os) {
    *os << ref.name;
}

class ChartGolden : public testing::TestWithParam<Reference> {};

TEST_P(ChartGolden, MatchesTheReferenceImage) {
    ASSERT_CHART_FONT();
    test::expectMatchesGolden(GetParam().build(), QStringLiteral(CHART_GOLDEN_DIR), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartGolden,
    testing::Values(Reference{"balance_bars", balanceBars}, Reference{"pressure_fuel", pressureCurves},
                    Reference{"pv_loop", pvLoop}, Reference{"load_diagram", loadDiagram},
                    Reference{"date_trend", dateTrend}, Reference{"rpm_angle_bars", rpmAngleBars}),
    [](const testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

// The comparison itself must see a change as small as one missing limit line.
TEST(ChartGoldenCompare, SeesAMissingLimitLine) {
    ASSERT_CHART_FONT();
    Chart without = balanceBars();
    without.findSeries("ChartSeries_UpperLimit")->visible = false;
    QImage diff;
    EXPECT_GT(differingPixels(drawChart(balanceBars()), drawChart(without), &diff),
              test::allowedDifferingPixels());
    EXPECT_EQ(differingPixels(drawChart(balanceBars()), drawChart(balanceBars()), &diff),
              0); // drawing is repeatable
}

} // namespace
} // namespace platform::chart
