#pragma once
// A chart on screen: draws its model, zooms with a rubber band, finds the bar or point under the mouse and
// draws a cross hair inside the plot area.
//
// Zoom: dragging with the left button from top left to bottom right zooms every axis to the dragged
// rectangle; dragging the other way (or undoZoom) goes back to the ranges from before the first zoom. The
// saved state covers each axis's range, automatic flag and increment, so a handler of zoomed() may change
// increments and an undo restores them.

#include "platform/chart/ChartLayout.h"
#include "platform/chart/ChartModel.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <optional>

namespace platform::chart {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    // Change the model through chart() and call chartChanged() to redraw.
    Chart& chart() { return chart_; }
    const Chart& chart() const { return chart_; }
    void setChart(const Chart& chart);
    void chartChanged();

    const ChartLayout& chartLayout() const;
    std::optional<Hit> hitTest(const QPointF& position) const;

    void zoomTo(const QRectF& area); // area in widget coordinates
    void undoZoom();
    bool isZoomed() const { return saved_.has_value(); }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }

    // The cross hair shows from the fifth mouse move inside the plot area on; the pointer hides meanwhile.
    void setCrossHairEnabled(bool enabled);
    bool crossHairVisible() const { return crossHairShown_; }
    QPointF crossHairPosition() const { return crossHair_; }
    static constexpr int crossHairAfterMoves = 5;

signals:
    void zoomed();
    void zoomUndone();
    // The bar or point under the mouse changed; series and point are -1 when there is none.
    void hoverChanged(int series, int point);
    void pointClicked(int series, int point);
    // After a new size is laid out (a view may then tie one axis's increment to another's).
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct AxisState {
        bool automatic = true;
        double minimum = 0.0, maximum = 0.0, increment = 0.0;
    };
    void invalidate();
    void trackCrossHair(const QPointF& position);
    void leavePlot();

    Chart chart_;
    mutable std::optional<ChartLayout> layout_;
    QPixmap cache_;
    bool cacheValid_ = false;
    std::optional<std::array<AxisState, AxisCount>> saved_;
    bool zoomEnabled_ = true;
    bool dragging_ = false;
    QPointF dragStart_, dragNow_;
    bool crossHairEnabled_ = false;
    bool insidePlot_ = false;
    int movesInside_ = 0;
    bool crossHairShown_ = false;
    QPointF crossHair_;
    Hit hover_;
};

} // namespace platform::chart
