/*
 * Implements the bar's formatting operations on a QTextCursor and reads back what the bar shows.
 * Most character changes go through changeChars: with a selection it first collects the
 * selection's format runs and then rewrites each one in a single edit block, and without one it
 * sets the format typed next. Paragraph changes go through changeBlocks, over the blocks that
 * blocksOf finds. formatAt turns the cursor's formats into the CharStyle and ParaStyle of
 * RtfStyle.h, so the controls show values as they would be stored. It then matches size and weight
 * against each style's look to name a style.
 */
#include "platform/richtext/RichTextTools.h"

#include "platform/richtext/RtfStyle.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace platform::richtext {

namespace {

// kMaxHalfPoints counts half-points, the unit of RTF's \fs, so halving it gives the largest size
// in points that setFontPoints allows.
constexpr double kMaxToolPoints = kMaxHalfPoints / 2.0;

// The size and weight that make up a TextStyle: applyTextStyle writes them, and formatAt compares
// against them to recognise a style.
struct StyleLook {
    double points; // 0: the document's default size
    bool bold;
};

// Headings have fixed sizes; Normal gives 0, and callers replace that with defaultPoints of the
// document.
StyleLook lookOf(TextStyle style) {
    switch (style) {
    case TextStyle::Heading1:
        return {16, true};
    case TextStyle::Heading2:
        return {14, true};
    case TextStyle::Heading3:
        return {12, true};
    case TextStyle::Normal:
        break;
    }
    return {0, false};
}

// A default font set in pixels reports a point size of -1, and then 10 points stands in.
double defaultPoints(const QTextDocument& doc) {
    const double points = doc.defaultFont().pointSizeF();
    return points > 0 ? points : 10.0;
}

// Sizes count as equal within a hundredth of a point, so sizes that went through arithmetic still
// match a style's exact size.
bool samePoints(double a, double b) {
    return std::abs(a - b) < 0.01;
}

// The paragraphs a cursor's selection touches: a selection that ends where a paragraph starts leaves that
// paragraph alone.
std::vector<QTextBlock> blocksOf(const QTextCursor& cursor) {
    // Example: with "Hello" in positions 0 to 5 and the next paragraph starting at 6, a selection
    // 0..6 has end 6 at a block start, so end becomes 5 and only the first paragraph is touched;
    // end > start keeps an empty selection at a paragraph start on that paragraph.
    const QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    if (end > start && doc->findBlock(end).position() == end)
        --end;
    std::vector<QTextBlock> blocks;
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        blocks.push_back(b);
    return blocks;
}

using CharChange = std::function<void(QTextCharFormat&)>;

// Applies change to every run of the selection (and to the paragraph mark of an empty paragraph, which is
// what RTF keeps for it); without a selection to what is typed next.
void changeChars(QTextCursor& cursor, const CharChange& change) {
    // Without a selection the change goes into the cursor's own char format, which is what the
    // next typed text takes.
    if (!cursor.hasSelection()) {
        QTextCharFormat format = cursor.charFormat();
        change(format);
        cursor.setCharFormat(format);
        // A block of length 1 holds only its separator, which makes it an empty paragraph; its
        // block char format is all it has, and the reader's closeParagraph writes the same format
        // for empty blocks.
        if (cursor.block().length() <= 1)
            cursor.setBlockCharFormat(format);
        return;
    }
    struct Run {
        int from;
        int to;
        QTextCharFormat format;
    };
    // Each run keeps its fragment's own format, so the change is applied on top of it rather than
    // flattening the selection; for example, bold over a red word and a blue word keeps both
    // colours.
    std::vector<Run> runs;
    std::vector<QTextBlock> empty;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Collected first: changing a run splits and merges the fragments being walked.
    for (const QTextBlock& block : blocksOf(cursor)) {
        if (block.length() <= 1) {
            empty.push_back(block);
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments are clipped to the selection: a fragment 3..10 in a selection 5..8 gives
            // the run 5..8, and a fragment outside the selection gives from >= to and is dropped.
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from < to)
                runs.push_back({from, to, fragment.charFormat()});
        }
    }
    // A separate cursor does the edits, so the caller's cursor keeps its selection; the edit block
    // makes the whole change one undo step.
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    for (Run& run : runs) {
        change(run.format);
        edit.setPosition(run.from);
        edit.setPosition(run.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(run.format);
    }
    // Empty paragraphs have no fragments, so their format lives only in the block char format.
    for (const QTextBlock& block : empty) {
        QTextCharFormat format = block.charFormat();
        change(format);
        QTextCursor(block).setBlockCharFormat(format);
    }
    edit.endEditBlock();
}

using BlockChange = std::function<void(QTextBlockFormat&)>;

// Each touched block's format is read, changed and written back inside one edit block; without a
// selection that is only the cursor's paragraph.
void changeBlocks(QTextCursor& cursor, const BlockChange& change) {
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    for (const QTextBlock& block : blocksOf(cursor)) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        QTextCursor(block).setBlockFormat(format);
    }
    edit.endEditBlock();
}

} // namespace

// The list starts at 8, the same value as kMinToolPoints.
const QList<int>& toolFontSizes() {
    static const QList<int> sizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

const QList<ToolColour>& toolColours() {
    static const QList<ToolColour> colours = {
        {QStringLiteral("Black"), qRgb(0, 0, 0)},        {QStringLiteral("Maroon"), qRgb(128, 0, 0)},
        {QStringLiteral("Green"), qRgb(0, 128, 0)},      {QStringLiteral("Olive"), qRgb(128, 128, 0)},
        {QStringLiteral("Navy"), qRgb(0, 0, 128)},       {QStringLiteral("Purple"), qRgb(128, 0, 128)},
        {QStringLiteral("Teal"), qRgb(0, 128, 128)},     {QStringLiteral("Gray"), qRgb(128, 128, 128)},
        {QStringLiteral("Silver"), qRgb(192, 192, 192)}, {QStringLiteral("Red"), qRgb(255, 0, 0)},
        {QStringLiteral("Lime"), qRgb(0, 255, 0)},       {QStringLiteral("Yellow"), qRgb(255, 255, 0)},
        {QStringLiteral("Blue"), qRgb(0, 0, 255)},       {QStringLiteral("Fuchsia"), qRgb(255, 0, 255)},
        {QStringLiteral("Aqua"), qRgb(0, 255, 255)},     {QStringLiteral("White"), qRgb(255, 255, 255)}};
    return colours;
}

// Normal, and any value outside the enum, fall through to "Normal".
QString textStyleName(TextStyle style) {
    switch (style) {
    case TextStyle::Heading1:
        return QStringLiteral("Heading 1");
    case TextStyle::Heading2:
        return QStringLiteral("Heading 2");
    case TextStyle::Heading3:
        return QStringLiteral("Heading 3");
    case TextStyle::Normal:
        break;
    }
    return QStringLiteral("Normal");
}

// Without a selection this is the format the cursor types next; a selection reads its first
// character instead.
FormatState formatAt(const QTextCursor& cursor) {
    const QTextDocument& doc = *cursor.document();
    QTextCharFormat chars = cursor.charFormat();
    QTextBlock block = cursor.block();
    if (cursor.hasSelection()) {
        QTextCursor first(cursor.document());
        // A cursor's char format is that of the character before its position, so selectionStart +
        // 1 reads the first selected character (selection 4..9 reads position 5, which gives
        // character 4); the clamp keeps the position inside the document.
        first.setPosition(std::min(cursor.selectionStart() + 1, doc.characterCount() - 1));
        chars = first.charFormat();
        block = doc.findBlock(cursor.selectionStart());
    }
    // charStyleOf fills what the text leaves open from the default font, so the bar shows what
    // would be stored.
    const CharStyle style = charStyleOf(chars, doc.defaultFont());
    const ParaStyle para = paraStyleOf(block);
    FormatState state;
    state.family = style.family;
    // Half-points become points here: 21 becomes 10.5.
    state.points = style.halfPoints / 2.0;
    state.colour = style.color;
    state.paragraphColour = para.background;
    state.bold = style.bold;
    state.italic = style.italic;
    state.underline = style.underline;
    state.superscript = style.vertical == Vertical::Super;
    state.bullets = para.list == ListKind::Bullet;
    state.alignment = para.alignment;
    // The first style whose size and weight both match is shown, so hand-made 14-point bold text
    // reads as Heading 2; text that matches none leaves style empty.
    for (TextStyle s : kTextStyles) {
        const StyleLook look = lookOf(s);
        const double points = look.points > 0 ? look.points : defaultPoints(doc);
        if (samePoints(points, state.points) && look.bold == state.bold) {
            state.style = s;
            break;
        }
    }
    return state;
}

void setFontFamily(QTextCursor& cursor, const QString& family) {
    changeChars(cursor, [&](QTextCharFormat& f) { f.setFontFamilies(QStringList{family}); });
}

void setFontPoints(QTextCursor& cursor, double points) {
    // NaN and infinity become 10; otherwise 4 becomes kMinToolPoints and an oversized value
    // becomes kMaxToolPoints.
    const double clamped = std::isfinite(points) ? std::clamp(points, kMinToolPoints, kMaxToolPoints) : 10.0;
    changeChars(cursor, [&](QTextCharFormat& f) { f.setFontPointSize(clamped); });
}

// Without a colour the foreground is cleared, so the text takes the text colour of whatever shows
// it.
void setTextColour(QTextCursor& cursor, std::optional<QRgb> colour) {
    changeChars(cursor, [&](QTextCharFormat& f) {
        if (colour)
            f.setForeground(QColor::fromRgb(*colour));
        else
            f.clearForeground();
    });
}

void setParagraphColour(QTextCursor& cursor, std::optional<QRgb> colour) {
    changeBlocks(cursor, [&](QTextBlockFormat& f) {
        if (colour)
            f.setBackground(QColor::fromRgb(*colour));
        else
            f.clearBackground();
    });
}

void setBold(QTextCursor& cursor, bool on) {
    changeChars(cursor, [&](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void setItalic(QTextCursor& cursor, bool on) {
    changeChars(cursor, [&](QTextCharFormat& f) { f.setFontItalic(on); });
}

void setUnderline(QTextCursor& cursor, bool on) {
    changeChars(cursor, [&](QTextCharFormat& f) { f.setFontUnderline(on); });
}

void setSuperscript(QTextCursor& cursor, bool on) {
    changeChars(cursor, [&](QTextCharFormat& f) {
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
    });
}

void setAlignment(QTextCursor& cursor, Qt::Alignment alignment) {
    changeBlocks(cursor, [&](QTextBlockFormat& f) { f.setAlignment(alignment); });
}

// Every touched paragraph first leaves any list it is in and has its indent reset; turning bullets
// on then builds one new disc list over all of them, so paragraphs from two lists become one list.
void setBullets(QTextCursor& cursor, bool on) {
    const std::vector<QTextBlock> blocks = blocksOf(cursor);
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    for (const QTextBlock& block : blocks) {
        if (QTextList* list = block.textList())
            list->remove(block);
        // Leaving a list indents a paragraph by the list's indent, which RTF does not keep.
        QTextBlockFormat format = block.blockFormat();
        format.setIndent(0);
        QTextCursor(block).setBlockFormat(format);
    }
    if (on && !blocks.empty()) {
        // Creating the list at the first block makes that block the first item; the others are
        // added in document order.
        QTextList* list = QTextCursor(blocks.front()).createList(QTextListFormat::ListDisc);
        for (std::size_t i = 1; i < blocks.size(); ++i)
            list->add(blocks[i]);
    }
    edit.endEditBlock();
}

// Each touched paragraph is selected from its start to its end, so the whole paragraph takes the
// look even when only part of it is selected; an empty paragraph gives an empty selection, and
// changeChars then sets its mark's format.
void applyTextStyle(QTextCursor& cursor, TextStyle style) {
    const StyleLook look = lookOf(style);
    const double points = look.points > 0 ? look.points : defaultPoints(*cursor.document());
    const CharChange change = [&](QTextCharFormat& f) {
        f.setFontPointSize(points);
        f.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    };
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    for (const QTextBlock& block : blocksOf(cursor)) {
        QTextCursor whole(block);
        whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        changeChars(whole, change);
    }
    edit.endEditBlock();
    // The edits above use their own cursors, so without a selection the caller's cursor also gets
    // the look for the text typed next.
    if (!cursor.hasSelection())
        changeChars(cursor, change);
}

// After the text is removed, the block, block char and char formats are reset, so the first
// paragraph keeps nothing of the removed text and falls back to the document's default font; all
// of it is one undo step.
void clearText(QTextCursor& cursor) {
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.setCharFormat(QTextCharFormat());
    cursor.endEditBlock();
}

} // namespace platform::richtext
