// Reads rich text from standard input and prints what the reader made of it, so a test can bound the time
// a damaged text takes in a process of its own. Output: a line of flags, then the plain text (UTF-8).

#include "platform/richtext/RichText.h"

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rtf_read_tool: cannot read standard input\n");
        return 2;
    }
    const QByteArray input = in.readAll();
    QTextDocument doc;
    const platform::richtext::ReadResult result = platform::richtext::readRtf(input, doc);
    QByteArray out = "flags:";
    if (result.rtf)
        out += " rtf";
    if (result.unbalanced)
        out += " unbalanced";
    if (result.depthLimited)
        out += " depthLimited";
    out += '\n';
    out += doc.toPlainText().toUtf8();
    // The written text must read again, whatever the input was.
    QTextDocument again;
    platform::richtext::readRtf(platform::richtext::writeRtf(doc), again);
    if (again.toPlainText() != doc.toPlainText()) {
        std::fprintf(stderr, "rtf_read_tool: the written document reads back differently\n");
        return 3;
    }
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    return 0;
}
