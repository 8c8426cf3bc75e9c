// rt6000-sim: runs the RT6000 simulator on a pseudo-terminal so the real program can measure against it.
// Prints the device path, then every sentence the PC sends, until interrupted.

#include "platform/time/Clock.h"
#include "tests/sim/rt6000/Rt6000Simulator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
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

// What went over the line, for a program that measures a run against the simulator (the benchmarks): every
// sentence received and every piece sent, with its size and the start of its text.
void writeReport(const QString& path, const ventrix::sim::Rt6000Simulator& sim) {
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"received", received}, {"sent", sent}}).toJson()) < 0 ||
        !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()).toStdString());
}

int usage() {
    std::fprintf(stderr,
                 "usage: rt6000-sim [--time-scale X] [--report FILE] [scenario.json]\n"
                 "  Starts the simulated RT6000 boxes and prints the device to open; a QVN started with\n"
                 "  VENTRIX_COMn=<device> finds them on COMn.\n"
                 "  --report FILE  writes what was received and sent (JSON) when it ends.\n"
                 "  Without a scenario file, one engine box \"1234\" and portable datalogger \"1001\".\n");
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
        ventrix::sim::Scenario scenario;
        if (!scenarioFile.isEmpty())
            scenario = ventrix::sim::Scenario::fromFile(scenarioFile);
        ventrix::sim::Rt6000Simulator sim(scenario);
        sim.start();
        // Before the path is printed: whoever reads it may stop the program at once.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::printf("%s\n", qPrintable(sim.devicePath()));
        std::fflush(stdout);
        std::size_t shown = 0;
        while (!g_stop && sim.isRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto received = sim.received();
            for (; shown < received.size(); ++shown) {
                const auto& r = received[shown];
                std::fprintf(stderr, "%s RX %s%s%s\n",
                             qPrintable(r.time.toString(QStringLiteral("hh:mm:ss.zzz"))),
                             r.sentence.constData(), r.framingFaults.isEmpty() ? "" : "  !! ",
                             qPrintable(r.framingFaults.join(QStringLiteral("; "))));
            }
        }
        if (!reportFile.isEmpty())
            writeReport(reportFile, sim);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rt6000-sim: %s\n", e.what());
        return 1;
    }
}
