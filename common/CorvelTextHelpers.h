#pragma once
// Small text helpers of the library: the fields of an NMEA sentence and hexadecimal numbers.

#include <QString>
#include <cstdint>

namespace corvel {

// The first field of a sentence: the text before its first ",", else its first "*", else the first carriage
// return, else the first line feed, else all of it. That text and its separator are removed from sentence.
QString extractNMEAString(QString& sentence);

// The value of hexadecimal digits ("0" to "9", "A" to "F" in either case); empty text gives 0. errorPosition
// becomes 0, or for text with another character the position (from 1 at the left) of the rightmost such
// character, and the result is then 0. Extended precision holds a 64-bit value exactly.
long double hexToDec(const QString& text, int32_t& errorPosition);

// Upper-case hexadecimal digits without leading zeros ("0" for zero), padded at the left with "0" to at
// least minDigits digits. A negative value gives the digits of its 32-bit two's complement ("FFFFFFFF" for
// -1), as the platform's hexadecimal text did.
QString decToHex(int32_t value, int minDigits);

} // namespace corvel
