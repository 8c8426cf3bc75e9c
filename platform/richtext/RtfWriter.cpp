#include "platform/richtext/CodePage.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfStyle.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace platform::richtext {

namespace {

// Writes what a rich edit control writes: a font and a colour table, then every paragraph as \pard, its
// paragraph properties, its runs with the character properties that changed, and \par.
class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc), defaultFont_(doc.defaultFont()) {}

    // collectTables must run before anything is written, since both tables are printed complete at
    // the top. The default family is entry 0, which matches \deff0.
    QByteArray run() {
        collectTables();
        out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (int k = 0; k < fontNames_.size(); ++k) {
            out_ += "{\\f" + QByteArray::number(k) + "\\fnil\\fcharset0";
            // Setting delimited_ makes the name start with a blank after \fcharset0. FontName mode
            // also drops tabs and line separators from the name.
            delimited_ = true;
            appendText(fontNames_[k], TextKind::FontName);
            out_ += ";}";
        }
        out_ += "}\r\n";
        if (!colors_.isEmpty()) {
            // The table opens with an empty entry, so index 0 means automatic colour and the first
            // real colour is 1.
            out_ += "{\\colortbl ;";
            for (QRgb rgb : colors_) {
                out_ += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" +
                        QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) + ";";
            }
            out_ += "}\r\n";
        }
        out_ += "\\viewkind4\\uc1";
        // The baseline is CharStyle's defaults with font 0. The first run writes only what differs
        // from them, so a 12 pt run in the default font emits no \f or \fs.
        written_ = CharStyle{};
        written_.family = fontNames_.value(0);
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next())
            writeParagraph(block);
        out_ += "}\r\n";
        return out_;
    }

private:
    enum class TextKind { Body, FontName };

    QString familyOf(const CharStyle& style) const {
        QString name = style.family;
        // A semicolon would end the font-table entry, so it is removed. A name left empty falls
        // back to the default family.
        name.remove(QLatin1Char(';'));
        name = name.trimmed();
        return name.isEmpty() ? defaultFamily() : name;
    }

    QString defaultFamily() const {
        const QString name = defaultFont_.family().remove(QLatin1Char(';')).trimmed();
        // Arial is the last resort when even the document's default font has no usable name.
        return name.isEmpty() ? QStringLiteral("Arial") : name;
    }

    void noteStyle(const CharStyle& style) {
        const QString family = familyOf(style);
        // Families are numbered by first appearance, after the default at 0.
        if (!fontIndex_.contains(family)) {
            fontIndex_.insert(family, static_cast<int>(fontNames_.size()));
            fontNames_.append(family);
        }
        noteColor(style.color);
        noteColor(style.highlight);
    }

    void noteColor(const std::optional<QRgb>& color) {
        // A colour's index is the list size after appending, which makes it 1-based past the empty
        // entry: the first colour gets 1 and the second gets 2.
        if (color && !colorIndex_.contains(*color)) {
            colors_.append(*color);
            colorIndex_.insert(*color, static_cast<int>(colors_.size()));
        }
    }

    void collectTables() {
        const QString family = defaultFamily();
        fontIndex_.insert(family, 0);
        fontNames_.append(family);
        // This mirrors writeParagraph's walk, including the block format of empty paragraphs. A
        // family or colour missing here would make value() return 0 later.
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            noteColor(paraStyleOf(block).background);
            // A length of 1 is only the paragraph separator; the block's char format then holds
            // the paragraph's style.
            if (block.length() <= 1)
                noteStyle(charStyleOf(block.charFormat(), defaultFont_));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    noteStyle(charStyleOf(fragment.charFormat(), defaultFont_));
            }
        }
    }

    void word(const char* text) {
        out_ += text;
        delimited_ = true;
    }

    void word(const char* text, int parameter) {
        out_ += text;
        out_ += QByteArray::number(parameter);
        delimited_ = true;
    }

    void writeParagraph(const QTextBlock& block) {
        const ParaStyle para = paraStyleOf(block);
        // \pard resets paragraph properties only, so written_ is not reset here. The character
        // state carries on from the previous paragraph.
        word("\\pard");
        if (para.list != ListKind::None)
            writeNumbering(block, para.list);
        if (para.alignment == Qt::AlignHCenter)
            word("\\qc");
        else if (para.alignment == Qt::AlignRight)
            word("\\qr");
        else if (para.alignment == Qt::AlignJustify)
            word("\\qj");
        // Zero values are skipped, which is why toBlockFormat's defaults need no words.
        const std::pair<const char*, int> indents[] = {{"\\fi", para.firstLineTwips},
                                                       {"\\li", para.leftTwips},
                                                       {"\\ri", para.rightTwips},
                                                       {"\\sb", para.spaceBeforeTwips},
                                                       {"\\sa", para.spaceAfterTwips}};
        for (const auto& [name, twips] : indents) {
            if (twips != 0)
                word(name, twips);
        }
        for (int twips : para.tabStopsTwips)
            word("\\tx", twips);
        // Paragraph shading: a classic control that does not know it shows the text unshaded.
        if (para.background)
            word("\\cbpat", colorIndex_.value(*para.background));
        // An empty paragraph still writes its character changes, so its font and size survive a
        // round trip.
        if (block.length() <= 1) {
            writeChanges(charStyleOf(block.charFormat(), defaultFont_));
        } else {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                writeChanges(charStyleOf(fragment.charFormat(), defaultFont_));
                appendText(fragment.text(), TextKind::Body);
            }
        }
        out_ += "\\par\r\n";
        // After \par comes a line break, so the next text needs no blank.
        delimited_ = false;
    }

    // A classic control shows the bullet or number of \pntext; readers that know \pn build the list.
    void writeNumbering(const QTextBlock& block, ListKind kind) {
        if (kind == ListKind::Bullet) {
            out_ += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}";
        } else {
            // Counted here: asking the list for a paragraph's number searches all of its paragraphs.
            const int number = ++itemsWritten_[block.textList()];
            // The number is counted per list, starting at 1: the first item gets "1." and the
            // third gets "3.".
            out_ += "{\\pntext " + QByteArray::number(number) +
                    ".\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}";
        }
        // Both groups end with a closing brace, so text can follow directly.
        delimited_ = false;
    }

    void writeChanges(const CharStyle& style) {
        // The font is compared by table index, so two families that reduce to the same name after
        // cleaning write no \f.
        const int font = fontIndex_.value(familyOf(style));
        if (font != fontIndex_.value(familyOf(written_)))
            word("\\f", font);
        if (style.halfPoints != written_.halfPoints)
            word("\\fs", style.halfPoints);
        if (style.bold != written_.bold)
            word(style.bold ? "\\b" : "\\b0");
        if (style.italic != written_.italic)
            word(style.italic ? "\\i" : "\\i0");
        if (style.underline != written_.underline)
            word(style.underline ? "\\ul" : "\\ulnone");
        if (style.strike != written_.strike)
            word(style.strike ? "\\strike" : "\\strike0");
        if (style.vertical != written_.vertical) {
            word(style.vertical == Vertical::Super ? "\\super"
                 : style.vertical == Vertical::Sub ? "\\sub"
                                                   : "\\nosupersub");
        }
        if (style.color != written_.color)
            word("\\cf", style.color ? colorIndex_.value(*style.color) : 0);
        if (style.highlight != written_.highlight)
            word("\\highlight", style.highlight ? colorIndex_.value(*style.highlight) : 0);
        // The new style becomes the baseline for the next run, even in the next paragraph.
        written_ = style;
    }

    void appendText(const QString& text, TextKind kind) {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // In body text a tab or line separator becomes \tab or \line; in a font name it is
            // dropped.
            if (u == QChar::LineSeparator || u == u'\t') {
                if (kind == TextKind::Body)
                    word(u == u'\t' ? "\\tab" : "\\line");
                continue;
            }
            // Other control characters, object placeholders and stray paragraph separators carry
            // no text and are skipped.
            if (u < 0x20 || u == QChar::ObjectReplacementCharacter || u == QChar::ParagraphSeparator)
                continue;
            // The blank goes only before real text, which ends the preceding control word.
            if (delimited_) {
                out_ += ' ';
                delimited_ = false;
            }
            if (u == u'\\' || u == u'{' || u == u'}') {
                out_ += '\\';
                out_ += static_cast<char>(u);
            } else if (u < 0x80) {
                out_ += static_cast<char>(u);
            } else if (u == QChar::Nbsp) {
                out_ += "\\~";
            } else if (const auto byte = encode1252(c)) {
                static const char hex[] = "0123456789abcdef";
                out_ += "\\'";
                out_ += hex[*byte >> 4];
                out_ += hex[*byte & 0xF];
            } else {
                // A rich edit control's \uN is a signed 16-bit number; "?" stands in for older readers.
                out_ += "\\u" + QByteArray::number(static_cast<int>(static_cast<qint16>(u))) + "?";
            }
        }
    }

    const QTextDocument& doc_;
    const QFont defaultFont_;
    QByteArray out_;
    bool delimited_ = false; // a control word was written last: text needs a blank first
    // Maps a cleaned family name to its position in fontNames_.
    QHash<QString, int> fontIndex_;
    QStringList fontNames_;
    // Maps a colour to its 1-based \colortbl index.
    QHash<QRgb, int> colorIndex_;
    QList<QRgb> colors_;
    // The character style last put into the output; writeChanges diffs against it.
    CharStyle written_;
    // Items already numbered in each decimal list.
    QHash<const QTextList*, int> itemsWritten_;
};

} // namespace

QByteArray writeRtf(const QTextDocument& doc) {
    return Writer(doc).run();
}

QString writeRtfText(const QTextDocument& doc) {
    // The output holds only ASCII bytes, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(writeRtf(doc));
}

} // namespace platform::richtext
