// The C boundary of the fake datalogger plug-in: each entry point runs inside the entry guard and forwards
// to FakeDatalogger.cpp. The library builds without one export when FAKE_LACKS_EXPORT names it, which
// makes the fixture of a library that lacks an entry point.

#include "plugins/fakes/QVNDLogFake/FakeDatalogger.h"
#include "shared/DataloggerContract.h"
#include "shared/EntryGuard.h"

namespace {

using fakeplugin::kDataloggerUnit;
using ventrix::guarded;
using ventrix::guardedVoid;

} // namespace

extern "C" void Datalogger_CreateDatamodule(bool WithMainDataModule) {
    guardedVoid(kDataloggerUnit, "Datalogger_CreateDatamodule",
                [&] { fakeplugin::createDatamodule(WithMainDataModule); });
}

extern "C" void Datalogger_FreeDatamodule(bool WithMainDataModule) {
    guardedVoid(kDataloggerUnit, "Datalogger_FreeDatamodule",
                [&] { fakeplugin::freeDatamodule(WithMainDataModule); });
}

extern "C" void Datalogger_ShowStatus(const ShortString* Caption, const ShortString* Message) {
    guardedVoid(kDataloggerUnit, "Datalogger_ShowStatus", [&] {
        fakeplugin::showStatus(corvel::fromShortString(Caption), corvel::fromShortString(Message));
    });
}

extern "C" bool DataLogger_PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox,
                                              int32_t BBoxSerialNo, int32_t MaxRetries) {
    return guarded(kDataloggerUnit, "DataLogger_PrepareMeasurement", false, [&] {
        return fakeplugin::prepareMeasurement(EngineNo, Mode, Fuel, SingleBBox, BBoxSerialNo, MaxRetries);
    });
}

extern "C" bool DataLogger_Reset() {
    return guarded(kDataloggerUnit, "DataLogger_Reset", false, [] { return fakeplugin::reset(); });
}

#if !defined(FAKE_LACKS_MEASURE_RPM)
extern "C" bool DataLogger_MeasureRPM(int32_t EngineNo, int32_t MaxRetries) {
    return guarded(kDataloggerUnit, "DataLogger_MeasureRPM", false,
                   [&] { return fakeplugin::measureRPM(EngineNo, MaxRetries); });
}
#endif

extern "C" bool DataLogger_CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel) {
    return guarded(kDataloggerUnit, "DataLogger_CheckSensorConnection", false,
                   [&] { return fakeplugin::checkSensorConnection(EngineNo, CylNo, Mode, Fuel); });
}

extern "C" bool DataLogger_MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    return guarded(kDataloggerUnit, "DataLogger_MeasureCylinder", false,
                   [&] { return fakeplugin::measureCylinder(EngineNo, MeasureKey, CylNo, Fuel); });
}

extern "C" bool DataLogger_FinishMeasurement() {
    return guarded(kDataloggerUnit, "DataLogger_FinishMeasurement", false,
                   [] { return fakeplugin::finishMeasurement(); });
}

extern "C" bool Datalogger_EngineFuelEnabled(const ShortString* Chain, const ShortString* EngineType) {
    return guarded(kDataloggerUnit, "Datalogger_EngineFuelEnabled", false, [&] {
        return fakeplugin::engineFuelEnabled(corvel::fromShortString(Chain),
                                             corvel::fromShortString(EngineType));
    });
}

extern "C" void Datalogger_RunSetup(bool UserConfigOnly) {
    guardedVoid(kDataloggerUnit, "Datalogger_RunSetup", [&] { fakeplugin::runSetup(UserConfigOnly); });
}

extern "C" void Datalogger_GetDataloggerChainsData(TDataloggerChainArray* Chains) {
    guardedVoid(kDataloggerUnit, "Datalogger_GetDataloggerChainsData",
                [&] { fakeplugin::getDataloggerChainsData(Chains ? *Chains : nullptr); });
}

extern "C" void Datalogger_RunSensorTest() {
    guardedVoid(kDataloggerUnit, "Datalogger_RunSensorTest", [] { fakeplugin::runSensorTest(); });
}

extern "C" void Datalogger_RunEngineSpecificSetup() {
    guardedVoid(kDataloggerUnit, "Datalogger_RunEngineSpecificSetup",
                [] { fakeplugin::runEngineSpecificSetup(); });
}

extern "C" void Datalogger_PrintSetupReport(int32_t PrinterIndex, int32_t FirstPageNo) {
    guardedVoid(kDataloggerUnit, "Datalogger_PrintSetupReport",
                [&] { fakeplugin::printSetupReport(PrinterIndex, FirstPageNo); });
}

extern "C" void Datalogger_GetConfigFiles(const TStringListRef* List) {
    guardedVoid(kDataloggerUnit, "Datalogger_GetConfigFiles",
                [&] { ventrix::fillStringList(List, fakeplugin::getConfigFiles()); });
}

extern "C" void VentrixPlugin_Unload() {
    guardedVoid(kDataloggerUnit, "VentrixPlugin_Unload", [] { fakeplugin::unloadPlugin(); });
}
