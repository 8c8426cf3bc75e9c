// The chart model: palette order, series point order, copies, dates, legend entries.
#include "platform/chart/ChartModel.h"
#include "platform/chart/ChartLayout.h"
#include "platform/chart/ChartRender.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace platform::chart {
namespace {

TEST(ChartPalette, HoldsTheTwentyTwoSeriesColoursInOrder) {
    // The table lists the 22 expected colours as red, green and blue values, in palette order.
    const int rgb[22][3] = {{255, 0, 0},     {0, 0, 0},     {128, 128, 128}, {0, 255, 128},   {255, 0, 255},
                            {0, 255, 255},   {128, 0, 0},   {0, 128, 0},     {0, 0, 128},     {128, 128, 0},
                            {128, 0, 128},   {0, 128, 128}, {255, 128, 0},   {255, 0, 128},   {128, 255, 0},
                            {128, 0, 255},   {0, 128, 255}, {0, 255, 128},   {255, 128, 128}, {128, 255, 128},
                            {128, 128, 255}, {255, 50, 50}};
    ASSERT_EQ(palette().size(), 22u);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(palette()[static_cast<std::size_t>(i)], QColor(rgb[i][0], rgb[i][1], rgb[i][2])) << i;
}

TEST(ChartPalette, NewSeriesTakeColoursInAssignmentOrder) {
    Chart c;
    // Series alternate between bars and fast lines, so colours are assigned regardless of series
    // kind.
    for (int i = 0; i < 24; ++i)
        c.addSeries(i % 2 ? SeriesKind::FastLine : SeriesKind::Bar, QString("S%1").arg(i));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(c.series()[static_cast<std::size_t>(i)].colour, palette()[static_cast<std::size_t>(i % 22)])
            << i;
    // Removing all series restarts colour assignment at the first palette entry.
    c.removeAllSeries();
    EXPECT_EQ(c.addSeries(SeriesKind::Line, "again").colour, QColor(255, 0, 0));
    EXPECT_EQ(c.addSeries(SeriesKind::Line, "second").colour, QColor(0, 0, 0));
}

TEST(ChartSeries, LineSeriesSortByXFastLinesKeepTheOrderAdded) {
    Chart c;
    Series& line = c.addSeries(SeriesKind::Line, "line");
    Series& loop = c.addSeries(SeriesKind::FastLine, "Cyl_Vol1");
    for (double x : {5.0, 1.0, 3.0, 1.0, 0.0}) {
        line.addXY(x, x * 10);
        loop.addXY(x, x * 10);
    }
    std::vector<double> lineX, loopX;
    for (const auto& p : line.points)
        lineX.push_back(p.x);
    for (const auto& p : loop.points)
        loopX.push_back(p.x);
    // Line series keep their points sorted by x, with the duplicate 1 kept. FastLine series keep
    // the order points were added in.
    EXPECT_EQ(lineX, (std::vector<double>{0, 1, 1, 3, 5}));
    EXPECT_EQ(loopX, (std::vector<double>{5, 1, 3, 1, 0}));
}

// Builders add a series, then more series, and still fill the first one.
TEST(ChartSeries, ASeriesStaysValidWhileMoreAreAdded) {
    Chart c;
    // first is still used after 40 more addSeries calls, so growing the storage must not move
    // series already in it.
    Series& first = c.addSeries(SeriesKind::Bar, "ChartSeries_BarsOK");
    for (int i = 0; i < 40; ++i)
        c.addSeries(SeriesKind::Line, QString("S%1").arg(i));
    first.addBar(0.5, "Cyl 1");
    ASSERT_EQ(c.series().front().points.size(), 1u);
    EXPECT_EQ(c.series().front().points[0].label, "Cyl 1");
}

TEST(ChartSeries, BarsTakeConsecutivePositionsWithTheirOwnColourAndLabel) {
    Chart c;
    Series& bars = c.addSeries(SeriesKind::Bar, "ChartSeries_BarsOK", "OK");
    bars.addBar(0.3, "Cyl 1", Qt::green);
    bars.addBar(-0.7, "Cyl 2", Qt::red);
    ASSERT_EQ(bars.points.size(), 2u);
    // Bar n stands at x = n, so the second bar is at 1.
    EXPECT_EQ(bars.points[1].x, 1.0);
    EXPECT_EQ(bars.points[1].label, "Cyl 2");
    EXPECT_EQ(bars.points[1].colour, QColor(Qt::red));
    EXPECT_EQ(bars.barWidthPercent, 85.0);
    // findSeriesContaining matches part of a name. "NotOK" appears in no name, so the result is
    // null.
    EXPECT_EQ(c.findSeriesContaining("BarsOK"), &c.series()[0]);
    EXPECT_EQ(c.findSeriesContaining("NotOK"), nullptr);
    // The third addSeries argument is the legend text.
    EXPECT_EQ(c.findSeries("ChartSeries_BarsOK")->legendText(), "OK");
}

TEST(ChartModel, CopiesAreIndependent) {
    Chart live;
    live.left().setRange(0, 160);
    live.addSeries(SeriesKind::FastLine, "Cyl_Angle_1").addXY(0, 100);
    // The copy is deep. Later changes to points, axes and the series list of the original leave it
    // as it was.
    Chart copy = live;
    live.series()[0].points[0].y = 50;
    live.left().maximum = 80;
    live.addSeries(SeriesKind::Line, "Extra");
    EXPECT_EQ(copy.series().size(), 1u);
    EXPECT_EQ(copy.series()[0].points[0].y, 100);
    EXPECT_EQ(copy.left().maximum, 160);
}

TEST(ChartDates, RoundTripThroughDayNumbers) {
    // Day 0 is midnight on 30 December 1899. 1 January 1900 at 18:00 is two days and 0.75 later,
    // which gives 2.75.
    EXPECT_EQ(toChartDate(QDateTime(QDate(1899, 12, 30), QTime())), 0.0);
    EXPECT_EQ(toChartDate(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 10));
    EXPECT_EQ(fromChartDate(toChartDate(when)), when);
    // Negative values count straight back from day 0. -1.5 is 36 hours before it, which is noon on
    // 28 December.
    EXPECT_EQ(fromChartDate(-1.5), QDateTime(QDate(1899, 12, 28), QTime(12, 0)));
}

TEST(ChartLegend, ListsVisibleSeriesAndHonoursItsOptions) {
    Chart c;
    c.addSeries(SeriesKind::Bar, "ChartSeries_BarsOK", "OK").addBar(1);
    c.addSeries(SeriesKind::Bar, "ChartSeries_BarsNotOK", "Outside limits"); // empty, still listed
    // A series with showInLegend set to false is left out, and so is a hidden one.
    c.addSeries(SeriesKind::Line, "ChartSeries_LowerLimit").showInLegend = false;
    Series& hidden = c.addSeries(SeriesKind::Line, "Cyl_Angle_2", "Cyl. 2");
    hidden.visible = false;
    QImage device(600, 400, QImage::Format_RGB32);
    // Every call lays the chart out again, so changed legend options take effect.
    auto texts = [&] {
        QStringList out;
        for (const auto& e : layoutChart(c, QRectF(0, 0, 600, 400), &device).legendEntries)
            out << e.text;
        return out;
    };
    EXPECT_EQ(texts(), QStringList({"OK", "Outside limits"}));
    c.legend.showEmptySeries = false;
    EXPECT_EQ(texts(), QStringList({"OK"}));
    // The legend takes its room from the plot.
    const ChartLayout withLegend = layoutChart(c, QRectF(0, 0, 600, 400), &device);
    // By default, the legend stands to the right of the plot.
    EXPECT_LT(withLegend.plot.right(), withLegend.legendArea.left());
    c.legend.visible = false;
    EXPECT_TRUE(texts().isEmpty());
    // Hiding the legend gives its room back, so the plot then reaches past where the legend began.
    EXPECT_GT(layoutChart(c, QRectF(0, 0, 600, 400), &device).plot.right(), withLegend.legendArea.left());
}

TEST(ChartLegend, BelowThePlotEntriesRunInARow) {
    Chart c;
    for (int i = 1; i <= 3; ++i)
        c.addSeries(SeriesKind::Line, QString("Cyl_%1").arg(i), QString("Cyl. #%1").arg(i));
    c.legend.position = LegendPosition::Bottom;
    QImage device(600, 400, QImage::Format_RGB32);
    const ChartLayout l = layoutChart(c, QRectF(0, 0, 600, 400), &device);
    ASSERT_EQ(l.legendEntries.size(), 3u);
    EXPECT_GT(l.legendArea.top(), l.plot.bottom());
    // All three entries share one top edge and run from left to right without overlapping.
    EXPECT_EQ(l.legendEntries[0].rect.top(), l.legendEntries[2].rect.top());
    EXPECT_LT(l.legendEntries[0].rect.right(), l.legendEntries[1].rect.left());
    EXPECT_LE(l.legendArea.bottom(), 400);
}

TEST(ChartLines, ReducingPointsKeepsEachColumnsExtremes) {
    Chart c;
    c.legend.visible = false;
    c.left().setRange(-1, 1);
    c.bottom().setRange(0, 100000);
    Series& s = c.addSeries(SeriesKind::FastLine, "dense");
    // The series has 100001 points with +1 at every i % 1000 == 500 and -1 at every i % 1000 ==
    // 700. That makes 100 spikes each way, with about 250 points per pixel column.
    for (int i = 0; i <= 100000; ++i)
        s.addXY(i, (i % 1000 == 500) ? 1.0 : (i % 1000 == 700 ? -1.0 : 0.0));
    QImage device(400, 300, QImage::Format_RGB32);
    const ChartLayout l = layoutChart(c, QRectF(0, 0, 400, 300), &device);
    const QPolygonF poly = linePolygon(l, s);
    // The reduced polygon must have fewer than five vertices per pixel column.
    EXPECT_LT(poly.size(), 5 * 400);
    // Every spike (100 up, 100 down) is still at its full height, each in a pixel column of its own (a
    // spike that is its column's last point is both its low and its last vertex).
    std::set<double> up, down;
    for (const QPointF& p : poly) {
        // The range is -1 to 1, so +1 maps to the plot's top and -1 to its bottom. floor(x)
        // identifies the column.
        if (std::abs(p.y() - l.plot.top()) < 1e-6)
            up.insert(std::floor(p.x()));
        if (std::abs(p.y() - l.plot.bottom()) < 1e-6)
            down.insert(std::floor(p.x()));
    }
    EXPECT_EQ(up.size(), 100u);
    EXPECT_EQ(down.size(), 100u);
    // Few points are drawn as they are.
    Series& sparse = c.addSeries(SeriesKind::FastLine, "sparse");
    for (int i = 0; i < 50; ++i)
        sparse.addXY(i * 1000.0, 0.5);
    EXPECT_EQ(linePolygon(l, sparse).size(), 50);
}

TEST(ChartLines, APointWithoutANumberIsAGapInTheLine) {
    Chart c;
    c.legend.visible = false;
    // Grids are off so that no grid line can colour the pixel checked below.
    c.left().grid = c.bottom().grid = false;
    Series& s = c.addSeries(SeriesKind::FastLine, "gaps");
    const double gap = std::numeric_limits<double>::quiet_NaN();
    // Values 1 .. 9 at x 0 .. 8, the third, fourth and last missing; the missing ones leave the axis alone.
    const double values[] = {1, 2, gap, gap, 5, 6, 7, 8, gap};
    for (int i = 0; i < 9; ++i)
        s.addXY(i, values[i]);
    QImage device(400, 300, QImage::Format_RGB32);
    const ChartLayout l = layoutChart(c, QRectF(0, 0, 400, 300), &device);
    const std::vector<QPolygonF> runs = lineRuns(l, s);
    // The missing values split the points into x 0 to 1 and x 4 to 7. The trailing gap starts no
    // run.
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 2);
    ASSERT_EQ(runs[1].size(), 4);
    EXPECT_EQ(runs[0][1], l.map(s, 1, 2));
    EXPECT_EQ(runs[1][0], l.map(s, 4, 5));
    EXPECT_EQ(runs[1][3], l.map(s, 7, 8));
    // linePolygon holds the points of both runs: 2 + 4 = 6.
    EXPECT_EQ(linePolygon(l, s).size(), 6);

    // Drawn, nothing joins the two stretches: the pixel half way between x 1 and x 4 stays white.
    device.fill(Qt::white);
    QPainter p(&device);
    render(p, c, l);
    p.end();
    const QPointF middle = (l.map(s, 1, 2) + l.map(s, 4, 5)) / 2;
    // The pixel halfway between the end of the first run and the start of the second must stay
    // white, so no segment crosses the gap.
    EXPECT_EQ(device.pixelColor(middle.toPoint()), QColor(Qt::white));
    const QPointF onLine = (l.map(s, 4, 5) + l.map(s, 5, 6)) / 2;
    EXPECT_NE(device.pixelColor(onLine.toPoint()), QColor(Qt::white));
}

} // namespace
} // namespace platform::chart
