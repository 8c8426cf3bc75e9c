/*
 * Checks the number text functions: raising and trying readers for floating point and integer
 * text, integer and quoted-string writers, FloatToText, and the refusal of NaN and infinity by
 * every float writer. Most tests run under both locales to show that a German decimal comma never
 * leaks in. expectRefused checks both readers on one text at once. A random test holds StrToFloat
 * to strtod_l under a C locale_t.
 */
#include "platform/rtl/NumberText.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <locale.h>
#include <random>
#include <string>

namespace platform::rtl::test {
namespace {

class NumberTextTest : public LocaleTest {};

// The raising reader must say what was wrong; the trying one must leave the target alone.
template <typename T>
void expectRefused(const QString& text, T (*read)(const QString&), bool (*tryRead)(const QString&, T&),
                   const char* kind) {
    SCOPED_TRACE(text.toStdString());
    try {
        read(text);
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(kind)));
    }
    T untouched = 42;
    EXPECT_FALSE(tryRead(text, untouched));
    EXPECT_EQ(untouched, 42);
}

TEST_P(NumberTextTest, NoTextForNaNOrInfinity) {
    // "NAN" or "INF" in a curve would break its next read: every writer refuses them instead.
    const double inf = std::numeric_limits<double>::infinity();
    // Each lambda discards its result, since only the exception matters. All nine must throw
    // EInvalidOp for NaN, +inf and -inf.
    const std::function<void(double)> writers[] = {
        [](double v) { FloatToStr(v); },
        [](double v) { RoundGeneral(v); },
        [](double v) { FormatFloat(QString(), v); },
        [](double v) { FormatFloat(QStringLiteral("0.00"), v); },
        [](double v) { FormatFloat(QStringLiteral("#,##0.0;(0.0);zero"), v); },
        [](double v) { FormatFloat(QStringLiteral("0.00E+00"), v); },
        [](double v) { RoundFixed(v, 0); },
        [](double v) { RoundFixed(v, 2); },
        [](double v) { RoundFixed(v, 9); },
    };
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        for (size_t k = 0; k < std::size(writers); ++k) {
            SCOPED_TRACE(::testing::Message() << "writer " << k << " value " << value);
            try {
                writers[k](value);
                ADD_FAILURE() << "no exception";
            } catch (const EInvalidOp& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid floating point operation"));
            }
        }
    }
}

// A message may name any value: words where the writers refuse, their text otherwise.
TEST_P(NumberTextTest, FloatToTextNamesEveryValue) {
    // Unlike the writers, FloatToText never throws, so messages can name any value.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FloatToText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("not a number"));
    EXPECT_EQ(FloatToText(inf), QStringLiteral("infinite"));
    EXPECT_EQ(FloatToText(-inf), QStringLiteral("minus infinite"));
    EXPECT_EQ(FloatToText(1e308), QStringLiteral("1E308"));
    EXPECT_EQ(FloatToText(-95.5), QStringLiteral("-95.5"));
}

// Blanks and tabs around the number are skipped, "+" is accepted, and the point may lead or trail.
// 1e-400 underflows to 0 and is accepted, unlike 1e400 below.
TEST_P(NumberTextTest, StrToFloatReadsPointNotation) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2.75", 2.75},
        {" 2.75 ", 2.75},
        {"\t7\t", 7},
        {"+4", 4},
        {"-1.5e3", -1500},
        {"1E-6", 1e-6},
        {"1e+2", 100},
        {"1.", 1},
        {".5", 0.5},
        {"-.5", -0.5},
        {"0", 0},
        {"007", 7},
        {"0.1", 0.1},
        {"123456789012345678", 123456789012345678.0},
        {"1e-400", 0}, // too small to hold: zero, as the hardware would give
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloat(QString::fromLatin1(c.text)), c.value);
        double tried = -1;
        EXPECT_TRUE(TryStrToFloat(QString::fromLatin1(c.text), tried));
        EXPECT_EQ(tried, c.value);
    }
    // == cannot see the sign here because -0.0 == 0.0, hence the signbit check.
    EXPECT_TRUE(std::signbit(StrToFloat(QStringLiteral("-0"))));
}

// Refused: a decimal comma under either locale, hex, nan, inf, non-ASCII digits and blanks, and
// exponents out of range.
TEST_P(NumberTextTest, StrToFloatRefusesAnythingElse) {
    const QString cases[] = {
        QStringLiteral("2,75"),    QStringLiteral("1,000"), QStringLiteral(""),       QStringLiteral(" "),
        QStringLiteral("1.2.3"),   QStringLiteral("abc"),   QStringLiteral("1e"),     QStringLiteral("1e+"),
        QStringLiteral("e5"),      QStringLiteral("."),     QStringLiteral("-"),      QStringLiteral("+-1"),
        QStringLiteral("1 2"),     QStringLiteral("0x10"),  QStringLiteral("nan"),    QStringLiteral("inf"),
        QStringLiteral("1.5x"),    QStringLiteral("1e400"), QStringLiteral("-1e400"), QStringLiteral("1e5.5"),
        QStringLiteral("\u0661"),  // Arabic-Indic one
        QStringLiteral("\uFF11"),  // full-width one
        QStringLiteral("1\u00A0"), // no-break space is not a blank here
    };
    for (const QString& text : cases)
        expectRefused<double>(text, StrToFloat, TryStrToFloat, "floating point value");
}

// "$" and "0x" read hex, and a sign may come before "$". Both readers take the full int range.
TEST_P(NumberTextTest, StrToIntReadsIntegers) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},
        {" -7", -7},
        {"+3", 3},
        {"007", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"-$10", -16},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value);
        EXPECT_EQ(StrToInt64(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // 2147483648 overflows int but fits qint64.
    EXPECT_EQ(StrToInt64(QStringLiteral("2147483648")), 2147483648LL);
}

// "12 " is refused even though " -7" was accepted, so only leading blanks are skipped here.
TEST_P(NumberTextTest, StrToIntRefusesBadIntegers) {
    const char* const cases[] = {"2147483648", "-2147483649", "12 ", "1.0", "",    " ",  "x",
                                 "$",          "0x",          "1e3", "--1", "1,5", "$G", "١"};
    for (const char* text : cases)
        expectRefused<int>(QString::fromUtf8(text), StrToInt, TryStrToInt, "integer value");
    for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999", "1.5"})
        expectRefused<qint64>(QString::fromLatin1(text), StrToInt64, TryStrToInt64, "integer value");
}

TEST_P(NumberTextTest, IntToStrWritesPlainDigits) {
    EXPECT_EQ(IntToStr(0), QStringLiteral("0"));
    EXPECT_EQ(IntToStr(-1234567), QStringLiteral("-1234567")); // never grouped
    // The most negative qint64 must come out whole.
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
}

// Wraps text in single quotes and doubles every single quote inside, while double quotes pass
// through unchanged: O'Brien → 'O''Brien'.
TEST_P(NumberTextTest, QuotedStrDoublesQuotes) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", "''"}, {"abc", "'abc'"}, {"O'Brien", "'O''Brien'"}, {"''", "''''''"}, {"a\"b", "'a\"b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuotedStr(QString::fromLatin1(c.text)), QString::fromLatin1(c.quoted));
    }
}

TEST_P(NumberTextTest, StrToFloatReadsEveryDecimalTextToTheNearestDouble) {
    // Short texts take a fast path; the C library's correctly rounded reading is the judge.
    std::mt19937_64 random(1412);
    std::uniform_int_distribution<int> digitCount(1, 18);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> coin(0, 3);
    // strtod_l with a C locale_t reads "." whatever the global locale is, so it stays valid under
    // German settings. It is static so it is created only once.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    for (int i = 0; i < 50000; ++i) {
        // One text in four is negative.
        std::string text = coin(random) == 0 ? "-" : "";
        const int digits = digitCount(random);
        // A pointAt of 0 or of digits puts no point in the text, so a text never starts or ends
        // with ".".
        const int pointAt = std::uniform_int_distribution<int>(0, digits)(random);
        for (int k = 0; k < digits; ++k) {
            if (k == pointAt && k > 0)
                text += '.';
            text += char('0' + digit(random));
        }
        // One text in four gets two trailing blanks, which must be skipped.
        if (coin(random) == 1)
            text += "  ";
        const double expected = strtod_l(text.c_str(), nullptr, cLocale);
        const double read = StrToFloat(QString::fromStdString(text));
        // Checked apart from == so that "-0" or "-000" must read as -0.0.
        ASSERT_EQ(std::signbit(read), std::signbit(expected)) << text;
        ASSERT_EQ(read, expected) << text;
    }
}

// Offsets into the string: 6..12 is "-0.25e1", 6..13 adds the "x", and 16 on is "1,5". The reader
// must stop at the view's end, and a null view fails.
TEST_P(NumberTextTest, TryStrToFloatReadsOnlyTheViewedText) {
    const QString text = QStringLiteral("12.5\r\n-0.25e1x\r\n1,5");
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(QStringView(text).sliced(0, 4), value));
    EXPECT_EQ(value, 12.5);
    EXPECT_TRUE(TryStrToFloat(QStringView(text).sliced(6, 7), value));
    EXPECT_EQ(value, -2.5);
    EXPECT_FALSE(TryStrToFloat(QStringView(text).sliced(6, 8), value));
    EXPECT_FALSE(TryStrToFloat(QStringView(text).sliced(16), value));
    EXPECT_FALSE(TryStrToFloat(QStringView(), value));
    EXPECT_EQ(value, -2.5); // a failed read leaves the value alone
}

// Instantiates the suite under both locales.
RTL_UNDER_BOTH_LOCALES(NumberTextTest);

} // namespace
} // namespace platform::rtl::test
