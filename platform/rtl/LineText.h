#pragma once
// Lists stored as text with one value a line: the curves of a data set, an engine's TDC offsets, the
// speed-pulse angles. Written, every line ends with CR LF. Read, a line ends at CR LF, LF or a lone CR, and
// the break after the last line starts no line, so an empty text is an empty list and a list written and
// read again is the same list. Numbers in them are read with StrToFloat: "." whatever the locale.

#include "platform/rtl/NumberText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform::rtl::lines {

// Calls line(QStringView) for every line of text, without making a string of each.
template <typename Line> void forEach(QStringView text, Line line) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        line(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        line(text.sliced(start));
}

// Every line in order, as value(double) where it is a plain decimal ("-123.45"), which reads as TryStrToFloat
// reads it, else as other(QStringView): curves of thousands of lines are read in one pass.
template <typename Value, typename Other> void forEachValue(QStringView text, Value value, Other other) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const detail::PlainLine line = detail::scanPlainLine(p, end);
        if (line.plain)
            value(line.value);
        else
            other(QStringView(p, line.end));
        p = line.end;
        if (p < end) {
            if (*p == u'\r' && p + 1 < end && p[1] == u'\n')
                ++p;
            ++p;
        }
    }
}

QStringList read(QStringView text);
QString write(const QStringList& lines);

// Every line as a number. A line that is none raises StrToFloat's EConvertError, which names the line's
// text.
QList<double> readValues(QStringView text);

} // namespace platform::rtl::lines
