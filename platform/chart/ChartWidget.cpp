/*
 * Shows its own copy of a Chart. paintEvent renders the chart into a pixmap and reuses it until
 * invalidate() runs or the widget size or device pixel ratio changes, then draws the rubber band
 * and cross hair over it. chartLayout builds the layout lazily and keeps it until invalidate() or
 * a size change; hit tests, zoom and the cross hair all read it. Zooming writes fixed ranges into
 * chart_'s axes and keeps the state from before the first zoom in saved_, which undoZoom restores.
 */
#include "platform/chart/ChartWidget.h"

#include "platform/chart/ChartRender.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::chart {

namespace {
constexpr double minimumZoomDrag = 4.0; // a smaller drag is a click
}

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartWidget::setChart(const Chart& chart) {
    chart_ = chart;
    // Saved pre-zoom ranges belonged to the previous chart, so they are dropped and isZoomed()
    // becomes false.
    saved_.reset();
    invalidate();
}

void ChartWidget::chartChanged() {
    invalidate();
}

void ChartWidget::invalidate() {
    // Any model or size change drops both the layout and the pixmap; the next paint rebuilds them.
    layout_.reset();
    cacheValid_ = false;
    update();
}

const ChartLayout& ChartWidget::chartLayout() const {
    // A hidden widget gets its resize event only when shown: the size itself tells whether to lay out.
    if (!layout_ || layout_->bounds != QRectF(rect()))
        layout_ = layoutChart(chart_, QRectF(rect()), this);
    return *layout_;
}

std::optional<Hit> ChartWidget::hitTest(const QPointF& position) const {
    return platform::chart::hitTest(chart_, chartLayout(), position);
}

void ChartWidget::zoomTo(const QRectF& area) {
    const ChartLayout& layout = chartLayout();
    // The drag is clipped to the plot; a drag that lies wholly outside the plot changes nothing.
    const QRectF r = area.normalized().intersected(layout.plot);
    if (r.isEmpty())
        return;
    std::array<AxisState, AxisCount> before;
    std::array<std::pair<double, double>, AxisCount> ranges;
    for (int i = 0; i < AxisCount; ++i) {
        const auto id = static_cast<AxisId>(i);
        const Axis& a = chart_.axis(id);
        before[static_cast<std::size_t>(i)] = {a.automatic, a.minimum, a.maximum, a.increment};
        const AxisLayout& al = layout.axis(id);
        // Each axis gets its two values back from the pixel edges: bottom then top for vertical
        // axes, left then right for horizontal ones.
        const double p1 = isVertical(id) ? r.bottom() : r.left();
        const double p2 = isVertical(id) ? r.top() : r.right();
        ranges[static_cast<std::size_t>(i)] = {al.fromPixel(p1), al.fromPixel(p2)};
    }
    // Only the first zoom saves state, so after several nested zooms one undo goes all the way
    // back.
    if (!saved_)
        saved_ = before;
    // All four axes get fixed ranges, hidden ones included.
    for (int i = 0; i < AxisCount; ++i)
        chart_.axis(static_cast<AxisId>(i))
            .setRange(ranges[static_cast<std::size_t>(i)].first, ranges[static_cast<std::size_t>(i)].second);
    invalidate();
    emit zoomed();
}

void ChartWidget::undoZoom() {
    if (!saved_)
        return;
    for (int i = 0; i < AxisCount; ++i) {
        Axis& a = chart_.axis(static_cast<AxisId>(i));
        const AxisState& s = (*saved_)[static_cast<std::size_t>(i)];
        a.automatic = s.automatic;
        a.minimum = s.minimum;
        a.maximum = s.maximum;
        a.increment = s.increment;
    }
    saved_.reset();
    invalidate();
    emit zoomUndone();
}

void ChartWidget::setCrossHairEnabled(bool enabled) {
    crossHairEnabled_ = enabled;
    if (!enabled)
        leavePlot();
}

void ChartWidget::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: a 400x300 widget at ratio 2 gets 800x600, and setting
    // the ratio lets rendering use widget coordinates.
    if (!cacheValid_ || cache_.size() != size() * ratio) {
        cache_ = QPixmap(size() * ratio);
        cache_.setDevicePixelRatio(ratio);
        QPainter p(&cache_);
        platform::chart::render(p, chart_, chartLayout());
        cacheValid_ = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
    if (dragging_) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(dragStart_, dragNow_).normalized());
    }
    if (crossHairShown_) {
        // Exclusive-or keeps the lines visible on any colour underneath.
        const QRectF plot = chartLayout().plot;
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::yellow, 1));
        p.drawLine(QPointF(plot.left(), crossHair_.y()), QPointF(plot.right(), crossHair_.y()));
        p.drawLine(QPointF(crossHair_.x(), plot.top()), QPointF(crossHair_.x(), plot.bottom()));
    }
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
    invalidate();
    QWidget::resizeEvent(event);
    emit resized();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press both reports a hit and starts a possible zoom drag.
    if (const auto hit = hitTest(event->position()))
        emit pointClicked(hit->series, hit->point);
    if (zoomEnabled_) {
        dragging_ = true;
        dragStart_ = dragNow_ = event->position();
    }
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (dragging_) {
        dragNow_ = pos;
        update();
    }
    trackCrossHair(pos);
    // A miss becomes a default Hit, and the signal fires only when the series or point differs
    // from the last one reported.
    const Hit hit = hitTest(pos).value_or(Hit{});
    if (hit.series != hover_.series || hit.point != hover_.point) {
        hover_ = hit;
        emit hoverChanged(hit.series, hit.point);
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    const QPointF end = event->position();
    const QPointF d = end - dragStart_;
    // Under 4 units in both directions counts as a click: the band is removed and the zoom is
    // unchanged.
    if (std::abs(d.x()) < minimumZoomDrag && std::abs(d.y()) < minimumZoomDrag) {
        update();
        return;
    }
    // Only a drag down and to the right zooms; any other direction undoes the zoom.
    if (d.x() > 0 && d.y() > 0)
        zoomTo(QRectF(dragStart_, end));
    else
        undoZoom();
    update();
}

void ChartWidget::leaveEvent(QEvent* event) {
    leavePlot();
    if (hover_.series != -1) {
        hover_ = Hit{};
        emit hoverChanged(-1, -1);
    }
    QWidget::leaveEvent(event);
}

void ChartWidget::trackCrossHair(const QPointF& position) {
    if (!crossHairEnabled_)
        return;
    if (!chartLayout().plot.contains(position)) {
        leavePlot();
        return;
    }
    if (!insidePlot_) {
        insidePlot_ = true;
        setCursor(Qt::BlankCursor);
    }
    // The counter resets only in leavePlot, so from the fifth move inside on, every move shows the
    // cross hair at the pointer.
    if (++movesInside_ >= crossHairAfterMoves) {
        crossHairShown_ = true;
        crossHair_ = position;
        update();
    }
}

void ChartWidget::leavePlot() {
    // Doing nothing when the pointer is not inside lets setCrossHairEnabled(false) call this at
    // any time.
    if (!insidePlot_)
        return;
    insidePlot_ = false;
    movesInside_ = 0;
    unsetCursor();
    if (crossHairShown_) {
        crossHairShown_ = false;
        update();
    }
}

} // namespace platform::chart
