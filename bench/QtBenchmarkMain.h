#pragma once
// The main of a benchmark program that needs a Qt application (fonts, images, widgets): the offscreen
// platform, so it runs without a display; the ratios of the program's benchmarks to their floors after the
// report.

#include "bench/RatioReport.h"
#include "platform/os/FreedMemory.h"
#include "platform/rtl/VectorState.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace ventrix::bench {

// after, when given, prints what else the program compares, from the same times.
inline int runWithQt(int argc, char** argv, const std::vector<Ratio>& ratios = {},
                     const std::function<void(const TimesReporter&)>& after = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Memory as the program keeps it (platform/os/FreedMemory.h).
    platform::os::keepFreedMemory();
    QApplication app(argc, argv);
    // Starting Qt may leave the vector registers' upper halves in use, which slows every floor written in
    // plain C++ several times over (platform/rtl/VectorState.h): floors and measured code start alike.
    platform::rtl::clearUpperVectorState();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter, ratios);
    if (after)
        after(reporter);
    return 0;
}

} // namespace ventrix::bench
