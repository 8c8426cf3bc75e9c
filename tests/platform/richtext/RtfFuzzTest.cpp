// A fuzz loop over damaged variants of real documents, small enough for every test run: the inputs come
// from a fixed seed, so a failure repeats, and the loop stops after a bounded number of inputs or seconds.

#include "tests/platform/richtext/fuzz/RtfFuzzCheck.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <random>

namespace rt = platform::richtext;

namespace {

QList<QByteArray> seeds() {
    QList<QByteArray> list = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 "
        "Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\*\\generator Writer 5.1;}\\viewkind4\\uc1\\pard\\ul\\b\\f0\\fs24 Cylinder 1\\par\r\n"
        "\\ulnone\\b0\\fs20    No comments\\par\r\n\\par\r\n"
        "\\cf1 red\\cf0  \\'e4\\'f6\\'fc\\'df \\u8364?\\highlight2 x\\highlight0\\par\r\n"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 "
        "item\\par\r\n"
        "\\pard\\qc\\tx720 a\\tab b\\line c{\\i\\strike d}\\super 2\\nosupersub\\par\r\n}\r\n",
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 a{\\b b{\\i c}d}e{\\*\\unknown {x}}\\uc2\\u937\\'3f\\'3f"
        "{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}\\bin3 {}\\ f}",
        "{\\rtf1\\ansi\\ansicpg28591\\deff0{\\fonttbl{\\f0\\fcharset238 X;}}\\f0 "
        "\\'e4\xe4\\par\\pard\\qj\\sb120 j}",
        "plain text\r\nsecond line",
    };
    // What the writer makes of a document with every format.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat f;
    f.setFontFamilies(QStringList{"Courier New"});
    f.setFontPointSize(14);
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(0, 128, 0));
    cursor.insertText(QString::fromUtf8("Grüße Ω 😀 {\\}"), f);
    QTextBlockFormat b;
    b.setAlignment(Qt::AlignRight);
    b.setLeftMargin(20);
    cursor.insertBlock(b);
    cursor.insertText("right");
    list.append(rt::writeRtf(doc));
    return list;
}

// Pieces that steer the reader into its corners.
const char* const kTokens[] = {
    "{",       "}",      "\\",         "\\'",      "\\u",  "\\uc",      "\\bin",      "\\*",  "\\par",
    "\\pard",  "\\b",    "\\fs",       "\\f",      "\\cf", "\\fonttbl", "\\colortbl", "\\pn", "\\pnlvlblt",
    "\\tx",    "-",      "9999999999", "0",        ";",    " ",         "\r\n",       "\x80", "\xff",
    "\\plain", "\\line", "\\tab",      "{\\rtf1 ", "?",    "\\~"};

QByteArray mutate(const QList<QByteArray>& pool, std::mt19937& random) {
    auto pick = [&random](std::size_t n) { return static_cast<qsizetype>(random() % (n == 0 ? 1 : n)); };
    QByteArray data = pool[pick(static_cast<std::size_t>(pool.size()))];
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = pick(static_cast<std::size_t>(data.size()) + 1);
        switch (random() % 7) {
        case 0: // flip a byte
            if (!data.isEmpty())
                data[pick(static_cast<std::size_t>(data.size()))] = static_cast<char>(random() & 0xFF);
            break;
        case 1: // insert a token
            data.insert(at, kTokens[pick(std::size(kTokens))]);
            break;
        case 2: { // delete a range
            const qsizetype length = pick(16) + 1;
            data.remove(at, length);
            break;
        }
        case 3: { // repeat a range, sometimes many times
            const qsizetype length =
                std::min<qsizetype>(pick(12) + 1, data.size() - std::min(at, data.size()));
            const int times = (random() % 10 == 0) ? 300 : 2;
            data.insert(at, data.mid(at, length).repeated(times));
            break;
        }
        case 4: // cut the end
            data.truncate(at);
            break;
        case 5: { // splice in a piece of another seed
            const QByteArray& other = pool[pick(static_cast<std::size_t>(pool.size()))];
            const qsizetype from = pick(static_cast<std::size_t>(other.size()));
            data.insert(at, other.mid(from, pick(64) + 1));
            break;
        }
        default: // a run of digits into a parameter
            data.insert(at, QByteArray(pick(30) + 1, '7'));
            break;
        }
    }
    return data;
}

TEST(RichTextFuzz, SeedsHoldTheRules) {
    for (const QByteArray& seed : seeds()) {
        const auto failure = ventrix::test::checkRichTextInput(seed);
        EXPECT_FALSE(failure.has_value())
            << failure.value_or(QString()).toStdString() << "\ninput: " << seed.toStdString();
    }
}

TEST(RichTextFuzz, MutatedSeedsHoldTheRules) {
    const QList<QByteArray> pool = seeds();
    // RICHTEXT_FUZZ_SEED runs other inputs by hand; the tests always run the same ones.
    bool seedGiven = false;
    const int seed = qEnvironmentVariableIntValue("RICHTEXT_FUZZ_SEED", &seedGiven);
    std::mt19937 random(seedGiven ? static_cast<unsigned>(seed) : 20261214u);
    QElapsedTimer clock;
    clock.start();
    int checked = 0;
    // At least kMinimum inputs; more while the time lasts.
    constexpr int kMinimum = 300;
    for (; checked < kMinimum || (checked < 20000 && clock.elapsed() < 4000); ++checked) {
        const QByteArray input = mutate(pool, random);
        const auto failure = ventrix::test::checkRichTextInput(input);
        ASSERT_FALSE(failure.has_value()) << "input " << checked << ": " << failure->toStdString()
                                          << "\ninput bytes: " << input.toPercentEncoding().toStdString();
    }
}

} // namespace
