#pragma once
// Exception classes of the text and arithmetic routines. The messages are the ones users of the
// original program saw, so error-log rows and message boxes read the same.

#include "platform/rtl/Exception.h"

namespace platform {

// Text that is not a number (or not a date) where one was expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Any failed calculation; catch this to catch every arithmetic fault.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

// "Floating point division by zero": x / 0 with x not 0, ln(0), 0 to a negative power.
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError(QStringLiteral("Floating point division by zero")) {}
};

// "Invalid floating point operation": 0 / 0, square root or logarithm of a negative, NaN operands.
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError(QStringLiteral("Invalid floating point operation")) {}
};

// "Floating point overflow": a result too large for a double.
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError(QStringLiteral("Floating point overflow")) {}
};

// "Division by zero": integer division or remainder by 0.
class EDivByZero : public EMathError {
public:
    EDivByZero() : EMathError(QStringLiteral("Division by zero")) {}
};

// "Integer overflow": an integer result out of range (the lowest value divided by -1).
class EIntOverflow : public EMathError {
public:
    EIntOverflow() : EMathError(QStringLiteral("Integer overflow")) {}
};

} // namespace platform
