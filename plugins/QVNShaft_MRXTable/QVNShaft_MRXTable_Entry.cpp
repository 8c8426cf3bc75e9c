// The C boundary of the MRX-table shaft-power plug-in: each entry point runs inside the entry guard and
// forwards. A start that cannot use the MRX tables comes back as spFault with the reason.

#include "base/contracts/ShaftPowerContract.h"
#include "common/EntryGuard.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_CommTest.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_DataModule.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_Setup.h"

using mrx::kPluginUnit;

// On success this returns spOk. A thrown error becomes spFault, is only logged, and its text is
// copied into Fault when Fault is not null.
extern "C" int32_t SP_StartMeasure(const ShortString* EngineName, ShortString* Fault) {
    return ventrix::guarded(
        kPluginUnit, "SP_StartMeasure", int32_t{spFault},
        [&] {
            mrx::startMeasure(corvel::fromShortString(EngineName));
            return int32_t{spOk};
        },
        corvel::errLogOnly,
        [Fault](const QString& text) {
            if (Fault)
                *Fault = corvel::toShortString(text);
        });
}

extern "C" void SP_StopMeasure(const ShortString*, double* ShaftPower, double* ShaftSpeed) {
    // means starts at 0 and 0, so a stop that fails still writes 0 and 0 to each output pointer
    // that is not null.
    std::pair<double, double> means{0, 0};
    ventrix::guardedVoid(kPluginUnit, "SP_StopMeasure", [&] { means = mrx::stopMeasure(); });
    if (ShaftPower)
        *ShaftPower = means.first;
    if (ShaftSpeed)
        *ShaftSpeed = means.second;
}

extern "C" void SP_RunSetup(const ShortString* EngineName) {
    ventrix::guardedVoid(kPluginUnit, "SP_RunSetup",
                         [&] { mrx::runSetup(corvel::fromShortString(EngineName)); });
}

extern "C" void SP_RunTest(const ShortString* EngineName) {
    ventrix::guardedVoid(kPluginUnit, "SP_RunTest",
                         [&] { mrx::runTest(corvel::fromShortString(EngineName)); });
}

// Delete is passed on unchanged; the settings table of the slot's module gets the rename or
// delete.
extern "C" void SP_NotifyEngineChange(const ShortString* OldName, const ShortString* NewName, bool Delete) {
    ventrix::guardedVoid(kPluginUnit, "SP_NotifyEngineChange", [&] {
        mrx::notifyEngineChange(corvel::fromShortString(OldName), corvel::fromShortString(NewName), Delete);
    });
}

extern "C" void VentrixPlugin_Unload() {
    ventrix::guardedVoid(kPluginUnit, "VentrixPlugin_Unload", [] { mrx::unloadPlugin(); });
}
