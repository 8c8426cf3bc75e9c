#pragma once
// The designer's page on screen: draws the model's design page with its bands and the selection, and
// forwards the mouse (select, move, resize) and the keys (arrows move by one step, Shift and an arrow
// resizes, Delete deletes) to the model. It decides nothing itself.

#include "platform/report/ReportDesignerModel.h"

#include <QFont>
#include <QWidget>

class QPainter;

namespace platform::report {

// The design page as the canvas shows it, at pixelsPerMm, the band captions in captionFont: the bands
// stacked in print order with their captions in the left margin, what the report prints, the selection.
void paintDesign(QPainter& painter, const ReportDesignerModel& model, double pixelsPerMm,
                 const QFont& captionFont);

class ReportDesignerCanvas : public QWidget {
public:
    explicit ReportDesignerCanvas(ReportDesignerModel& model, QWidget* parent = nullptr);

    double pixelsPerMm() const { return pixelsPerMm_; }
    void setPixelsPerMm(double pixelsPerMm);
    void setCaptionFont(const QFont& font);
    // The model changed: the page's size and what it shows.
    void refresh();
    // A point of the widget in millimetres of the page.
    QPointF toPage(QPointF widgetPoint) const { return widgetPoint / pixelsPerMm_; }
    QPoint toWidget(QPointF pageMm) const { return (pageMm * pixelsPerMm_).toPoint(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReportDesignerModel& model_;
    double pixelsPerMm_ = 3.0;
    QFont captionFont_;
};

} // namespace platform::report
