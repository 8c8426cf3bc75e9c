#pragma once
// What the simulator programs (rt6000-sim, rt40-sim, qxv-sim) share: their command line (--time-scale X,
// --report FILE, --seed N, a scenario file, and options of their own), serving the device on its
// pseudo-terminal until interrupted, and the JSON report of what went over the line.

#include "platform/time/Clock.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ventrix::sim {

struct SimOptions {
    bool takesScenario = true; // one scenario file may follow the options
    bool takesReport = true;   // --report FILE
    bool takesSeed = true;     // --seed N: the engine varies from run to run, the same way for the same N
    double timeScale = 1.0;
    std::optional<std::uint64_t> seed;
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
        } else if (o.takesSeed && a == QLatin1String("--seed") && !args.isEmpty()) {
            o.seed = args.takeFirst().toULongLong(&ok);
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

// --seed N makes the scenario's engine vary from run to run with that seed (the scenario's own amplitudes,
// else the defaults); a varying engine names its seed on stderr, so a run can be played again.
template <typename Scenario> void applySeed(const SimOptions& o, Scenario& scenario) {
    using Variation = typename decltype(scenario.variation)::value_type;
    if (o.seed) {
        scenario.variation = scenario.variation.value_or(Variation{});
        scenario.variation->seed = *o.seed;
    }
    if (scenario.variation)
        std::fprintf(stderr, "engine seed %llu: the engine varies a little from run to run\n",
                     static_cast<unsigned long long>(scenario.variation->seed));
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
