// Damaged rich text: every text is read to its end in a process of its own with a time bound, gives the
// text a person would expect, and says what was wrong with it.

#include "platform/richtext/RichText.h"
#include "tests/platform/richtext/DocumentText.h"

#include <QProcess>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace rt = platform::richtext;
using ventrix::test::describe;

namespace {

// Builds the long inputs in the table below from a piece and a count. QByteArray::repeated gives
// an empty array for a count below one.
QByteArray repeat(const QByteArray& part, int times) {
    return part.repeated(times);
}

// Holds one damaged input and what the reader tool must print for it: a flags line first, then the
// text. The name is also used as the test name, so each must be unique and made only of letters,
// digits and underscores.
struct MalformedCase {
    const char* name;
    QByteArray input;
    QString expected;
    // Lists the flag words in the order the tool prints them after "flags: ". The word plain
    // stands for no flags at all, which the test turns into the bare "flags:" line.
    const char* flags;
};

// Prints only the case name when a case fails, since some inputs run to hundreds of thousands of
// bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// Input that stops inside a group or a token reports unbalanced and keeps the text read so far. A
// closing brace after the document's own group ends reading, so " def" is lost. 100000 or 300
// nested groups report depthLimited. Huge or negative numbers still give the text. Input without
// the "{\rtf" marker, as in only_braces, comes back verbatim.
const MalformedCase kCases[] = {
    {"unclosed_group", "{\\rtf1 abc", "abc", "rtf unbalanced"},
    {"text_after_closing_brace", "{\\rtf1 abc}} def", "abc", "rtf unbalanced"},
    {"blank_after_closing_brace", "{\\rtf1 abc}\r\n", "abc", "rtf"},
    {"lone_backslash_at_end", "{\\rtf1 abc\\", "abc", "rtf unbalanced"},
    {"lone_backslash_before_brace", "{\\rtf1 abc\\}", "abc}", "rtf unbalanced"},
    {"truncated_control_word", "{\\rtf1 abc\\pa", "abc", "rtf unbalanced"},
    {"truncated_hex_escape", "{\\rtf1 ab\\'4", "ab", "rtf unbalanced"},
    {"invalid_hex_escape", "{\\rtf1 ab\\'zzc}", "abzzc", "rtf"},
    {"huge_font_size", "{\\rtf1\\fs99999999999999999999999999 big}", "big", "rtf"},
    {"huge_negative_parameter", "{\\rtf1\\li-99999999999999999999\\fi-9999999999 x}", "x", "rtf"},
    {"huge_unicode_value", "{\\rtf1 a\\u99999999999?b\\u-99999999999?c}", "abc", "rtf"},
    {"huge_fallback_count", "{\\rtf1\\uc999999999 a\\u228 xyz}", QString::fromUtf8("aä"), "rtf"},
    {"huge_binary_length", "{\\rtf1 a\\bin999999999999 abc}", "a", "rtf unbalanced"},
    {"negative_binary_length", "{\\rtf1 a\\bin-5 b}", "ab", "rtf"},
    {"deep_nesting_closed", "{\\rtf1 " + repeat("{", 100000) + "deep" + repeat("}", 100000) + " after}",
     "deep after", "rtf depthLimited"},
    {"deep_nesting_open", "{\\rtf1 x" + repeat("{", 100000), "x", "rtf unbalanced depthLimited"},
    {"deep_ignorable_groups",
     "{\\rtf1 a" + repeat("{\\*\\x ", 100000) + "hidden" + repeat("}", 100000) + "b}", "ab",
     "rtf depthLimited"},
    {"long_control_word", "{\\rtf1 \\" + repeat("a", 200000) + " text}", "text", "rtf"},
    {"long_parameter", "{\\rtf1\\fs" + repeat("9", 200000) + " text}", "text", "rtf"},
    {"many_tab_stops",
     "{\\rtf1 " + repeat("\\tx720", 50000) + repeat("{", 300) + "t" + repeat("}", 300) + "}", "t",
     "rtf depthLimited"},
    {"truncated_font_table", "{\\rtf1{\\fonttbl{\\f0 Ari", "", "rtf unbalanced"},
    {"font_table_without_closing", "{\\rtf1{\\fonttbl{\\f0 Arial;}\\f0 text}", "", "rtf unbalanced"},
    {"unknown_font_and_colour", "{\\rtf1 \\cf99 x\\f77 y\\highlight5 z\\cf-3 w}", "xyzw", "rtf"},
    {"colour_components_out_of_range", "{\\rtf1{\\colortbl;\\red999\\green-5\\blue300;}\\cf1 red}", "red",
     "rtf"},
    {"only_the_marker", "{\\rtf", "", "rtf unbalanced"},
    {"nul_and_control_bytes",
     QByteArray("{\\rtf1 a\0b\x01"
                "c\x1f}",
                14),
     "abc", "rtf"},
    {"fallback_cut_by_group", "{\\rtf1\\uc3 a\\u8364{b}c}", QString::fromUtf8("a€bc"), "rtf"},
    {"star_without_group", "{\\rtf1 a\\*\\b b}", "ab", "rtf"},
    {"only_braces", repeat("}", 1000) + repeat("{", 1000), QString(1000, u'}') + QString(1000, u'{'),
     "plain"},
    // Work that grows with the square of the text stands out here long before it ends.
    {"many_runs_in_one_paragraph", "{\\rtf1 " + repeat("\\b a\\b0 b", 30000) + "}",
     QString("ab").repeated(30000), "rtf"},
    {"many_list_paragraphs", "{\\rtf1{\\*\\pn\\pnlvlblt}" + repeat("i\\par ", 30000) + "}",
     QString("i\n").repeated(30000).chopped(1), "rtf"},
    {"many_paragraphs", "{\\rtf1 " + repeat("\\par", 20000) + "}", QString(19999, QLatin1Char('\n')), "rtf"},
    {"high_bytes_everywhere", "{\\rtf1 \xff\xfe{\\fonttbl{\\f0 \x80\xff;}}\\f0 \x81\x8d}",
     QString::fromUtf8("ÿþ") + QChar(0x81) + QChar(0x8D), "rtf"},
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

// The reader runs as a separate tool process. A crash or an endless loop then fails only this
// case, through the exit status or the time bound, instead of stopping the whole test binary.
TEST_P(Malformed, FinishesWithSensibleText) {
    const MalformedCase& c = GetParam();
    QProcess reader;
    reader.start(QStringLiteral(RTF_READ_TOOL), QStringList{});
    ASSERT_TRUE(reader.waitForStarted(10000)) << reader.errorString().toStdString();
    reader.write(c.input);
    // Closing the write channel gives the tool its end of input. While the channel stays open, a
    // tool that reads to the end would keep waiting and run into the time bound.
    reader.closeWriteChannel();
    if (!reader.waitForFinished(20000)) {
        // Kills the tool and then waits for it, so a hung tool does not outlive the test.
        reader.kill();
        reader.waitForFinished(5000);
        FAIL() << "reading did not finish within 20 s";
    }
    ASSERT_EQ(reader.exitStatus(), QProcess::NormalExit) << "the reader crashed";
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QByteArray out = reader.readAllStandardOutput();
    // The tool prints the flags on the first line and the text after it. No newline at all means
    // the output is not in that form.
    const qsizetype lineEnd = out.indexOf('\n');
    ASSERT_GE(lineEnd, 0) << out.toStdString();
    const QByteArray expectedFlags = QByteArray("flags: ") + c.flags;
    // For case plain the expected line is "flags:" with nothing after it, not "flags: plain".
    EXPECT_EQ(out.left(lineEnd).toStdString(),
              std::strcmp(c.flags, "plain") == 0 ? std::string("flags:") : expectedFlags.toStdString());
    EXPECT_EQ(QString::fromUtf8(out.mid(lineEnd + 1)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Malformed, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextMalformed, GroupsBeyondTheDepthLimitShareTheDeepestState) {
    // Bold switched on in every nested group stays on inside them and ends with the first group.
    QTextDocument doc;
    const QByteArray input = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a" + repeat("{\\b ", 300) + "deep" +
                             repeat("}", 300) + " after}";
    const rt::ReadResult result = rt::readRtf(input, doc);
    // Three hundred nested groups go past rt::kMaxGroupDepth, which sets depthLimited. Every brace
    // is matched, so unbalanced stays false.
    EXPECT_TRUE(result.depthLimited);
    EXPECT_FALSE(result.unbalanced);
    EXPECT_EQ(describe(doc), QStringList{"[left]{Arial 10}a{Arial 10 b}deep{Arial 10} after"});
}

TEST(RichTextMalformed, GroupsWithinTheLimitAreNotFlattened) {
    QTextDocument doc;
    // Depth counts the document's own group as one. With inner - 1 empty groups and the bold group
    // inside them, the deepest group sits at 1 + (inner - 1) + 1 = kMaxGroupDepth, exactly at the
    // limit and not past it.
    const int inner = rt::kMaxGroupDepth - 1; // the document's own group is the first
    const QByteArray input = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + repeat("{", inner - 1) +
                             "{\\b x}y" + repeat("}", inner - 1) + "}";
    const rt::ReadResult result = rt::readRtf(input, doc);
    EXPECT_FALSE(result.depthLimited);
    // Plain y shows that the bold group closed on its own and was not merged with its parents.
    EXPECT_EQ(describe(doc), QStringList{"[left]{Arial 10 b}x{Arial 10}y"});
}

// Traced: \red999 and \blue300 clamp to 255 and \green-5 clamps to 0, which gives fg#ff00ff. \fs
// counts half points, so 1638 points is the top of its range, and \fs0 rises to the smallest step,
// 0.5. \li counts twips, twenty to a point, so -1584 points is a clamp at -31680 twips.
TEST(RichTextMalformed, NumbersAreClamped) {
    QTextDocument doc;
    rt::readRtf(QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red999\\green-5\\blue300;}"
                           "\\li-99999999999\\f0\\fs99999999999\\cf1 x\\fs0 y}"),
                doc);
    EXPECT_EQ(describe(doc), QStringList{"[left li=-1584]{Arial 1638 fg#ff00ff}x{Arial 0.5 fg#ff00ff}y"});
}

} // namespace
