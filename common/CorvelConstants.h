#pragma once
// Values that the Corvel library and its callers agree on.

#include "base/errorlog/ErrorSink.h"

#include <cstdint>

namespace corvel {

// The argument of CorvelCreateDM.
enum CorvelDMMode : uint8_t {
    dmModuleOnly = 0,       // the module and an existing ErrLog.DB, nothing created (office mode 2)
    dmErrorLogAndUnits = 1, // also ErrLog.DB and UnitsConfig.DB (first-generation datalogger)
    dmAllTables = 2,        // all ten tables (second-generation datalogger)
};

// The criticality of an error-log row, as the library's callers name it.
using ErrCritical = ventrix::errorlog::ErrCritical;
inline constexpr ErrCritical errBeep = ventrix::errorlog::errBeep;
inline constexpr ErrCritical errSimpleBox = ventrix::errorlog::errSimpleBox;
inline constexpr ErrCritical errSensorBox = ventrix::errorlog::errSensorBox;
inline constexpr ErrCritical errLogOnly = ventrix::errorlog::errLogOnly;

// The error log keeps at most this many rows before a new one (the oldest goes first).
inline constexpr int kErrLogMaxRows = 10000;

// VarConfig.DB VarType values.
inline constexpr char kVarTypeOnLine[] = "On-Line";
inline constexpr char kVarTypeOffLine[] = "Off-Line";
inline constexpr char kVarTypeManualInput[] = "Manual input";
inline constexpr char kVarTypeCalculated[] = "Calculated";

// System screens of ShowSystemScreen.
inline constexpr uint8_t kScreenSystemConstants = 0;
inline constexpr uint8_t kScreenVariableStatus = 1;

} // namespace corvel
