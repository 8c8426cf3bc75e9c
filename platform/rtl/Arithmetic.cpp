#include "platform/rtl/Arithmetic.h"

#include <cmath>
#include <limits>

namespace platform::rtl {

namespace {

// Both ends as doubles: -2^63 is exact, 2^63 is the first value past the top.
constexpr double lowestInt64 = -9223372036854775808.0;
constexpr double pastHighestInt64 = 9223372036854775808.0;

qint64 toInt64(double value) {
    if (!(value >= lowestInt64 && value < pastHighestInt64))
        throw EInvalidOp();
    return static_cast<qint64>(value);
}

} // namespace

qint64 Round(double value) {
    return toInt64(std::nearbyint(value));
}

qint64 Trunc(double value) {
    return toInt64(std::trunc(value));
}

} // namespace platform::rtl

namespace platform::checked {

namespace {

double operand(double value) {
    if (std::isnan(value))
        throw EInvalidOp();
    return value;
}

// Operands are finite or infinite but not NaN here; an infinite result from them overflowed,
// a NaN one came from an invalid combination such as inf - inf.
double result(double value) {
    if (std::isnan(value))
        throw EInvalidOp();
    if (std::isinf(value))
        throw EOverflow();
    return value;
}

// Logarithms of zero divide by zero, of negatives are invalid.
double logOperand(double value) {
    if (operand(value) == 0.0)
        throw EZeroDivide();
    if (value < 0.0)
        throw EInvalidOp();
    return value;
}

} // namespace

double detail::checkedFinite(double value) {
    return result(value);
}

double add(double a, double b) {
    return result(operand(a) + operand(b));
}

double sub(double a, double b) {
    return result(operand(a) - operand(b));
}

double mul(double a, double b) {
    return result(operand(a) * operand(b));
}

double detail::checkedDiv(double a, double b) {
    if (operand(b) == 0.0) {
        if (operand(a) == 0.0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    return result(operand(a) / b);
}

double detail::checkedSqrt(double value) {
    if (operand(value) < 0.0)
        throw EInvalidOp();
    return result(std::sqrt(value));
}

double ln(double value) {
    return result(std::log(logOperand(value)));
}

double log10(double value) {
    return result(std::log10(logOperand(value)));
}

double exp(double value) {
    return result(std::exp(operand(value)));
}

double power(double base, double exponent) {
    operand(base);
    operand(exponent);
    if (base == 0.0 && exponent < 0.0)
        throw EZeroDivide();
    if (base < 0.0 && std::trunc(exponent) != exponent)
        throw EInvalidOp();
    return result(std::pow(base, exponent));
}

qint64 intDiv(qint64 a, qint64 b) {
    if (b == 0)
        throw EDivByZero();
    if (a == std::numeric_limits<qint64>::min() && b == -1)
        throw EIntOverflow();
    return a / b;
}

qint64 intMod(qint64 a, qint64 b) {
    if (b == 0)
        throw EDivByZero();
    if (b == -1)
        return 0; // lowest % -1 would trap
    return a % b;
}

} // namespace platform::checked
