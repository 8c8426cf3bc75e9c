#pragma once
// Arithmetic that raises instead of producing NaN or infinity. The original platform trapped
// division by zero, invalid operations and overflow; C++ does not, so every calculation whose
// result may reach a table or the screen goes through these.

#include "platform/rtl/Errors.h"

#include <QtGlobal>

namespace platform::rtl {

// Halves to even (2.5 -> 2, 3.5 -> 4). Raises EInvalidOp for NaN, infinities and values outside
// the 64-bit range.
qint64 Round(double value);
// Toward zero. Same errors as Round.
qint64 Trunc(double value);

} // namespace platform::rtl

namespace platform::checked {

// Every function raises EInvalidOp for a NaN operand and never returns NaN or infinity.
double finite(double value); // EInvalidOp for NaN, EOverflow for infinities; else value
double add(double a, double b);
double sub(double a, double b);
double mul(double a, double b);
double div(double a, double b);             // EZeroDivide for x / 0, EInvalidOp for 0 / 0
double sqrt(double value);                  // EInvalidOp below zero
double ln(double value);                    // EZeroDivide at zero, EInvalidOp below zero
double log10(double value);                 // as ln
double exp(double value);                   // EOverflow when too large; tiny results are 0
double power(double base, double exponent); // EZeroDivide for 0 to a negative power,
                                            // EInvalidOp for a negative base and fractional exponent
qint64 intDiv(qint64 a, qint64 b);          // toward zero; EDivByZero, EIntOverflow (lowest / -1)
qint64 intMod(qint64 a, qint64 b);          // sign of a; EDivByZero

} // namespace platform::checked
