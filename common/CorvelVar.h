#pragma once
// CorvelVar: a variable's value on the caller's data-set row, read as text or stored after the range check.
// The caller's cursor (MeanData.DB or MeasData.DB) names the row; the library reads and writes it through
// its own cursor on the same file.

#include <QString>
#include <cstdint>

namespace platform::db {
class Table;
}

namespace corvel {

enum VarValueMode : uint8_t {
    varModeSI = 0,   // the stored SI value
    varModeInst = 1, // in the variable's InstUnit
};

// DataStatus after a store: 0 accepted, 2 outside InstMin..InstMax; another status is the caller's.
inline constexpr uint8_t kVarStatusAccepted = 0;
inline constexpr uint8_t kVarStatusOutOfRange = 2;

// The number format for a count of decimals: "0", "0.0", "0.00", ..
QString varNumberFormat(int decimals);

// Whether an SI value lies outside the range; both limits 0 means no range.
bool outsideRange(double value, double instMin, double instMax);

// GetValue: text is the value formatted with the variable's decimals, or "0" when the value cannot be read.
// False when the text is not the value: another mode, a failed unit conversion, or one of the logged
// failures (unknown variable or column, the caller's row not found). Raises on a database failure.
bool GetValue(platform::db::Table& caller, const QString& varName, uint8_t mode, QString& text);

// SetValue: status 0 asks for the range check and comes back 2 when the value lies outside; the status
// goes to DataStatus and the value to the column only when the status is 0. False, nothing written, for
// the logged failures. Raises on a database failure.
bool SetValue(platform::db::Table& caller, const QString& varName, uint8_t& status, double value);

} // namespace corvel
