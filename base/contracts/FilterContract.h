#pragma once
// The contract of the pressure-curve filter plug-in "QVNFilter": four entry points, exported under exactly
// these names. The host loads the library for one call and frees it afterwards; the host and the plug-in
// compile this header.
//
// No exception leaves an entry point. Filtering a cylinder gives a status and, on failure, why: the host
// raises its own error from it, so a curve the filter did not write is never used as if it had.

#include "base/contracts/PluginContract.h"

#include <cstdint>
#include <iterator>

extern "C" {

// Result of Filter_FilterCylinder.
enum TFilterStatus : int32_t {
    flOk = 0,    // CylinderRAWFilter of the row holds the filtered curve
    flFault = 1, // nothing was written; Fault holds the reason
};

// Fault may be null; it is written only when the result is flFault.
VENTRIX_PLUGIN_EXPORT int32_t Filter_FilterCylinder(int32_t MeasureKey, int32_t CylinderNo,
                                                    ShortString* Fault);
VENTRIX_PLUGIN_EXPORT void Filter_RunSetup(const ShortString* EngineTypeName);
VENTRIX_PLUGIN_EXPORT void Filter_FilterMeasurement(int32_t Unused);
VENTRIX_PLUGIN_EXPORT void RunFilter(int32_t Unused1, int32_t Unused2, int32_t Unused3);

using TFilter_FilterCylinder = decltype(&Filter_FilterCylinder);
using TFilter_RunSetup = decltype(&Filter_RunSetup);
using TFilter_FilterMeasurement = decltype(&Filter_FilterMeasurement);
using TRunFilter = decltype(&RunFilter);

} // extern "C"

static_assert(sizeof(TFilterStatus) == 4, "the status crosses as a 32-bit integer");

namespace ventrix {

inline constexpr const char* kFilterEntryPoints[] = {
    "Filter_FilterCylinder",
    "Filter_RunSetup",
    "Filter_FilterMeasurement",
    "RunFilter",
};
static_assert(std::size(kFilterEntryPoints) == 4);

// The file name the host loads.
inline constexpr char kFilterLibrary[] = "QVNFilter.DLL";

} // namespace ventrix
