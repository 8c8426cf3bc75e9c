// The unit-conversion entry points. Each catches everything (common/EntryGuard.h); where a value has no
// result the caller gets 0 and, when it asks, ok false.

#include "common/CorvelInterface.h"
#include "common/CorvelUnit.h"
#include "common/EntryGuard.h"

#include <optional>

namespace {

// 0 for no result; ok tells which.
double reported(const std::optional<double>& result, bool* ok) {
    // Checked because the caller may pass null when it does not want the flag.
    if (ok)
        *ok = result.has_value();
    return result.value_or(0.0);
}

// ok is cleared before the work runs, so an exception caught by guarded leaves it false while the
// result is the failure value 0.0.
template <typename Work> double conversion(const char* routine, bool* ok, Work work) noexcept {
    if (ok)
        *ok = false;
    // reported runs inside the guard, so ok becomes true only when the work returned without
    // raising.
    return ventrix::guarded("CorvelUnit", routine, 0.0, [&] { return reported(work(), ok); });
}

} // namespace

extern "C" {

double ConvertToSI(const ShortString* unitName, double value, bool* ok) {
    return conversion("ConvertToSI", ok,
                      [&] { return corvel::ConvertToSI(corvel::fromShortString(unitName), value); });
}

double ConvertFromSI(const ShortString* unitName, double value, bool* ok) {
    return conversion("ConvertFromSI", ok,
                      [&] { return corvel::ConvertFromSI(corvel::fromShortString(unitName), value); });
}

// The record arrives by value, so no table is read and the data module does not need to exist.
double FastConvertToSI(TUnitConvertInfo info, double value, bool* ok) {
    return conversion("FastConvertToSI", ok,
                      [&] { return corvel::convertToSIReporting(info, value, "FastConvertToSI"); });
}

double FastConvertFromSI(TUnitConvertInfo info, double value, bool* ok) {
    // fromSI always yields a number, so ok is false here only after an exception, such as a
    // checked-arithmetic failure.
    return conversion("FastConvertFromSI", ok,
                      [&] { return std::optional<double>(corvel::fromSI(info, value)); });
}

bool SetFastUnitConvertInfo(const ShortString* unitName, TUnitConvertInfo* info) {
    // The identity record is written first, so an unknown unit, an exception or a null name still
    // leaves the caller a usable record.
    if (info)
        *info = corvel::kUnchangedConversion;
    return ventrix::guarded("CorvelUnit", "SetFastUnitConvertInfo", false, [&] {
        const std::optional<TUnitConvertInfo> found =
            corvel::unitConvertInfo(corvel::fromShortString(unitName));
        // Only a found unit overwrites the identity record; a null info still gets the true or
        // false answer.
        if (info && found)
            *info = *found;
        return found.has_value();
    });
}

bool GetUnitInfo(const ShortString* unitName) {
    return ventrix::guarded("CorvelUnit", "GetUnitInfo", false,
                            [&] { return corvel::GetUnitInfo(corvel::fromShortString(unitName)); });
}

} // extern "C"
