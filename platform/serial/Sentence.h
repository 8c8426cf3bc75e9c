#pragma once
// Checksummed text sentences: "$" + body + "*" + two upper-case hex digits + CR LF. The checksum is the
// exclusive-or of the bytes between "$" and "*" (of the whole text when it has neither).

#include <QByteArray>
#include <QByteArrayView>

namespace platform::serial {

// Two upper-case hexadecimal digits.
QByteArray checksum(QByteArrayView text);

// Completes a sentence for sending: "*" and the checksum when it has no "*", "$" in front when it has no
// "$", then CR LF. A text that already has a "*" keeps the digits it carries.
QByteArray frameSentence(QByteArrayView text);

// True when text ("$...*XX", line end already removed) carries the checksum of its body, compared exactly
// (lower-case digits do not match).
bool checksumMatches(QByteArrayView text);

} // namespace platform::serial
