// The pressure chart's zoom, axis and cross-hair rules on an offscreen chart widget.

#include "app/views/PressureChartRules.h"
#include "platform/chart/ChartWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks what installPressureChartRules adds to a ChartWidget shown offscreen. The right axis step
// is held at five times the left one, even after the left step changes. Zooming clears the bottom
// axis step, and undoing the zoom restores both that step and the range. The cross-hair appears
// only from the fifth mouse move inside the plot, and the cursor is blanked.
TEST(PressureChartRules, ZoomFreesTheAngleStepAndUndoGivesItBack) {
    platform::chart::ChartWidget w;
    platform::chart::Chart& c = w.chart();
    c.addSeries(platform::chart::SeriesKind::Line, "Cyl 1").addXY(-180, 10);
    c.series().front().addXY(180, 120);
    c.bottom().setRange(-180, 180);
    c.bottom().increment = 30;
    c.left().setRange(0, 150);
    c.left().increment = 10;
    qvnw::installPressureChartRules(w);
    w.resize(500, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // With the left step at 10, the right step is 50 as soon as the rules are installed and the
    // widget is shown.
    EXPECT_EQ(c.right().increment, 50.0); // five times the left axis

    const QRectF plot = w.chartLayout().plot;
    // An 80 by 80 pixel box around the plot centre zooms in on both axes.
    w.zoomTo(QRectF(plot.center() - QPointF(40, 40), plot.center() + QPointF(40, 40)));
    EXPECT_TRUE(w.isZoomed());
    EXPECT_EQ(c.bottom().increment, 0.0);
    w.undoZoom();
    EXPECT_EQ(c.bottom().increment, 30.0);
    // Undoing the zoom restores the range as well as the step, so -180 is back at the bottom axis'
    // minimum.
    EXPECT_EQ(c.bottom().minimum, -180.0);

    c.left().increment = 20;
    // The right step is worked out again on this resize, from the new left step: 5 × 20 = 100.
    w.resize(520, 400);
    EXPECT_EQ(c.right().increment, 100.0);
}

TEST(PressureChartRules, CrossHairFromTheFifthMoveInsideThePlot) {
    platform::chart::ChartWidget w;
    qvnw::installPressureChartRules(w);
    w.resize(400, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint inside = w.chartLayout().plot.center().toPoint();
    for (int i = 1; i <= 5; ++i) {
        // Each move lands one pixel further right, so every event is a real move and all of them
        // stay inside the plot.
        const QPointF at = inside + QPointF(i, 0);
        QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        EXPECT_EQ(w.crossHairVisible(), i >= 5) << i;
    }
    // While the cross-hair shows, the mouse cursor is hidden.
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);
}

} // namespace
