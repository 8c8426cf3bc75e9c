#pragma once
// Numbers as text. Stored numbers (curves, offsets, report cells) always use "." as decimal
// separator and "," as thousands separator, whatever the user's locale: these routines never
// consult QLocale or the C locale.

#include "platform/rtl/Errors.h"

#include <QString>

namespace platform::rtl {

// General format: the double's exact value rounded once, halves away from zero, to 15 significant digits:
// "0.333333333333333", "2.5", "100", "0.00001", "1E-6", "1E15", "4.94065645841247E-324". Zero is "0"
// (never "-0"). NaN and infinities raise EInvalidOp: they have no text that StrToFloat reads back.
QString FloatToStr(double value);
// FloatToStr's text for a message: where FloatToStr raises, "not a number", "infinite" or "minus infinite".
QString FloatToText(double value);
// StrToFloat (FloatToStr (value)) without the text: the value a number written in general format and read
// back holds. Raises EInvalidOp for NaN and infinities, as FloatToStr does.
double RoundGeneral(double value);

// Accepts optional blanks, a sign, digits with at most one ".", an optional exponent ("e" or "E",
// optional sign, digits), optional blanks; nothing else. Raises EConvertError
// "'<text>' is not a valid floating point value" otherwise (a "," included) and when the value is
// too large for a double.
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(QStringView text, double& value);

// Optional leading blanks, a sign, then decimal digits, or hexadecimal after "$" or "0x".
// Raises EConvertError "'<text>' is not a valid integer value" otherwise or when out of range.
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);
QString IntToStr(qint64 value);

// Formats with the pattern language of the original platform:
//   "0" digit (zero-padded), "#" optional digit, "." the decimal point (the first one),
//   "," thousands separators (when it appears in the integer part), '...' and "..." literals,
//   "E+", "E-", "e+", "e-" scientific (all the "0"s that follow give the minimum exponent digits:
//   "0.0E+00000" of 12 is "1.2E+00001"),
//   ";" sections positive;negative;zero (the negative section prints without sign, an empty or
//   missing section falls back to the first); every other character, "%" included, is literal.
// Rounds halves away from zero after first rounding the exact value to 15 significant digits (as
// FloatToStr does); a value that rounds to zero is printed with the zero section and without sign. An
// empty pattern (or an empty chosen section) gives FloatToStr's text, as do fixed patterns for values of
// 1E18 and more. NaN and infinities raise EInvalidOp.
QString FormatFloat(const QString& pattern, double value);

// The plain fixed pattern with `decimals` decimals: "0", "0.0", "0.00", ...; "0" for none or fewer.
QString FixedPattern(int decimals);

// StrToFloat (FormatFloat (pattern, value)) for the plain fixed pattern with `decimals` decimals ("0",
// "0.0", "0.00", ...), without the text in the common case: the value a number written that way and read
// back holds. Raises EInvalidOp for NaN and infinities, as FormatFloat does.
double RoundFixed(double value, int decimals);

// Wraps text in single quotes, doubling the single quotes inside: the only safe way to put a
// value into filter text.
QString QuotedStr(const QString& text);

} // namespace platform::rtl
