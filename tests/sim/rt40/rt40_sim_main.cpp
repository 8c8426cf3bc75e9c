// rt40-sim: runs the first-generation datalogger simulator on a pseudo-terminal so the real program can
// measure against it. Prints the device path, then every command the PC sends, until interrupted.

#include "tests/sim/SimMain.h"
#include "tests/sim/rt40/Rt40Simulator.h"

#include <QJsonArray>
#include <cstdio>

namespace {

// What went over the line, for a program that measures a run against the simulator (the benchmark).
QJsonObject report(const ventrix::sim::Rt40Simulator& sim) {
    QJsonArray commands;
    for (const ventrix::sim::Rt40Command& c : sim.commands())
        commands.append(QJsonObject{{"text", QString::fromLatin1(c.text)}, {"tickMs", double(c.tickMs)}});
    QJsonArray sent;
    for (const ventrix::sim::Rt40Sent& s : sim.sent())
        sent.append(QJsonObject{{"head", QString::fromLatin1(s.bytes.left(6))},
                                {"bytes", double(s.bytes.size())},
                                {"startTickMs", double(s.startTickMs)},
                                {"endTickMs", double(s.endTickMs)}});
    return QJsonObject{{"commands", commands}, {"sent", sent}};
}

constexpr char kUsage[] =
    "usage: rt40-sim [--time-scale X] [--report FILE] [--seed N] [scenario.json]\n"
    "  Starts the simulated first-generation datalogger and prints the device to open; a\n"
    "  QVN started with VENTRIX_COMn=<device> finds it on COMn.\n"
    "  --seed N  the engine varies a little from run to run (load, speed, pressures), the\n"
    "            same way for the same N; without it every run is the scenario's.\n"
    "  Without a scenario file, a six-cylinder two-stroke engine at 100 rpm.\n";

} // namespace

int main(int argc, char** argv) {
    ventrix::sim::SimOptions o;
    return ventrix::sim::simMain(argc, argv, "rt40-sim", kUsage, o, [&] {
        ventrix::sim::Rt40Scenario scenario;
        if (!o.scenarioFile.isEmpty())
            scenario = ventrix::sim::Rt40Scenario::fromFile(o.scenarioFile);
        ventrix::sim::applySeed(o, scenario);
        ventrix::sim::Rt40Simulator sim(scenario);
        std::size_t shown = 0;
        ventrix::sim::serveUntilStopped(sim, [&] {
            const auto commands = sim.commands();
            for (; shown < commands.size(); ++shown)
                std::fprintf(stderr, "%lld RX %s%s\n", static_cast<long long>(commands[shown].tickMs),
                             commands[shown].text.constData(),
                             commands[shown].lineFeed ? "  !! line feed after CR" : "");
        });
        if (!o.reportFile.isEmpty())
            ventrix::sim::writeJsonReport(o.reportFile, report(sim));
    });
}
