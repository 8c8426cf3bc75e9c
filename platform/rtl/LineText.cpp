/*
 * Turns line-per-value text into string lists and numbers and back, using the header's forEach and
 * forEachValue scanners; write ends every line with CR LF.
 */
#include "platform/rtl/LineText.h"

#include "platform/rtl/NumberText.h"

namespace platform::rtl::lines {

QStringList read(QStringView text) {
    QStringList lines;
    forEach(text, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QString write(const QStringList& lines) {
    QString text;
    // Each line plus its two-character CR LF, so one reservation holds the whole text.
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

QList<double> readValues(QStringView text) {
    QList<double> values;
    // Number lines are short: a guess that spares most of the growing.
    values.reserve(text.size() / 6);
    forEachValue(
        text, [&](double value) { values.append(value); },
        [&](QStringView line) {
            // Lines the fast scanner rejects, such as "1e5" or " 2", still go through the general
            // reader; only a line it refuses raises.
            double value = 0;
            if (!TryStrToFloat(line, value))
                value = StrToFloat(line.toString()); // raises with the line's text
            values.append(value);
        });
    return values;
}

} // namespace platform::rtl::lines
