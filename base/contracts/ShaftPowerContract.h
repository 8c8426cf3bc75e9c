#pragma once
// The contract of a shaft-power plug-in: five entry points, exported under exactly these names. The host
// loads the plug-in for one use and binds the entry point it needs; the host and every shaft-power
// plug-in compile this header.
//
// No exception leaves an entry point. The one fault that must reach the caller, a source that cannot be
// opened when sampling starts, comes back from SP_StartMeasure as a status with its text; the host raises
// its own error from it.

#include "base/contracts/PluginContract.h"

#include <cstdint>
#include <iterator>

extern "C" {

// Result of SP_StartMeasure.
enum TSPStatus : int32_t {
    spOk = 0,    // returned normally: sampling runs, or there was nothing to start (no settings row)
    spFault = 1, // the source could not be opened; Fault holds the reason; SP_StopMeasure is not owed
};

// Fault may be null; it is written only when the result is spFault.
VENTRIX_PLUGIN_EXPORT int32_t SP_StartMeasure(const ShortString* EngineName, ShortString* Fault);
VENTRIX_PLUGIN_EXPORT void SP_StopMeasure(const ShortString* EngineName, double* ShaftPower,
                                          double* ShaftSpeed);
VENTRIX_PLUGIN_EXPORT void SP_RunSetup(const ShortString* EngineName);
VENTRIX_PLUGIN_EXPORT void SP_RunTest(const ShortString* EngineName);
VENTRIX_PLUGIN_EXPORT void SP_NotifyEngineChange(const ShortString* OldName, const ShortString* NewName,
                                                 bool Delete);

using TSP_StartMeasure = decltype(&SP_StartMeasure);
using TSP_StopMeasure = decltype(&SP_StopMeasure);
using TSP_RunSetup = decltype(&SP_RunSetup);
using TSP_RunTest = decltype(&SP_RunTest);
using TSP_NotifyEngineChange = decltype(&SP_NotifyEngineChange);

} // extern "C"

static_assert(sizeof(TSPStatus) == 4, "the status crosses as a 32-bit integer");

namespace ventrix {

inline constexpr const char* kShaftPowerEntryPoints[] = {
    "SP_StartMeasure", "SP_StopMeasure", "SP_RunSetup", "SP_RunTest", "SP_NotifyEngineChange",
};
static_assert(std::size(kShaftPowerEntryPoints) == 5);

} // namespace ventrix
