// libFuzzer target for the rich-text reader (see extra.cmake); stops at the first input that breaks a rule.

#include "tests/platform/richtext/fuzz/RtfFuzzCheck.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Documents need fonts, and fonts need the application object for the whole run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto failure = ventrix::test::checkRichTextInput(input)) {
        std::fprintf(stderr, "%s\n", failure->toUtf8().constData());
        std::abort();
    }
    return 0;
}
