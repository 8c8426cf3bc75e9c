/*
 * Gives a finished PDF new document information by an incremental update. It reads the whole file
 * and finds the last trailer in the final 4096 bytes. After the end it writes one new info object,
 * a one-entry cross-reference section, and a trailer whose /Prev points to the old
 * cross-reference. The Producer and CreationDate of the old info dictionary are copied over
 * exactly as written.
 */
#include "platform/report/PdfInfo.h"

#include "platform/report/ReportRender.h"

#include <QFile>
#include <QRegularExpression>

namespace platform::report {

namespace {

// A PDF text string that holds any character: UTF-16 with its byte-order mark, in hexadecimal.
QByteArray pdfText(const QString& text) {
    // Each QChar is one UTF-16 unit written as four hex digits. For example, "Ab" gives
    // <FEFF00410062>.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// An entry of a dictionary as it stands in the file ("/Producer (...)"), or nothing.
QByteArray rawEntry(const QByteArray& dictionary, const char* key) {
    // Matches either a literal string, stepping over backslash escapes, or a hex string. The whole
    // match, key included, is returned so it can be copied verbatim.
    const QRegularExpression entry(
        QStringLiteral("/%1\\s*(\\((?:\\\\.|[^\\\\)])*\\)|<[0-9A-Fa-f\\s]*>)").arg(QLatin1String(key)),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = entry.match(QString::fromLatin1(dictionary));
    return m.hasMatch() ? m.captured(0).toLatin1() : QByteArray();
}

} // namespace

bool appendPdfInfo(const QString& fileName, const PdfInfo& info) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray pdf = file.readAll();
    // The last trailer: its size, catalogue and information dictionary, and where its cross-reference is.
    static const QRegularExpression trailer(
        QStringLiteral("trailer\\s*<<(.*)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Only the last 4096 bytes are searched. The $ anchor requires %%EOF at the end, with only
    // whitespace after it.
    const QRegularExpressionMatch t = trailer.match(QString::fromLatin1(pdf.right(4096)));
    if (!pdf.startsWith("%PDF-") || !t.hasMatch())
        return false;
    // The greedy .* runs to the last >> before startxref.
    const QString dictionary = t.captured(1);
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression oldInfo(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch s = size.match(dictionary), r = root.match(dictionary);
    if (!s.hasMatch() || !r.hasMatch())
        return false;
    // The new object takes the number /Size, the first unused one. For example, Size 12 gives
    // object 12 and a new Size of 13.
    const int number = s.captured(1).toInt();
    QByteArray kept;
    if (const QRegularExpressionMatch i = oldInfo.match(dictionary); i.hasMatch()) {
        // The leading newline keeps a search for "2 0 obj" from matching inside "12 0 obj".
        const QByteArray start = '\n' + i.captured(1).toLatin1() + " 0 obj";
        const qsizetype from = pdf.indexOf(start);
        const qsizetype to = from < 0 ? -1 : pdf.indexOf("endobj", from);
        // When from is -1, to is -1 too, and this test fails.
        if (to > from) {
            const QByteArray old = pdf.mid(from, to - from);
            for (const char* key : {"Producer", "CreationDate"})
                if (const QByteArray entry = rawEntry(old, key); !entry.isEmpty())
                    kept += entry + '\n';
        }
    }

    QByteArray update = "\n";
    // The object starts just after the newline that opens the update.
    const qint64 objectAt = pdf.size() + update.size();
    update += QByteArray::number(number) + " 0 obj\n<<\n";
    const std::pair<const char*, QString> entries[] = {{"Title", info.title},
                                                       {"Keywords", info.keywords},
                                                       {"Author", info.author},
                                                       {"Creator", info.creator}};
    for (const auto& [key, value] : entries)
        if (!value.isEmpty())
            update += '/' + QByteArray(key) + ' ' + pdfText(value) + '\n';
    update += kept + ">>\nendobj\n";
    // The cross-reference section starts where the update has reached so far.
    const qint64 xrefAt = pdf.size() + update.size();
    // Subsection "N 1" holds one entry: a 10-digit byte offset, generation 00000, and n for in
    // use.
    update += "xref\n" + QByteArray::number(number) + " 1\n" +
              QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev chains to the old cross-reference, so a reader still finds every earlier object.
    update += "trailer\n<<\n/Size " + QByteArray::number(number + 1) + "\n/Root " + r.captured(1).toLatin1() +
              "\n/Info " + QByteArray::number(number) + " 0 R\n/Prev " + t.captured(2).toLatin1() +
              "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    // The update is written at the end of the bytes read, and any failed step returns false.
    return file.seek(pdf.size()) && file.write(update) == update.size() && file.flush();
}

} // namespace platform::report
