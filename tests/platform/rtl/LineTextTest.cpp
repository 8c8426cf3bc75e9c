/*
 * Checks the line-list helpers in lines. read splits text at CR LF, LF or a lone CR, and write
 * ends every line with CR LF. readValues parses each line as a floating point value, and
 * forEachValue walks the lines once, passing its parsed numbers to one callback and the lines it
 * leaves to another. The locale tests run under both locales. The break and one-pass tests compare
 * against a regex split and against TryStrToFloat on random text.
 */
#include "platform/rtl/LineText.h"
#include "platform/rtl/Errors.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include "platform/rtl/NumberText.h"

#include <QRegularExpression>
#include <bit>
#include <random>

namespace platform::rtl::test {
namespace {

class LineTextTest : public LocaleTest {};

// Up to maxLength characters drawn from alphabet.
QString randomText(std::mt19937& random, const QString& alphabet, int maxLength) {
    QString text;
    // random() % maxLength lies in 0..maxLength-1, so the text may be empty.
    const int length = int(random() % unsigned(maxLength));
    for (int i = 0; i < length; ++i)
        text += alphabet[int(random() % alphabet.size())];
    return text;
}

// " 0.25" stays text with its blank, yet readValues reads it. write ends the last line with CR LF
// too, which keeps the trailing break through the round trip.
TEST_P(LineTextTest, ACrLfListWithItsTrailingBreakReadsAndWritesBackUnchanged) {
    const QString stored = QStringLiteral("1.5\r\n-2\r\n3E2\r\n 0.25\r\n");
    EXPECT_EQ(lines::read(stored), (QStringList{"1.5", "-2", "3E2", " 0.25"}));
    EXPECT_EQ(lines::readValues(stored), (QList<double>{1.5, -2.0, 300.0, 0.25}));
    EXPECT_EQ(lines::write(lines::read(stored)), stored);
}

TEST_P(LineTextTest, AnEmptyListIsAnEmptyText) {
    EXPECT_TRUE(lines::read(QString()).isEmpty());
    EXPECT_TRUE(lines::readValues(QString()).isEmpty());
    EXPECT_EQ(lines::write({}), QString());
    // One empty line is a line, not an empty list.
    EXPECT_EQ(lines::write({QString()}), "\r\n");
    EXPECT_EQ(lines::read(QStringLiteral("\r\n")), QStringList{QString()});
}

// Each case must name its first bad line: an empty line between numbers, a decimal comma, or
// garbage on a last line without a break.
TEST_P(LineTextTest, ALineThatIsNoNumberRaisesNamingItsText) {
    struct Case {
        const char* text;
        const char* bad;
    };
    // A decimal comma is no number in a stored list, whatever the locale says.
    for (const Case& c : {Case{"1\r\nabc\r\n2\r\n", "abc"}, Case{"1,5\r\n", "1,5"},
                          Case{"1\r\n\r\n2\r\n", ""}, Case{"7\r\n12.0x", "12.0x"}}) {
        SCOPED_TRACE(c.text);
        try {
            lines::readValues(QString::fromLatin1(c.text));
            // Reached only if readValues returned normally.
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(c.bad));
        }
    }
}

RTL_UNDER_BOTH_LOCALES(LineTextTest);

// A plain TEST, not TEST_P, since line breaks do not depend on the locale.
TEST(LineText, LinesEndAtCrLfLfOrALoneCr) {
    EXPECT_EQ(lines::read(QStringLiteral("1\n2")), (QStringList{"1", "2"}));
    EXPECT_EQ(lines::read(QStringLiteral("1\r2\r\n\r\n3")), (QStringList{"1", "2", "", "3"}));

    // Against a split at CR LF, LF or CR whose last, empty part after a final break is dropped.
    const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QString alphabet = QStringLiteral("a1.\r\n");
    std::mt19937 random(42);
    for (int k = 0; k < 2000; ++k) {
        const QString text = randomText(random, alphabet, 12);
        QStringList expected;
        if (!text.isEmpty()) {
            expected = text.split(breaks);
            if (expected.last().isEmpty())
                expected.removeLast();
        }
        ASSERT_EQ(lines::read(text), expected) << text.toStdString();
        // write followed by read must give the list back, even when the lines were split at LF or
        // a lone CR.
        ASSERT_EQ(lines::read(lines::write(expected)), expected) << text.toStdString();
    }
}

TEST(LineText, EveryLineReadsInOnePassAsTheGeneralReaderReadsIt) {
    // Each line's result as the general reader gives it for the line alone (a leading blank, which it skips,
    // keeps the line off the plain path), bit for bit: "-0" keeps its sign.
    const auto oneByOne = [](const QString& text) {
        QStringList out;
        for (const QString& line : lines::read(text)) {
            double value = 0;
            out << (TryStrToFloat(u' ' + line, value) ? QString::number(std::bit_cast<quint64>(value), 16)
                                                      : QStringLiteral("no number: ") + line);
        }
        return out;
    };
    const auto inOnePass = [](const QString& text) {
        QStringList out;
        // Numbers parsed by forEachValue itself go to the first callback, and the lines it passes
        // over go to the second. Both paths print the same bit pattern as the reference, so where
        // the split falls cannot show.
        lines::forEachValue(
            text, [&](double value) { out << QString::number(std::bit_cast<quint64>(value), 16); },
            [&](QStringView line) {
                double value = 0;
                out << (TryStrToFloat(line, value) ? QString::number(std::bit_cast<quint64>(value), 16)
                                                   : QStringLiteral("no number: ") + line.toString());
            });
        return out;
    };
    // The fixed texts cover a last line without a break, 15- and 16-digit values, "-0", a lone "."
    // or "-", blanks, "+", exponents and a decimal comma.
    for (const char* text : {"", "\r\n", "5998\r\n-0\r\n0.0000\r\n", "123456789012345\r\n1234567890123456",
                             "0.000000000000001\n0.0000000000000001\r-.5\r\n5.\r\n.\r\n-\r\n1.2.3",
                             "1e5\r\n 7\r\n+7\r\n7 \r\n\r\n\r\n12,5"})
        EXPECT_EQ(inOnePass(QString::fromLatin1(text)), oneByOne(QString::fromLatin1(text))) << text;

    // "." appears twice, so it is drawn twice as often as any other character.
    const QString alphabet = QStringLiteral("-0123456789..\r\ne +x");
    std::mt19937 random(7);
    for (int k = 0; k < 5000; ++k) {
        const QString text = randomText(random, alphabet, 40);
        ASSERT_EQ(inOnePass(text), oneByOne(text)) << text.toStdString();
    }
}

} // namespace
} // namespace platform::rtl::test
