#pragma once
// The measurement entry points of the first-generation datalogger.
// Each runs inside the plug-in's life (life().step), which refuses it without the copy of the main data
// module and keeps the abort flag's rule.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_StatusControl.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace rt40 {

// ---- the steps: each runs by the abort flag's rule of the plug-in's life ----
bool PrepareMeasurement(int32_t EngineNo, uint8_t Mode, bool Fuel);
bool Reset();
bool MeasureRPM(int32_t EngineNo);
bool CheckSensorConnection(int32_t CylNo, uint8_t Mode, bool Fuel);
bool MeasureCylinder(int32_t MeasureKey, int32_t CylNo, bool Fuel);
bool FinishMeasurement();

} // namespace rt40
