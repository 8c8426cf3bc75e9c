#pragma once
// Values that the Corvel library and its callers agree on.

#include "shared/errorlog/ErrorSink.h"

#include <cstdint>

namespace corvel {

// The argument of CorvelCreateDM.
enum CorvelDMMode : uint8_t {
    dmModuleOnly = 0,       // the module only, no tables (office mode 2)
    dmErrorLogAndUnits = 1, // also ErrLog.DB and UnitsConfig.DB (first-generation datalogger)
    dmAllTables = 2,        // all ten tables (second-generation datalogger)
};

// The criticality of an error-log row (errBeep, errSimpleBox, errSensorBox, errLogOnly).
using errorlog::errBeep;
using errorlog::ErrCritical;
using errorlog::errLogOnly;
using errorlog::errSensorBox;
using errorlog::errSimpleBox;

// The error log keeps at most this many rows before a new one (the oldest goes first).
inline constexpr int kErrLogMaxRows = 10000;

// Table files of the library's data module.
inline constexpr char kErrLogTable[] = "ErrLog.DB";
inline constexpr char kUnitsConfigTable[] = "UnitsConfig.DB";
inline constexpr char kVarConfigTable[] = "VarConfig.DB";
inline constexpr char kMeanDataTable[] = "MeanData.DB";
inline constexpr char kMeasDataTable[] = "MeasData.DB";
inline constexpr char kCounterConfigTable[] = "CounterConfig.DB";
inline constexpr char kAnalogConfigTable[] = "AnalogConfig.DB";
inline constexpr char kBBoxesTable[] = "B-Boxes.DB";
inline constexpr char kScreenSystemTable[] = "Screen_System.DB";
inline constexpr char kEngineChannelsTable[] = "EngineChannels.DB";

// The database alias of the vessel's data folder.
inline constexpr char kDataAlias[] = "QVN";

// VarConfig.DB VarType values.
inline constexpr char kVarTypeOnLine[] = "On-Line";
inline constexpr char kVarTypeOffLine[] = "Off-Line";
inline constexpr char kVarTypeManualInput[] = "Manual input";
inline constexpr char kVarTypeCalculated[] = "Calculated";

// System screens of ShowSystemScreen.
inline constexpr uint8_t kScreenSystemConstants = 0;
inline constexpr uint8_t kScreenVariableStatus = 1;

} // namespace corvel
