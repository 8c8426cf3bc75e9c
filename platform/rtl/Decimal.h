#pragma once
// Internal: a double as decimal digits, the common ground of FloatToStr and FormatFloat.

#include <string>

namespace platform::rtl::detail {

// value = 0.digits x 10^exponent; digits has no leading or trailing zeros and is empty for zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
};

// The shortest text that reads back as the same double, rounded half away from zero to 15
// significant digits: the digits the original platform worked with. value must be finite.
Decimal toDecimal15(double value);

// Keeps the first `count` digits (count may be zero or negative), rounding half away from zero.
void roundDigits(Decimal& d, int count);

} // namespace platform::rtl::detail
