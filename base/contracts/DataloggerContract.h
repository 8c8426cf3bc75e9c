#pragma once
// The contract of a datalogger plug-in: sixteen entry points, exported under exactly these names (note
// "Datalogger_" against "DataLogger_"), which the main program binds all at once. The host and every
// datalogger plug-in compile this header, so a definition that differs from the declaration does not
// build.
//
// Every entry point runs in the user-interface thread and reports failure by its result and by rows of
// the shared error log, never by an exception. While the plug-in's abort flag is set, every measurement
// entry point returns false at once; a plug-in created without its copy of the main data module refuses
// every measurement entry point (false).

#include "base/contracts/PluginContract.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

extern "C" {

// One datalogger chain as the plug-in reports it. The caller passes exactly ten, all zero; the plug-in
// fills from the first and leaves the rest; the caller stops at the first name shorter than 2 characters.
struct TDataloggerChain {
    ShortString Name;
    bool FuelPossible;
};
inline constexpr int kDataloggerChainCount = 10;
using TDataloggerChainArray = TDataloggerChain[kDataloggerChainCount];

// Mode of DataLogger_PrepareMeasurement.
enum TPrepareMode : uint8_t {
    pmMeasurement = 0, // a measurement run of the main program
    pmSensorTest = 1,  // the plug-in's own sensor test
    pmPulseCount = 2,  // the automatic pulse count of the set-up
};

// Mode of DataLogger_CheckSensorConnection; any other value is refused.
enum TCheckMode : uint8_t {
    cmFirstCylinder = 0,
    cmOtherBank = 1,    // first cylinder after the run moved to the other bank
    cmNextCylinder = 2, // any other next cylinder
    cmDisconnected = 3, // wait until the sensors are disconnected
};

VENTRIX_PLUGIN_EXPORT void Datalogger_CreateDatamodule(bool WithMainDataModule);
VENTRIX_PLUGIN_EXPORT void Datalogger_FreeDatamodule(bool WithMainDataModule);
VENTRIX_PLUGIN_EXPORT void Datalogger_ShowStatus(const ShortString* Caption, const ShortString* Message);
VENTRIX_PLUGIN_EXPORT bool DataLogger_PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel,
                                                         bool SingleBBox, int32_t BBoxSerialNo,
                                                         int32_t MaxRetries);
VENTRIX_PLUGIN_EXPORT bool DataLogger_Reset();
VENTRIX_PLUGIN_EXPORT bool DataLogger_MeasureRPM(int32_t EngineNo, int32_t MaxRetries);
VENTRIX_PLUGIN_EXPORT bool DataLogger_CheckSensorConnection(int32_t EngineNo, int32_t CylNo, uint8_t Mode,
                                                            bool Fuel);
VENTRIX_PLUGIN_EXPORT bool DataLogger_MeasureCylinder(int32_t EngineNo, int32_t MeasureKey, int32_t CylNo,
                                                      bool Fuel);
VENTRIX_PLUGIN_EXPORT bool DataLogger_FinishMeasurement();
VENTRIX_PLUGIN_EXPORT bool Datalogger_EngineFuelEnabled(const ShortString* Chain,
                                                        const ShortString* EngineType);
VENTRIX_PLUGIN_EXPORT void Datalogger_RunSetup(bool UserConfigOnly);
VENTRIX_PLUGIN_EXPORT void Datalogger_GetDataloggerChainsData(TDataloggerChainArray* Chains);
VENTRIX_PLUGIN_EXPORT void Datalogger_RunSensorTest();
VENTRIX_PLUGIN_EXPORT void Datalogger_RunEngineSpecificSetup();
VENTRIX_PLUGIN_EXPORT void Datalogger_PrintSetupReport(int32_t PrinterIndex, int32_t FirstPageNo);
// Clears the caller's list and adds the base names (no extension) of the plug-in's own tables.
VENTRIX_PLUGIN_EXPORT void Datalogger_GetConfigFiles(const TStringListRef* List);

using TDatalogger_CreateDatamodule = decltype(&Datalogger_CreateDatamodule);
using TDatalogger_FreeDatamodule = decltype(&Datalogger_FreeDatamodule);
using TDatalogger_ShowStatus = decltype(&Datalogger_ShowStatus);
using TDataLogger_PrepareMeasurement = decltype(&DataLogger_PrepareMeasurement);
using TDataLogger_Reset = decltype(&DataLogger_Reset);
using TDataLogger_MeasureRPM = decltype(&DataLogger_MeasureRPM);
using TDataLogger_CheckSensorConnection = decltype(&DataLogger_CheckSensorConnection);
using TDataLogger_MeasureCylinder = decltype(&DataLogger_MeasureCylinder);
using TDataLogger_FinishMeasurement = decltype(&DataLogger_FinishMeasurement);
using TDatalogger_EngineFuelEnabled = decltype(&Datalogger_EngineFuelEnabled);
using TDatalogger_RunSetup = decltype(&Datalogger_RunSetup);
using TDatalogger_GetDataloggerChainsData = decltype(&Datalogger_GetDataloggerChainsData);
using TDatalogger_RunSensorTest = decltype(&Datalogger_RunSensorTest);
using TDatalogger_RunEngineSpecificSetup = decltype(&Datalogger_RunEngineSpecificSetup);
using TDatalogger_PrintSetupReport = decltype(&Datalogger_PrintSetupReport);
using TDatalogger_GetConfigFiles = decltype(&Datalogger_GetConfigFiles);

} // extern "C"

static_assert(sizeof(TDataloggerChain) == 257, "a chain is a short string and a one-byte boolean");
static_assert(offsetof(TDataloggerChain, Name) == 0 && offsetof(TDataloggerChain, FuelPossible) == 256,
              "Name first, FuelPossible right after its 256 bytes");
static_assert(alignof(TDataloggerChain) == 1, "chains are packed back to back");
static_assert(sizeof(TDataloggerChainArray) == 10 * 257, "the caller's array holds exactly ten chains");

namespace ventrix {

// The sixteen export names in the order the host binds them.
inline constexpr const char* kDataloggerEntryPoints[] = {
    "Datalogger_CreateDatamodule",
    "Datalogger_FreeDatamodule",
    "Datalogger_ShowStatus",
    "DataLogger_PrepareMeasurement",
    "DataLogger_Reset",
    "DataLogger_MeasureRPM",
    "DataLogger_CheckSensorConnection",
    "DataLogger_MeasureCylinder",
    "DataLogger_FinishMeasurement",
    "Datalogger_EngineFuelEnabled",
    "Datalogger_RunSetup",
    "Datalogger_GetDataloggerChainsData",
    "Datalogger_RunSensorTest",
    "Datalogger_RunEngineSpecificSetup",
    "Datalogger_PrintSetupReport",
    "Datalogger_GetConfigFiles",
};
static_assert(std::size(kDataloggerEntryPoints) == 16);

// Asked before a measurement run is aborted: from the status window's Abort, and when the main window is
// closed while a run is in progress.
inline constexpr char kAbortMeasurementQuestion[] =
    "Datalogger warning: (0107)\rAre you sure that you want to abort the measurement ?\rData measured up to "
    "this point will be deleted.";

// The chains a caller reads from the array: in order, up to the first name shorter than 2 characters.
inline int usedDataloggerChains(const TDataloggerChainArray& chains) {
    int n = 0;
    while (n < kDataloggerChainCount && chains[n].Name.length >= 2)
        ++n;
    return n;
}

} // namespace ventrix
