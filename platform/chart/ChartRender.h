#pragma once
// Draws a chart model into any rectangle of any paint device: a widget, an image, a printer page, a PDF.
// Sizes (pens, points, gaps) follow the device's resolution, so a printed chart looks like the screen's.

#include "platform/chart/ChartLayout.h"
#include "platform/chart/ChartModel.h"

#include <QPolygonF>
#include <QRectF>

#include <vector>

class QPainter;

namespace platform::chart {

void render(QPainter& painter, const Chart& chart, const QRectF& rect);
// As render, with a layout made for this painter's device and rect (the widget keeps one for the mouse).
void render(QPainter& painter, const Chart& chart, const ChartLayout& layout);

// A line's points in device coordinates, one polygon per stretch between gaps: a point whose x or y is not
// a finite number (NaN: a value nobody could give) breaks the line there. Runs of points that fall into one
// pixel column are reduced to their first, lowest, highest and last point: the drawn line is the same, the
// work is bounded by the plot's width for sorted data (x order is not required; unsorted data merely merges
// less).
std::vector<QPolygonF> lineRuns(const ChartLayout& layout, const Series& series);
// The stretches of lineRuns one after the other (for a line without gaps, its one polygon).
QPolygonF linePolygon(const ChartLayout& layout, const Series& series);

} // namespace platform::chart
