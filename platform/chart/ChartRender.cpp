#include "platform/chart/ChartRender.h"

#include "platform/chart/ChartMetrics.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace platform::chart {

namespace {

using namespace metrics;

void drawGrid(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    const QRectF& plot = layout.plot;
    for (const auto& a : layout.axes) {
        const Axis& axis = chart.axis(a.id);
        if (!a.shown || !axis.grid)
            continue;
        p.setPen(QPen(axis.gridColour, layout.scale, Qt::SolidLine));
        for (const auto& t : a.ticks) {
            if (isVertical(a.id))
                p.drawLine(QPointF(plot.left(), t.position), QPointF(plot.right(), t.position));
            else
                p.drawLine(QPointF(t.position, plot.top()), QPointF(t.position, plot.bottom()));
        }
    }
}

void drawPointer(QPainter& p, const Series& s, const QPointF& c, const QColor& colour, double scale) {
    const double w = s.pointWidth * scale / 2, h = s.pointHeight * scale / 2;
    const QRectF r(c.x() - w, c.y() - h, 2 * w, 2 * h);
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
    const QFontMetricsF fm(axis.labelFont, p.device());
    p.setFont(axis.labelFont);
    p.setPen(Qt::black);
    // Marks that would run into the last one drawn are left out, as crowded axis labels are.
    QRectF last;
    for (const auto& point : s.points) {
        const QRectF r = barRect(layout, s, point);
        const QString text = axisNumberText(axis, point.y);
        const double w = fm.horizontalAdvance(text);
        const double y = point.y >= 0 ? r.top() - textGap * layout.scale - fm.descent()
                                      : r.bottom() + textGap * layout.scale + fm.ascent();
        const QRectF box(r.center().x() - w / 2, y - fm.ascent(), w, fm.height());
        if (!last.isNull() && box.intersects(last))
            continue;
        p.drawText(QPointF(box.left(), y), text);
        last = box;
    }
}

void drawSeries(QPainter& p, const Chart& chart, const ChartLayout& layout) {
    p.save();
    p.setClipRect(layout.plot.adjusted(0, 0, 1, 1));
    for (const auto& s : chart.series()) {
        if (!s.visible || s.points.empty())
            continue;
        switch (s.kind) {
        case SeriesKind::Line:
        case SeriesKind::FastLine:
            p.setPen(seriesPen(s, layout.scale));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(linePolygon(layout, s));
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
                at = QPointF(edge - offset - w, t.position + (fm.ascent() - fm.descent()) / 2);
                break;
            case AxisId::Right:
                at = QPointF(edge + offset, t.position + (fm.ascent() - fm.descent()) / 2);
                break;
            case AxisId::Bottom:
                at = QPointF(t.position - w / 2, edge + offset + fm.ascent());
                break;
            case AxisId::Top:
                at = QPointF(t.position - w / 2, edge - offset - fm.descent());
                break;
            }
            p.drawText(at, t.label);
        }
    }
    if (!axis.title.isEmpty() && !a.titleArea.isEmpty()) {
        p.setFont(a.titleFont);
        const QRectF r = a.titleArea;
        if (isVertical(a.id)) {
            p.save();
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
    if (layout.legendEntries.empty())
        return;
    const double s = layout.scale;
    p.setPen(QPen(Qt::black, s));
    p.setBrush(Qt::white);
    p.drawRect(layout.legendArea);
    p.setFont(chart.legend.font);
    const QFontMetricsF fm(chart.legend.font, p.device());
    for (const auto& e : layout.legendEntries) {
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
    for (const auto& line : chart.title.lines) {
        p.drawText(QRectF(layout.titleArea.left(), y, layout.titleArea.width(), fm.height()), Qt::AlignCenter,
                   line);
        y += fm.height();
    }
}

} // namespace

QPolygonF linePolygon(const ChartLayout& layout, const Series& series) {
    QPolygonF out;
    const auto& pts = series.points;
    const bool reduce = double(pts.size()) > 4.0 * std::max(1.0, layout.plot.width());
    if (!reduce) {
        out.reserve(static_cast<qsizetype>(pts.size()));
        for (const auto& pt : pts)
            if (std::isfinite(pt.x) && std::isfinite(pt.y))
                out.append(layout.map(series, pt.x, pt.y));
        return out;
    }
    out.reserve(static_cast<qsizetype>(4.0 * layout.plot.width() + 8));
    const AxisLayout& h = layout.axis(series.horizontalAxis);
    const AxisLayout& v = layout.axis(series.verticalAxis);
    bool open = false;
    double column = 0, x0 = 0, firstY = 0, lowY = 0, highY = 0, lastX = 0, lastY = 0;
    auto flush = [&] {
        out.append(QPointF(x0, firstY));
        if (lowY != firstY)
            out.append(QPointF(x0, lowY));
        if (highY != lowY)
            out.append(QPointF(x0, highY));
        if (lastY != highY || lastX != x0)
            out.append(QPointF(lastX, lastY));
    };
    for (const auto& pt : pts) {
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            continue;
        const double x = h.toPixel(pt.x), y = v.toPixel(pt.y);
        const double col = std::floor(x);
        if (open && col == column) {
            lowY = std::min(lowY, y);
            highY = std::max(highY, y);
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
    }
    if (open)
        flush();
    return out;
}

void render(QPainter& painter, const Chart& chart, const ChartLayout& layout) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(layout.bounds, chart.background);
    painter.fillRect(layout.plot, chart.plotBackground);
    drawGrid(painter, chart, layout);
    drawSeries(painter, chart, layout);
    painter.setPen(QPen(Qt::black, layout.scale));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.plot);
    for (const auto& a : layout.axes)
        drawAxis(painter, chart, layout, a);
    drawTitle(painter, chart, layout);
    drawLegend(painter, chart, layout);
    painter.restore();
}

void render(QPainter& painter, const Chart& chart, const QRectF& rect) {
    render(painter, chart, layoutChart(chart, rect, painter.device()));
}

} // namespace platform::chart
