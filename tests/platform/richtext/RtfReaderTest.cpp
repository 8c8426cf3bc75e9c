// Reading rich text as a classic rich edit control and other writers leave it, and plain text.

#include "platform/richtext/RichText.h"
#include "tests/platform/richtext/DocumentText.h"

#include <QStringDecoder>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace rt = platform::richtext;
using ventrix::test::describe;

namespace {

// Holds one well-formed input and the describe lines it must give, one string per paragraph, in
// the form [block format]{character format}text.
struct FormatCase {
    const char* name;
    QByteArray input;
    QStringList expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// Units, traced from the cases: \fs counts half points (\fs20 is Arial 10), and indents count
// twips (\li720 is li=36, \fi-360 is fi=-18). Colour 0 and unknown indices such as \cf99 mean
// automatic, so c and d share one run. \plain falls back to the \deff0 font at 12 points. \pntext
// groups leave no text, while the \pn group makes the paragraph a bullet or a numbered one.
const FormatCase kFormatCases[] = {
    {"classic_control",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
     "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
     "{\\*\\generator Writer 5.1;}\\viewkind4\\uc1\\pard\\ul\\b\\f0\\fs24 Cylinder 1\\par\r\n"
     "\\ulnone\\b0\\fs20    No comments\\par\r\n\\par\r\n"
     "\\cf1 red\\cf0  \\'e4\\'f6\\'fc\\'df \\u8364?\\par\r\n}\r\n",
     {"[left]{Arial 12 b u}Cylinder 1", "[left]{Arial 10}   No comments", "[left]{Arial 10}",
      QString::fromUtf8("[left]{Arial 10 fg#ff0000}red{Arial 10} äöüß €")}},
    {"bullets",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
     "\\viewkind4\\uc1\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
     "\\fi-360\\li720\\f0\\fs20 one\\par\r\n{\\pntext\\f1\\'B7\\tab}two\\par\r\n\\pard plain\\par\r\n}",
     {"[left li=36 fi=-18 bullet]{Arial 10}one", "[left li=36 fi=-18 bullet]{Arial 10}two",
      "[left]{Arial 10}plain"}},
    {"unknown_words_and_destinations",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a\\foobar12 b\\zzz c{\\*\\unknown {nested {deeper}} hidden} d"
     "{\\stylesheet{\\s0 Normal;}} e{\\info{\\title T}}f}",
     {"[left]{Arial 10}abc d ef"}},
    {"unicode_fallback",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a\\u8364?b{\\uc2\\u8364\\'80\\'80c}{\\uc0\\u8364 d}{\\u937}?e"
     "\\u-10179?\\u-8701?}",
     {QString::fromUtf8("[left]{Arial 10}a€b€c€dΩ?e😃")}},
    {"code_page_latin1",
     "{\\rtf1\\ansi\\ansicpg28591{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\'80\\'e4}",
     {QString("[left]{Arial 10}") + QChar(0x80) + QChar(0xE4)}},
    {"code_page_1252_escapes_and_raw_bytes",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 \\'80\\'E4 Gr\xfc\xdf"
     "e \x80\\'9f}",
     {QString::fromUtf8("[left]{Arial 10}€ä Grüße €Ÿ")}},
    {"line_tab_alignment",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs20 a\\line b\\tab c\\par"
     "\\pard\\qr\\li1440\\tx720\\tx1440 right\\par\\pard\\qj\\sb120\\sa240\\ri360 just\\par}",
     {"[center]{Arial 10}a<br>b<tab>c", "[right li=72 tab=36 tab=72]{Arial 10}right",
      "[justify ri=18 sb=6 sa=12]{Arial 10}just"}},
    {"plain_resets_characters",
     "{\\rtf1\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\fs40\\b\\i\\ul\\strike\\super x\\plain "
     "y}",
     {"[left]{Courier New 20 b i u s sup}x{Arial 12}y"}},
    {"groups_restore_characters",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a{\\b b{\\i c}d}e{\\sub f\\nosupersub g}}",
     {"[left]{Arial 10}a{Arial 10 b}b{Arial 10 b i}c{Arial 10 b}d{Arial 10}e{Arial 10 sub}f{Arial 10}g"}},
    {"colours_and_highlight",
     "{\\rtf1{\\fonttbl{\\f0 "
     "Arial;}}{\\colortbl;\\red0\\green0\\blue255;\\red255\\green255\\blue0;\\green128;}"
     "\\f0\\fs20\\cf1\\highlight2 a\\cf3\\highlight0 b\\cf0 c\\cf99 d}",
     {"[left]{Arial 10 fg#0000ff bg#ffff00}a{Arial 10 fg#008000}b{Arial 10}cd"}},
    {"font_names_with_escapes",
     "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset0 D\\'fcrer{\\*\\panose 020b0604020202020204}{\\*\\falt Foo} "
     "Sans;}"
     "\\f1\\froman Times New Roman;}\\f0\\fs20 a\\f1 b}",
     {QString::fromUtf8("[left]{Dürer Sans 10}a{Times New Roman 10}b")}},
    {"field_result_is_text",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} "
     "after}",
     {"[left]{Arial 10}link after"}},
    {"empty_paragraphs_keep_their_size",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a\\par\\fs32\\par\\fs20 b\\par}",
     {"[left]{Arial 10}a", "[left]{Arial 16}", "[left]{Arial 10}b"}},
    {"numbered",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta.}}"
     "one\\par{\\pntext 2.\\tab}two\\par}",
     {"[left numbered]{Arial 10}one", "[left numbered]{Arial 10}two"}},
};

class ReadFormats : public ::testing::TestWithParam<FormatCase> {};

// Besides giving the expected lines, every format case must be recognised as rich text and end
// with balanced groups.
TEST_P(ReadFormats, ReadsTextAndFormats) {
    QTextDocument doc;
    const rt::ReadResult result = rt::readRtf(GetParam().input, doc);
    EXPECT_TRUE(result.rtf);
    EXPECT_FALSE(result.unbalanced);
    EXPECT_EQ(describe(doc), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadFormats, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A case checked on plain text alone, for line ends, code pages and escapes where formats do not
// matter.
struct TextCase {
    const char* name;
    QByteArray input;
    QString expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Inside rich text, raw line ends are skipped, and only \par or an escaped line end splits
// paragraphs; a \par at the very end adds no empty paragraph. Input that does not start with the
// marker at its first byte is plain. Its \r\n and lone \r become \n, and bytes that are not UTF-8
// are read as code page 1252, so \x80 gives €.
const TextCase kTextCases[] = {
    {"plain_lines", "line 1\r\nline 2\rline 3\n", "line 1\nline 2\nline 3\n"},
    {"plain_none", "[None]", "[None]"},
    {"plain_utf8",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     QString::fromUtf8("Grüße")},
    {"plain_1252",
     "Gr\xfc\xdf"
     "e \x80",
     QString::fromUtf8("Grüße €")},
    {"plain_leading_blank_is_not_rtf", " {\\rtf1 x}", " {\\rtf1 x}"},
    {"empty", "", ""},
    {"final_mark_adds_no_paragraph", "{\\rtf1 a\\par}", "a"},
    {"two_marks_leave_an_empty_paragraph", "{\\rtf1 a\\par\\par}", "a\n"},
    {"no_final_mark", "{\\rtf1 a\\par b}", "a\nb"},
    {"escaped_symbols", "{\\rtf1 C:\\\\data\\{x\\}}", "C:\\data{x}"},
    {"special_words",
     "{\\rtf1 a\\~b\\_c\\emdash d\\endash e\\bullet f\\lquote g\\rquote\\ldblquote h\\rdblquote}",
     QString::fromUtf8("a b‑c—d–e•f‘g’“h”")},
    {"escaped_line_end_is_a_paragraph", "{\\rtf1 a\\\r\nb}", "a\nb"},
    {"raw_line_ends_are_ignored", "{\\rtf1 a\r\nb\nc}", "abc"},
    {"binary_data_skipped", "{\\rtf1 a{\\*\\blob\\bin4 {}\\\\}b}", "ab"},
    {"unknown_destination_without_star_shows_text", "{\\rtf1 {\\unknowndest hidden} shown}", "hidden shown"},
};

class ReadTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadTexts, GivesTheText) {
    QTextDocument doc;
    // Only the text counts here, so plain and rich inputs share one check.
    rt::readRtf(GetParam().input, doc);
    EXPECT_EQ(doc.toPlainText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextReader, MemoTextKeepsItsCharacters) {
    // A memo is already text: letters outside the code page stay what they are.
    QTextDocument doc;
    // The QString overload takes characters that are already decoded. Ω and ü pass unchanged,
    // while an escape such as \'e4 is still decoded through the code page.
    rt::readRtf(QString::fromUtf8("{\\rtf1 Grüße Ω \\'e4}"), doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Grüße Ω ä"));
    // plainText on a string without the marker keeps the letters and turns \r\n into a single \n.
    EXPECT_EQ(rt::plainText(QString::fromUtf8("Grüße\r\nΩ")), QString::fromUtf8("Grüße\nΩ"));
}

TEST(RichTextReader, OtherCodePagesFollowTheDocumentAndTheFont) {
    // QStringDecoder is invalid when this Qt build has no converter for the name, so the test
    // skips instead of failing.
    if (!QStringDecoder("windows-1250").isValid())
        GTEST_SKIP() << "this Qt has no converter for code page 1250";
    QTextDocument doc;
    // \ansicpg1250 decodes both the escape \'b9 and the raw byte 0xb9 to ą.
    rt::readRtf(QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'b9 \xb9}"), doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("ą ą"));
    // A font's character set decides for the letters in that font.
    rt::readRtf(QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 Arial CE;}"
                           "{\\f1\\fcharset0 Arial;}}\\f0\\'b9\\f1\\'b9}"),
                doc);
    // The same byte gives ą under \fcharset238 and ¹ under \fcharset0, although the document's own
    // code page is 1252. Reading into doc a second time also shows that the earlier text was
    // replaced.
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("ą¹"));
}

TEST(RichTextReader, PlainTextIsReportedAsPlain) {
    QTextDocument doc;
    // Without the full "{\rtf" marker the input is plain text and appears verbatim. The marker
    // alone counts as rich text and gives an empty document.
    EXPECT_FALSE(rt::readRtf(QByteArray("{\\rt"), doc).rtf);
    EXPECT_EQ(doc.toPlainText(), "{\\rt");
    EXPECT_TRUE(rt::readRtf(QByteArray("{\\rtf"), doc).rtf);
    EXPECT_EQ(doc.toPlainText(), "");
    EXPECT_TRUE(rt::isRtf(QString("{\\rtf1}")));
    EXPECT_FALSE(rt::isRtf(QString("rtf")));
}

// Reading replaces all earlier content, leaving one block, and is not an undoable step: undo stays
// enabled, but there is nothing to undo afterwards.
TEST(RichTextReader, ReadingReplacesTheDocumentAndKeepsItsUndoSetting) {
    QTextDocument doc;
    doc.setPlainText("old text\nmore");
    ASSERT_TRUE(doc.isUndoRedoEnabled());
    rt::readRtf(QByteArray("{\\rtf1 new}"), doc);
    EXPECT_EQ(doc.toPlainText(), "new");
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    EXPECT_FALSE(doc.isUndoAvailable());
}

} // namespace
