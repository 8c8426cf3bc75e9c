// The formatting tool bar's model: what it shows for the cursor, what each action does to the document, and
// that every format it sets is written as RTF and read back the same.

#include "platform/richtext/RichTextTools.h"
#include "platform/richtext/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace rt = platform::richtext;

namespace {

// Full alpha with red 255, the same value qRgb(255, 0, 0) gives, so these match colours read back
// from the document.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kYellow = 0xFFFFFF00;

// Three paragraphs in a 10-point default font.
void fill(QTextDocument& doc) {
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // Paragraphs start at 0, 21 and 43, and each separator counts as one position.
    doc.setPlainText(QStringLiteral("Cylinder one is fine\nCylinder two runs hot\nCylinder three"));
}

// A cursor selecting [from, to) of the document's text.
QTextCursor selection(QTextDocument& doc, int from, int to) {
    QTextCursor c(&doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c;
}

// A cursor with no selection, at the given position.
QTextCursor at(QTextDocument& doc, int position) {
    QTextCursor c(&doc);
    c.setPosition(position);
    return c;
}

// The document as stored and read back.
std::unique_ptr<QTextDocument> reread(const QTextDocument& doc) {
    auto copy = std::make_unique<QTextDocument>();
    copy->setDefaultFont(doc.defaultFont());
    rt::readRtf(rt::writeRtfText(doc), *copy);
    return copy;
}

// One character action: its name becomes the test name, apply formats a selection, and expect
// changes a copy of the plain state into the state the formatted text should have.
struct CharCase {
    const char* name;
    std::function<void(QTextCursor&)> apply;
    std::function<void(rt::FormatState&)> expect; // the state of formatted text, from a plain one
};

// Lets googletest print a parameter by its name in failure messages, not as raw bytes.
void PrintTo(const CharCase& c, std::ostream* os) {
    *os << c.name;
}

// Only the bold and size cases reset style: plain text is Normal, and bold or another size no
// longer matches it, while italic, underline, superscript, colour and font name keep the style.
const CharCase kCharCases[] = {
    {"bold", [](QTextCursor& c) { rt::setBold(c, true); },
     [](rt::FormatState& s) {
         s.bold = true;
         s.style.reset();
     }},
    {"italic", [](QTextCursor& c) { rt::setItalic(c, true); }, [](rt::FormatState& s) { s.italic = true; }},
    {"underline", [](QTextCursor& c) { rt::setUnderline(c, true); },
     [](rt::FormatState& s) { s.underline = true; }},
    {"superscript", [](QTextCursor& c) { rt::setSuperscript(c, true); },
     [](rt::FormatState& s) { s.superscript = true; }},
    {"colour", [](QTextCursor& c) { rt::setTextColour(c, kRed); },
     [](rt::FormatState& s) { s.colour = kRed; }},
    {"font name", [](QTextCursor& c) { rt::setFontFamily(c, QStringLiteral("Courier New")); },
     [](rt::FormatState& s) { s.family = QStringLiteral("Courier New"); }},
    {"size", [](QTextCursor& c) { rt::setFontPoints(c, 14); },
     [](rt::FormatState& s) {
         s.points = 14;
         s.style.reset();
     }},
    {"size below the smallest", [](QTextCursor& c) { rt::setFontPoints(c, 4); },
     [](rt::FormatState& s) {
         s.points = 8;
         s.style.reset();
     }},
};

class CharFormats : public testing::TestWithParam<CharCase> {};

// "two" of the second paragraph is formatted; its neighbours are not, and the stored text says the same.
TEST_P(CharFormats, FormatTheSelectionOnlyAndSurviveStoring) {
    QTextDocument doc;
    fill(doc);
    // "two" starts at 30, that is 21 + "Cylinder ".length(); the selection covers 30 to 33.
    const int two = doc.toPlainText().indexOf(QStringLiteral("two"));
    const rt::FormatState plain = rt::formatAt(at(doc, two + 1));
    EXPECT_EQ(plain.points, 10);
    // The starting point is plain 10-point Normal text, which every case's expect edits.
    EXPECT_EQ(plain.style, rt::TextStyle::Normal);

    QTextCursor c = selection(doc, two, two + 3);
    GetParam().apply(c);
    rt::FormatState formatted = plain;
    GetParam().expect(formatted);

    const auto stored = reread(doc);
    // The same checks run on the edited document and on its RTF round trip, so a format that is
    // lost in storing fails here.
    for (const QTextDocument* d : {&doc, stored.get()}) {
        SCOPED_TRACE(d == &doc ? "in the editor" : "stored and read back");
        // The helpers take non-const documents; the cursors built here only read.
        QTextDocument& shown = const_cast<QTextDocument&>(*d);
        EXPECT_EQ(shown.toPlainText(), doc.toPlainText());
        EXPECT_EQ(rt::formatAt(selection(shown, two, two + 3)), formatted);
        EXPECT_EQ(rt::formatAt(at(shown, two + 2)), formatted);
        EXPECT_EQ(rt::formatAt(at(shown, two)), plain) << "the character before the selection";
        EXPECT_EQ(rt::formatAt(at(shown, two + 5)), plain) << "after the selection";
        // Position 3 lies in the first paragraph.
        EXPECT_EQ(rt::formatAt(at(shown, 3)), plain) << "another paragraph";
    }
}

// googletest test names allow only letters, digits and underscores, so "font name" becomes
// "font_name".
INSTANTIATE_TEST_SUITE_P(Actions, CharFormats, testing::ValuesIn(kCharCases),
                         [](const testing::TestParamInfo<CharCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(RichTextTools, WithoutASelectionTheFormatIsForWhatIsTypedNext) {
    QTextDocument doc;
    fill(doc);
    // Position 8 is right after "Cylinder", and with no selection both formats go into the
    // cursor's format for the next insertion.
    QTextCursor c = at(doc, 8); // after "Cylinder"
    rt::setBold(c, true);
    rt::setTextColour(c, kRed);
    EXPECT_TRUE(rt::formatAt(c).bold);
    EXPECT_EQ(rt::formatAt(c).colour, kRed);
    c.insertText(QStringLiteral("X"));
    // The typed "X" sits at 8; position 9 is right after it.
    EXPECT_TRUE(rt::formatAt(at(doc, 9)).bold) << "the typed character";
    EXPECT_EQ(rt::formatAt(at(doc, 9)).colour, kRed);
    EXPECT_FALSE(rt::formatAt(at(doc, 8)).bold) << "what was there before";
    // Taking a colour back is "automatic", not black.
    QTextCursor x = selection(doc, 8, 9);
    rt::setTextColour(x, std::nullopt);
    EXPECT_EQ(rt::formatAt(x).colour, std::nullopt);
    // Once the only red text is set back to automatic, the RTF colour table must no longer hold
    // red.
    EXPECT_FALSE(rt::writeRtfText(doc).contains(QStringLiteral("\\red255\\green0\\blue0")))
        << "no red left to store";
}

TEST(RichTextTools, ParagraphFormatsChangeTheParagraphsTheSelectionTouches) {
    QTextDocument doc;
    fill(doc);
    const QString text = doc.toPlainText();
    const int second = text.indexOf(QStringLiteral("Cylinder two"));
    const int third = text.indexOf(QStringLiteral("Cylinder three"));
    // From the middle of the first paragraph to the start of the third: the first two.
    QTextCursor c = selection(doc, 4, third);
    rt::setAlignment(c, Qt::AlignHCenter);
    rt::setParagraphColour(c, kYellow);
    const auto stored = reread(doc);
    for (const QTextDocument* d : {&doc, stored.get()}) {
        SCOPED_TRACE(d == &doc ? "in the editor" : "stored and read back");
        QTextDocument& shown = const_cast<QTextDocument&>(*d);
        // Position 0 is in the first paragraph and second + 1 is in the second.
        for (int pos : {0, second + 1}) {
            EXPECT_EQ(rt::formatAt(at(shown, pos)).alignment, Qt::AlignHCenter) << pos;
            EXPECT_EQ(rt::formatAt(at(shown, pos)).paragraphColour, kYellow) << pos;
        }
        EXPECT_EQ(rt::formatAt(at(shown, third + 1)).alignment, Qt::AlignLeft);
        EXPECT_EQ(rt::formatAt(at(shown, third + 1)).paragraphColour, std::nullopt);
    }
    QTextCursor inSecond = at(doc, second + 2);
    // With no selection, only the second paragraph changes; the first keeps its yellow.
    rt::setParagraphColour(inSecond, std::nullopt);
    rt::setAlignment(inSecond, Qt::AlignRight);
    const auto changed = reread(doc);
    EXPECT_EQ(rt::formatAt(at(*changed, second + 1)).paragraphColour, std::nullopt);
    EXPECT_EQ(rt::formatAt(at(*changed, second + 1)).alignment, Qt::AlignRight);
    EXPECT_EQ(rt::formatAt(at(*changed, 1)).paragraphColour, kYellow);
}

// A paragraph colour is stored the way RTF shades a paragraph: \cbpat with the colour table's index.
TEST(RichTextTools, ParagraphColourIsStoredAsParagraphShading) {
    QTextDocument doc;
    // Colour table entry 0 is empty, 1 is blue and 2 is yellow, so \cbpat2 shades with yellow and
    // \cf1 colours the text blue.
    rt::readRtf(
        QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue255;"
                       "\\red255\\green255\\blue0;}\\pard\\cbpat2\\cf1 shaded\\par\\pard plain\\par}"),
        doc);
    EXPECT_EQ(rt::formatAt(at(doc, 1)).paragraphColour, kYellow);
    EXPECT_EQ(rt::formatAt(at(doc, 1)).colour, 0xFF0000FFu);
    // "shaded" fills 0 to 5 and its separator is 6, so 9 lies inside "plain".
    EXPECT_EQ(rt::formatAt(at(doc, 9)).paragraphColour, std::nullopt) << "\\pard ends the shading";
    const QString written = rt::writeRtfText(doc);
    // Written back out, the yellow entry and a \cbpat control word are both present.
    EXPECT_TRUE(written.contains(QStringLiteral("\\red255\\green255\\blue0;"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("\\cbpat"))) << written.toStdString();
}

TEST(RichTextTools, BulletsComeAndGoForEachParagraphOfTheSelection) {
    QTextDocument doc;
    fill(doc);
    const int third = doc.toPlainText().indexOf(QStringLiteral("Cylinder three"));
    // Runs from inside the first paragraph to inside the third, so all three paragraphs are
    // touched.
    QTextCursor c = selection(doc, 2, third + 2);
    rt::setBullets(c, true);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        ASSERT_NE(b.textList(), nullptr) << b.text().toStdString();
    // Comparing the list pointers shows that all the paragraphs joined one QTextList, not one list
    // each.
    EXPECT_EQ(doc.begin().textList(), doc.lastBlock().textList()) << "one list";
    const auto stored = reread(doc);
    for (QTextBlock b = stored->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(rt::formatAt(QTextCursor(b)).bullets) << b.text().toStdString();

    // A cursor inside the second paragraph only.
    QTextCursor middle = at(doc, doc.begin().next().position() + 1);
    rt::setBullets(middle, false);
    EXPECT_EQ(doc.begin().next().textList(), nullptr);
    EXPECT_EQ(doc.begin().next().blockFormat().indent(), 0) << "leaving the list leaves no indent RTF loses";
    // The first paragraph stays in the list after the second one leaves it.
    EXPECT_NE(doc.begin().textList(), nullptr);
    const auto after = reread(doc);
    EXPECT_FALSE(rt::formatAt(QTextCursor(after->begin().next())).bullets);
    EXPECT_TRUE(rt::formatAt(QTextCursor(after->lastBlock())).bullets);
}

TEST(RichTextTools, StylesSetSizeAndWeightOfWholeParagraphs) {
    QTextDocument doc;
    fill(doc);
    const int second = doc.toPlainText().indexOf(QStringLiteral("Cylinder two"));
    // Applying a style does not need a selection: it covers the cursor's whole paragraph.
    QTextCursor c = at(doc, second + 3); // inside the paragraph, no selection
    rt::applyTextStyle(c, rt::TextStyle::Heading1);
    const auto stored = reread(doc);
    for (const QTextDocument* d : {&doc, stored.get()}) {
        QTextDocument& shown = const_cast<QTextDocument&>(*d);
        // Positions 22 and 33 are both inside "Cylinder two runs hot", so the style must cover the
        // whole paragraph; Heading 1 is 16-point bold.
        for (int pos : {second + 1, second + 12}) {
            const rt::FormatState s = rt::formatAt(at(shown, pos));
            EXPECT_EQ(s.style, rt::TextStyle::Heading1) << pos;
            EXPECT_EQ(s.points, 16);
            EXPECT_TRUE(s.bold);
        }
        // Position 2 is in the first paragraph, which keeps Normal.
        EXPECT_EQ(rt::formatAt(at(shown, 2)).style, rt::TextStyle::Normal);
    }
    // Another style over a selection of two paragraphs, then back to normal.
    QTextCursor two = selection(doc, 3, second + 3);
    rt::applyTextStyle(two, rt::TextStyle::Heading3);
    EXPECT_EQ(rt::formatAt(at(doc, 1)).points, 12);
    EXPECT_EQ(rt::formatAt(at(doc, second + 10)).style, rt::TextStyle::Heading3);
    // Normal brings both paragraphs back to 10 points, not bold.
    rt::applyTextStyle(two, rt::TextStyle::Normal);
    EXPECT_EQ(rt::formatAt(at(doc, second + 10)).points, 10);
    EXPECT_FALSE(rt::formatAt(at(doc, second + 10)).bold);
    // Text that follows none of the styles shows none.
    QTextCursor odd = selection(doc, 0, 4);
    // 11 points matches no style, so the style is nullopt, which is not the same as Normal.
    rt::setFontPoints(odd, 11);
    EXPECT_EQ(rt::formatAt(at(doc, 2)).style, std::nullopt);
}

TEST(RichTextTools, ClearTextEmptiesTheDocumentAsOneStepToUndo) {
    QTextDocument doc;
    fill(doc);
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    rt::setBold(c, true);
    rt::setBullets(c, true);
    rt::setParagraphColour(c, kYellow);
    const QString before = doc.toPlainText();
    // The cursor has no selection, yet the whole document is emptied, and the cursor left behind
    // shows reset formats.
    QTextCursor clear = at(doc, 5);
    rt::clearText(clear);
    EXPECT_TRUE(doc.isEmpty());
    const rt::FormatState empty = rt::formatAt(clear);
    EXPECT_FALSE(empty.bold);
    EXPECT_FALSE(empty.bullets);
    EXPECT_EQ(empty.paragraphColour, std::nullopt);
    EXPECT_EQ(empty.style, rt::TextStyle::Normal);
    // A single undo brings back all the text, so the clearing is one undo step.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), before);
}

TEST(RichTextTools, TheOffersStartAtEightPointsAndKnownColours) {
    const QList<int>& sizes = rt::toolFontSizes();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.first(), 8);
    // Sorted, with 8 first, so 8 is the smallest size offered.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    // Sixteen colours, the first of them black.
    EXPECT_EQ(rt::toolColours().size(), 16);
    EXPECT_EQ(rt::toolColours().first().rgb, qRgb(0, 0, 0));
    EXPECT_EQ(rt::textStyleName(rt::TextStyle::Heading2), "Heading 2");
}

} // namespace
