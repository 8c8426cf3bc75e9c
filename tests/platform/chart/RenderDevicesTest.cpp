// One chart drawn on devices of other resolutions: a PDF page and a printer-like image keep the screen's
// proportions, with pens, gaps and points grown with the resolution.
#include "platform/chart/ChartRender.h"
#include "tests/platform/chart/ChartTestFont.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::chart {
namespace {

Chart sampleChart() {
    Chart c;
    c.setFonts(test::chartFont(8));
    c.title.lines = {"Cylinder pressure vs Crank Angle"};
    Series& s = c.addSeries(SeriesKind::FastLine, "Cyl_Angle_1", "Cyl. 1");
    for (int i = -180; i <= 180; ++i)
        s.addXY(i, 20 + i * i / 400.0);
    c.left().setRange(0, 120);
    c.left().increment = 10;
    c.left().title = "Cylinder pressure (bar)";
    c.bottom().setRange(-180, 180);
    c.bottom().increment = 45;
    c.bottom().title = "Crank angle (deg)";
    return c;
}

QImage imageAt(int dpi, double inchesWide, double inchesHigh) {
    QImage image(int(inchesWide * dpi), int(inchesHigh * dpi), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// On an image the grid is drawn as one-pixel rectangles (quicker than Qt's lines): its pixels are those
// Qt's own aliased lines give at the same places, in sizes whose ticks fall anywhere within a pixel. The
// chart is drawn on a transparent image with its grid transparent, then Qt's lines are put under it.
TEST(ChartDevices, GridLinesAreTheLinesQtDraws) {
    ASSERT_CHART_FONT();
    for (const QSize size : {QSize(640, 400), QSize(613, 389), QSize(1237, 811), QSize(301, 177)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        Chart chart = sampleChart();
        chart.series()[0].visible = false;
        chart.background = chart.plotBackground = Qt::transparent;
        chart.left().minorTickCount = 4;
        const auto draw = [&](const Chart& c) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            render(p, c, QRectF(QPointF(), size));
            return image;
        };
        const QImage drawn = draw(chart);
        Chart withoutGrid = chart;
        for (AxisId id : {AxisId::Left, AxisId::Bottom})
            withoutGrid.axis(id).gridColour = Qt::transparent;
        QImage expected = draw(withoutGrid);
        QPainter p(&expected);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        const ChartLayout l = layoutChart(chart, QRectF(QPointF(), size), &expected);
        for (AxisId id : {AxisId::Left, AxisId::Bottom}) {
            p.setPen(QPen(chart.axis(id).gridColour, 1.0, Qt::SolidLine));
            ASSERT_FALSE(l.axis(id).ticks.empty());
            for (const Tick& t : l.axis(id).ticks)
                if (id == AxisId::Left)
                    p.drawLine(QPointF(l.plot.left(), t.position), QPointF(l.plot.right(), t.position));
                else
                    p.drawLine(QPointF(t.position, l.plot.top()), QPointF(t.position, l.plot.bottom()));
        }
        p.end();
        EXPECT_TRUE(drawn == expected);
    }
}

TEST(ChartDevices, APrinterResolutionKeepsTheScreensProportions) {
    ASSERT_CHART_FONT();
    const Chart chart = sampleChart();
    QImage screen = imageAt(96, 6, 4);
    QImage printer = imageAt(600, 6, 4);
    const ChartLayout a = layoutChart(chart, QRectF(screen.rect()), &screen);
    const ChartLayout b = layoutChart(chart, QRectF(printer.rect()), &printer);
    EXPECT_NEAR(a.scale, 1.0, 0.01);
    EXPECT_NEAR(b.scale, 600.0 / 96, 0.01);
    auto share = [](double v, double total) { return v / total; };
    EXPECT_NEAR(share(a.plot.left(), screen.width()), share(b.plot.left(), printer.width()), 0.01);
    EXPECT_NEAR(share(a.plot.width(), screen.width()), share(b.plot.width(), printer.width()), 0.01);
    EXPECT_NEAR(share(a.plot.height(), screen.height()), share(b.plot.height(), printer.height()), 0.01);
    ASSERT_EQ(a.axis(AxisId::Bottom).ticks.size(), b.axis(AxisId::Bottom).ticks.size());
    ASSERT_EQ(a.axis(AxisId::Left).ticks.size(), b.axis(AxisId::Left).ticks.size());

    // The curve's pen is as wide on paper as on screen: about 6 device pixels at 600 dpi.
    QPainter p(&printer);
    render(p, chart, b);
    p.end();
    const Series& s = chart.series()[0];
    // Off the grid lines (light grey), where the curve runs nearly level.
    const QPointF bottomOfCurve = b.map(s, 20, 21);
    int dark = 0;
    for (int dy = -12; dy <= 12; ++dy)
        dark += qGray(printer.pixel(int(bottomOfCurve.x()), int(bottomOfCurve.y()) + dy)) < 150;
    EXPECT_GE(dark, 5);
    EXPECT_LE(dark, 8);
}

// Nothing to draw, no room, or numbers that are no numbers: the chart still draws, and quickly.
TEST(ChartDevices, TinyEmptyAndOddChartsStillDraw) {
    ASSERT_CHART_FONT();
    Chart odd = sampleChart();
    Series& s = odd.addSeries(SeriesKind::FastLine, "odd");
    s.addXY(std::nan(""), 5);
    s.addXY(3, std::numeric_limits<double>::infinity());
    s.addXY(4, 5);
    odd.addSeries(SeriesKind::Bar, "bars").addBar(0.0, "Cyl 1");
    Chart reversed = sampleChart();
    reversed.left().setRange(120, 0);
    Chart logNegative = sampleChart();
    logNegative.left().logarithmic = true;
    logNegative.left().setRange(-10, 100);
    Chart notANumber = sampleChart();
    notANumber.bottom().setRange(std::nan(""), 10);
    for (const Chart& chart : {Chart(), odd, reversed, logNegative, notANumber}) {
        for (QSize size : {QSize(1, 1), QSize(30, 20), QSize(200, 12), QSize(400, 300)}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter p(&image);
            render(p, chart, QRectF(image.rect()));
            p.end();
            const ChartLayout l = layoutChart(chart, QRectF(image.rect()), &image);
            for (const auto& a : l.axes) {
                EXPECT_LE(a.ticks.size(), 2000u);
                EXPECT_TRUE(std::isfinite(a.minimum) && std::isfinite(a.maximum));
                EXPECT_LT(a.minimum, a.maximum);
            }
        }
    }
    // Something was drawn at the normal size: the white chart background over the grey.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    render(p, odd, QRectF(image.rect()));
    p.end();
    EXPECT_EQ(image.pixel(2, 2), QColor(Qt::white).rgb());
}

TEST(ChartDevices, DrawsIntoAPdfPage) {
    ASSERT_CHART_FONT();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("chart.pdf");
    {
        QPdfWriter pdf(path);
        pdf.setResolution(300);
        QPainter p(&pdf);
        ASSERT_TRUE(p.isActive());
        render(p, sampleChart(), QRectF(0, 0, pdf.width(), pdf.height() / 2.0));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 2000);
}

} // namespace
} // namespace platform::chart
