/*
 * Paints a chart model onto a QPainter using a ChartLayout that is computed elsewhere. render
 * fills the backgrounds and then draws, in this order, the grid, the series clipped to the plot,
 * the plot frame, the axes, the title and the legend, so each later element lies over the earlier
 * ones. Line series go through lineRuns, which splits the points at non-finite values. When a
 * stretch has more than four points per pixel column of plot width, lineRuns collapses each column
 * to at most four points. PixelMap and PointWriter serve that path, and every pen width, gap and
 * symbol size is multiplied by layout.scale.
 */
#include "platform/chart/ChartRender.h"

#include "platform/chart/ChartMetrics.h"
#include "platform/rtl/VectorState.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::chart {

namespace {

using namespace metrics;

// Whether a one-pixel line drawn on this painter covers exactly the pixel columns and rows its device
// coordinates fall in (what Qt's raster engine does with aliased lines), so a one-pixel rectangle there
// is the same line.
bool linesArePixelRuns(const QPainter& p, double penWidth) {
    // Only a pure translation by whole device pixels qualifies; any scaling, rotation or
    // fractional offset would put the line's pixels somewhere other than the floored coordinates
    // drawGrid uses.
    const QTransform& t = p.deviceTransform();
    return penWidth == 1.0 && !p.testRenderHint(QPainter::Antialiasing) && p.paintEngine() &&
           p.paintEngine()->type() == QPaintEngine::Raster && t.type() <= QTransform::TxTranslate &&
           t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

void drawGrid(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    const QRectF& plot = layout.plot;
    // Qt draws a vertical line a span per pixel: as rectangles, the grid of a large chart costs a fifth.
    const bool rectangles = linesArePixelRuns(p, layout.scale);
    // Floors a coordinate to the pixel containing it, e.g. 10.7 to 10; a QRect built from two
    // QPoints includes both corners, so each rectangle below is one pixel thick.
    const auto pixel = [](double v) { return int(std::floor(v)); };
    for (const auto& a : layout.axes) {
        const Axis& axis = chart.axis(a.id);
        if (!a.shown || !axis.grid)
            continue;
        p.setPen(QPen(axis.gridColour, layout.scale, Qt::SolidLine));
        for (const auto& t : a.ticks) {
            // Left and right axes have their ticks along y, so their grid lines run horizontally
            // across the plot; bottom and top axes give vertical lines.
            if (rectangles && isVertical(a.id))
                p.fillRect(QRect(QPoint(pixel(plot.left()), pixel(t.position)),
                                 QPoint(pixel(plot.right()), pixel(t.position))),
                           axis.gridColour);
            else if (rectangles)
                p.fillRect(QRect(QPoint(pixel(t.position), pixel(plot.top())),
                                 QPoint(pixel(t.position), pixel(plot.bottom()))),
                           axis.gridColour);
            else if (isVertical(a.id))
                p.drawLine(QPointF(plot.left(), t.position), QPointF(plot.right(), t.position));
            else
                p.drawLine(QPointF(t.position, plot.top()), QPointF(t.position, plot.bottom()));
        }
    }
}

void drawPointer(QPainter& p, const Series& s, const QPointF& c, const QColor& colour, double scale) {
    // w and h are half sizes: pointWidth 6 at scale 2 gives w = 6 and a 12-unit-wide box centred
    // on c.
    const double w = s.pointWidth * scale / 2, h = s.pointHeight * scale / 2;
    const QRectF r(c.x() - w, c.y() - h, 2 * w, 2 * h);
    // Crosses have no area to fill, so their lines take the point colour; the filled shapes get a
    // black outline with the colour as brush.
    p.setPen(QPen(s.pointStyle == PointStyle::DiagonalCross || s.pointStyle == PointStyle::Cross ? colour
                                                                                                 : Qt::black,
                  scale));
    p.setBrush(colour);
    switch (s.pointStyle) {
    case PointStyle::Rectangle:
        p.drawRect(r);
        break;
    case PointStyle::Circle:
        p.drawEllipse(r);
        break;
    case PointStyle::DiagonalCross:
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case PointStyle::Cross:
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        break;
    case PointStyle::Triangle:
        p.drawPolygon(QPolygonF({QPointF(c.x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    }
}

QPen seriesPen(const Series& s, double scale) {
    // The width is at least one unit before scaling, so a penWidth of 0 or 0.5 still draws 1 *
    // scale wide; flat caps and bevel joins keep the stroke from reaching past the points.
    QPen pen(s.colour, std::max(1.0, s.penWidth) * scale, s.penStyle);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

void drawBars(QPainter& p, const Chart& chart, const ChartLayout& layout, const Series& s) {
    p.setPen(QPen(Qt::black, layout.scale));
    for (const auto& point : s.points) {
        const QRectF r = barRect(layout, s, point);
        p.setBrush(point.colour.isValid() ? point.colour : s.colour);
        p.drawRect(r);
    }
    if (!s.showMarks)
        return;
    const Axis& axis = chart.axis(s.verticalAxis);
    // Marks use the vertical axis's label font and number format, measured on the painter's device
    // so that the widths match the drawn text.
    const QFontMetricsF fm(axis.labelFont, p.device());
    p.setFont(axis.labelFont);
    p.setPen(Qt::black);
    // Marks that would run into the last one drawn are left out, as crowded axis labels are.
    QRectF last;
    for (const auto& point : s.points) {
        const QRectF r = barRect(layout, s, point);
        const QString text = axisNumberText(axis, point.y);
        const double w = fm.horizontalAdvance(text);
        // y is the text baseline: above the bar top for values of zero or more, lifted by the
        // descent so the text clears the gap; below the bar bottom for negative values, dropped by
        // the ascent.
        const double y = point.y >= 0 ? r.top() - textGap * layout.scale - fm.descent()
                                      : r.bottom() + textGap * layout.scale + fm.ascent();
        const QRectF box(r.center().x() - w / 2, y - fm.ascent(), w, fm.height());
        // A mark is compared only with the last one drawn, not with every earlier one; last starts
        // null, so the first mark is always drawn.
        if (!last.isNull() && box.intersects(last))
            continue;
        p.drawText(QPointF(box.left(), y), text);
        last = box;
    }
}

void drawSeries(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    p.save();
    // The clip reaches one unit past the right and bottom edges, so points mapped exactly onto
    // those edges still draw their pixels.
    p.setClipRect(layout.plot.adjusted(0, 0, 1, 1));
    for (const auto& s : chart.series()) {
        if (!s.visible || s.points.empty())
            continue;
        switch (s.kind) {
        case SeriesKind::Line:
        case SeriesKind::FastLine:
            p.setPen(seriesPen(s, layout.scale));
            p.setBrush(Qt::NoBrush);
            // Each run is drawn on its own, so a gap in the data stays a gap on screen.
            for (const QPolygonF& run : lineRuns(layout, s))
                p.drawPolyline(run);
            break;
        case SeriesKind::Bar:
            drawBars(p, chart, layout, s);
            break;
        case SeriesKind::Point:
            for (const auto& point : s.points)
                drawPointer(p, s, layout.map(s, point.x, point.y),
                            point.colour.isValid() ? point.colour : s.colour, layout.scale);
            break;
        }
    }
    p.restore();
}

void drawAxis(QPainter& p, const Chart& chart, const ChartLayout& layout, const AxisLayout& a) {
    const Axis& axis = chart.axis(a.id);
    if (!a.shown)
        return;
    const QRectF& plot = layout.plot;
    const double s = layout.scale;
    const QFontMetricsF fm(axis.labelFont, p.device());
    p.setFont(axis.labelFont);
    p.setPen(QPen(axis.axisColour, s));
    // Ticks point away from the plot: -1 for the left and top axes, +1 for the right and bottom ones.
    const double outward = (a.id == AxisId::Left || a.id == AxisId::Top) ? -1.0 : 1.0;
    // The plot border this axis sits on; ticks start there and labels are placed from it.
    const double edge = a.id == AxisId::Left    ? plot.left()
                        : a.id == AxisId::Right ? plot.right()
                        : a.id == AxisId::Top   ? plot.top()
                                                : plot.bottom();
    auto tick = [&](double pos, double length) {
        if (isVertical(a.id))
            p.drawLine(QPointF(edge, pos), QPointF(edge + outward * length, pos));
        else
            p.drawLine(QPointF(pos, edge), QPointF(pos, edge + outward * length));
    };
    for (double m : a.minorTicks)
        tick(m, minorTickLength * s);
    for (const auto& t : a.ticks)
        tick(t.position, tickLength * s);
    if (axis.labels) {
        const double offset = (tickLength + textGap) * s;
        for (const auto& t : a.ticks) {
            const double w = fm.horizontalAdvance(t.label);
            QPointF at;
            switch (a.id) {
            case AxisId::Left:
                // Baseline at position + (ascent - descent) / 2 centres the glyph box on the tick;
                // left labels are shifted by their full width, so they end at the offset.
                at = QPointF(edge - offset - w, t.position + (fm.ascent() - fm.descent()) / 2);
                break;
            case AxisId::Right:
                at = QPointF(edge + offset, t.position + (fm.ascent() - fm.descent()) / 2);
                break;
            case AxisId::Bottom:
                // Bottom labels hang below by their ascent and top labels sit above by their
                // descent, so both keep the same offset gap from the plot edge.
                at = QPointF(t.position - w / 2, edge + offset + fm.ascent());
                break;
            case AxisId::Top:
                at = QPointF(t.position - w / 2, edge - offset - fm.descent());
                break;
            }
            p.drawText(at, t.label);
        }
    }
    // The title is drawn only when the layout reserved an area for it.
    if (!axis.title.isEmpty() && !a.titleArea.isEmpty()) {
        p.setFont(a.titleFont);
        const QRectF r = a.titleArea;
        if (isVertical(a.id)) {
            p.save();
            // Rotating about the area's centre turns the text to run along the area's height, so
            // the drawing rectangle swaps width and height; the left title reads upwards, the
            // right one downwards.
            p.translate(r.center());
            p.rotate(a.id == AxisId::Left ? -90 : 90);
            p.drawText(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), Qt::AlignCenter,
                       axis.title);
            p.restore();
        } else {
            p.drawText(r, Qt::AlignCenter, axis.title);
        }
    }
}

void drawLegend(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    // The layout decides which series have entries; an empty list means no legend box at all.
    if (layout.legendEntries.empty())
        return;
    const double s = layout.scale;
    p.setPen(QPen(Qt::black, s));
    p.setBrush(Qt::white);
    p.drawRect(layout.legendArea);
    p.setFont(chart.legend.font);
    const QFontMetricsF fm(chart.legend.font, p.device());
    for (const auto& e : layout.legendEntries) {
        // The entry's series is an unchecked index into this chart's series, so the layout must
        // come from the same chart.
        const Series& sr = chart.series()[static_cast<std::size_t>(e.series)];
        const QRectF symbol(e.rect.left(), e.rect.top(), legendSymbol * s, e.rect.height());
        const double cy = symbol.center().y();
        switch (sr.kind) {
        case SeriesKind::Line:
        case SeriesKind::FastLine:
            p.setPen(seriesPen(sr, s));
            p.drawLine(QPointF(symbol.left(), cy), QPointF(symbol.right(), cy));
            break;
        case SeriesKind::Bar:
            p.setPen(QPen(Qt::black, s));
            p.setBrush(sr.colour);
            // The bar symbol is a box inset 2 units on each side and 8 units tall, centred on the
            // entry's line.
            p.drawRect(QRectF(symbol.left() + 2 * s, cy - 4 * s, symbol.width() - 4 * s, 8 * s));
            break;
        case SeriesKind::Point:
            drawPointer(p, sr, symbol.center(), sr.colour, s);
            break;
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(symbol.right() + textGap * s, cy + (fm.ascent() - fm.descent()) / 2), e.text);
    }
}

void drawTitle(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    if (layout.titleArea.isEmpty())
        return;
    p.setFont(layout.titleFont);
    p.setPen(chart.title.colour);
    const QFontMetricsF fm(layout.titleFont, p.device());
    double y = layout.titleArea.top();
    // Each title line takes one font height and is centred across the title area's width.
    for (const auto& line : chart.title.lines) {
        p.drawText(QRectF(layout.titleArea.left(), y, layout.titleArea.width(), fm.height()), Qt::AlignCenter,
                   line);
        y += fm.height();
    }
}

} // namespace

namespace {

// An axis's mapping of values to pixels as AxisLayout::toPixel computes it, the same doubles for the same
// values, without a call per point for a linear axis.
class PixelMap {
public:
    // Holds a reference to the axis layout, which must outlive the map. Linear example: minimum 0,
    // maximum 100, start 50, end 450 maps 25 to 50 + 0.25 * 400 = 150.
    explicit PixelMap(const AxisLayout& axis)
        : axis_(axis), minimum_(axis.minimum), span_(axis.maximum - axis.minimum), start_(axis.start),
          length_(axis.end - axis.start) {}
    double operator()(double value) const {
        // Logarithmic axes go through the layout's own conversion each time.
        if (axis_.logarithmic)
            return axis_.toPixel(value);
        return start_ + (value - minimum_) / span_ * length_;
    }

private:
    const AxisLayout& axis_;
    double minimum_, span_, start_, length_;
};

} // namespace

namespace {

// Points written straight into a polygon's storage: appending through QList costs a call per point.
class PointWriter {
public:
    // The polygon is sized ahead (at least 16 points) and written through a raw pointer; finish()
    // must be called to cut it to the points actually added.
    PointWriter(QPolygonF& out, qsizetype expected) : out_(out) {
        out_.resize(std::max<qsizetype>(expected, 16));
        next_ = out_.data();
        end_ = next_ + out_.size();
    }
    void add(double x, double y) {
        // When the storage is full, grow doubles its size.
        if (next_ == end_)
            grow();
        *next_++ = QPointF(x, y);
    }
    void finish() { out_.resize(next_ - out_.data()); }

private:
    void grow() {
        // resize may move the storage, so the write position is rebuilt from its offset rather
        // than kept as a pointer.
        const qsizetype used = next_ - out_.data();
        out_.resize(2 * out_.size());
        next_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    QPolygonF& out_;
    QPointF* next_ = nullptr;
    QPointF* end_ = nullptr;
};

} // namespace

namespace {

using PointIt = std::vector<DataPoint>::const_iterator;

bool isGap(const DataPoint& pt) {
    return !std::isfinite(pt.x) || !std::isfinite(pt.y);
}

// The points [from, to), none of them a gap, in device coordinates.
QPolygonF runPolygon(const ChartLayout& layout, const Series& series, PointIt from, PointIt to) {
    QPolygonF out;
    const PixelMap toX(layout.axis(series.horizontalAxis)), toY(layout.axis(series.verticalAxis));
    const auto count = to - from;
    // Reduction starts above four points per pixel column of plot width: a 500-pixel-wide plot
    // reduces a stretch of more than 2000 points. max(1, width) keeps a zero-width plot from
    // reducing everything.
    const bool reduce = double(count) > 4.0 * std::max(1.0, layout.plot.width());
    if (!reduce) {
        PointWriter write(out, qsizetype(count));
        for (auto pt = from; pt != to; ++pt)
            write.add(toX(pt->x), toY(pt->y));
        write.finish();
        return out;
    }
    // The expected four points per column plus slack; unsorted data that opens more column groups
    // just makes the writer grow.
    PointWriter write(out, qsizetype(4.0 * layout.plot.width() + 8));
    // Per pixel column: its first point, its lowest and highest in the order they came, its last point.
    bool open = false;
    double column = 0, x0 = 0, firstY = 0, lowY = 0, highY = 0, lastX = 0, lastY = 0;
    bool lowFirst = true; // the lowest point came before the highest
    // Writes first, then low and high in the order they came, all at the column's first x, then
    // the last point at its own x, skipping repeats. Example ys 10, 5, 20, 12: 5 sets lowFirst
    // false, 20 sets it true, giving 10, 5, 20, 12.
    auto flush = [&] {
        write.add(x0, firstY);
        const double second = lowFirst ? lowY : highY;
        const double third = lowFirst ? highY : lowY;
        if (second != firstY)
            write.add(x0, second);
        if (third != second)
            write.add(x0, third);
        // The last point is skipped only if it is the same point as the third one written.
        if (lastY != third || lastX != x0)
            write.add(lastX, lastY);
    };
    for (auto pt = from; pt != to; ++pt) {
        const double x = toX(pt->x), y = toY(pt->y);
        const double col = std::floor(x);
        // Points stay in the open group while floor(x) is unchanged; returning to an earlier
        // column opens a new group instead of merging.
        if (open && col == column) {
            if (y < lowY) {
                lowY = y;
                lowFirst = false;
            }
            if (y > highY) {
                highY = y;
                lowFirst = true;
            }
            lastX = x;
            lastY = y;
            continue;
        }
        if (open)
            flush();
        open = true;
        column = col;
        x0 = lastX = x;
        firstY = lowY = highY = lastY = y;
        lowFirst = true;
    }
    if (open)
        flush();
    write.finish();
    return out;
}

} // namespace

std::vector<QPolygonF> lineRuns(const ChartLayout& layout, const Series& series) {
    // Drawing before this (fills, grid) may have left the vector registers slow for the loops below.
    platform::rtl::clearUpperVectorState();
    std::vector<QPolygonF> runs;
    const auto& pts = series.points;
    // Each pass skips leading gaps, then takes points up to the next gap as one run. Example: y
    // values 1, NaN, 3, 4 give runs [1] and [3, 4]; when only gaps remain, from reaches end and
    // the loop stops.
    for (auto from = pts.begin(); from != pts.end();) {
        from = std::find_if_not(from, pts.end(), isGap);
        const auto to = std::find_if(from, pts.end(), isGap);
        if (from != to)
            runs.push_back(runPolygon(layout, series, from, to));
        from = to;
    }
    return runs;
}

QPolygonF linePolygon(const ChartLayout& layout, const Series& series) {
    QPolygonF out;
    // Joining the runs drops the breaks: a polyline through this polygon connects one run's end to
    // the next run's start.
    for (const QPolygonF& run : lineRuns(layout, series))
        out += run;
    return out;
}

void render(QPainter& painter, const Chart& chart, const ChartLayout& layout) {
    painter.save();
    // Antialiasing off is one condition drawGrid needs for its rectangle path; restore() puts the
    // caller's hint back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(layout.bounds, chart.background);
    // The plot is filled separately only when its colour differs from the chart background.
    if (chart.plotBackground != chart.background)
        painter.fillRect(layout.plot, chart.plotBackground);
    // Qt's fills may leave the vector registers slow for the line drawing that follows.
    platform::rtl::clearUpperVectorState();
    drawGrid(painter, chart, layout);
    drawSeries(painter, chart, layout);
    painter.setPen(QPen(Qt::black, layout.scale));
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn after the series, so it covers lines that reach the border, and before
    // the axes, whose ticks start at its edges.
    painter.drawRect(layout.plot);
    for (const auto& a : layout.axes)
        drawAxis(painter, chart, layout, a);
    drawTitle(painter, chart, layout);
    drawLegend(painter, chart, layout);
    painter.restore();
}

void render(QPainter& painter, const Chart& chart, const QRectF& rect) {
    // Builds a new layout on every call; callers that paint repeatedly can keep one and use the
    // other overload.
    render(painter, chart, layoutChart(chart, rect, painter.device()));
}

} // namespace platform::chart
