#pragma once
// What must hold for any input of the rich-text reader, shared by the fuzz loop of the unit tests and the
// libFuzzer target: reading finishes; the written document is 7-bit rich text that reads back to the same
// document without complaint; writing that again gives the same bytes; 7-bit memo text reads like a file.

#include "platform/richtext/RichText.h"
#include "tests/platform/richtext/DocumentText.h"

#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace ventrix::test {

inline std::optional<QString> checkRichTextInput(const QByteArray& input) {
    namespace rt = platform::richtext;
    QTextDocument first;
    rt::readRtf(input, first);
    const QByteArray written = rt::writeRtf(first);
    if (!rt::isRtf(written))
        return QString("the written text is not rich text");
    for (char b : written) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return QString("the written text is not 7-bit");
    }
    QTextDocument second;
    const rt::ReadResult again = rt::readRtf(written, second);
    if (again.unbalanced || again.depthLimited)
        return QString("the written text reads as damaged");
    const QStringList before = describe(first);
    const QStringList after = describe(second);
    if (before != after) {
        return QString("the written document reads back differently:\n%1\n---\n%2\n---written:\n%3")
            .arg(before.join('\n'), after.join('\n'), QString::fromLatin1(written));
    }
    if (rt::writeRtf(second) != written)
        return QString("writing the document read back gives other text");
    // 7-bit text reads the same from a memo as from a file.
    const bool sevenBit =
        std::all_of(input.begin(), input.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
    if (sevenBit) {
        QTextDocument memo;
        rt::readRtf(QString::fromLatin1(input), memo);
        if (describe(memo) != before)
            return QString("the text reads differently from a memo");
    }
    return std::nullopt;
}

} // namespace ventrix::test
