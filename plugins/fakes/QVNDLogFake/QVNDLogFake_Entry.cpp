// The C boundary of the fake datalogger plug-in: each entry point runs inside the entry guard and forwards
// to FakeDatalogger.cpp. The library builds without one export when FAKE_LACKS_EXPORT names it, which
// makes the fixture of a library that lacks an entry point.

#include "base/contracts/DataloggerContract.h"
#include "common/EntryGuard.h"
#include "plugins/fakes/QVNDLogFake/FakeDatalogger.h"

namespace {

using ventrix::guarded;
using ventrix::guardedVoid;
using ventrix::fakes::kDataloggerUnit;

} // namespace

// Each entry point passes the guard its exported name exactly, with the "DataLogger_" or
// "Datalogger_" spelling each one carries, and forwards its arguments unchanged to the function of
// the same role in ventrix::fakes.
extern "C" void Datalogger_CreateDatamodule(bool WithMainDataModule) {
    guardedVoid(kDataloggerUnit, "Datalogger_CreateDatamodule",
                [&] { ventrix::fakes::createDatamodule(WithMainDataModule); });
}

extern "C" void Datalogger_FreeDatamodule(bool WithMainDataModule) {
    guardedVoid(kDataloggerUnit, "Datalogger_FreeDatamodule",
                [&] { ventrix::fakes::freeDatamodule(WithMainDataModule); });
}

// The ShortString arguments become QStrings here, so FakeDatalogger.cpp works with QString only.
extern "C" void Datalogger_ShowStatus(const ShortString* Caption, const ShortString* Message) {
    guardedVoid(kDataloggerUnit, "Datalogger_ShowStatus", [&] {
        ventrix::fakes::showStatus(corvel::fromShortString(Caption), corvel::fromShortString(Message));
    });
}

extern "C" bool DataLogger_PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox,
                                              int32_t BBoxSerialNo, int32_t MaxRetries) {
    // Each bool entry point gives guarded false along with the unit and the entry name, and
    // returns whatever guarded returns.
    return guarded(kDataloggerUnit, "DataLogger_PrepareMeasurement", false, [&] {
        return ventrix::fakes::prepareMeasurement(EngineNo, Mode, Fuel, SingleBBox, BBoxSerialNo, MaxRetries);
    });
}

extern "C" bool DataLogger_Reset() {
    return guarded(kDataloggerUnit, "DataLogger_Reset", false, [] { return ventrix::fakes::reset(); });
}

#if !defined(FAKE_LACKS_MEASURE_RPM)
// Built only while FAKE_LACKS_MEASURE_RPM is undefined, so defining it yields a library without
// this export.
extern "C" bool DataLogger_MeasureRPM(int32_t EngineNo, int32_t MaxRetries) {
    return guarded(kDataloggerUnit, "DataLogger_MeasureRPM", false,
                   [&] { return ventrix::fakes::measureRPM(EngineNo, MaxRetries); });
}
#endif

// The mode check against cmDisconnected happens inside checkSensorConnection, and so runs within
// the guard.
extern "C" bool DataLogger_CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode, bool Fuel) {
    return guarded(kDataloggerUnit, "DataLogger_CheckSensorConnection", false,
                   [&] { return ventrix::fakes::checkSensorConnection(EngineNo, CylNo, Mode, Fuel); });
}

extern "C" bool DataLogger_MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo, bool Fuel) {
    return guarded(kDataloggerUnit, "DataLogger_MeasureCylinder", false,
                   [&] { return ventrix::fakes::measureCylinder(EngineNo, MeasureKey, CylNo, Fuel); });
}

extern "C" bool DataLogger_FinishMeasurement() {
    return guarded(kDataloggerUnit, "DataLogger_FinishMeasurement", false,
                   [] { return ventrix::fakes::finishMeasurement(); });
}

extern "C" bool Datalogger_EngineFuelEnabled(const ShortString* Chain, const ShortString* EngineType) {
    return guarded(kDataloggerUnit, "Datalogger_EngineFuelEnabled", false, [&] {
        return ventrix::fakes::engineFuelEnabled(corvel::fromShortString(Chain),
                                                 corvel::fromShortString(EngineType));
    });
}

extern "C" void Datalogger_RunSetup(bool UserConfigOnly) {
    guardedVoid(kDataloggerUnit, "Datalogger_RunSetup", [&] { ventrix::fakes::runSetup(UserConfigOnly); });
}

extern "C" void Datalogger_GetDataloggerChainsData(TDataloggerChainArray* Chains) {
    // Chains points to the host's array, and *Chains yields its first entry. A null Chains reaches
    // the fake as nullptr, which fills nothing.
    guardedVoid(kDataloggerUnit, "Datalogger_GetDataloggerChainsData",
                [&] { ventrix::fakes::getDataloggerChainsData(Chains ? *Chains : nullptr); });
}

extern "C" void Datalogger_RunSensorTest() {
    guardedVoid(kDataloggerUnit, "Datalogger_RunSensorTest", [] { ventrix::fakes::runSensorTest(); });
}

extern "C" void Datalogger_RunEngineSpecificSetup() {
    guardedVoid(kDataloggerUnit, "Datalogger_RunEngineSpecificSetup",
                [] { ventrix::fakes::runEngineSpecificSetup(); });
}

extern "C" void Datalogger_PrintSetupReport(int32_t PrinterIndex, int32_t FirstPageNo) {
    guardedVoid(kDataloggerUnit, "Datalogger_PrintSetupReport",
                [&] { ventrix::fakes::printSetupReport(PrinterIndex, FirstPageNo); });
}

extern "C" void Datalogger_GetConfigFiles(const TStringListRef* List) {
    // The fake's QStringList reaches the host's list through fillStringList and the TStringListRef
    // the host passed.
    guardedVoid(kDataloggerUnit, "Datalogger_GetConfigFiles",
                [&] { ventrix::fillStringList(List, ventrix::fakes::getConfigFiles()); });
}

extern "C" void VentrixPlugin_Unload() {
    // This library's unload hook: after it, the next load starts without a module and reads the
    // script again.
    guardedVoid(kDataloggerUnit, "VentrixPlugin_Unload", [] { ventrix::fakes::unloadPlugin(); });
}
