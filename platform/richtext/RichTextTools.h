#pragma once
// The formatting tool bar of a rich-text editor without its widgets: what its controls show for the text at
// the cursor, and what each of them does to the document. It offers only what the stored RTF carries
// (RichText.h), so what the bar formats is what is stored, read back and printed.
//
// A character format changes the selection; without one it changes what is typed next at the cursor. A
// paragraph format (alignment, paragraph colour, bullets, style) changes every paragraph the selection
// touches, or the cursor's paragraph.

#include <QFont>
#include <QList>
#include <QRgb>
#include <QString>
#include <optional>

class QTextCursor;

namespace platform::richtext {

// The smallest size the bar sets; its size list starts there.
inline constexpr double kMinToolPoints = 8.0;
// The sizes the bar offers, in points.
const QList<int>& toolFontSizes();

struct ToolColour {
    QString name;
    QRgb rgb;
};
// The colours the bar offers for text and paragraphs: the sixteen colours every RTF reader knows.
const QList<ToolColour>& toolColours();

// Paragraph styles, kept in the text as direct formatting (size and weight), so any reader shows them.
enum class TextStyle { Normal, Heading1, Heading2, Heading3 };
inline constexpr TextStyle kTextStyles[] = {TextStyle::Normal, TextStyle::Heading1, TextStyle::Heading2,
                                            TextStyle::Heading3};
QString textStyleName(TextStyle style);

// What the bar shows for the cursor.
struct FormatState {
    QString family;
    double points = 0.0;
    std::optional<QRgb> colour;          // none: automatic
    std::optional<QRgb> paragraphColour; // none: no paragraph colour
    std::optional<TextStyle> style;      // none: the text follows none of the styles
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool superscript = false;
    bool bullets = false;
    Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft, AlignHCenter, AlignRight or AlignJustify
    bool operator==(const FormatState&) const = default;
};

// The format of the character the cursor would type (with a selection: its first character) and of the
// cursor's paragraph; what the text leaves open is the document's default font.
FormatState formatAt(const QTextCursor& cursor);

void setFontFamily(QTextCursor& cursor, const QString& family);
// Sizes below kMinToolPoints become kMinToolPoints; sizes above the largest font RTF keeps become that.
void setFontPoints(QTextCursor& cursor, double points);
// none: automatic, the text colour of whatever shows the text.
void setTextColour(QTextCursor& cursor, std::optional<QRgb> colour);
void setParagraphColour(QTextCursor& cursor, std::optional<QRgb> colour);
void setBold(QTextCursor& cursor, bool on);
void setItalic(QTextCursor& cursor, bool on);
void setUnderline(QTextCursor& cursor, bool on);
void setSuperscript(QTextCursor& cursor, bool on);
void setAlignment(QTextCursor& cursor, Qt::Alignment alignment);
void setBullets(QTextCursor& cursor, bool on);
// The style's size and weight for the whole of each paragraph; Normal is the document's default font.
void applyTextStyle(QTextCursor& cursor, TextStyle style);
// An empty document in the default font, as one step the editor can undo.
void clearText(QTextCursor& cursor);

} // namespace platform::richtext
