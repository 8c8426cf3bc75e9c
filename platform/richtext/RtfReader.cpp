/*
 * Reads RTF into a QTextDocument in one pass: Reader walks braces, control words and text, and a
 * stack of GroupState holds each group's character style, paragraph style and destination. Text
 * characters gather into a run that shares one CharStyle, and flushText writes the run when the
 * style changes or a paragraph ends. Bytes from \'hh escapes, or 8-bit characters of a file, wait
 * in pendingBytes_ until something else arrives, so multi-byte code-page sequences are decoded
 * together. The font and colour tables are parsed into fonts_ and colors_, which \f, \cf, \cb and
 * \cbpat look up later. readRtf clears the document, turns off undo while reading, and reads the
 * input as plain text when it does not start with {\rtf.
 */
#include "platform/richtext/CodePage.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RtfStyle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <array>
#include <vector>

namespace platform::richtext {

namespace {

// A control word is at most 32 letters; longer runs of letters are read to their end but match nothing.
constexpr qsizetype kMaxWordLength = 32;
// Numbers are read to their last digit but saturate here; each use clamps them further.
constexpr long long kMaxParameter = 1'000'000'000;
// A rich edit control writes \uc1; more fallback characters than this are not skipped.
constexpr int kMaxFallback = 16;
// Every paragraph added to a list touches all paragraphs already in it; a longer run of list paragraphs
// goes on in a new list, so reading stays linear (a numbered run starts at 1 again there).
constexpr int kMaxListItems = 256;

// Says where a group's characters go: document text, nowhere, the font table's names, the colour
// table's entries, or the paragraph's numbering.
enum class Destination { Text, Skip, FontTable, ColorTable, Numbering };

// A copy is pushed at each { and restored at the matching }, so formatting set inside a group ends
// with it; a new group starts from its parent's state.
struct GroupState {
    CharStyle chars; // an empty family: the document's default font, which the font table may name later
    int font = -1;   // the font's number, for the code page of its letters; -1: the default font
    ParaStyle para;
    Destination destination = Destination::Text;
    int fallback = 1;       // \ucN: characters that stand in for each \uN
    bool ignorable = false; // \* opened this group: an unknown destination in it is skipped
    bool firstToken = true; // nothing but \* read in this group yet
};

// A codePage of 0 means the entry named no charset, and currentCodePage then uses the document's
// code page.
struct FontEntry {
    QString name;
    int codePage = 0;
};

// Control characters other than the tab carry nothing a paragraph can show, and an object's place holder
// has no object behind it here.
bool shownInText(QChar c) {
    // A bell or line feed is dropped, a tab is kept, and U+FFFC is dropped.
    return (c.unicode() >= 0x20 || c == u'\t') && c != QChar::ObjectReplacementCharacter;
}

// Control words that stand for a character.
char16_t specialCharacter(QStringView word) {
    // Any other word gives 0, which controlWord treats as "no character".
    static const QHash<QString, char16_t> characters = {
        {"emdash", 0x2014},  {"endash", 0x2013},    {"emspace", 0x2003},
        {"enspace", 0x2002}, {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
    return characters.value(word.toString(), 0);
}

// Destinations that hold no text of the document.
const QSet<QString>& skippedDestinations() {
    // A group whose first control word is one of these is skipped whole, even without \*.
    static const QSet<QString> names = {"stylesheet",   "info",          "pict",
                                        "object",       "header",        "headerl",
                                        "headerr",      "headerf",       "footer",
                                        "footerl",      "footerr",       "footerf",
                                        "footnote",     "listtable",     "listoverridetable",
                                        "revtbl",       "rsidtbl",       "generator",
                                        "xmlnstbl",     "themedata",     "colorschememapping",
                                        "latentstyles", "datastore",     "pntext",
                                        "pntxta",       "pntxtb",        "fldinst",
                                        "shppict",      "nonshppict",    "template",
                                        "userprops",    "docvar",        "filetbl",
                                        "annotation",   "atnid",         "atnauthor",
                                        "bkmkstart",    "bkmkend",       "field_inst",
                                        "fontemb",      "fontfile",      "falt",
                                        "panose",       "listtext",      "private",
                                        "mmathPr",      "wgrffmtfilter", "pgdsctbl"};
    return names;
}

class Reader {
public:
    // text_ is a view, so the string passed in must outlive the Reader; bytes says whether
    // characters 0x80 to 0xFF are code-page bytes of a file or already Unicode.
    Reader(QStringView text, bool bytes, QTextDocument& doc) : text_(text), bytes_(bytes), cursor_(&doc) {}

    ReadResult run() {
        // One edit for the whole text: the cursor does not follow the layout after every insertion.
        cursor_.beginEditBlock();
        ReadResult result = readAll();
        cursor_.endEditBlock();
        return result;
    }

private:
    ReadResult readAll() {
        ReadResult result;
        result.rtf = true;
        qsizetype i = 0;
        const qsizetype n = text_.size();
        while (i < n && !finished_) {
            const char16_t c = text_[i].unicode();
            if (c == u'{') {
                openGroup(result);
                ++i;
            } else if (c == u'}') {
                closeGroup();
                ++i;
            } else if (c == u'\\') {
                i = readControl(i + 1);
            } else if (c == u'\r' || c == u'\n') {
                ++i;
            } else {
                state_.firstToken = false;
                if (!consumeFallback())
                    rawChar(QChar(c));
                ++i;
            }
        }
        if (finished_) {
            for (qsizetype k = i; k < n; ++k) {
                // After the document closes, anything other than whitespace or NUL marks the input
                // unbalanced.
                if (!text_[k].isSpace() && text_[k] != QChar(0)) {
                    result.unbalanced = true;
                    break;
                }
            }
        } else {
            // The text ended inside the document's group: what was read so far is the document.
            result.unbalanced = true;
            finishDocument();
        }
        return result;
    }

    void openGroup(ReadResult& result) {
        skipFallback_ = 0;
        flushBytes();
        // Past kMaxGroupDepth nothing is pushed and only depth_ counts, so deeper groups share the
        // state of the group at the limit; depthLimited reports this.
        if (depth_ < kMaxGroupDepth) {
            stack_.push_back(state_);
        } else {
            result.depthLimited = true;
        }
        ++depth_;
        state_.ignorable = false;
        state_.firstToken = true;
    }

    // A font table's closing brace commits its last entry even when no ';' ended it.
    void closeGroup() {
        skipFallback_ = 0;
        flushBytes();
        if (state_.destination == Destination::FontTable)
            commitFont();
        // Depth 1 means the outermost {\rtf group is closing, which ends the document.
        if (depth_ == 1) {
            finishDocument();
            finished_ = true;
        }
        // The state is restored only for a group that pushed one, which matches the push condition
        // in openGroup.
        if (depth_ <= kMaxGroupDepth && !stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
        }
        --depth_;
    }

    // The state of the group around the current one: numbering properties inside {\*\pn ...} belong to
    // the paragraph, not to their own group.
    GroupState& enclosing() { return (depth_ <= kMaxGroupDepth && !stack_.empty()) ? stack_.back() : state_; }

    // Returns the position after the control. For example, "\fs24 Hello" gives the word fs with
    // parameter 24, eats the single delimiting space, and returns at H.
    qsizetype readControl(qsizetype i) {
        const qsizetype n = text_.size();
        if (i >= n)
            return i; // a lone backslash at the end
        const QChar c = text_[i];
        if (isAsciiLetter(c)) {
            const qsizetype start = i;
            while (i < n && isAsciiLetter(text_[i]))
                ++i;
            // Taking one letter more than the limit keeps an over-long word longer than
            // kMaxWordLength, so the check below rejects it instead of cutting it down to a valid
            // word.
            const QStringView word = text_.mid(start, std::min(i - start, kMaxWordLength + 1));
            bool hasParameter = false;
            bool negative = false;
            long long parameter = 0;
            // A minus sign counts only when a digit follows it.
            if (i + 1 < n && text_[i] == u'-' && isDigit(text_[i + 1])) {
                negative = true;
                ++i;
            }
            while (i < n && isDigit(text_[i])) {
                hasParameter = true;
                parameter = std::min(parameter * 10 + (text_[i].unicode() - u'0'), kMaxParameter);
                ++i;
            }
            if (negative)
                parameter = -parameter;
            if (i < n && text_[i] == u' ')
                ++i;
            // \bin is handled before any fallback, so its data is always skipped as raw
            // characters.
            if (word == u"bin")
                return skipBinary(i, hasParameter ? parameter : 0);
            if (consumeFallback())
                return i;
            if (word.size() <= kMaxWordLength)
                controlWord(word, hasParameter, static_cast<int>(parameter));
            state_.firstToken = false;
            return i;
        }
        if (c == u'\'') {
            ++i;
            int value = 0;
            int digits = 0;
            // \'hh reads at most two hex digits: "\'e9" gives the byte 0xE9, while "\'" with no
            // digits adds nothing.
            while (digits < 2 && i < n && hexValue(text_[i]) >= 0) {
                value = value * 16 + hexValue(text_[i]);
                ++digits;
                ++i;
            }
            state_.firstToken = false;
            if (consumeFallback() || digits == 0)
                return i;
            byteChar(static_cast<char>(value));
            return i;
        }
        ++i;
        // \* only marks the group ignorable when it is the group's first token.
        if (c == u'*') {
            if (state_.firstToken)
                state_.ignorable = true;
            return i;
        }
        if (consumeFallback())
            return i;
        state_.firstToken = false;
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            textChar(c);
            break;
        case u'~':
            textChar(QChar(QChar::Nbsp));
            break;
        case u'_':
            textChar(QChar(0x2011));
            break;
        // A backslash followed by a line break is a paragraph mark, like \par.
        case u'\r':
        case u'\n':
            paragraph();
            break;
        case u'\t':
            textChar(QChar(u'\t'));
            break;
        default: // \- optional hyphen, \| \: formula marks and anything unknown
            break;
        }
        return i;
    }

    // The count is clamped to what is left: \bin5 with three characters left skips three, and a
    // negative count skips none.
    qsizetype skipBinary(qsizetype i, long long count) {
        const qsizetype left = text_.size() - i;
        return i + static_cast<qsizetype>(std::clamp<long long>(count, 0, left));
    }

    void controlWord(QStringView word, bool hasParameter, int parameter) {
        const bool wasFirst = state_.firstToken;
        if (state_.destination == Destination::Skip)
            return;
        flushBytes();
        if (wasFirst && startsDestination(word))
            return;
        if (wasFirst && state_.ignorable) {
            state_.destination = Destination::Skip;
            return;
        }
        // Font names are text too.
        if (word == u"u") {
            unicodeChar(parameter);
            return;
        }
        if (word == u"uc") {
            state_.fallback = std::clamp(parameter, 0, kMaxFallback);
            return;
        }
        // With no parameter or a non-zero one, a switch turns on; \b and \b1 set bold, \b0 clears
        // it.
        const bool on = !hasParameter || parameter != 0;
        switch (state_.destination) {
        case Destination::FontTable:
            if (word == u"f") {
                // A new \f commits the entry before it, so entries without a closing ';' are still
                // kept.
                commitFont();
                fontNumber_ = parameter;
            } else if (word == u"fcharset") {
                fontCodePage_ = codePageOfCharset(parameter);
            }
            return;
        case Destination::ColorTable:
            // Channels are clamped to 0..255, and colorGiven_ marks that the entry has a colour;
            // an entry without channels, like the leading ";" of a colour table, becomes
            // automatic.
            if (word == u"red")
                colorParts_[0] = std::clamp(parameter, 0, 255);
            else if (word == u"green")
                colorParts_[1] = std::clamp(parameter, 0, 255);
            else if (word == u"blue")
                colorParts_[2] = std::clamp(parameter, 0, 255);
            else
                return;
            colorGiven_ = true;
            return;
        case Destination::Numbering:
            // Numbering is set on the enclosing group's paragraph style, because the \pn group's
            // own state is thrown away at its brace.
            if (word == u"pnlvlblt")
                enclosing().para.list = ListKind::Bullet;
            else if (word == u"pnlvlbody")
                enclosing().para.list = ListKind::Decimal;
            return;
        case Destination::Text:
        case Destination::Skip:
            break;
        }
        CharStyle& ch = state_.chars;
        ParaStyle& para = state_.para;
        if (word == u"par" || word == u"sect" || word == u"page") {
            paragraph();
        } else if (word == u"line") {
            textChar(QChar(QChar::LineSeparator));
        } else if (word == u"tab") {
            textChar(QChar(u'\t'));
        } else if (word == u"b") {
            ch.bold = on;
        } else if (word == u"i") {
            ch.italic = on;
        } else if (word == u"ul" || word == u"uld" || word == u"uldash" || word == u"uldashd" ||
                   word == u"uldashdd" || word == u"uldb" || word == u"ulth" || word == u"ulw" ||
                   word == u"ulwave") {
            ch.underline = on;
        } else if (word == u"ulnone") {
            ch.underline = false;
        } else if (word == u"strike" || word == u"striked") {
            ch.strike = on;
        } else if (word == u"super") {
            ch.vertical = on ? Vertical::Super : Vertical::Normal;
        } else if (word == u"sub") {
            ch.vertical = on ? Vertical::Sub : Vertical::Normal;
        } else if (word == u"nosupersub") {
            ch.vertical = Vertical::Normal;
        } else if (word == u"f") {
            // Only fonts already read are found; an unknown number gives an empty family, which
            // charFormat fills with the \deff font.
            state_.font = parameter;
            ch.family = fonts_.value(parameter).name;
        } else if (word == u"fs") {
            // \fs without a number means 24 half-points, that is 12 points.
            ch.halfPoints = clampHalfPoints(hasParameter ? parameter : 24);
        } else if (word == u"cf") {
            // colorAt gives automatic colour for index 0 and for any index outside the table.
            ch.color = colorAt(parameter);
        } else if (word == u"highlight" || word == u"cb") {
            ch.highlight = colorAt(parameter);
        } else if (word == u"plain") {
            // \plain resets the character style and also falls back to the default font's code
            // page.
            ch = CharStyle{};
            state_.font = -1;
        } else if (word == u"cbpat") {
            para.background = colorAt(parameter);
        } else if (word == u"pard") {
            para = ParaStyle{};
        } else if (word == u"ql") {
            para.alignment = Qt::AlignLeft;
        } else if (word == u"qc") {
            para.alignment = Qt::AlignHCenter;
        } else if (word == u"qr") {
            para.alignment = Qt::AlignRight;
        } else if (word == u"qj") {
            para.alignment = Qt::AlignJustify;
        } else if (word == u"li") {
            para.leftTwips = clampTwips(parameter);
        } else if (word == u"ri") {
            para.rightTwips = clampTwips(parameter);
        } else if (word == u"fi") {
            para.firstLineTwips = clampTwips(parameter);
        } else if (word == u"sb") {
            para.spaceBeforeTwips = clampTwips(parameter);
        } else if (word == u"sa") {
            para.spaceAfterTwips = clampTwips(parameter);
        } else if (word == u"tx") {
            // Tab stops past kMaxTabStops are ignored.
            if (para.tabStopsTwips.size() < kMaxTabStops)
                para.tabStopsTwips.append(clampTwips(parameter));
        } else if (word == u"ansicpg") {
            codePage_ = parameter;
        } else if (word == u"ansi") {
            codePage_ = kCodePage1252;
        } else if (word == u"mac") {
            codePage_ = 10000;
        } else if (word == u"pc") {
            codePage_ = 437;
        } else if (word == u"pca") {
            codePage_ = 850;
        } else if (word == u"deff") {
            defaultFont_ = parameter;
        } else if (const char16_t special = specialCharacter(word)) {
            textChar(QChar(special));
        }
        // Every other control word changes nothing the document keeps.
    }

    // The first control word of a group may name what the group holds.
    bool startsDestination(QStringView word) {
        // Before a font or colour table starts, the text run in progress is written, since
        // characters in the table no longer go to the run; the table's parsing fields are reset.
        if (word == u"fonttbl") {
            flushText();
            state_.destination = Destination::FontTable;
            fontNumber_ = -1;
            fontCodePage_ = 0;
            fontName_.clear();
        } else if (word == u"colortbl") {
            flushText();
            state_.destination = Destination::ColorTable;
            colorParts_ = {0, 0, 0};
            colorGiven_ = false;
        } else if (word == u"pn") {
            state_.destination = Destination::Numbering;
        } else if (skippedDestinations().contains(word.toString())) {
            state_.destination = Destination::Skip;
        } else {
            return false;
        }
        state_.firstToken = false;
        return true;
    }

    // Characters that stand in for the last \uN are skipped; a group's brace ends them.
    bool consumeFallback() {
        if (skipFallback_ <= 0)
            return false;
        --skipFallback_;
        return true;
    }

    void unicodeChar(int value) {
        if (value < 0)
            value += 65536;
        if (value > 0 && value <= 0xFFFF)
            textChar(QChar(char16_t(value)));
        skipFallback_ = state_.fallback;
    }

    // The code page in effect at the latest byte decodes the whole pending sequence.
    void byteChar(char byte) {
        if (state_.destination == Destination::Skip)
            return;
        pendingBytes_.append(byte);
        pendingCodePage_ = currentCodePage();
    }

    // Inside the font table this is the charset of the font being read, so its name decodes
    // correctly; in text it is the current or \deff font's charset; otherwise it is the document's
    // code page.
    int currentCodePage() const {
        if (state_.destination == Destination::FontTable && fontCodePage_ != 0)
            return fontCodePage_;
        if (state_.destination == Destination::Text) {
            const auto font = fonts_.constFind(state_.font < 0 ? defaultFont_ : state_.font);
            if (font != fonts_.cend() && font->codePage != 0)
                return font->codePage;
        }
        return codePage_;
    }

    // Decoded characters go to addChar directly, which routes them by the current destination.
    void flushBytes() {
        if (pendingBytes_.isEmpty())
            return;
        const QString decoded = decodeCodePage(pendingBytes_, pendingCodePage_);
        pendingBytes_.clear();
        for (QChar c : decoded)
            addChar(c);
    }

    // A character of the source text: in a file, 8-bit characters are bytes of the code page.
    void rawChar(QChar c) {
        // A file is read as Latin-1, so each of these characters has the value of its byte.
        if (bytes_ && c.unicode() >= 0x80 && c.unicode() <= 0xFF)
            byteChar(static_cast<char>(c.unicode()));
        else
            textChar(c);
    }

    void textChar(QChar c) {
        if (state_.destination == Destination::Skip)
            return;
        flushBytes();
        addChar(c);
    }

    // In the font table a ';' ends an entry; in the colour table only ';' matters, since the
    // channel words carry the values. Paragraph separators are dropped because paragraphs come
    // only from paragraph().
    void addChar(QChar c) {
        if (!shownInText(c))
            return;
        switch (state_.destination) {
        case Destination::FontTable:
            if (c == u';')
                commitFont();
            else if (c != u'\t')
                fontName_.append(c);
            return;
        case Destination::ColorTable:
            if (c == u';') {
                colors_.append(colorGiven_
                                   ? std::optional<QRgb>(qRgb(colorParts_[0], colorParts_[1], colorParts_[2]))
                                   : std::nullopt);
                colorParts_ = {0, 0, 0};
                colorGiven_ = false;
            }
            return;
        case Destination::Text:
            break;
        case Destination::Skip:
        case Destination::Numbering:
            return;
        }
        if (c == QChar::ParagraphSeparator)
            return;
        // A change of style ends the run: in "ab{\b c}", "ab" is written when the bold c arrives.
        if (!run_.isEmpty() && runChars_ != state_.chars)
            flushText();
        if (run_.isEmpty())
            runChars_ = state_.chars;
        run_.append(c);
    }

    // The first definition of a font number wins, and later ones are ignored; an entry with no
    // number is dropped.
    void commitFont() {
        const QString name = fontName_.trimmed();
        if (fontNumber_ >= 0 && !fonts_.contains(fontNumber_))
            fonts_.insert(fontNumber_, FontEntry{name, fontCodePage_});
        fontName_.clear();
        fontCodePage_ = 0;
        fontNumber_ = -1;
    }

    // An empty family takes the \deff font's name, which is known only once the font table has
    // been read.
    QTextCharFormat charFormat(CharStyle style) const {
        if (style.family.isEmpty())
            style.family = fonts_.value(defaultFont_).name;
        return toCharFormat(style);
    }

    std::optional<QRgb> colorAt(int index) const {
        if (index <= 0 || index >= colors_.size())
            return std::nullopt;
        return colors_[index];
    }

    // A paragraph mark ends the current paragraph; the next paragraph begins only when something
    // follows, so the mark that closes the last paragraph adds no empty one.
    void openPendingParagraph() {
        if (!paragraphPending_)
            return;
        paragraphPending_ = false;
        cursor_.insertBlock(toBlockFormat(state_.para), charFormat(state_.chars));
    }

    void flushText() {
        flushBytes();
        if (run_.isEmpty())
            return;
        openPendingParagraph();
        cursor_.insertText(run_, charFormat(runChars_));
        run_.clear();
    }

    // For "a\par\par b", the first mark closes a's block, the second opens and closes an empty
    // block, and b opens a third; marks outside text are ignored.
    void paragraph() {
        if (state_.destination != Destination::Text)
            return;
        flushText();
        openPendingParagraph();
        closeParagraph();
        paragraphPending_ = true;
    }

    // The block takes the paragraph style current at its mark, and an empty block's mark takes the
    // current character style.
    void closeParagraph() {
        cursor_.setBlockFormat(toBlockFormat(state_.para));
        if (cursor_.block().length() <= 1)
            cursor_.setBlockCharFormat(charFormat(state_.chars));
        const ListKind kind = state_.para.list;
        if (kind == ListKind::None) {
            list_ = nullptr;
            return;
        }
        const int number = cursor_.block().blockNumber();
        // A list paragraph directly after one of the same kind joins that list, up to
        // kMaxListItems; otherwise it starts a new list, and a paragraph outside any list ends the
        // run.
        if (list_ && listKind_ == kind && listBlock_ == number - 1 && listItems_ < kMaxListItems) {
            list_->add(cursor_.block());
            ++listItems_;
        } else {
            QTextListFormat format;
            format.setStyle(kind == ListKind::Bullet ? QTextListFormat::ListDisc
                                                     : QTextListFormat::ListDecimal);
            list_ = cursor_.createList(format);
            listKind_ = kind;
            listItems_ = 1;
        }
        listBlock_ = number;
    }

    // Runs once, from the closing brace or from truncated input; when a paragraph is pending, its
    // mark has already closed the last block, so no empty one is added.
    void finishDocument() {
        if (documentFinished_)
            return;
        documentFinished_ = true;
        flushText();
        if (!paragraphPending_)
            closeParagraph();
    }

    static bool isAsciiLetter(QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    }
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    // Only ASCII counts; toLower accepts A to F.
    static int hexValue(QChar c) {
        static constexpr char16_t kDigits[] = u"0123456789abcdef";
        if (c.unicode() >= 0x80)
            return -1;
        const char16_t lower = c.toLower().unicode();
        for (int k = 0; k < 16; ++k) {
            if (kDigits[k] == lower)
                return k;
        }
        return -1;
    }

    QStringView text_;
    bool bytes_;
    QTextCursor cursor_;

    GroupState state_;
    std::vector<GroupState> stack_;
    int depth_ = 0;
    bool finished_ = false;
    int skipFallback_ = 0;

    int codePage_ = kCodePage1252;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    int fontNumber_ = -1;
    int fontCodePage_ = 0;
    QString fontName_;
    // Indexed as in RTF, so \cf2 reads the third entry.
    QList<std::optional<QRgb>> colors_;
    std::array<int, 3> colorParts_{0, 0, 0};
    bool colorGiven_ = false;

    QByteArray pendingBytes_;
    int pendingCodePage_ = kCodePage1252;
    QString run_;
    CharStyle runChars_;
    bool paragraphPending_ = false;
    bool documentFinished_ = false;

    // Points into the document, which owns the list; it is null while no list run is open.
    QTextList* list_ = nullptr;
    ListKind listKind_ = ListKind::None;
    int listBlock_ = -1;
    int listItems_ = 0;
};

// Only the exact leading "{\rtf" is checked, so leading whitespace makes the input plain text.
template <typename Text> bool startsWithRtf(const Text& text) {
    return text.startsWith("{\\rtf");
}

// Reading replaces the document in one step that an editor's undo does not split.
class DocumentReset {
public:
    // The document is cleared first, and undo stays off while reading, so the inserted text builds
    // no undo history; the destructor puts back the earlier setting on every return path.
    explicit DocumentReset(QTextDocument& doc) : doc_(doc), undo_(doc.isUndoRedoEnabled()) {
        doc_.clear();
        doc_.setUndoRedoEnabled(false);
    }
    ~DocumentReset() { doc_.setUndoRedoEnabled(undo_); }
    DocumentReset(const DocumentReset&) = delete;
    DocumentReset& operator=(const DocumentReset&) = delete;

private:
    QTextDocument& doc_;
    bool undo_;
};

ReadResult readPlain(QString text, QTextDocument& doc) {
    // Line ends are unified: "a\r\nb\rc" becomes "a\nb\nc"; then control characters other than the
    // newline are removed.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.removeIf([](QChar c) { return c != u'\n' && !shownInText(c); });
    doc.setPlainText(text);
    return ReadResult{};
}

} // namespace

bool isRtf(const QByteArray& bytes) {
    return startsWithRtf(bytes);
}
bool isRtf(const QString& text) {
    return startsWithRtf(text);
}

// RTF bytes become one QChar per byte through Latin-1, and the Reader in bytes mode then decodes
// 8-bit ones through the code pages.
ReadResult readRtf(const QByteArray& bytes, QTextDocument& doc) {
    DocumentReset reset(doc);
    if (!isRtf(bytes)) {
        // Plain files are UTF-8 where they can be, else the Latin text of code page 1252.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // When the bytes are not valid UTF-8, the whole text is decoded as code page 1252 instead.
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = decodeCodePage(bytes, kCodePage1252);
        return readPlain(text, doc);
    }
    const QString text = QString::fromLatin1(bytes);
    return Reader(text, true, doc).run();
}

// A QString already holds Unicode, so the Reader does not treat its 8-bit characters as bytes.
ReadResult readRtf(const QString& text, QTextDocument& doc) {
    DocumentReset reset(doc);
    if (!isRtf(text))
        return readPlain(text, doc);
    return Reader(text, false, doc).run();
}

// Reads into a throwaway document and returns only its text.
QString plainText(const QString& stored) {
    QTextDocument doc;
    readRtf(stored, doc);
    return doc.toPlainText();
}

} // namespace platform::richtext
