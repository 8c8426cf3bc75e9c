/*
 * Turns PageModel pages into painter calls. renderPages opens a painter on any paged device and
 * gives each page its size, orientation and zero margins. It then hands the page to drawPage,
 * which draws each item by kind and then its frame on top. The model holds millimetres, and every
 * coordinate is multiplied by k, the device's pixels per millimetre. writePdf and printPages wrap
 * renderPages for a PDF file and a printer, and they turn its failures into messages that name the
 * file or the printer.
 */
#include "platform/report/ReportRender.h"

#include "platform/chart/ChartRender.h"
#include "platform/report/PdfInfo.h"
#include "platform/report/ReportText.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace platform::report {

namespace {

// Multiplies every edge by k: a 10×5 mm rect at (20, 30) with k = 600/25.4 ≈ 23.62 becomes
// 236.2×118.1 at (472.4, 708.7).
QRectF scaled(const QRectF& mm, double k) {
    return QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k);
}

// A single line is aligned within the whole rect using the item's full alignment. Several lines
// are instead stacked, each in its own strip.
void drawText(QPainter& painter, const PageItem& item, double k) {
    if (item.lines.isEmpty())
        return;
    painter.setFont(item.font);
    painter.setPen(item.colour);
    const QRectF rect = scaled(item.rect, k);
    if (item.lines.size() == 1) {
        painter.drawText(rect, int(item.alignment), item.lines.first());
        return;
    }
    // Vertical alignment is dropped because each strip is exactly one line high and is anchored to
    // its top.
    const Qt::Alignment horizontal = item.alignment & Qt::AlignHorizontal_Mask;
    // A lineHeight of 4.5 mm with k = 10 gives strips 45 units high, so the third line starts at
    // top + 90.
    const double step = item.lineHeight * k;
    for (qsizetype i = 0; i < item.lines.size(); ++i)
        painter.drawText(QRectF(rect.left(), rect.top() + double(i) * step, rect.width(), step),
                         int(horizontal | Qt::AlignTop), item.lines[i]);
}

void drawRichText(QPainter& painter, const PageItem& item, double k) {
    if (!item.document || item.rect.height() <= 0)
        return;
    // save/restore keeps the translation and scale below from leaking into the items drawn after
    // this one.
    painter.save();
    painter.translate(item.rect.left() * k, item.rect.top() * k);
    // k × 25.4 is the device's dots per inch, so dividing by referenceDpi maps one unit of the
    // document's reference layout to device units.
    const double toDevice = k * 25.4 / text::referenceDpi;
    painter.scale(toDevice, toDevice);
    const double top = text::toReference(item.sliceTop);
    // Shifting up by sliceTop and clipping the slice to the item's height draws only the part of
    // the document that belongs on this page. A run-on slice on a later page therefore shows the
    // text below what the previous page held.
    painter.translate(0, -top);
    text::drawDocumentSlice(painter, *item.document, top, top + text::toReference(item.rect.height()));
    painter.restore();
}

void drawShape(QPainter& painter, const PageItem& item, double k) {
    QPen pen(item.penColour, item.penWidth * k);
    painter.setPen(pen);
    painter.setBrush(item.brush);
    const QRectF r = scaled(item.rect, k);
    switch (item.shape) {
    case ShapeKind::Rectangle:
        painter.drawRect(r);
        break;
    case ShapeKind::Ellipse:
        painter.drawEllipse(r);
        break;
    case ShapeKind::HorizontalLine:
        // Lines run through the rect's centre, so a horizontal line's rect height only positions
        // it and a vertical line's width does likewise.
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case ShapeKind::VerticalLine:
        painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
    }
    // Reset so the fill does not carry over to whatever the painter draws next.
    painter.setBrush(Qt::NoBrush);
}

void drawPicture(QPainter& painter, const PageItem& item, double k) {
    if (item.picture.isNull())
        return;
    QRectF r = scaled(item.rect, k);
    if (item.keepAspect) {
        // A 200×100 picture in a 100×100 rect scales to 100×50 and is centred 25 down.
        const QSizeF size = QSizeF(item.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                   size.width(), size.height());
    }
    painter.drawImage(r, item.picture);
}

void drawFrame(QPainter& painter, const PageItem& item, double k) {
    if (!item.frame.any())
        return;
    painter.setPen(QPen(item.frame.colour, item.frame.width * k));
    const QRectF r = scaled(item.rect, k);
    // Each side is drawn separately along the item's rect, so any combination of sides can be
    // framed.
    if (item.frame.left)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame.top)
        painter.drawLine(r.topLeft(), r.topRight());
    if (item.frame.right)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (item.frame.bottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

// QPageSize takes the portrait size together with the orientation. A landscape page's stored size
// is therefore transposed back: 297×210 landscape becomes a 210×297 size with Landscape.
QPageLayout layoutOf(const Page& page) {
    const QSizeF portrait = page.orientation == QPageLayout::Landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), page.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void drawPage(QPainter& painter, const Page& page, double pixelsPerMm) {
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case ItemKind::Text:
            drawText(painter, item, pixelsPerMm);
            break;
        case ItemKind::RichText:
            drawRichText(painter, item, pixelsPerMm);
            break;
        case ItemKind::Shape:
            drawShape(painter, item, pixelsPerMm);
            break;
        case ItemKind::Picture:
            drawPicture(painter, item, pixelsPerMm);
            break;
        case ItemKind::Chart:
            if (item.chart)
                chart::render(painter, *item.chart, scaled(item.rect, pixelsPerMm));
            break;
        }
        // The frame comes after the content so it sits on top, and it is drawn for every kind of
        // item.
        drawFrame(painter, item, pixelsPerMm);
    }
}

void renderPages(const PageModel& model, QPagedPaintDevice& device) {
    // The first layout is set before the painter begins, because beginning starts the first page.
    // An empty model begins and ends with no page drawn.
    if (!model.pages.empty())
        device.setPageLayout(layoutOf(model.pages.front()));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(
            QStringLiteral("The report \"%1\" could not be started on its output.").arg(model.title));
    for (std::size_t i = 0; i < model.pages.size(); ++i) {
        const Page& page = model.pages[i];
        if (i > 0) {
            // The preview's device cannot change the layout while it runs: ask only when it differs.
            if (const QPageLayout next = layoutOf(page); !device.pageLayout().isEquivalentTo(next))
                device.setPageLayout(next);
            device.newPage();
        }
        // Logical DPI over 25.4 gives pixels per millimetre; a 1200 dpi device gives about 47.24.
        drawPage(painter, page, device.logicalDpiX() / 25.4);
    }
    if (!painter.end())
        throw ReportError(
            QStringLiteral("The report \"%1\" could not be finished on its output.").arg(model.title));
}

void writePdf(const PageModel& model, const QString& fileName, const PdfInfo& info) {
    {
        // QPdfWriter says nothing of a file it cannot open: find out first, with the reason.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly))
            throw ReportError(
                QStringLiteral("The PDF file \"%1\" could not be written: %2.\rChoose a folder you "
                               "may write to and try again.")
                    .arg(QFileInfo(fileName).absoluteFilePath(), probe.errorString()));
    }
    // Missing title and creator are filled from the model's title and the fixed creator name.
    PdfInfo described = info;
    if (described.title.isEmpty())
        described.title = model.title;
    if (described.creator.isEmpty())
        described.creator = QStringLiteral("Ventrix");
    // Builds the error after removing the partly written file; each caller throws what it returns.
    const auto failed = [&fileName] {
        QFile::remove(fileName); // no half-written report left behind
        return ReportError(
            QStringLiteral("The PDF file \"%1\" could not be written.\rChoose a folder you may "
                           "write to and try again.")
                .arg(QFileInfo(fileName).absoluteFilePath()));
    };
    {
        // The writer lives in its own scope, so the PDF is finished and closed before
        // appendPdfInfo reopens it.
        QPdfWriter writer(fileName);
        writer.setTitle(described.title);
        writer.setCreator(described.creator);
        try {
            renderPages(model, writer);
        } catch (const ReportError&) {
            // The render message is replaced by one that names the file the user chose.
            throw failed();
        }
    }
    // The writer sets only the title and the creator; the keywords and the author follow as an update.
    if ((!described.keywords.isEmpty() || !described.author.isEmpty()) && !appendPdfInfo(fileName, described))
        throw failed();
}

void printPages(const PageModel& model, QPrinter& printer) {
    // Full page, as in the preview, because the items already include the report's margins.
    printer.setFullPage(true);
    if (printer.docName().isEmpty())
        printer.setDocName(model.title);
    try {
        renderPages(model, printer);
    } catch (const ReportError&) {
        // Names the printer and the report, since the underlying message only says the output
        // could not start or finish.
        throw ReportError(QStringLiteral("The printer \"%1\" could not print the report \"%2\".\rCheck the "
                                         "printer and try again.")
                              .arg(printer.printerName(), model.title));
    }
}

} // namespace platform::report
