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
    const char* p = buf;
    Decimal d;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    // At most 17 digits; rounded to 15 here so the result fits the string's own buffer (no allocation).
    char digits[24];
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[n++] = *p;
    }
    // to_chars always writes "e" and a signed exponent.
    ++p;
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    for (++p; p < res.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    exponent = (negativeExponent ? -exponent : exponent) + 1;
    if (n > 15) {
        const bool up = digits[15] >= '5';
        n = 15;
        if (up) {
            while (n > 0 && digits[n - 1] == '9')
                --n;
            if (n == 0) {
                digits[n++] = '1';
                exponent += 1;
            } else {
                digits[n - 1] += 1;
            }
        }
    }
    while (n > 0 && digits[n - 1] == '0')
        --n;
    if (n == 0) {
        d.negative = false;
        return d;
    }
    d.digits.assign(digits, static_cast<size_t>(n));
    d.exponent = exponent;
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
