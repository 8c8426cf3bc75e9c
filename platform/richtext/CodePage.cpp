/*
 * This file decodes and encodes the single-byte code pages of rich text. codePageOfCharset turns
 * an RTF font character set number into a code page. decodeCodePage turns bytes into text: it
 * reads Latin-1 directly and uses Qt's decoder for other pages, but uses the built-in 1252 table
 * whenever that decoder is missing or reports an error. encode1252 goes the other way for one
 * character. The 32-entry table kHigh1252 is shared by decoding and encoding, so every byte
 * decodes to a character that encodes back to the same byte.
 */
#include "platform/richtext/CodePage.h"

#include <QStringDecoder>
#include <array>

namespace platform::richtext {

namespace {

// 0x80..0x9F of Windows-1252; the five bytes it leaves undefined stay the C1 characters of the same
// number, as the system's own conversion does, so they survive a round trip.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80..0x9F come from the table; every other byte is the Latin-1 character of the same
// value. Examples: 0x80 gives U+20AC, 0x81 gives U+0081 and 0xE9 gives U+00E9.
QChar decode1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F)
        return QChar(kHigh1252[b - 0x80]);
    return QChar(char16_t(b));
}

QString decodeWith1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(decode1252(static_cast<unsigned char>(b)));
    return out;
}

} // namespace

// A charset not listed here returns 0.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: // ANSI
    case 2: // symbol: its glyph codes are kept as the Latin letters of the same byte
        return kCodePage1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

QString decodeCodePage(const QByteArray& bytes, int codePage) {
    // Latin-1 is read directly and never reaches Qt's decoder.
    if (codePage == 28591)
        return QString::fromLatin1(bytes);
    if (codePage != kCodePage1252 && codePage > 0) {
        // Examples: 1251 gives the name "windows-1251", and 932 gives "cp932".
        const QByteArray name = (codePage >= 1250 && codePage <= 1258)
                                    ? QByteArray("windows-") + QByteArray::number(codePage)
                                    : QByteArray("cp") + QByteArray::number(codePage);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            // Any decoding error throws away Qt's whole result, and the whole input is read as
            // 1252 instead.
            if (!decoder.hasError())
                return text;
        }
    }
    return decodeWith1252(bytes);
}

std::optional<unsigned char> encode1252(QChar c) {
    const char16_t u = c.unicode();
    // ASCII and 0xA0..0xFF map to themselves; any other character is searched for in the table.
    // Examples: U+2014 is at index 0x17 and gives 0x97, while U+4E00 gives nullopt.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (std::size_t i = 0; i < kHigh1252.size(); ++i) {
        if (kHigh1252[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace platform::richtext
