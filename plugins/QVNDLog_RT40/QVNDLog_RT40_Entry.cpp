// The C boundary of the first-generation datalogger plug-in: each entry point runs inside the entry guard
// and forwards to the data module and the run.

#include "base/contracts/DataloggerContract.h"
#include "common/EntryGuard.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Run.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestWindow.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupDialog.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupReport.h"

using rt40::kPluginUnit;
using ventrix::guarded;
using ventrix::guardedVoid;

// The flag is passed on to the life object, which decides whether the plug-in's copy of the main
// data module is made.
extern "C" void Datalogger_CreateDatamodule(bool WithMainDataModule) {
    guardedVoid(kPluginUnit, "Datalogger_CreateDatamodule",
                [&] { rt40::createDatamodule(WithMainDataModule); });
}

// Freeing closes the status window before destroying the module; DM_Datalogger returns null
// afterwards.
extern "C" void Datalogger_FreeDatamodule(bool WithMainDataModule) {
    guardedVoid(kPluginUnit, "Datalogger_FreeDatamodule", [&] { rt40::freeDatamodule(WithMainDataModule); });
}

// Both ShortStrings are converted before routing; nothing is shown while no module exists.
extern "C" void Datalogger_ShowStatus(const ShortString* Caption, const ShortString* Message) {
    guardedVoid(kPluginUnit, "Datalogger_ShowStatus", [&] {
        rt40::ShowStatus(corvel::fromShortString(Caption), corvel::fromShortString(Message));
    });
}

// Only EngineNo, Mode and Fuel are used; the remaining three parameters exist for the contract's
// signature and are ignored.
extern "C" bool DataLogger_PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool, int32_t,
                                              int32_t) {
    // false is the fallback value handed to the guard together with the routine, as in each bool
    // entry point below.
    return guarded(kPluginUnit, "DataLogger_PrepareMeasurement", false,
                   [&] { return rt40::PrepareMeasurement(EngineNo, Mode, Fuel); });
}

extern "C" bool DataLogger_Reset() {
    return guarded(kPluginUnit, "DataLogger_Reset", false, [] { return rt40::Reset(); });
}

// The second parameter is ignored; only the engine number is forwarded.
extern "C" bool DataLogger_MeasureRPM(int32_t EngineNo, int32_t) {
    return guarded(kPluginUnit, "DataLogger_MeasureRPM", false, [&] { return rt40::MeasureRPM(EngineNo); });
}

// The first parameter is ignored; CylNo, Mode and Fuel are forwarded.
extern "C" bool DataLogger_CheckSensorConnection(int32_t, int32_t CylNo, uint8_t Mode, bool Fuel) {
    return guarded(kPluginUnit, "DataLogger_CheckSensorConnection", false,
                   [&] { return rt40::CheckSensorConnection(CylNo, Mode, Fuel); });
}

// The first parameter is ignored; MeasureKey, CylNo and Fuel go to the run.
extern "C" bool DataLogger_MeasureCylinder(int32_t, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    return guarded(kPluginUnit, "DataLogger_MeasureCylinder", false,
                   [&] { return rt40::MeasureCylinder(MeasureKey, CylNo, Fuel); });
}

extern "C" bool DataLogger_FinishMeasurement() {
    return guarded(kPluginUnit, "DataLogger_FinishMeasurement", false,
                   [] { return rt40::FinishMeasurement(); });
}

// False when no module exists, the chain table is closed, or either name has no row.
extern "C" bool Datalogger_EngineFuelEnabled(const ShortString* Chain, const ShortString* EngineType) {
    return guarded(kPluginUnit, "Datalogger_EngineFuelEnabled", false, [&] {
        return rt40::EngineFuelEnabled(corvel::fromShortString(Chain), corvel::fromShortString(EngineType));
    });
}

extern "C" void Datalogger_RunSetup(bool UserConfigOnly) {
    guardedVoid(kPluginUnit, "Datalogger_RunSetup", [&] { rt40::RunSetup(UserConfigOnly); });
}

// A null Chains pointer makes the call return without writing anything.
extern "C" void Datalogger_GetDataloggerChainsData(TDataloggerChainArray* Chains) {
    guardedVoid(kPluginUnit, "Datalogger_GetDataloggerChainsData",
                [&] { rt40::GetDataloggerChainsData(Chains); });
}

extern "C" void Datalogger_RunSensorTest() {
    guardedVoid(kPluginUnit, "Datalogger_RunSensorTest", [] { rt40::RunSensorTest(); });
}

// Only shows a message; this datalogger has no engine-specific setup.
extern "C" void Datalogger_RunEngineSpecificSetup() {
    guardedVoid(kPluginUnit, "Datalogger_RunEngineSpecificSetup", [] { rt40::RunEngineSpecificSetup(); });
}

extern "C" void Datalogger_PrintSetupReport(int32_t PrinterIndex, int32_t FirstPageNo) {
    guardedVoid(kPluginUnit, "Datalogger_PrintSetupReport",
                [&] { rt40::PrintSetupReport(PrinterIndex, FirstPageNo); });
}

// The list gets the config name taken from the table name, or nothing when that name has no dot.
extern "C" void Datalogger_GetConfigFiles(const TStringListRef* List) {
    guardedVoid(kPluginUnit, "Datalogger_GetConfigFiles",
                [&] { ventrix::fillStringList(List, rt40::configFiles()); });
}

// Unload hook, routed through the same life object as create and free.
extern "C" void VentrixPlugin_Unload() {
    guardedVoid(kPluginUnit, "VentrixPlugin_Unload", [] { rt40::unloadPlugin(); });
}
