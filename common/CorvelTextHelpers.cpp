/*
 * Text helpers: extractNMEAString consumes one field from the front of a sentence, hexToDec turns
 * hexadecimal digits into a value, and decToHex turns a 32-bit value into padded upper-case
 * digits.
 */
#include "common/CorvelTextHelpers.h"

#include <cmath>

namespace corvel {

QString extractNMEAString(QString& sentence) {
    // A comma anywhere comes first, even after an earlier "*".
    qsizetype end = -1;
    // Separators are tried in order and the first found wins: "A*1,B" gives "A*1" and leaves "B".
    for (const QChar separator : {u',', u'*', u'\r', u'\n'}) {
        end = sentence.indexOf(separator);
        if (end >= 0)
            break;
    }
    if (end < 0) {
        QString field = sentence;
        sentence.clear();
        return field;
    }
    QString field = sentence.left(end);
    sentence.remove(0, end + 1);
    return field;
}

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

long double hexToDec(const QString& text, int32_t& errorPosition) {
    errorPosition = 0;
    long double value = 0;
    const qsizetype length = text.size();
    // Digits are read from the right, digit k scaled by 16 to the k: "1A" gives 10 + 1·16 = 26. A
    // bad character stops the loop at once, so the rightmost one is reported: "1G2G" gives 4.
    for (qsizetype k = 0; k < length; ++k) {
        const qsizetype index = length - 1 - k;
        const int digit = hexDigit(text[index]);
        if (digit < 0) {
            errorPosition = int32_t(index + 1);
            return 0;
        }
        value += std::ldexp(static_cast<long double>(digit), int(4 * k));
    }
    return value;
}

QString decToHex(int32_t value, int minDigits) {
    // The unsigned cast makes a negative value give its two's complement digits.
    QString digits = QString::number(static_cast<uint32_t>(value), 16).toUpper();
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), u'0'));
    return digits;
}

} // namespace corvel
