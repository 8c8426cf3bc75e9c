// Documents written as rich text and read back keep their text and every format the layer carries.

#include "platform/richtext/RichText.h"
#include "tests/platform/richtext/DocumentText.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <functional>
#include <gtest/gtest.h>

namespace rt = platform::richtext;
using ventrix::test::describe;

namespace {

// Sets only the family and the size, leaving weight, styles and colours unset, so every other
// format in a case comes from what the case adds.
QTextCharFormat font(const QString& family, double points) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(points);
    return f;
}

QTextCharFormat heading() {
    QTextCharFormat f = font("Arial", 12);
    f.setFontWeight(QFont::Bold);
    f.setFontUnderline(true);
    return f;
}

QTextCharFormat body() {
    return font("Arial", 10);
}

// A named document built through a cursor at the start of an empty document. std::function also
// admits the lambda of the empty case.
struct DocumentCase {
    const char* name;
    std::function<void(QTextCursor&)> build;
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.name;
}

// setBlockCharFormat gives the first paragraph the heading format as its own, as the later
// insertBlock calls do through their second argument, so even empty paragraphs carry a size.
void diagnostic(QTextCursor& c) {
    c.setBlockCharFormat(heading());
    c.insertText("Cylinder 1", heading());
    c.insertBlock(QTextBlockFormat(), body());
    c.insertText("   Maximum cylinder pressure is high compared to absolute limit", body());
    c.insertBlock(QTextBlockFormat(), body());
    c.insertText("   Value: 152.3 bar  Limit: 150.0 bar", body());
    c.insertBlock(QTextBlockFormat(), body()); // the empty line after a finding
    c.insertBlock(QTextBlockFormat(), heading());
    c.insertText("Cylinder 2", heading());
    c.insertBlock(QTextBlockFormat(), body());
    c.insertText("   No comments", body());
}

void latin(QTextCursor& c) {
    // Covers the Latin-1 letters of code page 1252; the next two paragraphs cover the letters only
    // 1252 has and characters it lacks.
    c.insertText(QString::fromUtf8("äöüß é ÄÖÜ ñ ç ø å ÿ"), body());
    c.insertBlock();
    c.insertText(QString::fromUtf8("€ – “quoted” … ‰ Š Ÿ"), body()); // the 0x80..0x9F letters of 1252
    c.insertBlock();
    c.insertText(QString::fromUtf8("Ω ł Ж 中 😀 °C ±"), body()); // outside 1252: \uN escapes
}

void plain(QTextCursor& c) {
    // setPlainText replaces the content and sets no formats, so the cursor goes unused. The blank
    // third line becomes an empty paragraph.
    c.document()->setPlainText("line 1\nline 2\n\nline 4");
}

// Foreground and background are tested apart: red only, background only, both, and a run with
// neither, which must read back without colours.
void colours(QTextCursor& c) {
    QTextCharFormat red = body();
    red.setForeground(QColor(255, 0, 0));
    QTextCharFormat marked = body();
    marked.setBackground(QColor(0, 0, 255));
    QTextCharFormat both = red;
    both.setBackground(QColor(0, 128, 0));
    c.insertText("red ", red);
    c.insertText("marked ", marked);
    c.insertText("both ", both);
    c.insertText("automatic", body());
    c.insertBlock(QTextBlockFormat(), red);
    c.insertText("red again", red);
}

// 10.5 points needs the half-point unit and 72 is a large size. A family with braces and an umlaut
// must come back through the font table's escaping.
void fonts(QTextCursor& c) {
    c.insertText("Arial 8 ", font("Arial", 8));
    c.insertText("Courier 10.5 ", font("Courier New", 10.5));
    c.insertText("Times 72 ", font("Times New Roman", 72));
    c.insertText("odd name", font(QString::fromUtf8("Dürer {Sans}"), 11));
    c.insertBlock(QTextBlockFormat(), font("Courier New", 9));
    c.insertText("second paragraph", font("Courier New", 9));
}

void styles(QTextCursor& c) {
    QTextCharFormat f = body();
    f.setFontItalic(true);
    c.insertText("italic ", f);
    f = body();
    f.setFontStrikeOut(true);
    c.insertText("struck ", f);
    f = body();
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText("2", f);
    f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText("x", f);
    f = body();
    f.setFontWeight(QFont::Bold);
    f.setFontItalic(true);
    f.setFontUnderline(true);
    c.insertText("123", f); // digits right after control words
    // The reader takes the space that ends a control word as its delimiter, so the two leading
    // blanks test that the writer adds one of its own.
    c.insertText("  two blanks", body());
}

void paragraphs(QTextCursor& c) {
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText("centred", body());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    right.setRightMargin(36);
    c.insertBlock(right, body());
    c.insertText("right", body());
    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignJustify);
    indented.setLeftMargin(36);
    indented.setTextIndent(-18);
    indented.setTopMargin(6);
    indented.setBottomMargin(10);
    // 144.5 points is 2890 twips, so a half point must survive the conversion.
    indented.setTabPositions(
        {QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144.5, QTextOption::LeftTab)});
    c.insertBlock(indented, body());
    // A tab and a line separator inside one paragraph must come back as a tab and a line break
    // within that same paragraph.
    c.insertText(QString("col 1\tcol 2") + QChar(QChar::LineSeparator) + "next line", body());
}

// Each item after the first is added to its list by hand with add. The paragraph "between" is not
// added, which ends the bullets before the numbered list starts.
void lists(QTextCursor& c) {
    c.insertText("before", body());
    c.insertBlock(QTextBlockFormat(), body());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextList* list = c.createList(bullets);
    c.insertText("first point", body());
    c.insertBlock(QTextBlockFormat(), body());
    list->add(c.block());
    c.insertText("second point", body());
    c.insertBlock(QTextBlockFormat(), body());
    c.insertText("between", body());
    c.insertBlock(QTextBlockFormat(), body());
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    list = c.createList(numbers);
    c.insertText("step one", body());
    c.insertBlock(QTextBlockFormat(), body());
    list->add(c.block());
    c.insertText("step two", body());
}

void specials(QTextCursor& c) {
    // Backslash, braces and the no-break space must be escaped by the writer and unescaped by the
    // reader; the semicolon and quotes must pass as text.
    c.insertText(QString("C:\\data\\{engine}") + QChar(QChar::Nbsp) + "1; ' \" ", body());
    c.insertBlock(QTextBlockFormat(), heading());
    c.insertBlock(QTextBlockFormat(), font("Courier New", 14)); // empty paragraphs keep their format
}

const DocumentCase kDocuments[] = {
    {"diagnostic", diagnostic}, {"latin", latin},           {"empty", [](QTextCursor&) {}},
    {"plain", plain},           {"colours", colours},       {"fonts", fonts},
    {"styles", styles},         {"paragraphs", paragraphs}, {"lists", lists},
    {"specials", specials},
};

class RoundTrip : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(RoundTrip, WrittenDocumentReadsBackIdentically) {
    QTextDocument original;
    QTextCursor cursor(&original);
    GetParam().build(cursor);

    const QByteArray written = rt::writeRtf(original);
    // Every written document starts with the same header, code page 1252 with font 0 as the
    // default, before the font table.
    ASSERT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl")) << written.constData();
    for (char b : written)
        ASSERT_LT(static_cast<unsigned char>(b), 0x80)
            << "the written text is 7-bit: " << written.constData();

    QTextDocument read;
    const rt::ReadResult result = rt::readRtf(written, read);
    EXPECT_TRUE(result.rtf);
    EXPECT_FALSE(result.unbalanced);
    EXPECT_FALSE(result.depthLimited);
    EXPECT_EQ(describe(read), describe(original)) << written.constData();
    EXPECT_EQ(read.toPlainText(), original.toPlainText());
    // Writing the read document again must give the same bytes, so a second round drops or changes
    // nothing.
    EXPECT_EQ(rt::writeRtf(read), written);

    // A memo holds the same text as a string.
    QTextDocument fromMemo;
    // writeRtfText gives the same rich text as a string, which is what the QString overloads of
    // readRtf and plainText take.
    rt::readRtf(rt::writeRtfText(original), fromMemo);
    EXPECT_EQ(describe(fromMemo), describe(original));
    EXPECT_EQ(rt::plainText(rt::writeRtfText(original)), original.toPlainText());
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextWriter, DiagnosticTextIsWrittenAsAClassicControlWritesIt) {
    QTextDocument doc;
    doc.setDefaultFont(QFont("Courier New", 10));
    QTextCursor cursor(&doc);
    cursor.setBlockCharFormat(heading());
    cursor.insertText("Complete engine", heading());
    cursor.insertBlock(QTextBlockFormat(), body());
    cursor.insertText(QString::fromUtf8("   Engine overload ä"), body());
    EXPECT_EQ(rt::writeRtf(doc).toStdString(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Courier "
              "New;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
              "\\viewkind4\\uc1\\pard\\f1\\b\\ul Complete engine\\par\r\n"
              "\\pard\\fs20\\b0\\ulnone    Engine overload \\'e4\\par\r\n"
              "}\r\n");
}

TEST(RichTextWriter, NumberedParagraphsShowTheirNumbersToClassicReaders) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    QTextList* list = cursor.createList(numbers);
    cursor.insertText("first");
    for (const char* text : {"second", "third"}) {
        cursor.insertBlock(QTextBlockFormat());
        list->add(cursor.block());
        cursor.insertText(text);
    }
    const QByteArray written = rt::writeRtf(doc);
    // Each numbered paragraph also carries its number in a \pntext group, so a reader that ignores
    // the \pn list still shows 1., 2. and 3. The reader here drops those groups, as the numbered
    // reader case shows.
    EXPECT_TRUE(written.contains("{\\pntext 1.\\tab}")) << written.constData();
    EXPECT_TRUE(written.contains("{\\pntext 2.\\tab}")) << written.constData();
    EXPECT_TRUE(written.contains("{\\pntext 3.\\tab}")) << written.constData();
}

} // namespace
