// The C boundary of the QXV shaft-power plug-in: each entry point runs inside the entry guard and forwards.

#include "base/contracts/ShaftPowerContract.h"
#include "common/EntryGuard.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_CommTest.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_DataModule.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Setup.h"

using qxv::kPluginUnit;

// A port that cannot be opened starts nothing and is no fault of the caller's: the result is spOk.
extern "C" int32_t SP_StartMeasure(const ShortString* EngineName, ShortString* Fault) {
    return ventrix::guarded(
        kPluginUnit, "SP_StartMeasure", int32_t{spFault},
        [&] {
            qxv::startMeasure(corvel::fromShortString(EngineName));
            return int32_t{spOk};
        },
        corvel::errLogOnly,
        [Fault](const QString& text) {
            if (Fault)
                *Fault = corvel::toShortString(text);
        });
}

extern "C" void SP_StopMeasure(const ShortString*, double* ShaftPower, double* ShaftSpeed) {
    qxv::ShaftValues means;
    ventrix::guardedVoid(kPluginUnit, "SP_StopMeasure", [&] { means = qxv::stopMeasure(); });
    if (ShaftPower)
        *ShaftPower = means.power;
    if (ShaftSpeed)
        *ShaftSpeed = means.speed;
}

extern "C" void SP_RunSetup(const ShortString* EngineName) {
    ventrix::guardedVoid(kPluginUnit, "SP_RunSetup",
                         [&] { qxv::runSetup(corvel::fromShortString(EngineName)); });
}

extern "C" void SP_RunTest(const ShortString* EngineName) {
    ventrix::guardedVoid(kPluginUnit, "SP_RunTest",
                         [&] { qxv::runTest(corvel::fromShortString(EngineName)); });
}

extern "C" void SP_NotifyEngineChange(const ShortString* OldName, const ShortString* NewName, bool Delete) {
    ventrix::guardedVoid(kPluginUnit, "SP_NotifyEngineChange", [&] {
        qxv::notifyEngineChange(corvel::fromShortString(OldName), corvel::fromShortString(NewName), Delete);
    });
}

extern "C" void VentrixPlugin_Unload() {
    ventrix::guardedVoid(kPluginUnit, "VentrixPlugin_Unload", [] { qxv::unloadPlugin(); });
}
