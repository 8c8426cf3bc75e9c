/*
 * Converts between doubles, integers and text without consulting any locale. FloatToStr and
 * RoundGeneral start from the 15-digit rounding in Decimal.h. TryStrToFloat first tries the
 * header's plain-decimal scanner, then checks the general grammar itself and copies the accepted
 * characters as ASCII for from_chars. Integers are parsed by hand, with overflow checked against
 * the target type's bounds. Each raising reader wraps its Try function through readOrRaise, which
 * turns a false result into EConvertError.
 */
#include "platform/rtl/NumberText.h"

#include "platform/rtl/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace platform::rtl {

namespace {

// Only space and tab count as blanks; any other whitespace makes the text invalid.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads a double from checked ASCII text without consulting any locale.
bool readAsciiDouble(const char* first, const char* last, double& value) {
    // Succeeds only when from_chars consumes the whole range.
    const auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc())
        return res.ptr == last;
    if (res.ec != std::errc::result_out_of_range)
        return false;
    // Out of range: tiny values become 0 or a denormal, huge ones are refused.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a NUL-terminated string, which the range [first, last) is not.
    const std::string terminated(first, last);
    value = strtod_l(terminated.c_str(), nullptr, cLocale);
    // Overflow yields an infinity, which isfinite refuses, so "1e400" is not a number.
    return std::isfinite(value);
}

// The Try function alone decides validity; the message quotes the text as given, e.g. "'abc' is
// not a valid floating point value".
template <typename T>
T readOrRaise(const QString& text, bool (*tryRead)(const QString&, T&), const char* what) {
    T value = 0;
    if (!tryRead(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
    return value;
}

// value is written only on success; "-$FF" reads as -255. Trailing blanks are not skipped, so they
// fail as non-digits.
bool parseInteger(QStringView s, qint64 lowest, quint64 highest, qint64& value) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or hex prefix with no digits after it is refused.
    if (i == n)
        return false;
    // Negating lowest itself would overflow, so for int the limit is -(-2147483648 + 1) + 1 =
    // 2147483648, and 2147483647 when positive.
    const quint64 limit = negative ? quint64(-(lowest + 1)) + 1 : highest;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        // Checked before multiplying: with limit 2147483647 and magnitude 214748364, d = 7 passes
        // ((2147483640) / 10 = 214748364), while d = 8 fails.
        if (magnitude > (limit - d) / base)
            return false;
        magnitude = magnitude * base + d;
    }
    // The negation is done on the unsigned magnitude, so a magnitude of 2^63 needs no signed
    // negation.
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

} // namespace

QString FloatToStr(double value) {
    // d holds value as 0.digits × 10^e: 2.5 is digits "25" with e = 1, written "2", ".", "5".
    const detail::Decimal d = detail::toDecimal15(detail::finiteForText(value));
    if (d.isZero())
        return QStringLiteral("0");

    // At most a sign, 15 digits, "0." and 4 zeros, or an exponent: well inside the buffer.
    char text[48];
    int t = 0;
    const auto put = [&](char c) { text[t++] = c; };
    const auto putDigits = [&](int from, int count) {
        for (int k = 0; k < count; ++k)
            put(d.digits[static_cast<size_t>(from + k)]);
    };
    if (d.negative)
        put('-');
    const int len = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    // e from -4 to 15 writes plain text: 0.00001 has e = -4, giving "0." and four zeros, while
    // 1E-6 has e = -5 and goes scientific.
    if (e >= -4 && e <= 15) {
        if (e <= 0) {
            put('0');
            put('.');
            for (int k = 0; k < -e; ++k)
                put('0');
            putDigits(0, len);
        } else if (e >= len) {
            putDigits(0, len);
            for (int k = len; k < e; ++k)
                put('0');
        } else {
            putDigits(0, e);
            put('.');
            putDigits(e, len - e);
        }
    } else {
        put(d.digits[0]);
        if (len > 1) {
            put('.');
            putDigits(1, len - 1);
        }
        put('E');
        // One digit stands before the point, so the printed exponent is e - 1: 1E15 has e = 16.
        const auto res = std::to_chars(text + t, text + sizeof text, e - 1);
        t = static_cast<int>(res.ptr - text);
    }
    return QString::fromLatin1(text, t);
}

QString FloatToText(double value) {
    if (std::isnan(value))
        return QStringLiteral("not a number");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("infinite") : QStringLiteral("minus infinite");
    return FloatToStr(value);
}

double RoundGeneral(double value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const detail::Rounded15 r = detail::round15(detail::finiteForText(value));
    if (r.mantissa == 0)
        return 0.0;
    // The text's value is q × 10^scale with q below 10^15, an exact double; one multiplication or division
    // by an exact power of ten rounds it correctly, as reading the text does.
    const double q = double(r.mantissa);
    const int scale = r.exponent - 15;
    double magnitude = 0;
    // 1e22 is the largest power of ten a double holds exactly; beyond it the value goes through
    // the text.
    if (scale >= 0 && scale <= 22)
        magnitude = q * kPowers[scale];
    else if (scale < 0 && scale >= -22)
        magnitude = q / kPowers[-scale];
    else
        return StrToFloat(FloatToStr(value));
    return r.negative ? -magnitude : magnitude;
}

// A plain decimal and nothing else (no line break either): the common case, without the general reader.
bool tryPlainDecimal(QStringView text, double& value) {
    const char16_t* const end = text.utf16() + text.size();
    const detail::PlainLine line = detail::scanPlainLine(text.utf16(), end);
    // line.end short of end means a CR or LF stopped the scan, so the text is more than one line.
    if (!line.plain || line.end != end)
        return false;
    value = line.value;
    return true;
}

bool TryStrToFloat(const QString& text, double& value) {
    return TryStrToFloat(QStringView(text), value);
}

bool TryStrToFloat(QStringView text, double& value) {
    if (tryPlainDecimal(text, value))
        return true;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    // Number text is short; a long one (many digits) goes to the heap.
    char local[64];
    std::string heap;
    char* ascii = local;
    // The copy never outnumbers the input, as a plus sign and blanks are dropped, so n + 1 bytes
    // always suffice.
    if (n >= qsizetype(sizeof local)) {
        heap.resize(static_cast<size_t>(n) + 1);
        ascii = heap.data();
    }
    qsizetype a = 0;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii[a++] = '-';
        ++i;
    }
    // Counts digits, not the point, so "." or "-." alone is refused.
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            ++mantissaDigits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii[a++] = char(c.unicode());
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        // A second point or any other character ends the mantissa; unless it is an exponent or
        // trailing blanks, the check against n refuses it.
        ascii[a++] = 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii[a++] = char(text[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            ascii[a++] = char(text[i].unicode());
        // "1e" or "1e+" has no exponent digits and is refused.
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    // Any character left, such as the "," in "1,5", refuses the whole text.
    if (i != n)
        return false;
    double read = 0;
    if (!readAsciiDouble(ascii, ascii + a, read))
        return false;
    value = read;
    return true;
}

double StrToFloat(const QString& text) {
    return readOrRaise(text, TryStrToFloat, "floating point value");
}

bool TryStrToInt64(const QString& text, qint64& value) {
    return parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), value);
}

bool TryStrToInt(const QString& text, int& value) {
    qint64 wide = 0;
    if (!parseInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), wide))
        return false;
    // parseInteger already bounded wide to int's range, so the cast keeps its value.
    value = static_cast<int>(wide);
    return true;
}

qint64 StrToInt64(const QString& text) {
    return readOrRaise(text, TryStrToInt64, "integer value");
}

int StrToInt(const QString& text) {
    return readOrRaise(text, TryStrToInt, "integer value");
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

QString QuotedStr(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'\'';
    // Each quote is doubled: it's becomes 'it''s'.
    for (const QChar c : text) {
        quoted += c;
        if (c == u'\'')
            quoted += u'\'';
    }
    quoted += u'\'';
    return quoted;
}

} // namespace platform::rtl
