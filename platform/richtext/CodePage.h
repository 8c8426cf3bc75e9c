#pragma once
// Single-byte code pages of rich text: the bytes of \'xx escapes (and of raw 8-bit text) are characters of
// the document's or the font's code page. Windows-1252 is built in, so the Latin-1 texts the system
// writes never depend on the character sets Qt happens to carry.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::richtext {

inline constexpr int kCodePage1252 = 1252;

// The code page of an RTF font character set (\fcharsetN); 0 when the document's code page applies.
int codePageOfCharset(int charset);

// Decodes bytes of a code page. Code pages other than 1252 and Latin-1 go through Qt's converters when
// they know them, else they are read as 1252 (the text stays readable, letters above 0x7F may differ).
QString decodeCodePage(const QByteArray& bytes, int codePage);

// The 1252 byte of a character, if it has one.
std::optional<unsigned char> encode1252(QChar c);

} // namespace platform::richtext
