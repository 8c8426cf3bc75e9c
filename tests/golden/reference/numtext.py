"""Number text and checked arithmetic with the platform's semantics.

The calculation keeps its curves as text lists, so every result depends on how numbers are written
and read back. These routines follow platform/rtl exactly: FloatToStr is the general format of the
double's exact value rounded once, halves away from zero, to 15 significant digits; FormatFloat
rounds halves away from zero after that same first rounding and never prints "-0"; neither writes
NaN or an infinity (they raise); StrToFloat accepts only blanks, a sign, digits, one "." and an
exponent; Round takes halves to the even neighbour.
"""

import math
import re
from decimal import Decimal, ROUND_HALF_UP


class CalcError(Exception):
    """Any fault the calculation raises; the message is the platform's."""


class ConvertError(CalcError):
    """Text that is not a number."""


class MathError(CalcError):
    pass


def zero_divide():
    return MathError("Floating point division by zero")


def invalid_op():
    return MathError("Invalid floating point operation")


def overflow():
    return MathError("Floating point overflow")


def finite(v):
    if math.isnan(v):
        raise invalid_op()
    if math.isinf(v):
        raise overflow()
    return v


def div(a, b):
    if b == 0:
        raise invalid_op() if a == 0 else zero_divide()
    return finite(a / b)


def sqrt(v):
    if v < 0:
        raise invalid_op()
    return math.sqrt(v)


def mul(a, b):
    return finite(a * b)


def _decimal15(value):
    """The double's exact value (not its shortest text), rounded half away from zero to 15 digits."""
    value = float(value)
    if not math.isfinite(value):
        raise invalid_op()  # "NAN" or "INF" would be a text no reader takes back
    d = Decimal(value)
    if d == 0:
        return Decimal(0)
    quantum = Decimal(1).scaleb(d.adjusted() - 14)
    return d.quantize(quantum, rounding=ROUND_HALF_UP)


def float_to_str(value):
    value = float(value)
    d = _decimal15(value)
    if d == 0:
        return "0"
    sign, digit_tuple, exp = d.normalize().as_tuple()
    digits = "".join(str(x) for x in digit_tuple)
    e = len(digits) + exp  # value = 0.digits x 10^e
    text = "-" if sign else ""
    if -4 <= e <= 15:
        if e <= 0:
            text += "0." + "0" * (-e) + digits
        elif e >= len(digits):
            text += digits + "0" * (e - len(digits))
        else:
            text += digits[:e] + "." + digits[e:]
    else:
        text += digits[0]
        if len(digits) > 1:
            text += "." + digits[1:]
        text += "E" + str(e - 1)
    return text


def format_fixed(decimals, value):
    """FormatFloat with the patterns "0", "0.0", "0.00" ...: `decimals` places after the point."""
    value = float(value)
    d = _decimal15(value)
    if d != 0 and d.adjusted() + 1 > 18:
        return float_to_str(value)
    r = d.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    if r == 0:
        return "0" + ("." + "0" * decimals if decimals else "")
    return format(r, "f")


def FF2(value):
    return format_fixed(2, value)


def FF1(value):
    return format_fixed(1, value)


_FLOAT_TEXT = re.compile(r"[ \t]*[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?[ \t]*\Z")
_INT_TEXT = re.compile(r"[ \t]*[+-]?[0-9]+\Z")


def str_to_float(text):
    if not isinstance(text, str) or not _FLOAT_TEXT.match(text):
        raise ConvertError("'%s' is not a valid floating point value" % text)
    value = float(text.strip(" \t"))
    if math.isinf(value):
        raise ConvertError("'%s' is not a valid floating point value" % text)
    return value


def str_to_int(text):
    # Decimal only: the calculation never reads hexadecimal samples.
    if not isinstance(text, str) or not _INT_TEXT.match(text):
        raise ConvertError("'%s' is not a valid integer value" % text)
    value = int(text.strip(" \t"))
    if not -2**31 <= value < 2**31:
        raise ConvertError("'%s' is not a valid integer value" % text)
    return value


def round_even(value):
    finite(value)
    return int(round(value))


def trunc(value):
    finite(value)
    return int(value)
