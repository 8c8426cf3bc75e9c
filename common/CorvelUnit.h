#pragma once
// CorvelUnit: values between SI and the units of UnitsConfig.DB. The conversions by name look the unit up
// in the data module's Tab_Units; the fast ones use a record prepared once.

#include "common/CorvelInterface.h"

#include <QString>
#include <optional>

namespace corvel {

// Only this many characters of a unit name count.
inline constexpr int kUnitNameMax = 10;

// The record that converts without change.
inline constexpr TUnitConvertInfo kUnchangedConversion{1.0, 0.0, 0.0};

// The name as it is looked up: its first 10 characters.
QString unitKey(const QString& unitName);

// The conversions themselves. toSI gives nothing when the factor it needs is 0.
std::optional<double> toSI(const TUnitConvertInfo& info, double value);
double fromSI(const TUnitConvertInfo& info, double value);

// Finds the unit in Tab_Units (which then stands on its row). An empty name gives false without a row;
// an unknown one writes a row of criticality 1 (the simple error box). Raises when the data module or
// UnitsConfig.DB is not there.
bool GetUnitInfo(const QString& unitName);

// The unit's factors; nothing for an unknown unit (with its row), the unchanged record for an empty name.
std::optional<TUnitConvertInfo> unitConvertInfo(const QString& unitName);

// Value in the unit to SI and back by the unit's name; nothing when there is no result (unknown unit,
// or a zero FactorPos for toSI: a row of criticality 1 names routine). An empty name converts unchanged.
std::optional<double> ConvertToSI(const QString& unitName, double value);
std::optional<double> ConvertFromSI(const QString& unitName, double value);

// toSI with the row for a zero FactorPos naming routine ("ConvertToSI", "FastConvertToSI").
std::optional<double> convertToSIReporting(const TUnitConvertInfo& info, double value, const char* routine);

} // namespace corvel
