// Writing a template file in the format ReportTemplateFile.h describes; what it writes reads back the same.
#include "platform/report/ReportTemplateFile.h"
#include "platform/report/ReportTemplateWords.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace platform::report {

namespace {

// Only these five properties of the font are written. The size is taken as a real point size.
QJsonObject fontObject(const QFont& font) {
    return QJsonObject{{"family", font.family()},
                       {"size", font.pointSizeF()},
                       {"bold", font.bold()},
                       {"italic", font.italic()},
                       {"underline", font.underline()}};
}

// HexRgb gives "#rrggbb", so alpha is not written and a translucent colour comes out opaque.
QString colourText(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The rectangle is written as four plain numbers on the element object itself, not as a nested
// object.
void putRect(QJsonObject& o, const QRectF& r) {
    o.insert("x", r.x());
    o.insert("y", r.y());
    o.insert("width", r.width());
    o.insert("height", r.height());
}

// This is shared by the three text kinds. A data field writes its table and column, and writes
// mask and cylinder only when they are set (a cylinder below 0 is left out). A label or page
// number writes its text instead.
void putText(QJsonObject& o, const TemplateElement& te) {
    const Element& e = te.element;
    if (e.kind == ElementKind::DataField) {
        o.insert("type", "field");
        o.insert("table", te.source.table);
        o.insert("field", te.source.column);
        if (!e.mask.isEmpty())
            o.insert("mask", e.mask);
        if (te.source.cylinder >= 0)
            o.insert("cylinder", te.source.cylinder);
    } else {
        // elementObject calls this only for Label, DataField and PageNumber, so any kind that is
        // not Label here is written as pageNumber.
        o.insert("type", e.kind == ElementKind::Label ? "label" : "pageNumber");
        o.insert("text", e.text);
    }
    o.insert("font", fontObject(e.font));
    // The two masks split the alignment so that each axis is looked up in its own table. Example:
    // AlignRight|AlignVCenter gives align "right" and valign "center". A horizontal part without a
    // word, such as AlignJustify, is written as "left".
    o.insert("align",
             words::wordOf(words::horizontal(), Qt::Alignment(e.alignment & Qt::AlignHorizontal_Mask),
                           QStringLiteral("left")));
    o.insert("valign", words::wordOf(words::vertical(), Qt::Alignment(e.alignment & Qt::AlignVertical_Mask),
                                     QStringLiteral("center")));
    o.insert("colour", colourText(e.colour));
}

QJsonObject elementObject(const TemplateElement& te) {
    const Element& e = te.element;
    QJsonObject o;
    switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::DataField:
    case ElementKind::PageNumber:
        putText(o, te);
        break;
    case ElementKind::Shape:
        // A shape kind that has no word is written as "rectangle".
        o.insert("type", words::wordOf(words::shapeKinds(), e.shape, QStringLiteral("rectangle")));
        o.insert("pen", e.penWidth);
        o.insert("colour", colourText(e.penColour));
        // A fill is written only for a brush that has a style, and only the brush's colour is
        // kept, not its pattern.
        if (e.brush.style() != Qt::NoBrush)
            o.insert("fill", colourText(e.brush.color()));
        break;
    case ElementKind::Picture:
        o.insert("type", "picture");
        // The picture is stored inline as base64 PNG bytes, about four thirds of their size. This
        // counts towards kMaxTemplateBytes in writeReportTemplate.
        o.insert("png", QString::fromLatin1(te.png.toBase64()));
        o.insert("keepAspect", e.keepAspect);
        break;
    case ElementKind::Memo:
    case ElementKind::RichText:
    case ElementKind::Chart:
        break; // not in a template
    }
    // Every element gets its rectangle, including the kinds that were given no type above.
    putRect(o, e.rect);
    // A shape never gets a frame. Any other kind gets one only when frame.any() holds.
    if (e.frame.any() && e.kind != ElementKind::Shape)
        o.insert("frame", QJsonObject{{"left", e.frame.left},
                                      {"top", e.frame.top},
                                      {"right", e.frame.right},
                                      {"bottom", e.frame.bottom},
                                      {"width", e.frame.width},
                                      {"colour", colourText(e.frame.colour)}});
    return o;
}

} // namespace

// The whole file is built in memory: a header line of kTemplateMagic, a space and the format
// number, then the indented JSON. A page size without a word is written as "A4", and any
// orientation other than landscape is written as portrait.
QByteArray reportTemplateText(const ReportTemplate& tmpl) {
    QJsonObject root;
    root.insert("title", tmpl.title);
    const QMarginsF& m = tmpl.page.margins;
    root.insert(
        "page",
        QJsonObject{
            {"size", words::wordOf(words::pageSizes(), tmpl.page.size, QStringLiteral("A4"))},
            {"orientation", tmpl.page.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
            {"margins",
             QJsonObject{
                 {"left", m.left()}, {"top", m.top()}, {"right", m.right()}, {"bottom", m.bottom()}}}});
    // An empty detail table is written as an explicit null, not left out.
    if (tmpl.detailTable.isEmpty())
        root.insert("detail", QJsonValue::Null);
    else
        root.insert("detail", QJsonObject{{"table", tmpl.detailTable}, {"unitsRow", tmpl.detailUnitsRow}});
    QJsonArray bands;
    // Bands, and the elements within each band, keep the template's order.
    for (const TemplateBand& band : tmpl.bands) {
        QJsonArray elements;
        for (const TemplateElement& te : band.elements)
            elements.append(elementObject(te));
        bands.append(
            QJsonObject{{"band", bandKindName(band.kind)}, {"height", band.height}, {"elements", elements}});
    }
    root.insert("bands", bands);
    return QByteArray(kTemplateMagic) + ' ' + QByteArray::number(kTemplateFormat) + '\n' +
           QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Nothing reaches the disk when the text is over the limit. QSaveFile writes to a temporary file
// that replaces path only on commit, so a failed save leaves an existing file at path unchanged.
void writeReportTemplate(const ReportTemplate& tmpl, const QString& path) {
    // This builds the error but does not throw it, so each failure point below throws it with its
    // own reason, shown after the absolute path.
    const auto failed = [&path](const QString& why) {
        return ReportTemplateError(
            QStringLiteral("The report template \"%1\" could not be saved: %2.\rChoose a "
                           "folder you may write to and save it again.")
                .arg(QFileInfo(path).absoluteFilePath(), why));
    };
    const QByteArray text = reportTemplateText(tmpl);
    if (text.size() > kMaxTemplateBytes)
        throw failed(
            QStringLiteral("it would be larger than a template can be (%1 bytes); use smaller pictures")
                .arg(kMaxTemplateBytes));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    // A short write counts as a failure too. The uncommitted QSaveFile is then discarded when file
    // goes out of scope.
    if (file.write(text) != text.size() || !file.commit())
        throw failed(file.errorString());
}

} // namespace platform::report
