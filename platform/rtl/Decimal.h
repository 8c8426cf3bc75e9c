#pragma once
// Internal: a double as decimal digits, the common ground of FloatToStr and FormatFloat.

#include <cstdint>
#include <string>

namespace platform::rtl::detail {

// value itself; EInvalidOp for NaN and infinities, which have no number text.
double finiteForText(double value);

// The double's exact value rounded once, half away from zero, to 15 significant digits: the digits the
// original platform worked with. |value| = mantissa x 10^(exponent - 15) with mantissa in 10^14 .. 10^15 - 1,
// or mantissa 0 for zero.
struct Rounded15 {
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool negative = false;
};
// value must be finite.
Rounded15 round15(double value);

// value = 0.digits x 10^exponent; digits has no leading or trailing zeros and is empty for zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return digits.empty(); }
};

// round15 as digits. value must be finite.
Decimal toDecimal15(double value);

// Keeps the first `count` digits (count may be zero or negative), rounding half away from zero.
void roundDigits(Decimal& d, int count);

} // namespace platform::rtl::detail
