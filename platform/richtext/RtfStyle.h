#pragma once
// Character and paragraph formatting as RTF carries it, and its mapping to and from Qt's text formats.
// The reader and the writer share it, so what one writes the other reads back unchanged.

#include <QFont>
#include <QList>
#include <QRgb>
#include <QString>
#include <optional>

class QTextBlock;
class QTextBlockFormat;
class QTextCharFormat;

namespace platform::richtext {

enum class Vertical { Normal, Super, Sub };
enum class ListKind { None, Bullet, Decimal };

// Limits that keep damaged numbers harmless: a rich edit control's largest font is 1638 pt, margins and
// tab stops stay within 22 inches, a paragraph keeps at most kMaxTabStops tab stops.
inline constexpr int kMaxHalfPoints = 3276;
inline constexpr int kMaxTwips = 31680;
inline constexpr int kMaxTabStops = 64;

struct CharStyle {
    QString family; // empty: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Vertical vertical = Vertical::Normal;
    std::optional<QRgb> color;     // none: automatic (the text colour of the view)
    std::optional<QRgb> highlight; // none: no highlight
    bool operator==(const CharStyle&) const = default;
};

struct ParaStyle {
    Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft, AlignHCenter, AlignRight or AlignJustify
    int leftTwips = 0;
    int rightTwips = 0;
    int firstLineTwips = 0;
    int spaceBeforeTwips = 0;
    int spaceAfterTwips = 0;
    QList<int> tabStopsTwips;
    ListKind list = ListKind::None;
    std::optional<QRgb> background; // none: the page shows through
    bool operator==(const ParaStyle&) const = default;
};

int clampHalfPoints(long long halfPoints);
int clampTwips(long long twips);

QTextCharFormat toCharFormat(const CharStyle& style);
// The style of a format; what the format leaves open comes from the document's default font.
CharStyle charStyleOf(const QTextCharFormat& format, const QFont& documentFont);

// The block format of a paragraph style; the list it belongs to is the reader's business.
QTextBlockFormat toBlockFormat(const ParaStyle& style);
ParaStyle paraStyleOf(const QTextBlock& block);

} // namespace platform::richtext
