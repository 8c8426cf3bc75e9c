#include "platform/rtl/NumberText.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace platform::rtl::test {
namespace {

struct FloatCase {
    double value;
    const char* text;
};

class FloatToStrTest : public LocaleTest {};

TEST_P(FloatToStrTest, GeneralFormatWithFifteenDigits) {
    const double inf = std::numeric_limits<double>::infinity();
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
        {std::nan(""), "NAN"},
        {inf, "INF"},
        {-inf, "-INF"},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text));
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
    EXPECT_THROW(RoundGeneral(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(RoundGeneral(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

RTL_UNDER_BOTH_LOCALES(FloatToStrTest);

} // namespace
} // namespace platform::rtl::test
