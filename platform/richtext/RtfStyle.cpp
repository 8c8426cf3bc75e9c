/*
 * Converts character and paragraph styles to Qt's text formats and back, so the RTF reader and
 * writer share one mapping. The to-functions set only what a style gives. For paragraphs that is
 * only non-default values, so a plain paragraph yields an empty block format. The Of-functions
 * read a format back, fill gaps from the document's default font, and clamp sizes and distances
 * into the header's limits so damaged values stay bounded. Lengths are twips on the style side and
 * points on the Qt side, 20 twips to a point.
 */
#include "platform/richtext/RtfStyle.h"

#include <QBrush>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextList>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace platform::richtext {

namespace {

// One twip is a twentieth of a point: 360 twips become 18.0 pt.
double twipsToPoints(int twips) {
    return twips / 20.0;
}

int pointsToTwips(double points) {
    // NaN and infinity have no integer to round to, so they read as no distance at all.
    if (!std::isfinite(points))
        return 0;
    // The ±1e9 clamp keeps llround inside long long before clampTwips narrows the value. For
    // example, 18.3 pt gives 366 twips, while 2000 pt gives 40000 and is cut to 31680.
    return clampTwips(std::llround(std::clamp(points * 20.0, -1e9, 1e9)));
}

std::optional<QRgb> brushColor(const QTextFormat& format, int property) {
    // An absent property and a NoBrush brush both read as no colour, so a cleared colour maps back
    // to automatic rather than to black.
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color().rgb() | 0xFF000000u;
}

} // namespace

int clampHalfPoints(long long halfPoints) {
    // The lower bound is 1, not 0, so a zero or negative size becomes the smallest font: 0 gives
    // 1, and 5000 gives 3276.
    return static_cast<int>(std::clamp<long long>(halfPoints, 1, kMaxHalfPoints));
}

int clampTwips(long long twips) {
    // The range is symmetric because negative indents, such as a hanging first line, are legal.
    return static_cast<int>(std::clamp<long long>(twips, -kMaxTwips, kMaxTwips));
}

QTextCharFormat toCharFormat(const CharStyle& style) {
    QTextCharFormat format;
    // An empty family leaves the property unset, so the document's default font applies.
    if (!style.family.isEmpty())
        format.setFontFamilies(QStringList{style.family});
    // Half-points to points: 24 gives 12 pt.
    format.setFontPointSize(style.halfPoints / 2.0);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strike);
    switch (style.vertical) {
    case Vertical::Super:
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    case Vertical::Sub:
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    case Vertical::Normal:
        break;
    }
    // Without a colour the foreground stays unset, so the view's text colour shows.
    if (style.color)
        format.setForeground(QColor::fromRgb(*style.color));
    if (style.highlight)
        format.setBackground(QColor::fromRgb(*style.highlight));
    return format;
}

CharStyle charStyleOf(const QTextCharFormat& format, const QFont& documentFont) {
    CharStyle style;
    const QStringList families = format.fontFamilies().toStringList();
    style.family = families.isEmpty() ? documentFont.family() : families.first();
    double points = format.fontPointSize();
    // fontPointSize() is 0 when unset; the negated test also sends NaN to the fallback.
    if (!(points > 0))
        points = documentFont.pointSizeF();
    // The 1e6 cap keeps the doubled value within long long. If neither the format nor the font has
    // a size, 24 half-points (12 pt) is used. For example, 10.3 pt doubles to 20.6 and rounds to
    // 21.
    style.halfPoints = points > 0 ? clampHalfPoints(std::llround(std::min(points, 1e6) * 2)) : 24;
    // Any weight from DemiBold up counts as bold, so a 600 weight round-trips as plain bold.
    style.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                             : documentFont.weight() >= QFont::DemiBold;
    style.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : documentFont.italic();
    // Underline and strike take no fallback from the document font.
    style.underline = format.fontUnderline();
    style.strike = format.fontStrikeOut();
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript:
        style.vertical = Vertical::Super;
        break;
    case QTextCharFormat::AlignSubScript:
        style.vertical = Vertical::Sub;
        break;
    // Other alignments, such as baseline or middle, stay Normal.
    default:
        break;
    }
    style.color = brushColor(format, QTextFormat::ForegroundBrush);
    style.highlight = brushColor(format, QTextFormat::BackgroundBrush);
    return style;
}

QTextBlockFormat toBlockFormat(const ParaStyle& style) {
    QTextBlockFormat format;
    if (style.alignment != Qt::AlignLeft)
        format.setAlignment(style.alignment);
    if (style.leftTwips != 0)
        format.setLeftMargin(twipsToPoints(style.leftTwips));
    if (style.rightTwips != 0)
        format.setRightMargin(twipsToPoints(style.rightTwips));
    if (style.firstLineTwips != 0)
        format.setTextIndent(twipsToPoints(style.firstLineTwips));
    if (style.spaceBeforeTwips != 0)
        format.setTopMargin(twipsToPoints(style.spaceBeforeTwips));
    if (style.spaceAfterTwips != 0)
        format.setBottomMargin(twipsToPoints(style.spaceAfterTwips));
    // Every stop becomes a left tab; RtfStyle keeps only positions, not tab kinds.
    if (!style.tabStopsTwips.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (int twips : style.tabStopsTwips)
            tabs.append(QTextOption::Tab(twipsToPoints(twips), QTextOption::LeftTab));
        format.setTabPositions(tabs);
    }
    if (style.background)
        format.setBackground(QColor::fromRgb(*style.background));
    return format;
}

ParaStyle paraStyleOf(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    ParaStyle style;
    // Alignment collapses to four values. Centre is tested first, then justify, then right.
    // Leading, left and absolute alignment leave the AlignLeft default.
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        style.alignment = Qt::AlignHCenter;
    else if (horizontal & Qt::AlignJustify)
        style.alignment = Qt::AlignJustify;
    else if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        style.alignment = Qt::AlignRight;
    style.leftTwips = pointsToTwips(format.leftMargin());
    style.rightTwips = pointsToTwips(format.rightMargin());
    style.firstLineTwips = pointsToTwips(format.textIndent());
    style.spaceBeforeTwips = pointsToTwips(format.topMargin());
    style.spaceAfterTwips = pointsToTwips(format.bottomMargin());
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (const QTextOption::Tab& tab : tabs) {
        // Only the first kMaxTabStops stops are kept; later ones are dropped.
        if (style.tabStopsTwips.size() >= kMaxTabStops)
            break;
        style.tabStopsTwips.append(pointsToTwips(tab.position));
    }
    style.background = brushColor(format, QTextFormat::BackgroundBrush);
    if (const QTextList* list = block.textList()) {
        const QTextListFormat::Style listStyle = list->format().style();
        // Disc, circle and square read as bullets; every other list style, such as letters or
        // roman numerals, reads as Decimal.
        style.list = (listStyle == QTextListFormat::ListDisc || listStyle == QTextListFormat::ListCircle ||
                      listStyle == QTextListFormat::ListSquare)
                         ? ListKind::Bullet
                         : ListKind::Decimal;
    }
    return style;
}

} // namespace platform::richtext
