#include "platform/report/ReportText.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace platform::report::text {

namespace {

QString withoutTrailingBlanks(QString s) {
    s.replace(QChar::LineSeparator, u' ');
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    s.truncate(end);
    return s;
}

} // namespace

QPaintDevice& referenceDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(referenceDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

double lineHeight(const QFont& font) {
    return fromReference(QFontMetricsF(font, &referenceDevice()).lineSpacing());
}

double width(const QFont& font, const QString& line) {
    return fromReference(QFontMetricsF(font, &referenceDevice()).horizontalAdvance(line));
}

QStringList wrap(const QString& text, const QFont& font, double widthMm) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QFont measured(font, &referenceDevice());
    const double width = toReference(widthMm);
    QStringList lines;
    for (const QString& paragraph : text.split(breaks)) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, measured, &referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << withoutTrailingBlanks(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

std::shared_ptr<QTextDocument> layoutRichText(const QString& rtf, const QFont& defaultFont, double widthMm,
                                              std::vector<DocumentLine>& lines) {
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&referenceDevice());
    doc->setDefaultFont(defaultFont);
    doc->setDocumentMargin(0);
    richtext::readRtf(rtf, *doc);
    doc->setTextWidth(toReference(widthMm));
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    lines.clear();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* blockLayout = block.layout();
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            lines.push_back({fromReference(blockTop + line.y()), fromReference(line.height()),
                             withoutTrailingBlanks(block.text().mid(line.textStart(), line.textLength()))});
        }
    }
    // A line reaches to where the next one begins: a font's leading or a paragraph's spacing can leave a
    // gap between them or let them overlap, and a page broken there must neither lose nor repeat a line.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        lines[i].height = lines[i + 1].top - lines[i].top;
    return doc;
}

void drawDocumentSlice(QPainter& painter, QTextDocument& document, double top, double bottom) {
    // A line belongs to the slice its top lies in; half a pixel decides for a top on an edge.
    constexpr double edge = 0.5;
    const auto inSlice = [&](double lineTop) { return lineTop >= top - edge && lineTop < bottom - edge; };
    // The document layout draws a block that begins above the clip from the line before the clip on (and
    // PDF text is not clipped away): such blocks are hidden from it, and the one that reaches into the
    // slice (a page broken inside a paragraph) is drawn here line by line.
    std::vector<QTextBlock> above;
    double inkBottom = bottom;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const double blockTop = layout->position().y();
        if (blockTop >= bottom - edge)
            break;
        if (blockTop < top - edge)
            above.push_back(block);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (inSlice(blockTop + line.y()))
                inkBottom = std::max(inkBottom, blockTop + line.y() + line.height());
        }
    }
    const double width = document.textWidth() > 0 ? document.textWidth() : document.size().width();
    painter.save();
    // The last line's glyphs may reach below the next line's top; the lines there are not drawn anyway.
    painter.setClipRect(QRectF(-width, top, 3 * width, inkBottom - top));
    painter.setPen(Qt::black);
    if (!above.empty()) {
        const QTextBlock& block = above.back();
        const QTextLayout* layout = block.layout();
        const QPointF at = layout->position();
        bool first = true;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (!inSlice(at.y() + line.y()))
                continue;
            if (first && block.blockFormat().background().style() != Qt::NoBrush)
                painter.fillRect(layout->boundingRect().translated(at), block.blockFormat().background());
            first = false;
            line.draw(&painter, at);
        }
    }
    for (QTextBlock& block : above)
        block.setVisible(false);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(-width, top + edge, 3 * width, bottom - top - 2 * edge);
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    for (QTextBlock& block : above)
        block.setVisible(true);
    painter.restore();
}

} // namespace platform::report::text
