#include "platform/rtl/NumberText.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace platform::rtl::test {
namespace {

struct FloatCase {
    double value;
    const char* text;
};

class FloatToStrTest : public LocaleTest {};

TEST_P(FloatToStrTest, GeneralFormatWithFifteenDigits) {
    const FloatCase cases[] = {
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {100, "100"},
        {12345.678, "12345.678"},
        {0.1 + 0.2, "0.3"}, // the 16th digit never shows
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1e-300, "-1E-300"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.9, "1E15"},           // rounding carries into a 16th integer digit
        {0.0000099999999999999999, "0.00001"}, // rounding lifts it to the fixed range
        {1.7976931348623157e308, "1.79769313486232E308"},
        {0.0, "0"},
        {-0.0, "0"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text));
    }
}

TEST_P(FloatToStrTest, RoundsTheExactValueOnceHalvesAwayFromZero) {
    // Each value's exact binary value decides, not its shortest text (which the 16th digit rounding of the
    // shortest text gets wrong where that text ends in a 5 or lies across a half).
    const FloatCase cases[] = {
        {5e-324, "4.94065645841247E-324"},  // shortest text "5e-324"
        {26.60215 / 3, "8.86738333333333"}, // 8.86738333333333450..., shortest ...3335
        {(8.94376 + 9.82647 + 7.83192) / 3, "8.86738333333333"},
        {0.2896 / 3, "0.0965333333333333"},      // 0.096533333333333345982..., shortest ...3335
        {1.924999999999995, "1.92499999999999"}, // 1.92499999999999493738..., shortest ...995
        {3970.233841071085, "3970.23384107108"}, // 3970.23384107108495..., shortest ...085
        {-3970.233841071085, "-3970.23384107108"},
        // Exact ties at the 16th digit round away from zero (not to even), in both ranges.
        {12345678901234.25, "12345678901234.3"},
        {-12345678901234.25, "-12345678901234.3"},
        {1234567890123445.0, "1.23456789012345E15"},
        {std::nextafter(12345678901234.25, 0.0), "12345678901234.2"},
        {std::nextafter(1234567890123445.0, 0.0), "1.23456789012344E15"},
        {0.5, "0.5"},
        {0.000244140625, "0.000244140625"}, // 2^-12, exact in 12 digits
        // 17 correctly rounded digits end in "50" and the exact value lies just below or just above the half.
        {7.957208734440745e-15, "7.95720873444074E-15"},
        {6.967724872656965e-15, "6.96772487265697E-15"},
        {2.668548326694535e+31, "2.66854832669453E31"},
        {6.774512264820745e+31, "6.77451226482075E31"},
        {2982.930766526265, "2982.93076652626"},
        {2340038.236893455, "2340038.23689346"},
        // Around the edges of the common range.
        {1e-8, "1E-8"},
        {std::nextafter(1e-8, 0.0), "1E-8"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.5, "1E15"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text));
        double read = 0;
        ASSERT_TRUE(TryStrToFloat(QString::fromLatin1(c.text), read));
        EXPECT_EQ(RoundGeneral(c.value), read);
    }
}

// 15 significant digits of the exact value, halves away from zero, from the full decimal expansion (767
// significant digits hold every double exactly): "d.ddddddddddddddE+x". value must be positive.
QString exactFifteenDigits(double value) {
    char text[800];
    char* const end =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, 766).ptr;
    *end = '\0';
    std::string digits(text, 1);
    digits.append(text + 2, 14);
    int exponent = std::atoi(std::find(text, end, 'e') + 1);
    if (text[16] >= '5') {
        int k = 14;
        while (k >= 0 && digits[size_t(k)] == '9')
            digits[size_t(k--)] = '0';
        if (k < 0) {
            digits.insert(0, 1, '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[size_t(k)];
        }
    }
    return QStringLiteral("%1.%2E%3%4")
        .arg(QChar(digits[0]))
        .arg(QString::fromLatin1(digits.c_str() + 1))
        .arg(QChar(exponent < 0 ? u'-' : u'+'))
        .arg(std::abs(exponent));
}

TEST_P(FloatToStrTest, DigitsAreThoseOfTheExactValue) {
    std::mt19937_64 random(20240613);
    std::vector<double> values;
    // Any double: random bit patterns over the whole range.
    std::uniform_int_distribution<quint64> bits(1, 0x7FEFFFFFFFFFFFFFULL);
    for (int i = 0; i < 20000; ++i) {
        const quint64 b = bits(random);
        double v = 0;
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
    }
    // Halves of the 15th digit (16-digit decimals ending in 5) and their neighbours, where only the exact
    // value can decide, from 1E-30 to 1E30 and so on both sides of the common range's edges.
    std::uniform_int_distribution<qint64> mantissa(100000000000000LL, 999999999999999LL);
    std::uniform_int_distribution<int> exponent(-45, 15);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = std::to_string(mantissa(random)) + "5e" + std::to_string(exponent(random));
        const double half = std::strtod(text.c_str(), nullptr);
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, HUGE_VAL));
    }
    const QString scientific = QStringLiteral("0.00000000000000E+0");
    for (const double value : values) {
        const QString expected = exactFifteenDigits(value);
        ASSERT_EQ(FormatFloat(scientific, value), expected) << std::setprecision(17) << value;
        ASSERT_EQ(FormatFloat(scientific, -value), u'-' + expected) << std::setprecision(17) << value;
        ASSERT_EQ(StrToFloat(FloatToStr(value)), StrToFloat(expected)) << std::setprecision(17) << value;
    }
}

TEST_P(FloatToStrTest, TextReadsBackToTheSameText) {
    std::mt19937_64 random(20090307);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const QString text = FloatToStr(value);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(FloatToStr(StrToFloat(text)), text);
        EXPECT_NEAR(StrToFloat(text), value, std::abs(value) * 1e-14);
    }
}

TEST_P(FloatToStrTest, RoundGeneralIsWhatTheTextReadsBackAs) {
    std::mt19937_64 random(1512);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> samples(0, 99999);
    std::vector<double> values{0.0,
                               -0.0,
                               1.0 / 3,
                               2.0 / 3,
                               0.1 + 0.2,
                               1e15,
                               1e15 + 1,
                               999999999999999.5,
                               123456789012345678.0,
                               1e-5,
                               1e-30,
                               5e-324,
                               1.7976931348623157e308,
                               -2.5};
    for (int i = 0; i < 30000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Sums of four-decimal samples, as the mean curves add them.
    for (int i = 0; i < 30000; ++i) {
        double sum = 0;
        for (int k = 0; k < 12; ++k)
            sum += samples(random) / 10000.0;
        values.push_back(sum);
        values.push_back(-sum);
    }
    for (const double value : values) {
        double text = 0;
        if (!TryStrToFloat(FloatToStr(value), text)) {
            // The largest doubles write a text too large to read: the same error.
            EXPECT_THROW(RoundGeneral(value), EConvertError) << std::setprecision(17) << value;
            continue;
        }
        const double rounded = RoundGeneral(value);
        ASSERT_EQ(std::memcmp(&text, &rounded, sizeof text), 0)
            << std::setprecision(17) << value << " gives " << rounded << " instead of " << text;
        ASSERT_EQ(FloatToStr(rounded), FloatToStr(value)) << std::setprecision(17) << value;
    }
}

RTL_UNDER_BOTH_LOCALES(FloatToStrTest);

} // namespace
} // namespace platform::rtl::test
