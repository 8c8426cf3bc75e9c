// The variable-value entry points. Each catches everything (common/EntryGuard.h) and tells a failure by its
// result, from which the caller raises its own error.

#include "common/CorvelInterface.h"
#include "common/CorvelVar.h"
#include "common/EntryGuard.h"
#include "platform/rtl/Exception.h"

namespace {

// Throwing instead of returning lets the guard log a null table and return false.
platform::db::Table& callerTable(platform::db::Table* table) {
    if (!table)
        throw platform::Exception(
            QStringLiteral("No table was given: pass the open MeanData.DB or MeasData.DB "
                           "table positioned on the row."));
    return *table;
}

} // namespace

extern "C" {

bool GetValue(platform::db::Table* table, const ShortString* varName, uint8_t mode, ShortString* result) {
    // Preset outside the guard, so a caught exception still leaves "0" in result.
    if (result)
        *result = corvel::toShortString(QStringLiteral("0"));
    // text is copied back even when GetValue returns false, which then carries "0" or the
    // unconverted value.
    return ventrix::guarded("CorvelVar", "GetValue", false, [&] {
        QString text;
        const bool done = corvel::GetValue(callerTable(table), corvel::fromShortString(varName), mode, text);
        if (result)
            *result = corvel::toShortString(text);
        return done;
    });
}

bool SetValue(platform::db::Table* table, const ShortString* varName, uint8_t* status, double value) {
    return ventrix::guarded("CorvelVar", "SetValue", false, [&] {
        // The null check sits inside the guard, so a missing status becomes a logged row and false
        // rather than a dereference.
        if (!status)
            throw platform::Exception(
                QStringLiteral("No status was given: pass the status byte (0 asks for the "
                               "range check)."));
        return corvel::SetValue(callerTable(table), corvel::fromShortString(varName), *status, value);
    });
}

void VarCalc(const ShortString* /*varName*/, const ShortString* /*expression*/) {}

} // extern "C"
