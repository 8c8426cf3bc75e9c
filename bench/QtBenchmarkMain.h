#pragma once
// The main of a benchmark program that needs a Qt application (fonts, images, widgets): the offscreen
// platform, so it runs without a display.

#include <QApplication>
#include <benchmark/benchmark.h>

namespace ventrix::bench {

inline int runWithQt(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ventrix::bench
