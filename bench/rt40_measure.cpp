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

#include "app/measure/QVNW_Measure.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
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

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kCylinders = 6;
constexpr int kEngineNo = 1;
constexpr int kBaud = 9600;
constexpr int kReplyDelayMs = 20;
constexpr int kMeasureMs = 2000;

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

// The simulator program on the demo scenario, at the line rate, with the sensors on at the first test array
// and off at the first one after the measurement.
class Simulator {
public:
    explicit Simulator(const QString& folder) : report_(folder + QStringLiteral("/sim-report.json")) {
        QFile demo(QStringLiteral(RT40_DEMO_SCENARIO));
        if (!demo.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1: %2").arg(demo.fileName(), demo.errorString()));
        QJsonObject scenario = QJsonDocument::fromJson(demo.readAll()).object();
        scenario[QStringLiteral("baud")] = kBaud;
        scenario[QStringLiteral("replyDelayMs")] = kReplyDelayMs;
        scenario[QStringLiteral("measureMs")] = kMeasureMs;
        scenario[QStringLiteral("connectAfterArrays")] = 0;
        scenario[QStringLiteral("disconnectAfterArrays")] = 0;
        const QString file = folder + QStringLiteral("/scenario.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(scenario).toJson()) < 0)
            fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        out.close();
        const QString program = platform::os::ProgramFolder() + QStringLiteral("rt40-sim");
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
    QJsonObject finish() {
        process_.terminate();
        if (!process_.waitForFinished(10000) || process_.exitCode() != 0)
            fail(QStringLiteral("rt40-sim did not end cleanly (exit code %1)").arg(process_.exitCode()));
        QFile file(report_);
        if (!file.open(QIODevice::ReadOnly))
            fail(
                QStringLiteral("cannot read the simulator's report %1: %2").arg(report_, file.errorString()));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QString device;

private:
    QString report_;
    QProcess process_;
};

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

class World {
public:
    World() {
        const QString vessel = root_.filePath("vessel");
        ventrix::demo::writeVessel(ventrix::demo::loadData(QStringLiteral(DEMO_RT40_VESSEL_DATA)), vessel);
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), vessel + u'/');
        dm.DM_QVNWCreate();
        if (!CorvelCreateDM(1))
            fail(QStringLiteral("Corvel's data module cannot be created; see the error log on stderr"));
        dm.TBL_General.First();
        platform::db::editAndPost(dm.TBL_General, [&] {
            dm.TBL_General.FieldByName("WaitTimeBetweenCyl").setAsInteger(0);
            dm.TBL_General.FieldByName("AcceptConnect").setAsInteger(1);
            dm.TBL_General.FieldByName("StableCyl1").setAsInteger(0);
            dm.TBL_General.FieldByName("StableOtherCyl").setAsInteger(0);
        });
        engineType = dm.TBL_Engines.Lookup("IDNumber", {kEngineNo}, "EngineType").toString();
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

void BM_Rt40SixCylinderRun(benchmark::State& state) {
    try {
        World world;
        CountingResponder responder;
        platform::ui::ScopedResponder answering(responder);
        for (auto _ : state) {
            QTemporaryDir scratch(ventrix::bench::benchFolder() + QStringLiteral("/ventrix-sim-XXXXXX"));
            Simulator sim(scratch.path());
            platform::os::Registry(QStringLiteral("SerialPorts"))
                .writeString(QStringLiteral("COM1"), sim.device);

            ventrix::DataloggerEntryPoints datalogger;
            if (!datalogger.load(QStringLiteral("QVNDLog_RT40.dll")))
                fail(QStringLiteral("the RT40 plug-in cannot be loaded: ") + datalogger.errorString());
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
