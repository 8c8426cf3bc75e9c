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

#include "app/measure/QVNW_Measure.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/time/Wait.h"
#include "platform/ui/Responder.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tools/demo_vessel/DemoVessel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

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

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Answers every prompt with its default and counts them; a run that prompts is not a clean run.
class CountingResponder : public platform::ui::Responder {
public:
    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override {
        ++prompts;
        std::fprintf(stderr, "prompt: %s\n", qPrintable(platform::ui::oneLineText(prompt.text)));
        return platform::ui::defaultAnswer(prompt);
    }
    void beep() override {}
    int prompts = 0;
};

// The simulator process with the demo scenario, at the line rate and with the short measurement.
class Simulator {
public:
    explicit Simulator(const QString& folder) : report_(folder + QStringLiteral("/sim-report.json")) {
        QFile demo(QStringLiteral(RT6000_DEMO_SCENARIO));
        if (!demo.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the demo scenario %1: %2")
                     .arg(demo.fileName(), demo.errorString()));
        QJsonObject scenario = QJsonDocument::fromJson(demo.readAll()).object();
        scenario[QStringLiteral("baud")] = kBaud;
        scenario[QStringLiteral("replyDelayMs")] = kReplyDelayMs;
        QJsonObject portable = scenario.value(QStringLiteral("portable")).toObject();
        portable[QStringLiteral("msrDurationMs")] = kMsrDurationMs;
        // The sensors are on at the first test sampling and off at the first check.
        portable[QStringLiteral("connectAfterTests")] = 0;
        portable[QStringLiteral("disconnectAfterChecks")] = 0;
        scenario[QStringLiteral("portable")] = portable;
        const QString file = folder + QStringLiteral("/scenario.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(scenario).toJson()) < 0)
            fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        out.close();

        const QString program = platform::os::ProgramFolder() + QStringLiteral("rt6000-sim");
        // Its list of every sentence received goes to a file beside the report, not into the figures.
        process_.setStandardErrorFile(folder + QStringLiteral("/sim.log"));
        process_.start(program, {QStringLiteral("--report"), report_, file});
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
            fail(QStringLiteral("%1 did not start: %2").arg(program, process_.errorString()));
        device = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (!device.startsWith(u'/'))
            fail(QStringLiteral("%1 printed no device: %2").arg(program, device));
    }
    ~Simulator() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Stops the simulator and reads its report.
    QJsonObject finish() {
        process_.terminate();
        if (!process_.waitForFinished(10000) || process_.exitCode() != 0)
            fail(QStringLiteral("rt6000-sim did not end cleanly (exit code %1); its log ends: %2")
                     .arg(process_.exitCode())
                     .arg(logTail()));
        QFile file(report_);
        if (!file.open(QIODevice::ReadOnly))
            fail(
                QStringLiteral("cannot read the simulator's report %1: %2").arg(report_, file.errorString()));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QString device;

private:
    QString logTail() const {
        QFile log(QFileInfo(report_).dir().filePath(QStringLiteral("sim.log")));
        if (!log.open(QIODevice::ReadOnly))
            return log.errorString();
        const QByteArray all = log.readAll();
        return QString::fromLocal8Bit(all.right(600));
    }

    QString report_;
    QProcess process_;
};

// The demo vessel in a folder of its own, with the plug-in's waits at their minimum.
class World {
public:
    World() {
        const QString vessel = root_.filePath("vessel");
        ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_VESSEL_DATA)), vessel);
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), vessel + u'/');

        dm.DM_QVNWCreate();
        // As the program makes it for a second-generation datalogger: the channel conversions need it.
        if (!CorvelCreateDM(corvel::dmAllTables))
            fail(QStringLiteral("Corvel's data module cannot be created; see the error log on stderr"));
        dm.TBL_General.First();
        platform::db::editAndPost(dm.TBL_General, [&] {
            dm.TBL_General.FieldByName("WaitTimeBetweenCyl").setAsInteger(0);
            dm.TBL_General.FieldByName("AcceptConnect").setAsInteger(1);
            dm.TBL_General.FieldByName("StableCyl1").setAsInteger(0);
            dm.TBL_General.FieldByName("StableOtherCyl").setAsInteger(0);
        });
        engineType = dm.TBL_Engines.Lookup("IDNumber", {kEngineNo}, "EngineType").toString();
        // A curve is one revolution of the two-stroke cycle whatever NumRevs: about 2040 samples, 16 KB on
        // the line.
        if (!dm.TBL_EngineTypes.FindKey({engineType}))
            fail(QStringLiteral("the demo vessel has no engine type %1").arg(engineType));
        withFuel = dm.TBL_Engines.Lookup("IDNumber", {kEngineNo}, "DoMeasureFuel").toBool();
    }
    ~World() {
        CorvelFreeDM();
        dm.DM_QVNWDestroy();
    }

    void position() {
        dm.TBL_Engines.FindKey({kEngineNo});
        dm.TBL_EngineTypes.FindKey({engineType});
    }

    ventrix::bench::BenchRoot root_;
    qvnw::TDM_QVNW dm;
    QString engineType;
    bool withFuel = false;
};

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
        World world;
        CountingResponder responder;
        platform::ui::ScopedResponder answering(responder);
        for (auto _ : state) {
            QTemporaryDir scratch(benchFolder() + QStringLiteral("/ventrix-sim-XXXXXX"));
            Simulator sim(scratch.path());
            platform::os::Registry(QStringLiteral("SerialPorts"))
                .writeString(QStringLiteral("COM1"), sim.device);

            ventrix::DataloggerEntryPoints datalogger;
            if (!datalogger.load(QStringLiteral("QVNDLog_RT6000.dll")))
                fail(QStringLiteral("the RT6000 plug-in cannot be loaded: ") + datalogger.errorString());
            datalogger.Datalogger_CreateDatamodule(true);
            qvnw::QVNW_Measure measure(world.dm, &datalogger);
            measure.setCalculation(
                {[](int, bool, uint8_t, const std::function<void()>& beforePass) { beforePass(); }, [] {}});
            measure.setManualInputScreen([](const QString&) {});
            measure.setCommentTemplateLoader([](const QString&) {});
            world.position();

            platform::time::PauseObserver pauses(platform::time::PauseObserver::Mode::Record);
            QElapsedTimer timer;
            timer.start();
            const bool measured = measure.MeasureCylData(1, kCylinders, false, world.withFuel);
            const double totalMs = double(timer.nsecsElapsed()) / 1e6;
            datalogger.Datalogger_FreeDatamodule(true);
            datalogger.unload();
            if (!measured)
                fail(QStringLiteral("the run failed; see the error log on stderr"));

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
