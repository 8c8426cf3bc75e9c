#pragma once
// The short string of every C boundary of the system (Corvel's exports and the plug-ins' entry points):
// a length byte followed by at most 255 characters, 256 bytes in all, never NUL-terminated.
//
// Text encoding: Latin-1, one byte per character, so the 255-character limit counts characters exactly as
// the system's short strings did. A character outside Latin-1 crosses as "?"; longer text is cut at 255
// characters.
//
// Booleans cross as C++ bool, which is one byte holding 0 or 1 on every platform we build for.

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {

struct ShortString {
    uint8_t length;
    char text[255];
};

} // extern "C"

static_assert(sizeof(ShortString) == 256, "a short string is a length byte and 255 characters");
static_assert(offsetof(ShortString, text) == 1, "the characters follow the length byte");
static_assert(sizeof(bool) == 1, "booleans cross the C boundary as one byte");
static_assert(sizeof(int) == 4 && sizeof(double) == 8, "integers and doubles of the boundary");

namespace corvel {

inline constexpr int kShortStringMax = 255;

// Latin-1 text cut to 255 characters; characters outside Latin-1 become "?".
inline ShortString toShortString(const QString& text) {
    ShortString s{};
    const QByteArray bytes = text.left(kShortStringMax).toLatin1();
    s.length = static_cast<uint8_t>(std::min<qsizetype>(bytes.size(), kShortStringMax));
    std::memcpy(s.text, bytes.constData(), s.length);
    return s;
}

inline QString fromShortString(const ShortString& s) {
    return QString::fromLatin1(s.text, s.length);
}

// Null reads as empty.
inline QString fromShortString(const ShortString* s) {
    return s ? fromShortString(*s) : QString();
}

} // namespace corvel
