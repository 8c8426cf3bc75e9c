/*
 * Builds the report elements and the Arial font that band definitions are assembled from, and
 * gives the page size in millimetres. Each element helper starts from a default Element with only
 * kind and rectangle set, then fills just the fields its kind uses and leaves the rest at their
 * defaults.
 */
#include "platform/report/ReportDefinition.h"

namespace platform::report {

QFont arialFont(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

namespace {

Element element(ElementKind kind, double x, double y, double width, double height) {
    Element e;
    e.kind = kind;
    e.rect = QRectF(x, y, width, height);
    return e;
}

} // namespace

Element label(double x, double y, double width, double height, const QString& text, const QFont& font) {
    Element e = element(ElementKind::Label, x, y, width, height);
    e.text = text;
    e.font = font;
    return e;
}

Element dataField(double x, double y, double width, double height, const QString& field, const QString& mask,
                  const QFont& font) {
    Element e = element(ElementKind::DataField, x, y, width, height);
    e.field = field;
    e.mask = mask;
    e.font = font;
    return e;
}

Element memo(double x, double y, double width, const QString& text, const QFont& font) {
    // A height of 0 leaves the memo's height to its wrapped text.
    Element e = element(ElementKind::Memo, x, y, width, 0);
    e.text = text;
    e.font = font;
    // Top alignment replaces the default vertical centring, so wrapped lines start at the top
    // edge.
    e.alignment = Qt::AlignLeft | Qt::AlignTop;
    return e;
}

Element richText(double x, double y, double width, const QString& rtf, const QFont& defaultFont) {
    Element e = element(ElementKind::RichText, x, y, width, 0);
    e.text = rtf;
    e.font = defaultFont;
    return e;
}

Element picture(double x, double y, double width, double height, const QImage& image) {
    Element e = element(ElementKind::Picture, x, y, width, height);
    e.picture = image;
    return e;
}

Element shape(double x, double y, double width, double height, ShapeKind kind) {
    Element e = element(ElementKind::Shape, x, y, width, height);
    e.shape = kind;
    return e;
}

Element chartElement(double x, double y, double width, const chart::Chart& chart, double aspect) {
    // Height follows from the aspect: width 100 mm with aspect 0.6 gives 60 mm; an aspect of 0
    // gives height 0 here.
    Element e = element(ElementKind::Chart, x, y, width, width * aspect);
    // The element holds its own copy of the chart, shared among copies of the element, so later
    // changes to the caller's chart do not show.
    e.chart = std::make_shared<const chart::Chart>(chart);
    e.aspect = aspect;
    return e;
}

Element pageNumber(double x, double y, double width, double height, const QString& text, const QFont& font) {
    Element e = element(ElementKind::PageNumber, x, y, width, height);
    e.text = text;
    e.font = font;
    return e;
}

QSizeF PageSetup::pageSize() const {
    const QSizeF portrait = QPageSize(size).size(QPageSize::Millimeter);
    // QPageSize gives portrait dimensions; landscape swaps them, so A4's 210 x 297 becomes 297 x
    // 210.
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

} // namespace platform::report
