// A whole 6-cylinder measurement of the first-generation demo vessel through the RT40 plug-in
// (QVNDLog_RT40.so), run by the program's measurement sequence against the simulated datalogger (the rt40-sim
// program) at time scale 1 on a 9600 baud line. The plug-in's own waits are at their minimum (no wait
// between cylinders, one confirming test array, no settle passes); the datalogger measures for 2 s a
// cylinder. The calculation is left out (bench_calculation measures it).
//
// Reported: the run's time and its ratio to the least time the run can take,
//   the pauses the plug-in and the sequence make (every pause and sleep, recorded by a PauseObserver; the
//   plug-in's waits for the line are reads, not pauses)
//   + the datalogger's time (its reply delay before each answer, the measurement before "RDY2?")
//   + every byte it sent at 10 bits a byte on the 9600 baud line (sizes from the simulator's --report).
// Target: ratio <= 1.05.

#include "bench/DataloggerRunBench.h"
#include "bench/QtBenchmarkMain.h"

#include <QJsonArray>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCylinders = 6;
constexpr int kEngineNo = 1;
constexpr int kBaud = 9600;
constexpr int kReplyDelayMs = 20;
constexpr int kMeasureMs = 2000;

struct Bound {
    double deviceMs = 0;
    double lineMs = 0;
    double bytes = 0;
    int packets = 0;
};

// The datalogger's time and the line's time of everything it sent.
Bound bound(const QJsonObject& report) {
    Bound b;
    QString before;
    for (const QJsonValue& v : report.value(QStringLiteral("sent")).toArray()) {
        const QString head = v.toObject().value(QStringLiteral("head")).toString();
        const double bytes = v.toObject().value(QStringLiteral("bytes")).toDouble();
        b.bytes += bytes;
        b.lineMs += bytes * 10.0 * 1000.0 / kBaud;
        ++b.packets;
        if (head.startsWith(QLatin1String("RDY2?")))
            b.deviceMs += kMeasureMs;
        else if (!(head.startsWith(QLatin1String("RDY0?")) && before.startsWith(QLatin1String("S4"))))
            b.deviceMs += kReplyDelayMs; // the idle word after "S4" follows it at once
        before = head;
    }
    return b;
}

void BM_Rt40SixCylinderRun(benchmark::State& state) {
    try {
        ventrix::bench::DemoWorld world(QStringLiteral(DEMO_RT40_VESSEL_DATA), 1, kEngineNo);
        ventrix::bench::CountingResponder responder;
        platform::ui::ScopedResponder answering(responder);
        for (auto _ : state) {
            QTemporaryDir scratch(ventrix::bench::benchFolder() + QStringLiteral("/ventrix-sim-XXXXXX"));
            // At the line rate, with the sensors on at the first test array and off at the first one after
            // the measurement.
            ventrix::bench::SimulatorProcess sim(QStringLiteral("rt40-sim"), scratch.path(),
                                                 QStringLiteral(RT40_DEMO_SCENARIO),
                                                 [](QJsonObject& scenario) {
                                                     scenario[QStringLiteral("baud")] = kBaud;
                                                     scenario[QStringLiteral("replyDelayMs")] = kReplyDelayMs;
                                                     scenario[QStringLiteral("measureMs")] = kMeasureMs;
                                                     scenario[QStringLiteral("connectAfterArrays")] = 0;
                                                     scenario[QStringLiteral("disconnectAfterArrays")] = 0;
                                                 });
            platform::time::PauseObserver pauses(platform::time::PauseObserver::Mode::Record);
            const double totalMs = ventrix::bench::measureRun(world, QStringLiteral("QVNDLog_RT40.dll"),
                                                              sim.device, kCylinders, pauses);

            const Bound b = bound(sim.finish());
            double pausedMs = 0;
            for (const platform::time::WaitRequest& r : pauses.requests())
                if (r.kind != platform::time::WaitKind::WaitUntil)
                    pausedMs += double(r.ms);
            const double boundMs = pausedMs + b.deviceMs + b.lineMs;
            state.SetIterationTime(totalMs / 1000.0);
            state.counters["total_s"] = totalMs / 1000.0;
            state.counters["bound_s"] = boundMs / 1000.0;
            state.counters["ratio"] = totalMs / boundMs;
            state.counters["pauses_s"] = pausedMs / 1000.0;
            state.counters["device_s"] = b.deviceMs / 1000.0;
            state.counters["line_s"] = b.lineMs / 1000.0;
            state.counters["bytes"] = b.bytes;
            state.counters["packets"] = b.packets;
            state.counters["prompts"] = responder.prompts;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Rt40SixCylinderRun)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
