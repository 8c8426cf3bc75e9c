// rt6000-sim: runs the RT6000 simulator on a pseudo-terminal so the real program can measure against it.
// Prints the device path, then every sentence the PC sends, until interrupted.

#include "tests/sim/SimMain.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <QJsonArray>
#include <cstdio>

namespace {

// What went over the line, for a program that measures a run against the simulator (the benchmarks): every
// sentence received and every piece sent, with its size and the start of its text.
QJsonObject report(const ventrix::sim::Rt6000Simulator& sim) {
    QJsonArray received;
    for (const ventrix::sim::ReceivedSentence& r : sim.received())
        received.append(QJsonObject{{"command", QString::fromLatin1(r.command)},
                                    {"tickMs", double(r.tickMs)},
                                    {"faults", r.framingFaults.size()}});
    QJsonArray sent;
    for (const ventrix::sim::SentBytes& s : sim.sent())
        sent.append(QJsonObject{{"head", QString::fromLatin1(s.bytes.left(12))},
                                {"bytes", double(s.bytes.size())},
                                {"writes", s.writes},
                                {"startTickMs", double(s.startTickMs)},
                                {"endTickMs", double(s.endTickMs)}});
    return QJsonObject{{"received", received}, {"sent", sent}};
}

constexpr char kUsage[] =
    "usage: rt6000-sim [--time-scale X] [--report FILE] [--seed N] [scenario.json]\n"
    "  Starts the simulated RT6000 boxes and prints the device to open; a QVN started with\n"
    "  VENTRIX_COMn=<device> finds them on COMn.\n"
    "  --report FILE  writes what was received and sent (JSON) when it ends.\n"
    "  --seed N       the engine varies a little from run to run (load, speed, pressures), the\n"
    "                 same way for the same N; without it every run is the scenario's.\n"
    "  Without a scenario file, one engine box \"1234\" and portable datalogger \"1001\".\n";

} // namespace

int main(int argc, char** argv) {
    ventrix::sim::SimOptions o;
    return ventrix::sim::simMain(argc, argv, "rt6000-sim", kUsage, o, [&] {
        ventrix::sim::Scenario scenario;
        if (!o.scenarioFile.isEmpty())
            scenario = ventrix::sim::Scenario::fromFile(o.scenarioFile);
        ventrix::sim::applySeed(o, scenario);
        ventrix::sim::Rt6000Simulator sim(scenario);
        std::size_t shown = 0;
        ventrix::sim::serveUntilStopped(sim, [&] {
            const auto received = sim.received();
            for (; shown < received.size(); ++shown) {
                const auto& r = received[shown];
                std::fprintf(stderr, "%s RX %s%s%s\n",
                             qPrintable(r.time.toString(QStringLiteral("hh:mm:ss.zzz"))),
                             r.sentence.constData(), r.framingFaults.isEmpty() ? "" : "  !! ",
                             qPrintable(r.framingFaults.join(QStringLiteral("; "))));
            }
        });
        if (!o.reportFile.isEmpty())
            ventrix::sim::writeJsonReport(o.reportFile, report(sim));
    });
}
