#pragma once
// What the simulator programs (rt6000-sim, rt40-sim, qxv-sim) share: their command line (--time-scale X,
// --report FILE, a scenario file, and options of their own), serving the device on its pseudo-terminal until
// interrupted, and the JSON report of what went over the line.

#include "platform/time/Clock.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>

namespace ventrix::sim {

struct SimOptions {
    bool takesScenario = true; // one scenario file may follow the options
    bool takesReport = true;   // --report FILE
    double timeScale = 1.0;
    QString scenarioFile;
    QString reportFile;
};

// A program's own option: given the option and the arguments after it, takes what it needs from them and
// returns true when it knows the option (ok false when its value is bad).
using OwnOption = std::function<bool(const QString& option, QStringList& rest, bool& ok)>;

// False on an unknown option, a missing or bad value, or a second scenario file.
inline bool parseSimArguments(QStringList args, SimOptions& o, const OwnOption& own = {}) {
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (own && own(a, args, ok)) {
        } else if (a == QLatin1String("--time-scale") && !args.isEmpty()) {
            o.timeScale = args.takeFirst().toDouble(&ok);
        } else if (o.takesReport && a == QLatin1String("--report") && !args.isEmpty()) {
            o.reportFile = args.takeFirst();
        } else if (!o.takesScenario || a.startsWith(u'-') || !o.scenarioFile.isEmpty()) {
            return false;
        } else {
            o.scenarioFile = a;
        }
        if (!ok)
            return false;
    }
    return true;
}

inline std::atomic<bool>& simStopRequested() {
    static std::atomic<bool> stop{false};
    return stop;
}

// Starts the device, prints its path on stdout and calls showNew every 50 ms (it prints what the PC sent
// since) until SIGINT or SIGTERM, or until the device ends.
template <typename Simulator> void serveUntilStopped(Simulator& sim, const std::function<void()>& showNew) {
    sim.start();
    // Before the path is printed: whoever reads it may stop the program at once.
    std::signal(SIGINT, [](int) { simStopRequested() = true; });
    std::signal(SIGTERM, [](int) { simStopRequested() = true; });
    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);
    while (!simStopRequested() && sim.isRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        showNew();
    }
}

// Writes the report whole or not at all; throws when it cannot.
inline void writeJsonReport(const QString& path, const QJsonObject& report) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(report).toJson()) < 0 || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()).toStdString());
}

// main() of a simulator program: the usage text on a bad command line (exit 2), the time scale set, run's
// failure printed with the program's name (exit 1).
inline int simMain(int argc, char** argv, const char* name, const char* usage, SimOptions& options,
                   const std::function<void()>& run, const OwnOption& own = {}) {
    QCoreApplication app(argc, argv);
    if (!parseSimArguments(app.arguments().mid(1), options, own)) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        platform::time::setTimeScale(options.timeScale);
        run();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

} // namespace ventrix::sim
