// A whole 6-cylinder measurement of the demo vessel through the RT6000 plug-in (QVNDLog_RT6000.so), run by
// the program's measurement sequence against the simulated boxes (the rt6000-sim program) at time scale 1
// on a 115200 baud line. The plug-in's own waits are set to their minimum (no wait between cylinders, one
// good connection pass, no settle passes), the boxes measure a short time and one revolution (a curve of
// about 2040 samples). A run still takes about 75 s: some 18 s of fixed pauses (5 s after the port opens,
// 1 s before each "DON" and each disconnection check, ...), about 100 sentences of at least 350 ms each,
// and some 260 KB on the line (test samplings of 1024 points, cylinder and fuel curves), 23 s at 115200. The
// calculation is left out (bench_calculation measures it): what remains is what the PC must wait for and what
// it adds.
//
// Reported: the run's time, and its ratio to the least time the run can take,
//   the fixed pauses the plug-in makes besides its reply waits (every pause it asked for, recorded by a
//   PauseObserver, less 200 ms per sentence the simulator received and the 150 ms reply polls; counted so
//   rather than from the constants, so a changed flow cannot leave the figure behind)
//   + per sentence: 200 ms after it is sent, then the reply polls every 150 ms, at least one, until the
//     reply is in: the reply needs the boxes' reply delay (and the measurement time for the completion of
//     "MSR") and its bytes x 10 / 115200 s on the line (sizes from the simulator's --report).
// ratio_plain divides by the plain sum instead: those fixed pauses + one 150 ms poll per reply wait + the
// boxes' time + the line's time, as if none of them overlapped. Target: ratio <= 1.05.

#include "bench/DataloggerRunBench.h"
#include "bench/QtBenchmarkMain.h"
#include "common/CorvelConstants.h"

#include <QJsonArray>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCylinders = 6;
constexpr int kEngineNo = 1;
constexpr int kBaud = 115200;
constexpr int kReplyDelayMs = 20;
constexpr int kMsrDurationMs = 1000;
// The plug-in's reply wait: a pause after each sentence, then polls.
constexpr double kAfterSendMs = 200;
constexpr double kPollMs = 150;

using ventrix::bench::benchFolder;
using ventrix::bench::fail;

double lineMs(double bytes) {
    return bytes * 10.0 * 1000.0 / kBaud;
}

// The first poll at or after arrival: polls come every 150 ms from start, at least one.
double pollEnd(double start, double arrival) {
    return start + kPollMs * std::max(1.0, std::ceil((arrival - start) / kPollMs));
}

struct Bound {
    double exchangesMs = 0; // the reply waits on the poll grid
    double plainMs = 0;     // their plain sum: send pause, one poll, boxes' time, line time
    double deviceMs = 0;
    double lineMs = 0;
    double bytes = 0;
    int sentences = 0;
    int polls = 0; // the least number of polls the waits need
};

// Pairs every received sentence with its replies from the simulator's report.
Bound exchanges(const QJsonObject& report) {
    const QJsonArray received = report.value(QStringLiteral("received")).toArray();
    const QJsonArray sent = report.value(QStringLiteral("sent")).toArray();
    Bound b;
    qsizetype next = 0;
    const auto reply = [&](const QString& command) {
        if (next >= sent.size())
            fail(QStringLiteral("no reply to %1 in the simulator's report").arg(command));
        const QJsonObject piece = sent[next++].toObject();
        const QString head = piece.value(QStringLiteral("head")).toString();
        if (head.mid(4, 3) != command)
            fail(QStringLiteral("the reply to %1 was %2").arg(command, head));
        const double bytes = piece.value(QStringLiteral("bytes")).toDouble();
        b.bytes += bytes;
        b.lineMs += lineMs(bytes);
        return lineMs(bytes);
    };
    for (const QJsonValue& v : received) {
        const QString command = v.toObject().value(QStringLiteral("command")).toString();
        ++b.sentences;
        if (v.toObject().value(QStringLiteral("faults")).toInt() > 0)
            fail(QStringLiteral("the simulator found the framing of %1 wrong").arg(command));
        if (command == QLatin1String("DOF")) {
            b.exchangesMs += kAfterSendMs; // no reply is waited for
            b.plainMs += kAfterSendMs;
            continue;
        }
        const double line = reply(command);
        const double arrival = kReplyDelayMs + line;
        double end = pollEnd(kAfterSendMs, arrival);
        b.deviceMs += kReplyDelayMs;
        b.plainMs += kAfterSendMs + kPollMs + kReplyDelayMs + line;
        if (command == QLatin1String("MSR")) {
            const double completionLine = reply(command);
            const double completion = kReplyDelayMs + kMsrDurationMs + completionLine;
            const double before = end;
            end = pollEnd(before, completion);
            b.deviceMs += kMsrDurationMs;
            b.plainMs += kPollMs + kMsrDurationMs + completionLine;
            b.polls += int(std::lround((end - before) / kPollMs));
            b.polls += int(std::lround((before - kAfterSendMs) / kPollMs));
        } else {
            b.polls += int(std::lround((end - kAfterSendMs) / kPollMs));
        }
        b.exchangesMs += end;
    }
    if (next != sent.size())
        fail(QStringLiteral("%1 pieces sent that answer no sentence").arg(sent.size() - next));
    return b;
}

void BM_Rt6000SixCylinderRun(benchmark::State& state) {
    try {
        // Corvel's module as the program makes it for a second-generation datalogger: the channel
        // conversions need it. A curve is one revolution of the two-stroke cycle whatever NumRevs: about
        // 2040 samples, 16 KB on the line.
        ventrix::bench::DemoWorld world(QStringLiteral(DEMO_VESSEL_DATA), corvel::dmAllTables, kEngineNo);
        ventrix::bench::CountingResponder responder;
        platform::ui::ScopedResponder answering(responder);
        for (auto _ : state) {
            QTemporaryDir scratch(benchFolder() + QStringLiteral("/ventrix-sim-XXXXXX"));
            // At the line rate and with the short measurement; the sensors on at the first test sampling and
            // off at the first check.
            ventrix::bench::SimulatorProcess sim(
                QStringLiteral("rt6000-sim"), scratch.path(), QStringLiteral(RT6000_DEMO_SCENARIO),
                [](QJsonObject& scenario) {
                    scenario[QStringLiteral("baud")] = kBaud;
                    scenario[QStringLiteral("replyDelayMs")] = kReplyDelayMs;
                    QJsonObject portable = scenario.value(QStringLiteral("portable")).toObject();
                    portable[QStringLiteral("msrDurationMs")] = kMsrDurationMs;
                    portable[QStringLiteral("connectAfterTests")] = 0;
                    portable[QStringLiteral("disconnectAfterChecks")] = 0;
                    scenario[QStringLiteral("portable")] = portable;
                });
            platform::time::PauseObserver pauses(platform::time::PauseObserver::Mode::Record);
            const double totalMs = ventrix::bench::measureRun(world, QStringLiteral("QVNDLog_RT6000.dll"),
                                                              sim.device, kCylinders, pauses);

            const Bound b = exchanges(sim.finish());
            double pausedMs = 0;
            int polls = 0;
            for (const qint64 ms : pauses.durations()) {
                pausedMs += double(ms);
                polls += ms == qint64(kPollMs) ? 1 : 0;
            }
            // The 150 ms pauses are the reply polls and each cylinder's pause before its transfer.
            const int pollPauses = polls - kCylinders;
            const double fixedMs = pausedMs - kAfterSendMs * b.sentences - kPollMs * pollPauses;
            const double boundMs = fixedMs + b.exchangesMs;
            state.SetIterationTime(totalMs / 1000.0);
            state.counters["total_s"] = totalMs / 1000.0;
            state.counters["bound_s"] = boundMs / 1000.0;
            state.counters["ratio"] = totalMs / boundMs;
            state.counters["ratio_plain"] = totalMs / (fixedMs + b.plainMs);
            state.counters["fixed_pauses_s"] = fixedMs / 1000.0;
            state.counters["device_s"] = b.deviceMs / 1000.0;
            state.counters["line_s"] = b.lineMs / 1000.0;
            state.counters["bytes"] = b.bytes;
            state.counters["sentences"] = b.sentences;
            state.counters["polls"] = pollPauses;
            state.counters["polls_needed"] = b.polls;
            state.counters["unpaused_s"] = (totalMs - pausedMs) / 1000.0;
            state.counters["prompts"] = responder.prompts;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Rt6000SixCylinderRun)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
