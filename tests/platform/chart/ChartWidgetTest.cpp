// The chart widget: hit test, rubber-band zoom and its undo, the cross hair.
#include "platform/chart/ChartWidget.h"
#include "tests/platform/chart/ChartTestFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace platform::chart {
namespace {

// Builds the event at a widget-local position, with the global one from mapToGlobal, and delivers
// it synchronously, so the widget has handled it before this returns. button is the button that
// changed; buttons is what is held during the event.
void mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton,
           Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// The midpoint move gives the widget a position between press and release; release reports no
// buttons held because the left one has just come up.
void drag(QWidget& w, QPointF from, QPointF to) {
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Series 0 holds six bars and series 1 one circle point at (4.5, 3); the left axis is fixed at -4
// to 4 with step 0.5, and undo is checked against those values.
class ChartWidgetTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_CHART_FONT();
        widget.resize(640, 480);
        Chart& c = widget.chart();
        c.setFonts(test::chartFont());
        Series& bars = c.addSeries(SeriesKind::Bar, "ChartSeries_BarsOK");
        // Bar values run from -2.5 to 2.5 in steps of 1, labelled Cyl 1 to Cyl 6.
        for (int i = 0; i < 6; ++i)
            bars.addBar(i - 2.5, QString("Cyl %1").arg(i + 1));
        c.left().setRange(-4, 4);
        c.left().increment = 0.5;
        Series& points = c.addSeries(SeriesKind::Point, "MCR");
        points.pointStyle = PointStyle::Circle;
        points.addXY(4.5, 3);
        // Tells the widget the chart was edited before any test reads chartLayout.
        widget.chartChanged();
    }
    // Maps a point's data coordinates to pixels through the current layout; indexes are not
    // range-checked.
    QPointF centreOf(int series, int point) const {
        const Series& s = widget.chart().series()[static_cast<std::size_t>(series)];
        return widget.chartLayout().map(s, s.points[static_cast<std::size_t>(point)].x,
                                        s.points[static_cast<std::size_t>(point)].y);
    }
    ChartWidget widget;
};

TEST_F(ChartWidgetTest, HitTestFindsTheBarUnderTheMouse) {
    const ChartLayout& l = widget.chartLayout();
    const Series& bars = widget.chart().series()[0];
    for (int i : {0, 3, 5}) {
        const QRectF r = barRect(l, bars, bars.points[static_cast<std::size_t>(i)]);
        // The corners are moved 1 pixel inwards so each probe lies strictly inside the bar.
        for (QPointF p : {r.center(), r.topLeft() + QPointF(1, 1), r.bottomRight() - QPointF(1, 1)}) {
            const auto hit = widget.hitTest(p);
            ASSERT_TRUE(hit.has_value()) << i;
            EXPECT_EQ(hit->series, 0);
            EXPECT_EQ(hit->point, i);
        }
    }
    // The gap between two bars (15 % of their room) and the space above a bar hit nothing.
    const QRectF second = barRect(l, bars, bars.points[1]);
    const QRectF third = barRect(l, bars, bars.points[2]);
    EXPECT_FALSE(widget.hitTest(QPointF((second.right() + third.left()) / 2, second.center().y())));
    EXPECT_FALSE(widget.hitTest(QPointF(third.center().x(), third.top() - 3)));
}

TEST_F(ChartWidgetTest, HitTestFindsThePointAndTellsHover) {
    const QPointF mcr = centreOf(1, 0);
    const auto hit = widget.hitTest(mcr + QPointF(2, -2));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->series, 1);
    EXPECT_EQ(hit->point, 0);
    EXPECT_FALSE(widget.hitTest(mcr + QPointF(12, 0)));

    // Each recorded emission holds (series, point); a series of -1 means nothing is under the
    // mouse.
    QSignalSpy hover(&widget, &ChartWidget::hoverChanged);
    mouse(widget, QEvent::MouseMove, mcr);
    mouse(widget, QEvent::MouseMove, mcr + QPointF(1, 0)); // the same point: no new signal
    mouse(widget, QEvent::MouseMove, mcr + QPointF(0, -40));
    ASSERT_EQ(hover.count(), 2);
    EXPECT_EQ(hover[0][0].toInt(), 1);
    EXPECT_EQ(hover[0][1].toInt(), 0);
    EXPECT_EQ(hover[1][0].toInt(), -1);
}

TEST_F(ChartWidgetTest, ZoomSetsTheDraggedRangesAndUndoRestoresThem) {
    Chart& c = widget.chart();
    // Set before zooming so the test can check that undo brings back 1 after the zoomed slot
    // changes it to 0.
    c.bottom().increment = 1;
    widget.chartChanged();
    const ChartLayout before = widget.chartLayout();
    const AxisLayout& left = before.axis(AxisId::Left);
    const AxisLayout& bottom = before.axis(AxisId::Bottom);
    // Data x 1 to 3 and y 2 to -1, dragged from the upper left to the lower right.
    const QPointF from(bottom.toPixel(1), left.toPixel(2));
    const QPointF to(bottom.toPixel(3), left.toPixel(-1));

    QSignalSpy zoomed(&widget, &ChartWidget::zoomed);
    QSignalSpy undone(&widget, &ChartWidget::zoomUndone);
    // What a pressure view does on zoom: automatic increments on the bottom axis.
    QObject::connect(&widget, &ChartWidget::zoomed, [&] { widget.chart().bottom().increment = 0; });
    drag(widget, from, to);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(widget.isZoomed());
    EXPECT_FALSE(c.left().automatic);
    EXPECT_NEAR(c.left().minimum, -1, 1e-9);
    EXPECT_NEAR(c.left().maximum, 2, 1e-9);
    EXPECT_FALSE(c.bottom().automatic);
    EXPECT_NEAR(c.bottom().minimum, 1, 1e-9);
    EXPECT_NEAR(c.bottom().maximum, 3, 1e-9);
    EXPECT_EQ(c.bottom().increment, 0);
    EXPECT_NEAR(widget.chartLayout().axis(AxisId::Left).minimum, -1, 1e-9);

    // A second zoom narrows further; one undo goes back to the chart before zooming.
    const AxisLayout zl = widget.chartLayout().axis(AxisId::Left);
    drag(widget, QPointF(widget.chartLayout().plot.center()) - QPointF(20, 20),
         QPointF(widget.chartLayout().plot.center()) + QPointF(20, 20));
    EXPECT_EQ(zoomed.count(), 2);
    EXPECT_GT(c.left().minimum, zl.minimum);

    drag(widget, to, from); // dragging up and to the left undoes the zoom
    ASSERT_EQ(undone.count(), 1);
    EXPECT_FALSE(widget.isZoomed());
    EXPECT_FALSE(c.left().automatic);
    EXPECT_EQ(c.left().minimum, -4);
    EXPECT_EQ(c.left().maximum, 4);
    EXPECT_EQ(c.left().increment, 0.5);
    // Undo also brings back the automatic bottom axis and its increment of 1, undoing what the
    // slot changed.
    EXPECT_TRUE(c.bottom().automatic);
    EXPECT_EQ(c.bottom().increment, 1);
    const AxisLayout after = widget.chartLayout().axis(AxisId::Bottom);
    EXPECT_EQ(after.minimum, bottom.minimum);
    EXPECT_EQ(after.maximum, bottom.maximum);
}

TEST_F(ChartWidgetTest, ResizingLaysOutAgainAndTellsIt) {
    const double before = widget.chartLayout().plot.height();
    widget.resize(640, 300); // hidden: no resize event yet, the hit test must still see the new size
    // The height drops from 480 to 300, a 180-pixel loss, so the plot must lose more than 100.
    EXPECT_LT(widget.chartLayout().plot.height(), before - 100);
    widget.show();
    QSignalSpy resized(&widget, &ChartWidget::resized);
    // Once shown, a resize sends a resize event, so resized fires exactly once.
    widget.resize(640, 200);
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(widget.chartLayout().bounds, QRectF(0, 0, 640, 200));
}

TEST_F(ChartWidgetTest, AClickIsNoZoom) {
    QSignalSpy zoomed(&widget, &ChartWidget::zoomed);
    QSignalSpy clicked(&widget, &ChartWidget::pointClicked);
    const QPointF bar =
        barRect(widget.chartLayout(), widget.chart().series()[0], widget.chart().series()[0].points[4])
            .center();
    // A 2-pixel drag counts as a click on bar 4 rather than a zoom.
    drag(widget, bar, bar + QPointF(2, 2));
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_FALSE(widget.isZoomed());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), 4);
}

TEST_F(ChartWidgetTest, CrossHairShowsFromTheFifthMoveInsideThePlot) {
    widget.setCrossHairEnabled(true);
    const QRectF plot = widget.chartLayout().plot;
    // One move fewer than crossHairAfterMoves; the mouse cursor is already blank over the plot.
    for (int i = 1; i < ChartWidget::crossHairAfterMoves; ++i) {
        mouse(widget, QEvent::MouseMove, plot.center() + QPointF(i, 0));
        EXPECT_FALSE(widget.crossHairVisible()) << i;
        EXPECT_EQ(widget.cursor().shape(), Qt::BlankCursor);
    }
    const QPointF fifth = plot.center() + QPointF(10, 5);
    mouse(widget, QEvent::MouseMove, fifth);
    EXPECT_TRUE(widget.crossHairVisible());
    EXPECT_EQ(widget.crossHairPosition(), fifth);

    // A position 3 pixels left of and above the plot hides the cross hair and brings back the
    // arrow cursor.
    mouse(widget, QEvent::MouseMove, QPointF(plot.left() - 3, plot.top() - 3));
    EXPECT_FALSE(widget.crossHairVisible());
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    // Coming back starts counting again.
    mouse(widget, QEvent::MouseMove, plot.center());
    EXPECT_FALSE(widget.crossHairVisible());
}

TEST_F(ChartWidgetTest, CrossHairIsDrawnInThePaintedWidget) {
    widget.setCrossHairEnabled(true);
    const QRectF plot = widget.chartLayout().plot;
    // The half-pixel offsets keep the cross hair lines apart from the grid lines and bars, so a
    // change in a pixel can come only from them.
    const QPointF at(plot.left() + 7.5, plot.top() + 9.5); // off the grid lines and bars
    QImage without = widget.grab().toImage();
    // All moves go to the same position, so the count is of moves, not of distinct positions.
    for (int i = 0; i < ChartWidget::crossHairAfterMoves; ++i)
        mouse(widget, QEvent::MouseMove, at);
    QImage with = widget.grab().toImage();
    const int x = static_cast<int>(at.x()), y = static_cast<int>(at.y());
    const int farX = static_cast<int>(plot.right()) - 3;
    // Pixels far from the mouse, one on the horizontal line and one on the vertical line, show the
    // lines cross the whole plot.
    EXPECT_NE(with.pixel(farX, y), without.pixel(farX, y));
    EXPECT_NE(with.pixel(x, static_cast<int>(plot.bottom()) - 40),
              without.pixel(x, static_cast<int>(plot.bottom()) - 40));
}

} // namespace
} // namespace platform::chart
