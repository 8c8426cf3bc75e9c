/*
 * Builds and checks checksummed sentences through one routine: checksum picks the body between the
 * first "$" and the first "*", and both frameSentence and checksumMatches call it on the whole
 * text.
 */
#include "platform/serial/Sentence.h"

namespace platform::serial {

QByteArray checksum(QByteArrayView text) {
    qsizetype begin = text.indexOf('$');
    // With no "$" the sum starts at byte 0; a "*" missing or placed before the "$" lets the sum
    // run to the end. For example "$AB" sums 'A' ^ 'B' = 0x03, giving "03".
    begin = begin < 0 ? 0 : begin + 1;
    qsizetype end = text.indexOf('*');
    if (end < 0 || end < begin)
        end = text.size();
    unsigned char sum = 0;
    for (qsizetype i = begin; i < end; ++i)
        sum ^= static_cast<unsigned char>(text[i]);
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[sum >> 4], digits[sum & 0x0F]};
    return QByteArray(pair, 2);
}

QByteArray frameSentence(QByteArrayView text) {
    QByteArray sentence(text.data(), text.size());
    // The checksum is taken before the "$" is prepended, which changes nothing because the "$"
    // itself is never summed.
    if (!sentence.contains('*'))
        sentence += '*' + checksum(sentence);
    if (!sentence.contains('$'))
        sentence.prepend('$');
    return sentence + "\r\n";
}

bool checksumMatches(QByteArrayView text) {
    const qsizetype star = text.indexOf('*');
    if (star < 0)
        return false;
    // Everything after the "*" must equal the two digits exactly, so a trailing byte of any kind
    // makes the match fail.
    return text.sliced(star + 1) == checksum(text);
}

} // namespace platform::serial
