// rt40-sim: runs the first-generation datalogger simulator on a pseudo-terminal so the real program can
// measure against it. Prints the device path, then every command the PC sends, until interrupted.

#include "platform/time/Clock.h"
#include "tests/sim/rt40/Rt40Simulator.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) {
    g_stop = true;
}

// What went over the line, for a program that measures a run against the simulator (the benchmark).
void writeReport(const QString& path, const ventrix::sim::Rt40Simulator& sim) {
    QJsonArray commands;
    for (const ventrix::sim::Rt40Command& c : sim.commands())
        commands.append(QJsonObject{{"text", QString::fromLatin1(c.text)}, {"tickMs", double(c.tickMs)}});
    QJsonArray sent;
    for (const ventrix::sim::Rt40Sent& s : sim.sent())
        sent.append(QJsonObject{{"head", QString::fromLatin1(s.bytes.left(6))},
                                {"bytes", double(s.bytes.size())},
                                {"startTickMs", double(s.startTickMs)},
                                {"endTickMs", double(s.endTickMs)}});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"commands", commands}, {"sent", sent}}).toJson()) < 0 ||
        !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()).toStdString());
}

int usage() {
    std::fprintf(stderr,
                 "usage: rt40-sim [--time-scale X] [--report FILE] [scenario.json]\n"
                 "  Starts the simulated first-generation datalogger and prints the device to open; a\n"
                 "  QVN started with VENTRIX_COMn=<device> finds it on COMn.\n"
                 "  Without a scenario file, a six-cylinder two-stroke engine at 100 rpm.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double scale = 1.0;
    QString scenarioFile;
    QString reportFile;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == QLatin1String("--time-scale") && !args.isEmpty())
            scale = args.takeFirst().toDouble(&ok);
        else if (a == QLatin1String("--report") && !args.isEmpty())
            reportFile = args.takeFirst();
        else if (a.startsWith(QLatin1String("-")) || !scenarioFile.isEmpty())
            return usage();
        else
            scenarioFile = a;
        if (!ok)
            return usage();
    }
    try {
        platform::time::setTimeScale(scale);
        ventrix::sim::Rt40Scenario scenario;
        if (!scenarioFile.isEmpty())
            scenario = ventrix::sim::Rt40Scenario::fromFile(scenarioFile);
        ventrix::sim::Rt40Simulator sim(scenario);
        sim.start();
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::printf("%s\n", qPrintable(sim.devicePath()));
        std::fflush(stdout);
        std::size_t shown = 0;
        while (!g_stop && sim.isRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto commands = sim.commands();
            for (; shown < commands.size(); ++shown)
                std::fprintf(stderr, "%lld RX %s%s\n", static_cast<long long>(commands[shown].tickMs),
                             commands[shown].text.constData(),
                             commands[shown].lineFeed ? "  !! line feed after CR" : "");
        }
        if (!reportFile.isEmpty())
            writeReport(reportFile, sim);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rt40-sim: %s\n", e.what());
        return 1;
    }
}
