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

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads a double from checked ASCII text without consulting any locale.
bool readAsciiDouble(const std::string& ascii, double& value) {
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc())
        return res.ptr == last;
    if (res.ec != std::errc::result_out_of_range)
        return false;
    // Out of range: tiny values become 0 or a denormal, huge ones are refused.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    value = strtod_l(first, nullptr, cLocale);
    return std::isfinite(value);
}

template <typename T>
T readOrRaise(const QString& text, bool (*tryRead)(const QString&, T&), const char* what) {
    T value = 0;
    if (!tryRead(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
    return value;
}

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
    if (i == n)
        return false;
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
        if (magnitude > (limit - d) / base)
            return false;
        magnitude = magnitude * base + d;
    }
    value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

} // namespace

QString FloatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const detail::Decimal d = detail::toDecimal15(value);
    if (d.isZero())
        return QStringLiteral("0");

    std::string text;
    if (d.negative)
        text.push_back('-');
    const int len = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    if (e >= -4 && e <= 15) {
        if (e <= 0) {
            text += "0.";
            text.append(-e, '0');
            text += d.digits;
        } else if (e >= len) {
            text += d.digits;
            text.append(e - len, '0');
        } else {
            text.append(d.digits, 0, e);
            text.push_back('.');
            text.append(d.digits, e);
        }
    } else {
        text.push_back(d.digits[0]);
        if (len > 1) {
            text.push_back('.');
            text.append(d.digits, 1);
        }
        text.push_back('E');
        text += std::to_string(e - 1);
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool TryStrToFloat(const QString& text, double& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(n));
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii.push_back('-');
        ++i;
    }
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
        ascii.push_back(char(c.unicode()));
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii.push_back(char(text[i++].unicode()));
        int exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++exponentDigits)
            ascii.push_back(char(text[i].unicode()));
        if (exponentDigits == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    double read = 0;
    if (!readAsciiDouble(ascii, read))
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
    for (const QChar c : text) {
        quoted += c;
        if (c == u'\'')
            quoted += u'\'';
    }
    quoted += u'\'';
    return quoted;
}

} // namespace platform::rtl
