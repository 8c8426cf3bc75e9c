#include "platform/rtl/NumberText.h"
#include "tests/platform/rtl/LocaleFixture.h"

#include <cmath>
#include <limits>
#include <random>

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

RTL_UNDER_BOTH_LOCALES(FloatToStrTest);

} // namespace
} // namespace platform::rtl::test
