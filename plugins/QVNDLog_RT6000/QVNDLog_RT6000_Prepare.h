#pragma once
// The first steps of a measurement run with the second-generation datalogger (unit QVNW_RT6000): the
// preparation and the engine-speed step with the pulse, supply and engine-box checks.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include <cstdint>

namespace qvnw {
class TDM_QVNW;
}

namespace rt6000 {

bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel, bool SingleBBox, int32_t BBoxSerialNo,
                        int32_t MaxRetries);
bool MeasureRPM(int32_t EngineNo, int32_t MaxRetries);
// What "CNF" tells the portable datalogger: the engine and engine type the copy stands on.
TEngineSetup engineSetup(qvnw::TDM_QVNW& dm);

} // namespace rt6000
