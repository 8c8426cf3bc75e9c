/*
 * Checks FormatFloat, the pattern-driven number writer, and RoundFixed, each test running once
 * under the C locale and once under German settings through LocaleTest. Table tests feed pattern,
 * value and expected text through check. The random tests compare FormatFloat with snprintf away
 * from halves, with the same pattern plus a trailing ';', and with RoundFixed as read back through
 * StrToFloat. Together they pin down two roundings: first to 15 significant digits, then to the
 * pattern's places with halves going away from zero.
 */
#include "platform/rtl/NumberText.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace platform::rtl::test {
namespace {

// One expectation: the pattern, the value and the exact text FormatFloat must return for them.
struct FormatCase {
    const char* pattern;
    double value;
    const char* text;
};

class FormatFloatTest : public LocaleTest {
protected:
    // EXPECT_EQ does not stop the loop, so every row runs even after a failure. The trace streams
    // the value at default precision, so 1.924999999999995 shows there as 1.925.
    static void check(std::initializer_list<FormatCase> cases) {
        for (const FormatCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern << " value " << c.value);
            // Both strings are read as UTF-8, so patterns such as "°0" reach FormatFloat intact.
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text));
        }
    }
};

// 2.675 is stored just below the half, yet it gives 2.68. Rounding therefore works on the 15-digit
// decimal reading of the value, not on its binary value. Rows 0.5 → 1 and 2.5 → 3 show that halves
// go away from zero, not to even.
TEST_P(FormatFloatTest, RoundsHalvesAwayFromZeroAfterFifteenDigits) {
    check({
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", 2.675, "2.68"}, // 2.67499999999999982... in binary
        {"0.00", -2.675, "-2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.000", 2.0005, "2.001"},
        {"0.00", 0.005, "0.01"},
        {"0.00", 0.0049999, "0.00"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -0.5, "-1"},
        {"0.0", 87.25, "87.3"},
        {"0.00", 123456789.125, "123456789.13"},
        {"0.00", 1234567.891, "1234567.89"},
    });
}

// The rows with ";(0.00)" and "#,##0.00" show that the same pre-rounding feeds the negative
// section and grouped patterns.
TEST_P(FormatFloatTest, RoundsTheExactValueToFifteenDigitsFirst) {
    check({
        // 1.92499999999999493738...: 1.92499999999999 at 15 digits, whose shortest text 1.924999999999995
        // would
        // round up to 1.93.
        {"0.00", 1.924999999999995, "1.92"},
        {"0.00", -1.924999999999995, "-1.92"},
        {"0.00;(0.00)", -1.924999999999995, "(1.92)"},
        {"#,##0.00", 1.924999999999995, "1.92"},
        // Exact ties at the 16th digit round away from zero before the pattern rounds.
        {"0.0", 12345678901234.25, "12345678901234.3"},
        {"0", 1234567890123445.0, "1234567890123450"},
        {"0", -1234567890123445.0, "-1234567890123450"},
        {"#,##0", 1234567890123445.0, "1,234,567,890,123,450"},
        // 3970.23384107108495...: 3970.23384107108 at 15 digits.
        {"0.00000000000", 3970.233841071085, "3970.23384107108"},
    });
    // RoundFixed must land on the same double that the literal 1.92 parses to, so the rounded
    // number and the printed text agree.
    EXPECT_EQ(RoundFixed(1.924999999999995, 2), 1.92);
    EXPECT_EQ(RoundFixed(-1.924999999999995, 2), -1.92);
    EXPECT_EQ(RoundFixed(3970.233841071085, 11), 3970.23384107108);
}

// Negative values that round to zero, and -0.0 itself, print unsigned in plain, grouped and
// scientific patterns.
TEST_P(FormatFloatTest, NeverPrintsMinusZero) {
    check({
        {"0.0", -0.04, "0.0"},
        {"0", -0.4, "0"},
        {"0.00", -1e-10, "0.00"},
        {"0.00", -0.0, "0.00"},
        {"#,##0.0", -0.01, "0.0"},
        {"0.00E+00", -0.0, "0.00E+00"},
    });
}

// "0" forces a digit, while "#" prints one only when it is significant. So "#.##" gives an empty
// text for 0, and "0.0#" adds its second decimal only when it is nonzero (1 → 1.0, 1.555 → 1.56).
// In "0-0" the literal stays before the last placeholder, so 123 becomes 12-3.
TEST_P(FormatFloatTest, DigitPlaceholders) {
    check({
        {"0.00", 3, "3.00"},     {"000", 7, "007"},       {"#0", 0, "0"},
        {"0", 123456, "123456"}, // more digits than placeholders
        {"0.", 5, "5"},          // no fraction digits, no point
        {"0.", 5.5, "6"},        {"#.##", 0, ""},         {"#.##", 0.5, ".5"},
        {"#.#", 5, "5"},         {"#.##", 1.999, "2"},    {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.555, "1.56"}, {"0.0#", 1, "1.0"},      {"###0.0", 1234.56, "1234.6"},
        {"###.0", 5.25, "5.3"},  {"###.0", 0.25, ".3"},   {"#", 0, ""},
        {"#", 7.4, "7"},         {"0.00", 1e-10, "0.00"}, {"0.00", 1e17, "100000000000000000.00"},
        {"0-0", 123, "12-3"},
    });
}

TEST_P(FormatFloatTest, ThousandsSeparators) {
    check({
        {"#,##0.0", 1234567.25, "1,234,567.3"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", -1234567, "-1,234,567"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.0", 999999.95, "1,000,000.0"},
        {"0,0", 1234, "1,234"},
        {",0", 1234, "1,234"},
        {"0.0,0", 1234.5, "1234.50"}, // a "," among the decimals does not group
        {"#,##0", 123456789012345678.0, "123,456,789,012,346,000"},
    });
}

// Quoted text, in double or single quotes, is copied verbatim, placeholders included. Unquoted
// non-placeholders such as "%", "kW", "(" and "°" are copied too, and "%" does not scale the
// value. An unclosed quote runs to the end, and an empty pair adds nothing. The minus sign goes
// before a leading literal: -5 gives "-$5.00".
TEST_P(FormatFloatTest, Literals) {
    check({
        {"0.0 %", 87.25, "87.3 %"},
        {"#.# \"%\"", 12.34, "12.3 %"},
        {"\"$\"0.00", 5, "$5.00"},
        {"\"$\"0.00", -5, "-$5.00"},
        {"0.0 'bar'", 1.25, "1.3 bar"},
        {"'#'0", 5, "#5"},
        {"0\"0.#,\"", 5, "50.#,"},
        {"0.0 kW", 1.25, "1.3 kW"},
        {"(0)", 3, "(3)"},
        {"0 'unclosed", 3, "3 unclosed"},
        {"0 \"\"", 3, "3 "},
        {"°0", 3, "°3"},
    });
}

// Sections split at unquoted ";" into positive, negative and zero, and any further ones are
// ignored. The section is chosen after rounding, so 0.01 → "0.0" picks "zero". The negative
// section drops the minus. An empty negative or zero section falls back to the first, which writes
// "-" itself. An empty first section means general format, so ";(0.0)" with -0.01 gives "0".
TEST_P(FormatFloatTest, Sections) {
    check({
        {"0.0;(0.0)", -5, "(5.0)"},
        {"0.0;(0.0)", 5, "5.0"},
        {"0.0;(0.0)", -0.04, "0.0"}, // rounds to zero: the zero section, here the first
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0);zero", 0.01, "zero"},
        {"0.0;(0.0);\"nil\"", -0.01, "nil"},
        {"0.0;(0.0);zero", -3, "(3.0)"},
        {"0.0;", -5, "-5.0"},
        {"0.0;;", 0, "0.0"},
        {";(0)", 5, "5"}, // empty first section: general format
        {";(0)", -5, "(5)"},
        {";(0.0)", -0.01, "0"},
        {"'a;b'0;x0", -3, "x3"}, // a quoted ";" does not split
        {"0;-0;z;ignored", 0, "z"},
        {"0;(0);", 0, "0"},
    });
}

// "E+" always writes the exponent sign, while "E-" writes only a minus. The zeros after the sign
// set the minimum exponent width, and 100 or 300 widen it. Integer placeholders set the mantissa
// width: "00.0E+0" gives 12.3E+3 for 12345. Rounding can carry into the exponent: -9.999 becomes
// -1.00E+01.
TEST_P(FormatFloatTest, Scientific) {
    check({
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 1234.5, "1.23E03"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00e+0", 1234.5, "1.23e+3"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -9.999, "-1.00E+01"},
        {"0.###E+0", 12, "1.2E+1"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0E+0000", 5, "5E+0000"},
        // Every "0" after the sign is an exponent digit, five and more as well.
        {"0.0E+00000", 12, "1.2E+00001"},
        {"0E-00000", 0.05, "5E-00002"},
        {"0.0E+000000", 1e100, "1.0E+000100"},
        {"0.0E+00000 'bar'", 12, "1.2E+00001 bar"},
        {"0.0E+00", 1e100, "1.0E+100"},
        {"0.0E+00", 1e300, "1.0E+300"},
        {"0.0E", 12, "12.0E"}, // "E" without sign is a literal
    });
}

// An empty pattern prints 15 significant digits. 1e18 already leaves fixed patterns for the
// general form, while 1e17 still prints in full under "0.00".
TEST_P(FormatFloatTest, FallsBackToGeneralFormat) {
    check({
        {"", 1.0 / 3, "0.333333333333333"},
        {"", -2.5, "-2.5"},
        {"0.00", 1e18, "1E18"},
        {"#,##0", -1e25, "-1E25"},
    });
}

// 179.999 and -179.995 show rounding carrying into the integer part.
TEST_P(FormatFloatTest, PatternsOfTheSystem) {
    // The formats the program builds for instrument decimals and units.
    check({
        {"0", 1234.5, "1235"},
        {"0.0", 1234.56, "1234.6"},
        {"0.000", 12.3456, "12.346"},
        {"0.00", 179.999, "180.00"},
        {"0.00", -179.995, "-180.00"},
        {"###0.0", 0, "0.0"},
        {"#.0", 98.76, "98.8"},
    });
}

TEST_P(FormatFloatTest, AgreesWithPrintfAwayFromHalves) {
    // Where no half is in play the C library's rounding is the same; its "," under German
    // settings is put back to "." before comparing.
    std::mt19937_64 random(7032009);
    std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
    std::uniform_int_distribution<int> exponent(-3, 9);
    int compared = 0;
    for (int i = 0; i < 5000; ++i) {
        // The exponent spans -6 to 6, so magnitudes reach about 1e9, with both signs.
        const double value = mantissa(random) * std::pow(10.0, exponent(random) - 3);
        const double scaled = std::abs(value) * 100;
        // Skips values whose scaled fraction lies within 0.001 of a half, such as 2.675 (scaled
        // 267.5). Every other value must match printf exactly.
        if (std::abs(scaled - std::floor(scaled) - 0.5) < 1e-3) // 15-digit pre-rounding may decide these
            continue;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        // Under German settings snprintf writes ",", and FormatFloat never does.
        QString expected = QString::fromLatin1(buffer).replace(u',', u'.');
        // printf keeps the sign of a negative that rounds to zero, but FormatFloat drops it.
        if (expected == QStringLiteral("-0.00"))
            expected = QStringLiteral("0.00");
        SCOPED_TRACE(buffer);
        EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), value), expected);
        // The grouped pattern must match once its separators are removed.
        EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), value).remove(u','), expected);
        ++compared;
    }
    // At most 100 of the 5000 draws may be skipped, so the comparison cannot quietly shrink.
    EXPECT_GT(compared, 4900);
}

TEST_P(FormatFloatTest, PlainFixedPatternsWriteWhatTheGeneralPathWrites) {
    // "0.00" takes a short path; "0.00;" means the same but is read token by token.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 19);
    // The fixed values cover zero of both signs, binary near-halves such as 2.675, and the
    // 1e17/1e18 edge where fixed output stops.
    std::vector<double> values{0.0,
                               -0.0,
                               0.005,
                               -0.005,
                               0.045,
                               2.675,
                               1.005,
                               99.995,
                               -99.995,
                               0.5,
                               1.5,
                               2.5,
                               9.9999999999999999,
                               1e17,
                               999999999999999999.0,
                               1e18,
                               -1e-7,
                               123456.785};
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Values on a half of the last decimal shown, where the 15-digit rule decides.
    for (int i = -2000; i <= 2000; ++i)
        values.push_back(i / 200.0);
    for (const char* plain : {"0", "0.0", "0.00", "0.000", "0.000000000000000"}) {
        const QString pattern = QString::fromLatin1(plain);
        const QString general = pattern + u';';
        // ASSERT_EQ stops at the first mismatch, so one fault does not flood the output with
        // thousands of failures.
        for (const double value : values)
            ASSERT_EQ(FormatFloat(pattern, value), FormatFloat(general, value))
                << plain << " " << std::setprecision(17) << value;
    }
}

// RoundFixed(value, d) must be exactly the double that StrToFloat reads from FormatFloat's text
// with d decimals, and that double must format to the same text again.
TEST_P(FormatFloatTest, RoundFixedIsWhatTheFixedTextReadsBackAs) {
    std::mt19937_64 random(1214);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 20);
    // The list includes 1e300 and the smallest subnormal 5e-324, so extremes stay on the fixed
    // path as well.
    std::vector<double> values{0.0,          -0.0,    0.005, -0.005, -0.004,     0.045, 2.675,  1.005,
                               99.995,       -99.995, 0.5,   -0.5,   1.5,        -2.5,  1e9,    -1e9,
                               999999999.99, 1e17,    1e18,  -1e-7,  123456.785, 1e300, -1e300, 5e-324};
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Halves of the last decimal shown and their next neighbours, both signs.
    for (int i = -4000; i <= 4000; ++i) {
        // Steps of 0.0005, so odd i give halves of the third decimal. The nextafter neighbours sit
        // one ulp to either side of each half.
        const double half = i / 2000.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 10.0));
        values.push_back(std::nextafter(half, -10.0));
    }
    for (int decimals : {0, 1, 2, 3, 6, 8}) {
        // 0 decimals gives the pattern "0"; otherwise "0." plus that many zeros, so 2 gives
        // "0.00".
        const QString pattern = decimals == 0 ? QStringLiteral("0") : "0." + QString(decimals, u'0');
        for (const double value : values) {
            const double text = StrToFloat(FormatFloat(pattern, value));
            const double rounded = RoundFixed(value, decimals);
            // Bit for bit: the same double and the same sign of zero.
            ASSERT_EQ(std::memcmp(&text, &rounded, sizeof text), 0)
                << pattern.toStdString() << " " << std::setprecision(17) << value << " gives " << rounded
                << " instead of " << text;
            // Written again, the rounded value gives the same text.
            ASSERT_EQ(FormatFloat(pattern, rounded), FormatFloat(pattern, value))
                << pattern.toStdString() << " " << std::setprecision(17) << value;
        }
    }
}

// Names the two instances C and German.
RTL_UNDER_BOTH_LOCALES(FormatFloatTest);

} // namespace
} // namespace platform::rtl::test
