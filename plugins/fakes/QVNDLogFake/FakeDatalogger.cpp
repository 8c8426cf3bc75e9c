/*
 * Carries the fake datalogger's entry points. Each call is traced and asks the script for its
 * result, and measurement steps also run through the kit's DataloggerLife. The module lives in a
 * function-local unique_ptr that the life object's create and free hooks fill and clear; while a
 * module exists, its userAbort is the abort flag given to the kit. step() nests the script's
 * boolean answer (default true) inside life().step, and that inside traced, so each trace line
 * carries the step's final result or "fault". setupCall only traces the scripted text.
 */
#include "plugins/fakes/QVNDLogFake/FakeDatalogger.h"

#include "base/contracts/DataloggerContract.h"
#include "common/CorvelInterface.h"
#include "plugins/dataloggerkit/DataloggerLife.h"
#include "plugins/fakes/FakeScript.h"
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"

#include <functional>
#include <memory>

namespace ventrix::fakes {

namespace {

std::unique_ptr<FakeDataloggerModule>& module() {
    static std::unique_ptr<FakeDataloggerModule> instance;
    return instance;
}

// makesMainCopy is false, so the kit is told this plug-in makes no copy of the main data module;
// abortFlag gives null before Datalogger_CreateDatamodule and after the module is freed.
dataloggerkit::DataloggerLife& life() {
    static dataloggerkit::DataloggerLife instance({
        .unit = QString::fromLatin1(kDataloggerUnit),
        .makesMainCopy = false,
        .create = [](qvnw::TDM_QVNW*) { module() = std::make_unique<FakeDataloggerModule>(); },
        .free = [] { module().reset(); },
        .abortFlag = []() -> platform::os::AbortFlag* { return module() ? &module()->userAbort : nullptr; },
    });
    return instance;
}

// One overload for every integer argument, from the uint8_t mode to int32_t numbers, so each
// prints as a decimal number.
QString number(int64_t value) {
    return QString::number(value);
}

// One measurement step by the kit's rules with the scripted answer. work is what the step does on the
// device after a true answer.
bool step(const char* routine, const QStringList& arguments,
          dataloggerkit::AbortRule rule = dataloggerkit::AbortRule::StopsStep,
          const std::function<void()>& work = {}) {
    return traced(QString::fromLatin1(routine), arguments, [&] {
        return life().step(routine, rule, [&] {
            // A scripted false skips work and becomes the step's answer; "throw" raises through
            // life().step and traced, and traced records "fault".
            const bool ok = script().answerBool(QString::fromLatin1(routine), true);
            if (ok && work)
                work();
            return ok;
        });
    });
}

// The scripted text (default "done") is only traced and the callers drop it, so a setup call fails
// only through "throw".
QString setupCall(const char* routine, const QStringList& arguments) {
    return traced(QString::fromLatin1(routine), arguments,
                  [&] { return script().answer(QString::fromLatin1(routine), QStringLiteral("done")); });
}

} // namespace

FakeDataloggerModule* dataloggerModule() {
    return module().get();
}

void createDatamodule(bool withMainDataModule) {
    traced(QStringLiteral("Datalogger_CreateDatamodule"), {boolText(withMainDataModule)}, [&] {
        // The answer is asked before the module is made, so a scripted "throw" leaves no module
        // behind; any other text is ignored.
        script().answer(QStringLiteral("Datalogger_CreateDatamodule"), {});
        life().create(withMainDataModule);
        return QStringLiteral("done");
    });
}

void freeDatamodule(bool withMainDataModule) {
    // Takes no scripted answer, so a script cannot make freeing fail.
    traced(QStringLiteral("Datalogger_FreeDatamodule"), {boolText(withMainDataModule)}, [&] {
        life().free(withMainDataModule);
        return QStringLiteral("done");
    });
}

void showStatus(const QString& caption, const QString& message) {
    traced(QStringLiteral("Datalogger_ShowStatus"), {caption, message}, [&] {
        FakeDataloggerModule* m = module().get();
        // Before Datalogger_CreateDatamodule there is no module to show the status on; the call
        // still succeeds and traces "no status display".
        if (!m)
            return QStringLiteral("no status display");
        if (!caption.isEmpty())
            m->statusCaption = caption;
        if (!message.isEmpty()) {
            // Bounds the log: once it holds 101 messages, each new one drops the oldest, so it
            // stays at 101.
            if (m->statusLog.size() > 100)
                m->statusLog.removeFirst();
            m->statusLog.append(message);
        }
        return QStringLiteral("done");
    });
}

bool prepareMeasurement(int32_t engineNo, uint8_t mode, bool fuel, bool singleBBox, int32_t bboxSerialNo,
                        int32_t maxRetries) {
    // Preparing starts a run afresh: the abort flag of the last one is cleared first.
    return step("DataLogger_PrepareMeasurement",
                {number(engineNo), number(mode), boolText(fuel), boolText(singleBBox), number(bboxSerialNo),
                 number(maxRetries)},
                dataloggerkit::AbortRule::ClearedFirst);
}

bool reset() {
    return step("DataLogger_Reset", {});
}

bool measureRPM(int32_t engineNo, int32_t maxRetries) {
    return step("DataLogger_MeasureRPM", {number(engineNo), number(maxRetries)});
}

bool checkSensorConnection(int32_t engineNo, int32_t cylNo, uint8_t mode, bool fuel) {
    const QStringList arguments{number(engineNo), number(cylNo), number(mode), boolText(fuel)};
    // Modes above cmDisconnected are refused here, before the script is asked. The row goes to the
    // error log only, the trace shows false, and none of this entry point's scripted answers is
    // consumed.
    if (mode > cmDisconnected) {
        life().row("DataLogger_CheckSensorConnection",
                   QStringLiteral("Unknown sensor check mode %1; the modes are 0 to 3.").arg(mode),
                   ventrix::errorlog::errLogOnly);
        trace(callLine(QStringLiteral("DataLogger_CheckSensorConnection"), arguments, boolText(false)));
        return false;
    }
    return step("DataLogger_CheckSensorConnection", arguments);
}

// writeCylinderData runs only after a true answer; if it raises, the error passes through step and
// the trace records "fault".
bool measureCylinder(int32_t engineNo, int32_t measureKey, int32_t cylNo, bool fuel) {
    // Like a device, it stores its samples into the row the host appended for this cylinder.
    return step(
        "DataLogger_MeasureCylinder", {number(engineNo), number(measureKey), number(cylNo), boolText(fuel)},
        dataloggerkit::AbortRule::StopsStep, [&] { writeCylinderData(engineNo, measureKey, cylNo, fuel); });
}

bool finishMeasurement() {
    // Ends a run whatever happened before, so the abort flag does not stop it.
    return step("DataLogger_FinishMeasurement", {}, dataloggerkit::AbortRule::Ignored);
}

bool engineFuelEnabled(const QString& chain, const QString& engineType) {
    return traced(QStringLiteral("Datalogger_EngineFuelEnabled"), {chain, engineType},
                  [&] { return script().answerBool(QStringLiteral("Datalogger_EngineFuelEnabled"), false); });
}

void runSetup(bool userConfigOnly) {
    setupCall("Datalogger_RunSetup", {boolText(userConfigOnly)});
}

void getDataloggerChainsData(TDataloggerChain* chains) {
    traced(QStringLiteral("Datalogger_GetDataloggerChainsData"), {}, [&] {
        const QString answer = script().answer(QStringLiteral("Datalogger_GetDataloggerChainsData"), {});
        int filled = 0;
        // Example: "Main=1; Aux=0" fills two chains, Main with fuel and Aux without, and traces "2
        // chains". An entry without "=", or with any fuel text other than "1", gets no fuel.
        for (const QString& entry : answer.split(u';', Qt::SkipEmptyParts)) {
            // Stops at kDataloggerChainCount entries, or at once when the host passed no array;
            // the scripted answer is still consumed.
            if (filled == kDataloggerChainCount || !chains)
                break;
            const QStringList parts = entry.split(u'=');
            chains[filled].Name = corvel::toShortString(parts.value(0).trimmed());
            chains[filled].FuelPossible = parts.value(1).trimmed() == QLatin1String("1");
            ++filled;
        }
        return QStringLiteral("%1 chains").arg(filled);
    });
}

void runSensorTest() {
    setupCall("Datalogger_RunSensorTest", {});
}

void runEngineSpecificSetup() {
    setupCall("Datalogger_RunEngineSpecificSetup", {});
}

void printSetupReport(int32_t printerIndex, int32_t firstPageNo) {
    setupCall("Datalogger_PrintSetupReport", {number(printerIndex), number(firstPageNo)});
}

QStringList getConfigFiles() {
    QStringList files;
    // files is filled inside the traced work and returned after it; the joined text only feeds the
    // trace. The default answer gives one file, FakeDatalogger.
    traced(QStringLiteral("Datalogger_GetConfigFiles"), {}, [&] {
        const QString answer =
            script().answer(QStringLiteral("Datalogger_GetConfigFiles"), QStringLiteral("FakeDatalogger"));
        for (const QString& name : answer.split(u';', Qt::SkipEmptyParts))
            files << name.trimmed();
        return files.join(QStringLiteral("; "));
    });
    return files;
}

void unloadPlugin() {
    traced(QStringLiteral("VentrixPlugin_Unload"), {}, [] {
        // Read before unload frees the module, so the trace tells whether the host left a module
        // behind.
        const bool hadModule = module() != nullptr;
        life().unload();
        // Dropped after the module, so the next load reads the script file afresh and every entry
        // point starts again from its first answer.
        resetScript();
        return hadModule ? QStringLiteral("module freed") : QStringLiteral("done");
    });
}

} // namespace ventrix::fakes
