#pragma once
// Qt's bare QPainter::drawPolyline of a chart's lines, already mapped to device coordinates and with each
// series' own pen (width and style): the lower bound a chart benchmark compares with (no axes, labels,
// legend or mapping).

#include "platform/chart/ChartLayout.h"
#include "platform/chart/ChartModel.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ventrix::bench {

inline void drawChartPolylines(benchmark::State& state, const platform::chart::Chart& chart, QImage& image) {
    QPainter setup(&image);
    const platform::chart::ChartLayout layout =
        platform::chart::layoutChart(chart, QRectF(0, 0, image.width(), image.height()), &image);
    setup.end();
    std::vector<std::pair<QPen, QPolygonF>> lines;
    for (const auto& s : chart.series()) {
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(s.points.size()));
        for (const auto& pt : s.points)
            poly.append(layout.map(s, pt.x, pt.y));
        QPen pen(s.colour, std::max(1.0, s.penWidth), s.penStyle);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::BevelJoin);
        lines.emplace_back(pen, std::move(poly));
    }
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setClipRect(layout.plot);
        for (const auto& [pen, poly] : lines) {
            p.setPen(pen);
            p.drawPolyline(poly);
        }
        p.end();
        benchmark::ClobberMemory();
    }
}

} // namespace ventrix::bench
