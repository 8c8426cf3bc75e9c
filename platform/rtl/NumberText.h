#pragma once
// Numbers as text. Stored numbers (curves, offsets, report cells) always use "." as decimal
// separator and "," as thousands separator, whatever the user's locale: these routines never
// consult QLocale or the C locale.

#include "platform/rtl/Errors.h"

#include <QString>

#include <cmath>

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

namespace detail {
inline constexpr double kDecimalPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The line that starts at p: where it ends (at end or its first CR or LF) and, when it is a plain decimal
// ("-123.45": a sign, at most 15 digits and a point, nothing else), its value. That is an exact integer
// divided by an exact power of ten, which IEEE rounds correctly: the value from_chars gives, only much
// faster (curves of thousands of lines are read this way). Others are left to the general reader.
struct PlainLine {
    const char16_t* end;
    bool plain;
    double value;
};
inline PlainLine scanPlainLine(const char16_t* p, const char16_t* const end) {
    const bool negative = p < end && *p == u'-';
    p += negative ? 1 : 0;
    const char16_t* const first = p;
    const char16_t* point = nullptr;
    quint64 mantissa = 0;
    bool plain = true;
    for (; p < end; ++p) {
        const char16_t c = *p;
        const unsigned digit = unsigned(c) - unsigned(u'0');
        if (digit < 10)
            mantissa = mantissa * 10 + digit;
        else if (c == u'.' && !point)
            point = p;
        else if (c == u'\r' || c == u'\n')
            break;
        else
            plain = false;
    }
    // A plain line holds only digits and its point.
    const qsizetype digits = (p - first) - (point ? 1 : 0);
    if (!plain || digits == 0 || digits > 15)
        return {p, false, 0.0};
    const double magnitude = double(mantissa) / kDecimalPowers[point ? p - point - 1 : 0];
    return {p, true, negative ? -magnitude : magnitude};
}

inline constexpr int kMaxScaledDecimals = 6;
// RoundFixed through the text: where the value lies near a half of its last decimal, or is large.
double roundFixedByText(double value, int decimals);

// The magnitude of value in units of its `decimals`-th decimal, rounded to the nearest whole number, as the
// plain fixed pattern with `decimals` decimals writes it, without building its digits: the common case.
// Far from a half of the last decimal, the 15-digit pre-rounding cannot change the result and the value
// scaled in binary rounds the same way. False near a half (within 1e-5 of it), for magnitudes of 1E9 units
// and more, NaN and infinities, and decimals outside 0 to kMaxScaledDecimals: there only the text can tell.
inline bool scaledNearest(double value, int decimals, double& q) {
    if (decimals < 0 || decimals > kMaxScaledDecimals)
        return false;
    const double scaled = std::fabs(value) * kDecimalPowers[decimals];
    if (!(scaled < 1e9))
        return false;
    // Adding and taking away 1.5 * 2^52 leaves the nearest integer; its distance is exact.
    constexpr double wholes = 6755399441055744.0;
    q = (scaled + wholes) - wholes;
    return std::fabs(q - scaled) <= 0.5 - 1e-5;
}
} // namespace detail

// StrToFloat (FormatFloat (pattern, value)) for the plain fixed pattern with `decimals` decimals ("0",
// "0.0", "0.00", ...), without the text in the common case: the value a number written that way and read
// back holds. Raises EInvalidOp for NaN and infinities, as FormatFloat does. Inline, as the calculation
// rounds every sample of a curve this way.
inline double RoundFixed(double value, int decimals) {
    // The text is the whole number q with a point before its last `decimals` digits, which StrToFloat
    // reads as the exact integer over the exact power of ten (IEEE division rounds that correctly). NaN and
    // infinities raise on the way through the text.
    double q = 0;
    if (!detail::scaledNearest(value, decimals, q))
        return detail::roundFixedByText(value, decimals);
    if (q == 0)
        return 0.0; // never "-0"
    const double magnitude = q / detail::kDecimalPowers[decimals];
    return value < 0 ? -magnitude : magnitude;
}

// Wraps text in single quotes, doubling the single quotes inside: the only safe way to put a
// value into filter text.
QString QuotedStr(const QString& text);

} // namespace platform::rtl
