#include "platform/report/ReportText.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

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
    return doc;
}

} // namespace platform::report::text
