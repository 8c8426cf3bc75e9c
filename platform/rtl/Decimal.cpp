#include "platform/rtl/Decimal.h"

#include "platform/rtl/Errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace platform::rtl::detail {

namespace {

using Wide = unsigned __int128;

constexpr std::uint64_t kLowest = 100000000000000ULL; // 10^14: the smallest 15-digit mantissa
constexpr std::uint64_t kBeyond = 10 * kLowest;       // 10^15

constexpr int kMaxFastPower = 22;
constexpr auto kPowers = [] {
    std::array<Wide, kMaxFastPower + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

// q rounded up when asked; a carry out of the 15th digit moves the exponent.
Rounded15 rounded(std::uint64_t q, bool up, int exponent) {
    Rounded15 r{q + (up ? 1 : 0), exponent, false};
    if (r.mantissa == kBeyond) {
        r.mantissa = kLowest;
        ++r.exponent;
    }
    return r;
}

// The common range, 1E-8 <= magnitude < 1E15, exactly in integers: magnitude = m / 2^shift with m below 2^53,
// so magnitude x 10^p = m x 10^p / 2^shift, where m x 10^p stays below 2^127 for p up to 22. The remainder of
// that division tells a value below the half from the half itself and from one above it.
bool roundInIntegers(double magnitude, Rounded15& r) {
    if (!(magnitude >= 1e-8 && magnitude < 1e15))
        return false;
    int e2 = 0;
    const double fraction = std::frexp(magnitude, &e2); // in 0.5 .. 1
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - e2; // 3 .. 79 in this range
    // floor(log10 magnitude), or one less: (e2 - 1) log10 2 rounded down, the factor 78913 / 2^18 just below
    // it.
    int e10 = ((e2 - 1) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = 14 - e10;
        if (p < 0 || p > kMaxFastPower)
            return false;
        const Wide n = Wide(m) * kPowers[static_cast<std::size_t>(p)];
        const Wide q = n >> shift;
        if (q >= kBeyond) {
            ++e10;
            continue;
        }
        if (q < kLowest) {
            --e10;
            continue;
        }
        const Wide rest = n - (q << shift);
        r = rounded(static_cast<std::uint64_t>(q), rest >= (Wide(1) << (shift - 1)), e10 + 1);
        return true;
    }
    return false;
}

// Any other magnitude from its decimal text. 17 correctly rounded digits decide the 16th unless they end in
// "50": then the value may lie just below the half, on it or just above, and the exact expansion (at most 767
// significant digits) tells which.
Rounded15 roundFromText(double magnitude) {
    // "d." + 766 digits + "e-324" at most.
    char text[800];
    auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 16).ptr;
    // Digit k (1-based) is text[k] from the second on: text[1] is the point.
    if (text[16] == '5' && text[17] == '0')
        end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 766).ptr;
    std::uint64_t q = std::uint64_t(text[0] - '0');
    for (int k = 2; k <= 15; ++k)
        q = q * 10 + std::uint64_t(text[k] - '0');
    // The exponent: "e", a sign ("+" is not a number to from_chars), digits.
    const char* e = end;
    while (*(e - 1) != 'e')
        --e;
    int e10 = 0;
    std::from_chars(*e == '+' ? e + 1 : e, end, e10);
    return rounded(q, text[16] >= '5', e10 + 1);
}

} // namespace

double finiteForText(double value) {
    // "NAN" or "INF" would be a text that no reader takes for a number: the curve it went into would fail at
    // its next read, far from the calculation that made the value.
    if (!std::isfinite(value))
        throw EInvalidOp();
    return value;
}

Rounded15 round15(double value) {
    Rounded15 r;
    if (value == 0)
        return r;
    const double magnitude = std::fabs(value);
    if (!roundInIntegers(magnitude, r))
        r = roundFromText(magnitude);
    r.negative = value < 0;
    return r;
}

Decimal toDecimal15(double value) {
    const Rounded15 r = round15(value);
    Decimal d;
    if (r.mantissa == 0)
        return d;
    std::uint64_t q = r.mantissa;
    int count = 15;
    while (q % 10 == 0) {
        q /= 10;
        --count;
    }
    // Fits the string's own buffer: no allocation.
    d.digits.resize(static_cast<std::size_t>(count));
    for (int k = count - 1; k >= 0; --k) {
        d.digits[static_cast<std::size_t>(k)] = char('0' + q % 10);
        q /= 10;
    }
    d.exponent = r.exponent;
    d.negative = r.negative;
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
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.resize(static_cast<std::size_t>(count));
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
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.isZero())
        d.exponent = 0;
}

} // namespace platform::rtl::detail
