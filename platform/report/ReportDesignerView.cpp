// The designer's view of the template: where bands and elements stand, what the report layout makes of
// them, what a point hits, and the mouse's moves and resizes.
#include "platform/report/ReportDesignerModel.h"

#include "platform/report/ReportLayout.h"

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {

constexpr double kHandle = 1.0; // millimetres either side of the resize handle's corner
constexpr double kMinHit = 2.0; // a thin line is hit this wide

QRectF hitArea(const QRectF& r) {
    const double dx = std::max(0.0, (kMinHit - r.width()) / 2);
    const double dy = std::max(0.0, (kMinHit - r.height()) / 2);
    return r.adjusted(-dx, -dy, dx, dy);
}

} // namespace

QSizeF ReportDesignerModel::pageSize() const {
    return doc_.page.pageSize();
}

// Adds the extents of all bands before band to the top margin; an index past the last band stops
// at the total, so bandTop(count) is where the last band ends.
double ReportDesignerModel::bandTop(int band) const {
    double top = doc_.page.margins.top();
    for (int i = 0; i < band && i < int(doc_.bands.size()); ++i)
        top += doc_.bands[std::size_t(i)].extent();
    return top;
}

QRectF ReportDesignerModel::bandRect(int band) const {
    return QRectF(doc_.page.margins.left(), bandTop(band), doc_.bandWidth(),
                  doc_.bands[std::size_t(band)].extent());
}

// Element rectangles are stored relative to their band, so they are moved by the left margin and
// the band's top into page coordinates.
QRectF ReportDesignerModel::elementRect(int band, int element) const {
    return doc_.bands[std::size_t(band)].elements[std::size_t(element)].element.rect.translated(
        doc_.page.margins.left(), bandTop(band));
}

// Built only while designPage_ is empty and returned as is afterwards: each band is laid out alone
// as its own report, and the items of that layout's first page are moved down by the band's offset
// from the first band's top.
const Page& ReportDesignerModel::designPage() const {
    if (!designPage_) {
        Page page;
        page.size = pageSize();
        page.orientation = doc_.page.orientation;
        for (std::size_t i = 0; i < doc_.bands.size(); ++i) {
            ReportDefinition band = templateBandReport(doc_, i);
            const PageModel laid = layoutReport(band);
            const double shift = bandTop(int(i)) - doc_.page.margins.top();
            for (PageItem item : laid.pages.front().items) {
                item.rect.translate(0, shift);
                item.band = doc_.bands[i].kind;
                page.items.push_back(std::move(item));
            }
        }
        designPage_ = std::move(page);
    }
    return *designPage_;
}

// Bands are half-open in y, so a point on a boundary belongs to the lower band; -1 above the first
// band or below the last.
int ReportDesignerModel::bandAtY(double pageY) const {
    for (int i = 0; i < int(doc_.bands.size()); ++i) {
        const double top = bandTop(i);
        if (pageY >= top && pageY < top + doc_.bands[std::size_t(i)].extent())
            return i;
    }
    return -1;
}

// Precedence: the selected element's resize handle, then elements band by band with the last
// element of each band tried first, then the band under the point when x lies within the page
// width, otherwise an empty Hit.
ReportDesignerModel::Hit ReportDesignerModel::hitTest(QPointF p) const {
    if (const TemplateElement* e = selectedElement(); e) {
        const QPointF corner = elementRect(selection_.band, selection_.element).bottomRight();
        if (QRectF(corner - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)).contains(p))
            return Hit{HitKind::Handle, selection_};
    }
    for (int b = 0; b < int(doc_.bands.size()); ++b)
        for (int e = int(doc_.bands[std::size_t(b)].elements.size()) - 1; e >= 0; --e)
            if (hitArea(elementRect(b, e)).contains(p))
                return Hit{HitKind::Element, DesignerSelection{b, e}};
    if (const int band = bandAtY(p.y()); band >= 0 && p.x() >= 0 && p.x() <= pageSize().width())
        return Hit{HitKind::Band, DesignerSelection{band, -1}};
    return Hit{};
}

// Any unfinished drag is ended first. Only an element or its handle starts a drag; grab_ keeps the
// pressed point at the same offset from the element's corner, and dragStart_ holds the document as
// it was so the whole drag can become one undo step.
void ReportDesignerModel::press(QPointF p) {
    release();
    const Hit hit = hitTest(p);
    select(hit.at);
    if (hit.kind != HitKind::Element && hit.kind != HitKind::Handle)
        return;
    dragMode_ = hit.kind == HitKind::Handle ? DragMode::Resize : DragMode::Move;
    grab_ = p - elementRect(hit.at.band, hit.at.element).topLeft();
    dragStart_ = Snapshot{doc_, selection_, version_};
}

void ReportDesignerModel::drag(QPointF p) {
    TemplateElement* e = selectedMutable();
    if (dragMode_ == DragMode::None || !e)
        return;
    const QRectF now = e->element.rect;
    int band = selection_.band;
    QRectF wanted;
    if (dragMode_ == DragMode::Resize) {
        const QPointF corner = p - elementRect(band, selection_.element).topLeft();
        const TemplateBand& b = doc_.bands[std::size_t(band)];
        // Example: with the element at x 20 in a band 180 wide, the width is clamped to at most
        // 160, so the element cannot grow past the band's right edge; the lower bound is kMinSize
        // unless the element is already narrower.
        const double w =
            std::clamp(snap(corner.x()), std::min(now.width(), kMinSize), doc_.bandWidth() - now.x());
        const double h = std::clamp(snap(corner.y()), std::min(now.height(), kMinSize), b.height - now.y());
        wanted = QRectF(now.topLeft(), QSizeF(w, h));
    } else {
        const QPointF topLeft = p - grab_;
        // The band under the element's new top, when the element fits into it.
        int target = bandAtY(topLeft.y());
        // Above every band the first band is taken, below every band the last one.
        if (target < 0)
            target = topLeft.y() < bandTop(0) ? 0 : int(doc_.bands.size()) - 1;
        // An element taller than the target band stays in its own band and only moves within it.
        if (now.height() > doc_.bands[std::size_t(target)].height)
            target = band;
        wanted =
            QRectF(QPointF(snap(topLeft.x() - doc_.page.margins.left()), snap(topLeft.y() - bandTop(target))),
                   now.size());
        if (target != band) {
            // The element is appended to the target band's list, so its index changes and the
            // selection is set to the new last entry before e is fetched again.
            TemplateElement moved = std::move(*e);
            auto& from = doc_.bands[std::size_t(band)].elements;
            from.erase(from.begin() + selection_.element);
            auto& to = doc_.bands[std::size_t(target)].elements;
            to.push_back(std::move(moved));
            selection_ = DesignerSelection{target, int(to.size()) - 1};
            band = target;
            e = selectedMutable();
        }
    }
    const QRectF kept = keptInside(wanted, band);
    // Nothing is touched or notified when the rectangle did not change and the element is still in
    // the band it started in.
    if (kept == e->element.rect && band == dragStart_.selection.band)
        return;
    e->element.rect = kept;
    touched();
    notify();
}

void ReportDesignerModel::release() {
    if (dragMode_ == DragMode::None)
        return;
    dragMode_ = DragMode::None;
    const TemplateElement* e = selectedElement();
    const TemplateElement& before = dragStart_.doc.bands[std::size_t(dragStart_.selection.band)]
                                        .elements[std::size_t(dragStart_.selection.element)];
    // Same element and unchanged rectangle count as a click and leave no undo step; otherwise the
    // snapshot from press becomes one step for the whole drag.
    if (e && selection_ == dragStart_.selection && e->element.rect == before.element.rect)
        return; // a click
    pushStep(std::move(dragStart_));
    notify();
}

} // namespace platform::report
