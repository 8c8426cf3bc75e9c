// qxv-sim: runs the QXV display-unit simulator on a pseudo-terminal so the real program can measure shaft
// power against it. Prints the device path, then every request the PC sends, until interrupted.

#include "platform/time/Clock.h"
#include "tests/sim/qxv/QxvSimulator.h"

#include <QCoreApplication>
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

int usage() {
    std::fprintf(stderr,
                 "usage: qxv-sim [--time-scale X] [--nmea] [--power KW[,KW...]] [--speed RPM[,RPM...]]\n"
                 "               [--fault KIND[:N]]...\n"
                 "  Starts the simulated QXV unit and prints the device to open; a QVN started with\n"
                 "  VENTRIX_COMn=<device> finds it on COMn (the COM port of the engine's QXV set-up).\n"
                 "  Request mode answers LQT 0 and 1; --nmea sends transducer sentences instead.\n"
                 "  KIND: silence, badChecksum, lowerChecksum, noise, quadruplets, hangUp; N: the n-th\n"
                 "  request or sentence (every one without N).\n");
    return 2;
}

bool numbers(const QString& text, QList<double>& out) {
    out.clear();
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        out << part.toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    double scale = 1.0;
    ventrix::sim::QxvScenario scenario;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == QLatin1String("--nmea")) {
            scenario.nmea = true;
        } else if (args.isEmpty()) {
            return usage();
        } else if (a == QLatin1String("--time-scale")) {
            scale = args.takeFirst().toDouble(&ok);
        } else if (a == QLatin1String("--power")) {
            ok = numbers(args.takeFirst(), scenario.powers);
        } else if (a == QLatin1String("--speed")) {
            ok = numbers(args.takeFirst(), scenario.speeds);
        } else if (a == QLatin1String("--fault")) {
            const QStringList parts = args.takeFirst().split(u':');
            const auto kind = ventrix::sim::qxvFaultKindFromText(parts[0]);
            const int occurrence = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
            if (!kind)
                return usage();
            scenario.faults << ventrix::sim::QxvFault{*kind, occurrence};
        } else {
            return usage();
        }
        if (!ok)
            return usage();
    }
    try {
        platform::time::setTimeScale(scale);
        ventrix::sim::QxvSimulator sim(scenario);
        sim.start();
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::printf("%s\n", qPrintable(sim.devicePath()));
        std::fflush(stdout);
        qsizetype shown = 0;
        while (!g_stop && sim.isRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto requests = sim.requests();
            for (; shown < requests.size(); ++shown)
                std::fprintf(stderr, "RX %s%s%s\n", requests[shown].sentence.constData(),
                             requests[shown].framingFaults.isEmpty() ? "" : "  !! ",
                             qPrintable(requests[shown].framingFaults.join(QStringLiteral("; "))));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qxv-sim: %s\n", e.what());
        return 1;
    }
}
