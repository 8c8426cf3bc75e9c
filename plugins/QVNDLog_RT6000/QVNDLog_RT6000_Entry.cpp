// The C boundary of the second-generation datalogger plug-in: each entry point runs inside the entry guard
// and forwards to the data module (QVNDLog_RT6000_DataModule.h).

#include "base/contracts/DataloggerContract.h"
#include "common/EntryGuard.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Measure.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Prepare.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestWindow.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupDialog.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupReport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"

namespace {

using rt6000::kPluginUnit;
using ventrix::guarded;
using ventrix::guardedVoid;

} // namespace

extern "C" void Datalogger_CreateDatamodule(bool WithMainDataModule) {
    // The unit and the entry point's name are handed to the guard together with the body; each
    // entry point below follows this pattern.
    guardedVoid(kPluginUnit, "Datalogger_CreateDatamodule",
                [&] { rt6000::createDatamodule(WithMainDataModule); });
}

extern "C" void Datalogger_FreeDatamodule(bool WithMainDataModule) {
    guardedVoid(kPluginUnit, "Datalogger_FreeDatamodule",
                [&] { rt6000::freeDatamodule(WithMainDataModule); });
}

extern "C" void Datalogger_ShowStatus(const ShortString* Caption, const ShortString* Message) {
    guardedVoid(kPluginUnit, "Datalogger_ShowStatus", [&] {
        // The host's ShortString caption and message are turned into QStrings with
        // corvel::fromShortString before they reach ShowStatus.
        rt6000::ShowStatus(corvel::fromShortString(Caption), corvel::fromShortString(Message));
    });
}

extern "C" bool DataLogger_PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox,
                                              int32_t BBoxSerialNo, int32_t MaxRetries) {
    // false is handed to guarded as the fallback result. The four measuring steps (prepare, speed,
    // sensor check, cylinder) also run inside rt6000::noteUserAbort; Reset and FinishMeasurement
    // do not.
    return guarded(kPluginUnit, "DataLogger_PrepareMeasurement", false, [&] {
        return rt6000::noteUserAbort([&] {
            return rt6000::PrepareMeasurement(EngineNo, Mode, Fuel, SingleBBox, BBoxSerialNo, MaxRetries);
        });
    });
}

extern "C" bool DataLogger_Reset() {
    // reset itself refuses, with false and a row, when there is no main data module.
    return guarded(kPluginUnit, "DataLogger_Reset", false, [] { return rt6000::reset(); });
}

extern "C" bool DataLogger_MeasureRPM(int32_t EngineNo, int32_t MaxRetries) {
    return guarded(kPluginUnit, "DataLogger_MeasureRPM", false, [&] {
        return rt6000::noteUserAbort([&] { return rt6000::MeasureRPM(EngineNo, MaxRetries); });
    });
}

extern "C" bool DataLogger_CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel) {
    // Mode selects the check: 0 to 2 wait for the sensors to be connected, 3 waits for them to be
    // disconnected, and any higher value is refused with a row.
    return guarded(kPluginUnit, "DataLogger_CheckSensorConnection", false, [&] {
        return rt6000::noteUserAbort(
            [&] { return rt6000::CheckSensorConnection(EngineNo, CylNo, Mode, Fuel); });
    });
}

extern "C" bool DataLogger_MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    // The measure key and the crank cylinder number pass unchanged to MeasureCylinder, which
    // positions the data set's rows by them.
    return guarded(kPluginUnit, "DataLogger_MeasureCylinder", false, [&] {
        return rt6000::noteUserAbort(
            [&] { return rt6000::MeasureCylinder(EngineNo, MeasureKey, CylNo, Fuel); });
    });
}

extern "C" bool DataLogger_FinishMeasurement() {
    // Not wrapped in noteUserAbort: FinishMeasurement itself asks whether an abort ended the run
    // and tells the user.
    return guarded(kPluginUnit, "DataLogger_FinishMeasurement", false,
                   [] { return rt6000::FinishMeasurement(); });
}

extern "C" bool Datalogger_EngineFuelEnabled(const ShortString*, const ShortString*) {
    // Both arguments are ignored: the portable dataloggers' sensors decide.
    return guarded(kPluginUnit, "Datalogger_EngineFuelEnabled", false,
                   [] { return rt6000::engineFuelEnabled(); });
}

extern "C" void Datalogger_RunSetup(bool UserConfigOnly) {
    guardedVoid(kPluginUnit, "Datalogger_RunSetup", [&] { rt6000::RunSetup(UserConfigOnly); });
}

extern "C" void Datalogger_GetDataloggerChainsData(TDataloggerChainArray*) {
    // Engines of this datalogger name no chain: the caller's array stays empty.
    guardedVoid(kPluginUnit, "Datalogger_GetDataloggerChainsData", [] {});
}

extern "C" void Datalogger_RunSensorTest() {
    guardedVoid(kPluginUnit, "Datalogger_RunSensorTest", [] { rt6000::RunSensorTest(); });
}

extern "C" void Datalogger_RunEngineSpecificSetup() {
    guardedVoid(kPluginUnit, "Datalogger_RunEngineSpecificSetup", [] { rt6000::RunEngineSpecificSetup(); });
}

extern "C" void Datalogger_PrintSetupReport(int32_t PrinterIndex, int32_t FirstPageNo) {
    guardedVoid(kPluginUnit, "Datalogger_PrintSetupReport",
                [&] { rt6000::PrintSetupReport(PrinterIndex, FirstPageNo); });
}

extern "C" void Datalogger_GetConfigFiles(const TStringListRef* List) {
    // The host's list is filled from configFiles, the base names of the plug-in's tables.
    guardedVoid(kPluginUnit, "Datalogger_GetConfigFiles",
                [&] { ventrix::fillStringList(List, rt6000::configFiles()); });
}

extern "C" void VentrixPlugin_Unload() {
    // The host's unload hook: unloadPlugin closes the link and frees the data module, whatever
    // create or free calls the host made before.
    guardedVoid(kPluginUnit, "VentrixPlugin_Unload", [] { rt6000::unloadPlugin(); });
}
