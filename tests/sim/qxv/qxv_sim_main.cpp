// qxv-sim: runs the QXV display-unit simulator on a pseudo-terminal so the real program can measure shaft
// power against it. Prints the device path, then every request the PC sends, until interrupted.

#include "tests/sim/SimMain.h"
#include "tests/sim/qxv/QxvSimulator.h"

#include <cstdio>

namespace {

// The printed help text; parsing is done by simMain and the own handler below.
constexpr char kUsage[] =
    "usage: qxv-sim [--time-scale X] [--nmea] [--power KW[,KW...]] [--speed RPM[,RPM...]]\n"
    "               [--fault KIND[:N]]... [--interval MS] [--back-to-back] [--only speed|power]\n"
    "               [--power-unit TEXT] [--decimals N]\n"
    "  Starts the simulated QXV unit and prints the device to open; a QVN started with\n"
    "  VENTRIX_COMn=<device> finds it on COMn (the COM port of the engine's QXV set-up).\n"
    "  Request mode answers LQT 0 and 1; --nmea sends transducer sentences instead, speed\n"
    "  and power in turn every MS milliseconds (600), or both back to back with\n"
    "  --back-to-back; --only sends one kind; --power-unit is the power sentence's unit\n"
    "  field (K), --decimals the digits after the point of the values.\n"
    "  KIND: silence, badChecksum, lowerChecksum, noise, quadruplets, hangUp; N: the n-th\n"
    "  request or sentence (every one without N).\n";

// Clears out, then appends each comma-separated part; a part that is not a number is still
// appended as 0 before false is returned, so "8200,x" leaves {8200, 0}, and empty text fails
// because it splits into one empty part.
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
    ventrix::sim::SimOptions o;
    // These three flags are switched off, so the scenario is built only from the options that own
    // parses.
    o.takesScenario = o.takesReport = o.takesSeed = false;
    ventrix::sim::QxvScenario scenario;
    // Handles this tool's own options: returns false for an option it does not know or one whose
    // value is missing, and true once the option is consumed, with ok telling whether its value
    // was valid.
    const auto own = [&](const QString& a, QStringList& rest, bool& ok) {
        if (a == QLatin1String("--nmea")) {
            scenario.nmea = true;
            return true;
        }
        if (a == QLatin1String("--back-to-back")) {
            scenario.backToBack = true;
            return true;
        }
        // Every option past the two flags takes one value from rest, so an empty rest means the
        // option is not handled.
        if (rest.isEmpty())
            return false;
        if (a == QLatin1String("--power")) {
            ok = numbers(rest.takeFirst(), scenario.powers);
        } else if (a == QLatin1String("--speed")) {
            ok = numbers(rest.takeFirst(), scenario.speeds);
        } else if (a == QLatin1String("--interval")) {
            scenario.sentenceIntervalMs = rest.takeFirst().toInt(&ok);
            // toInt sets ok; a zero or negative interval is refused as well.
            ok = ok && scenario.sentenceIntervalMs > 0;
        } else if (a == QLatin1String("--only")) {
            const QString kind = rest.takeFirst();
            // Both flags come from the one value: "speed" keeps only speed, "power" only power,
            // and any other text clears both and fails.
            scenario.sendsSpeed = kind == QLatin1String("speed");
            scenario.sendsPower = kind == QLatin1String("power");
            ok = scenario.sendsSpeed || scenario.sendsPower;
        } else if (a == QLatin1String("--power-unit")) {
            scenario.powerUnit = rest.takeFirst().toLatin1();
            // The unit goes into a comma-separated field that "*" ends, so an empty unit or one
            // holding either character is refused.
            ok = !scenario.powerUnit.isEmpty() && !scenario.powerUnit.contains(',') &&
                 !scenario.powerUnit.contains('*');
        } else if (a == QLatin1String("--decimals")) {
            scenario.decimals = rest.takeFirst().toInt(&ok);
            ok = ok && scenario.decimals >= 0 && scenario.decimals <= 6;
        } else if (a == QLatin1String("--fault")) {
            const QStringList parts = rest.takeFirst().split(u':');
            const auto kind = ventrix::sim::qxvFaultKindFromText(parts[0]);
            // "noise" alone gives occurrence 0, every one; "noise:3" gives 3, and a non-numeric N
            // fails through toInt's ok.
            const int occurrence = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
            if (kind)
                scenario.faults << ventrix::sim::QxvFault{*kind, occurrence};
            else
                ok = false;
        } else {
            return false;
        }
        return true;
    };
    return ventrix::sim::simMain(
        argc, argv, "qxv-sim", kUsage, o,
        [&] {
            ventrix::sim::QxvSimulator sim(scenario);
            // Counts the requests already printed, so each call of the callback prints only the
            // ones that came since the last call, with any framing faults after "!!".
            qsizetype shown = 0;
            ventrix::sim::serveUntilStopped(sim, [&] {
                const auto requests = sim.requests();
                for (; shown < requests.size(); ++shown)
                    std::fprintf(stderr, "RX %s%s%s\n", requests[shown].sentence.constData(),
                                 requests[shown].framingFaults.isEmpty() ? "" : "  !! ",
                                 qPrintable(requests[shown].framingFaults.join(QStringLiteral("; "))));
            });
        },
        own);
}
