#pragma once
// What the benchmarks of a whole measurement through a datalogger plug-in share: the demo vessel in a folder
// of its own with the plug-in's waits at their minimum, the simulator program on a changed demo scenario
// with its report of what went over the line, a responder that counts prompts, and one run of the program's
// measurement sequence through the plug-in with its time and the pauses it asked for.

#include "app/measure/QVNW_Measure.h"
#include "base/schema/TableNames.h"
#include "bench/BenchFolder.h"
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace ventrix::bench {

[[noreturn]] inline void fail(const QString& what) {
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

// The simulator program of the program folder on the demo scenario as `adjust` changes it; what it prints
// of the traffic goes to sim.log in the folder, not into the figures.
class SimulatorProcess {
public:
    SimulatorProcess(const QString& program, const QString& folder, const QString& demoScenario,
                     const std::function<void(QJsonObject&)>& adjust)
        : program_(program), report_(folder + QStringLiteral("/sim-report.json")) {
        QFile demo(demoScenario);
        if (!demo.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the demo scenario %1: %2")
                     .arg(demo.fileName(), demo.errorString()));
        QJsonObject scenario = QJsonDocument::fromJson(demo.readAll()).object();
        adjust(scenario);
        const QString file = folder + QStringLiteral("/scenario.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(scenario).toJson()) < 0)
            fail(QStringLiteral("cannot write %1: %2").arg(file, out.errorString()));
        out.close();
        const QString path = platform::os::ProgramFolder() + program;
        process_.setStandardErrorFile(folder + QStringLiteral("/sim.log"));
        process_.start(path, {QStringLiteral("--report"), report_, file});
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
            fail(QStringLiteral("%1 did not start: %2").arg(path, process_.errorString()));
        device = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (!device.startsWith(u'/'))
            fail(QStringLiteral("%1 printed no device: %2").arg(path, device));
    }
    ~SimulatorProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Stops the simulator and reads its report.
    QJsonObject finish() {
        process_.terminate();
        if (!process_.waitForFinished(10000) || process_.exitCode() != 0)
            fail(QStringLiteral("%1 did not end cleanly (exit code %2); its log ends: %3")
                     .arg(program_)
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
        return QString::fromLocal8Bit(log.readAll().right(600));
    }

    QString program_;
    QString report_;
    QProcess process_;
};

// The demo vessel in a folder of its own, with the plug-in's waits at their minimum (no wait between
// cylinders, one good connection pass, no settle passes); Corvel's data module created in corvelMode, as
// the program creates it for the vessel's datalogger.
class DemoWorld {
public:
    DemoWorld(const QString& vesselData, int corvelMode, int engineNo) : engineNo_(engineNo) {
        const QString vessel = root_.filePath("vessel");
        ventrix::demo::writeVessel(ventrix::demo::loadData(vesselData), vessel);
        platform::db::addEngineAlias(QString::fromLatin1(ventrix::schema::kDataAlias), vessel + u'/');
        dm.DM_QVNWCreate();
        if (!CorvelCreateDM(corvelMode))
            fail(QStringLiteral("Corvel's data module cannot be created; see the error log on stderr"));
        dm.TBL_General.First();
        platform::db::editAndPost(dm.TBL_General, [&] {
            dm.TBL_General.FieldByName("WaitTimeBetweenCyl").setAsInteger(0);
            dm.TBL_General.FieldByName("AcceptConnect").setAsInteger(1);
            dm.TBL_General.FieldByName("StableCyl1").setAsInteger(0);
            dm.TBL_General.FieldByName("StableOtherCyl").setAsInteger(0);
        });
        engineType = dm.TBL_Engines.Lookup("IDNumber", {engineNo}, "EngineType").toString();
        if (!dm.TBL_EngineTypes.FindKey({engineType}))
            fail(QStringLiteral("the demo vessel has no engine type %1").arg(engineType));
        withFuel = dm.TBL_Engines.Lookup("IDNumber", {engineNo}, "DoMeasureFuel").toBool();
    }
    ~DemoWorld() {
        CorvelFreeDM();
        dm.DM_QVNWDestroy();
    }
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    void position() {
        dm.TBL_Engines.FindKey({engineNo_});
        dm.TBL_EngineTypes.FindKey({engineType});
    }

    BenchRoot root_;
    qvnw::TDM_QVNW dm;
    QString engineType;
    bool withFuel = false;

private:
    int engineNo_;
};

// One run of the measurement sequence over the engine's first `cylinders` cylinders through the plug-in
// of the program folder, COM1 opening the device; the calculation is left out. Gives the run's time in ms
// and leaves what it paused for in `pauses`.
inline double measureRun(DemoWorld& world, const QString& plugin, const QString& device, int cylinders,
                         platform::time::PauseObserver& pauses) {
    platform::os::Registry(QStringLiteral("SerialPorts")).writeString(QStringLiteral("COM1"), device);
    ventrix::DataloggerEntryPoints datalogger;
    if (!datalogger.load(plugin))
        fail(QStringLiteral("the plug-in %1 cannot be loaded: %2").arg(plugin, datalogger.errorString()));
    datalogger.Datalogger_CreateDatamodule(true);
    qvnw::QVNW_Measure measure(world.dm, &datalogger);
    measure.setCalculation(
        {[](int, bool, uint8_t, const std::function<void()>& beforePass) { beforePass(); }, [] {}});
    measure.setManualInputScreen([](const QString&) {});
    measure.setCommentTemplateLoader([](const QString&) {});
    world.position();

    pauses.clear();
    QElapsedTimer timer;
    timer.start();
    const bool measured = measure.MeasureCylData(1, cylinders, false, world.withFuel);
    const double totalMs = double(timer.nsecsElapsed()) / 1e6;
    datalogger.Datalogger_FreeDatamodule(true);
    datalogger.unload();
    if (!measured)
        fail(QStringLiteral("the run failed; see the error log on stderr"));
    return totalMs;
}

} // namespace ventrix::bench
