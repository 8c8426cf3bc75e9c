#include "platform/rtl/Decimal.h"

#include <charconv>
#include <cstdlib>

namespace platform::rtl::detail {

namespace {

void stripTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

} // namespace

Decimal toDecimal15(double value) {
    // Shortest round-trip text first, so 2.675 is "2.675" and
    // not 2.67499999999999982236431605997495353221893310546875.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *res.ptr = '\0'; // to_chars does not terminate, atoi below needs it
    const char* p = buf;
    Decimal d;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits.push_back(*p);
    }
    const int exp10 = std::atoi(p + 1); // to_chars always writes "e" and a signed exponent
    d.exponent = exp10 + 1;
    stripTrailingZeros(d);
    if (d.isZero()) {
        d.exponent = 0;
        d.negative = false;
    }
    roundDigits(d, 15);
    return d;
}

void roundDigits(Decimal& d, int count) {
    if (count >= static_cast<int>(d.digits.size()))
        return;
    if (count < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9')
            d.digits.pop_back();
        if (d.digits.empty()) {
            d.digits.push_back('1');
            d.exponent += 1;
        } else {
            d.digits.back() += 1;
        }
    }
    stripTrailingZeros(d);
    if (d.isZero())
        d.exponent = 0;
}

} // namespace platform::rtl::detail
