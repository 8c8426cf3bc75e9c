/*
 * Draws the template being designed and turns mouse and key input into model edits. paintDesign
 * paints, in order, a white page, each band's highlight, bottom rule and caption, the dotted body
 * frame, the design page's content through drawPage, and the selected element's outline, all
 * scaled by k pixels per millimetre. The canvas widget keeps its size at the page size times that
 * scale and forwards presses, drags, releases and keys to the model.
 */
#include "platform/report/ReportDesignerCanvas.h"

#include "platform/report/ReportRender.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace platform::report {

namespace {

// Scales corner and size alike, so 10 mm at 3 px per mm becomes 30 px.
QRectF scaled(const QRectF& mm, double k) {
    return QRectF(mm.topLeft() * k, mm.size() * k);
}

const QColor kBandLine(160, 160, 160);
const QColor kCaption(110, 110, 110);
const QColor kSelection(0, 90, 200);

} // namespace

void paintDesign(QPainter& painter, const ReportDesignerModel& model, double k, const QFont& captionFont) {
    const ReportTemplate& t = model.document();
    const QSizeF page = model.pageSize();
    painter.fillRect(QRectF(QPointF(), page * k), Qt::white);
    const DesignerSelection selected = model.selection();
    for (int b = 0; b < int(t.bands.size()); ++b) {
        const QRectF band = scaled(model.bandRect(b), k);
        // A band is filled only when selected as a whole, not when one of its elements is.
        if (selected.band == b && selected.element < 0)
            painter.fillRect(band, QColor(220, 232, 250));
        painter.setPen(QPen(kBandLine, 1, Qt::DashLine));
        painter.drawLine(QPointF(0, band.bottom()), QPointF(page.width() * k, band.bottom()));
        painter.setPen(kCaption);
        painter.setFont(captionFont);
        // The caption sits in the left margin, 2 px from the edge and 4 px narrower than the
        // margin, wrapping within it.
        painter.drawText(QRectF(2, band.top(), t.page.margins.left() * k - 4, band.height()),
                         int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                         bandCaption(t.bands[std::size_t(b)].kind));
    }
    painter.setPen(QPen(kBandLine, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        scaled(QRectF(t.page.margins.left(), t.page.margins.top(), t.bandWidth(), t.bodyHeight()), k));
    // Drawn after the band marks so the elements cover rules and captions.
    drawPage(painter, model.designPage(), k);
    if (selected.band >= 0 && selected.element >= 0) {
        const QRectF r = scaled(model.elementRect(selected.band, selected.element), k);
        painter.setPen(QPen(kSelection, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        // A 6 px square centred on the selection's bottom-right corner.
        painter.fillRect(QRectF(r.bottomRight() - QPointF(3, 3), QSizeF(6, 6)), kSelection);
    }
}

ReportDesignerCanvas::ReportDesignerCanvas(ReportDesignerModel& model, QWidget* parent)
    : QWidget(parent), model_(model), captionFont_(font()) {
    setObjectName(QStringLiteral("Canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    resize(sizeHint());
}

void ReportDesignerCanvas::setPixelsPerMm(double pixelsPerMm) {
    pixelsPerMm_ = pixelsPerMm;
    refresh();
}

void ReportDesignerCanvas::refresh() {
    // Resizing only when the hint differs; a new page size or scale reaches the widget here.
    if (size() != sizeHint())
        resize(sizeHint());
    update();
}

void ReportDesignerCanvas::setCaptionFont(const QFont& font) {
    captionFont_ = font;
    update();
}

QSize ReportDesignerCanvas::sizeHint() const {
    return (model_.pageSize() * pixelsPerMm_).toSize();
}

void ReportDesignerCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintDesign(painter, model_, pixelsPerMm_, captionFont_);
}

void ReportDesignerCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // Focus is taken on a press so the arrow and Delete keys reach this canvas afterwards.
    model_.press(toPage(event->position()));
}

void ReportDesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        model_.drag(toPage(event->position()));
}

void ReportDesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        model_.release();
}

void ReportDesignerCanvas::keyPressEvent(QKeyEvent* event) {
    const double s = ReportDesignerModel::kStep;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -s;
        break;
    case Qt::Key_Right:
        dx = s;
        break;
    case Qt::Key_Up:
        dy = -s;
        break;
    case Qt::Key_Down:
        dy = s;
        break;
    case Qt::Key_Delete:
        model_.deleteSelected();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Shift with an arrow changes the selection's size by one step instead of moving it.
    if (event->modifiers() & Qt::ShiftModifier)
        model_.resizeSelected(dx, dy);
    else
        model_.moveSelected(dx, dy);
}

} // namespace platform::report
