#pragma once
// Arithmetic that raises instead of producing NaN or infinity. The original platform trapped
// division by zero, invalid operations and overflow; C++ does not, so every calculation whose
// result may reach a table or the screen goes through these.

#include "platform/rtl/Errors.h"

#include <QtGlobal>

#include <cmath>

namespace platform::rtl {

// Halves to even (2.5 -> 2, 3.5 -> 4). Raises EInvalidOp for NaN, infinities and values outside
// the 64-bit range.
qint64 Round(double value);
// Toward zero. Same errors as Round.
qint64 Trunc(double value);

} // namespace platform::rtl

namespace platform::checked {

namespace detail {
// The checks of finite, div and sqrt, where the quick test below lets a case through.
double checkedFinite(double value);
double checkedDiv(double a, double b);
double checkedSqrt(double value);
} // namespace detail

// Every function raises EInvalidOp for a NaN operand and never returns NaN or infinity. finite, div and
// sqrt are inline for their common case: calculations call them for every sample of a curve.
inline double finite(double value) { // EInvalidOp for NaN, EOverflow for infinities; else value
    return std::isfinite(value) ? value : detail::checkedFinite(value);
}
double add(double a, double b);
double sub(double a, double b);
double mul(double a, double b);
inline double div(double a, double b) { // EZeroDivide for x / 0, EInvalidOp for 0 / 0
    const double q = a / b;
    return b != 0.0 && std::isfinite(q) ? q : detail::checkedDiv(a, b);
}
inline double sqrt(double value) { // EInvalidOp below zero
    return value >= 0.0 && std::isfinite(value) ? std::sqrt(value) : detail::checkedSqrt(value);
}

// div by one divisor again and again (every sample of a curve): a power of two divides as the
// multiplication by its reciprocal, which is exact, so the result is div's bit for bit; any other divisor
// as div.
class Divisor {
public:
    explicit Divisor(double divisor) : divisor_(divisor) {
        int exponent = 0;
        if (std::isfinite(divisor) && std::fabs(std::frexp(divisor, &exponent)) == 0.5) {
            const double reciprocal = 1.0 / divisor;
            if (std::isfinite(reciprocal) && reciprocal * divisor == 1.0)
                reciprocal_ = reciprocal;
        }
    }
    double divide(double value) const {
        if (reciprocal_ != 0.0)
            if (const double q = value * reciprocal_; std::isfinite(q))
                return q;
        return div(value, divisor_);
    }

private:
    double divisor_;
    double reciprocal_ = 0.0; // 0: not a power of two
};

double ln(double value);                    // EZeroDivide at zero, EInvalidOp below zero
double log10(double value);                 // as ln
double exp(double value);                   // EOverflow when too large; tiny results are 0
double power(double base, double exponent); // EZeroDivide for 0 to a negative power,
                                            // EInvalidOp for a negative base and fractional exponent
qint64 intDiv(qint64 a, qint64 b);          // toward zero; EDivByZero, EIntOverflow (lowest / -1)
qint64 intMod(qint64 a, qint64 b);          // sign of a; EDivByZero

} // namespace platform::checked
