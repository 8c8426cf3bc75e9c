/*
 * Turns a QTextDocument into one string per paragraph that names its paragraph format and each run
 * of character format, so a test can compare whole documents as string lists. describe walks the
 * blocks in order. For each block it writes the block description in brackets, then the character
 * description in braces wherever the format changes between fragments. Fragment text is passed
 * through visibleText, so that line breaks and tabs stay visible in a failing assertion. Every
 * format value that the character format leaves unset falls back to the document's default font.
 */
#pragma once
// A document as one line of text per paragraph, with every format the rich-text layer keeps, so a test
// compares two documents (or a document with what it should be) in one readable assertion.

#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace ventrix::test {

// Builds the description as family, size, then flags, for example "Arial 12 b u fg#ff0000". A
// missing family or a size of 0 or less falls back to docFont, so text without its own font still
// shows real values. Weights from DemiBold upwards all count as "b".
inline QString describeCharFormat(const QTextCharFormat& f, const QFont& docFont) {
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    parts << (families.isEmpty() ? docFont.family() : families.first());
    parts << QString::number(f.fontPointSize() > 0 ? f.fontPointSize() : docFont.pointSizeF());
    if (f.fontWeight() >= QFont::DemiBold)
        parts << "b";
    if (f.fontItalic())
        parts << "i";
    if (f.fontUnderline())
        parts << "u";
    if (f.fontStrikeOut())
        parts << "s";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << "sup";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << "sub";
    // Colours are listed only when the property is set and the brush paints something, so an unset
    // colour and a NoBrush colour both print nothing; name() gives the "#rrggbb" form.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        parts << "fg" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        parts << "bg" + f.background().color().name();
    return parts.join(' ');
}

inline QString describeBlockFormat(const QTextBlock& block) {
    const QTextBlockFormat f = block.blockFormat();
    QStringList parts;
    // Only the horizontal bits are tested, and centre is checked before justify and right, so a
    // block with no horizontal flag reads "left".
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    parts << ((a & Qt::AlignHCenter)   ? "center"
              : (a & Qt::AlignJustify) ? "justify"
              : (a & Qt::AlignRight)   ? "right"
                                       : "left");
    // Only non-zero margins and indents are printed, for example "li=20 sa=6", which keeps plain
    // paragraphs as just "[left]".
    const std::pair<const char*, qreal> margins[] = {{"li", f.leftMargin()},
                                                     {"ri", f.rightMargin()},
                                                     {"fi", f.textIndent()},
                                                     {"sb", f.topMargin()},
                                                     {"sa", f.bottomMargin()}};
    for (const auto& [name, value] : margins) {
        if (value != 0)
            parts << QString("%1=%2").arg(name).arg(value);
    }
    for (const QTextOption::Tab& tab : f.tabPositions())
        parts << QString("tab=%1").arg(tab.position);
    if (const QTextList* list = block.textList())
        parts << (list->format().style() == QTextListFormat::ListDecimal ? "numbered" : "bullet");
    return parts.join(' ');
}

// Writes U+2028 line separators and tab characters as "<br>" and "<tab>", which would otherwise be
// invisible or ambiguous in test output.
inline QString visibleText(QString text) {
    text.replace(QChar::LineSeparator, QLatin1String("<br>"));
    text.replace(QLatin1Char('\t'), QLatin1String("<tab>"));
    return text;
}

// "[left]{Arial 12 b u}Heading" per paragraph; an empty paragraph shows the format of its mark.
inline QStringList describe(const QTextDocument& doc) {
    QStringList lines;
    const QFont docFont = doc.defaultFont();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line = "[" + describeBlockFormat(block) + "]";
        // A block's length counts its paragraph separator, so a length of 1 or less is an empty
        // paragraph; it has no fragments, so the format of its mark is printed instead.
        if (block.length() <= 1)
            line += "{" + describeCharFormat(block.charFormat(), docFont) + "}";
        // Starts empty, while a description always holds at least the family and the size, so the
        // first fragment always writes its braces. Later fragments write braces only when their
        // format differs, which merges runs that look the same.
        QString lastFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString format = describeCharFormat(fragment.charFormat(), docFont);
            if (format != lastFormat)
                line += "{" + format + "}";
            lastFormat = format;
            line += visibleText(fragment.text());
        }
        lines << line;
    }
    return lines;
}

} // namespace ventrix::test
