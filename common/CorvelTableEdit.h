#pragma once
// Reading and changing a row of the library's tables.

#include "platform/db/Table.h"
#include "platform/rtl/Exception.h"

namespace corvel {

// A number field's value; 0 for a blank.
inline double floatOrZero(const platform::db::Table& table, const char* name) {
    const platform::db::Field& field = table.FieldByName(QString::fromLatin1(name));
    return field.IsNull() ? 0.0 : field.AsFloat();
}

// Writes the changes to the current row and posts them; the edit does not stay open when that fails.
template <typename Change> void postChange(platform::db::Table& table, Change change) {
    table.Edit();
    try {
        change();
        if (!table.Post())
            throw platform::Exception(
                QStringLiteral("The change to %1 was not posted (the post was aborted).")
                    .arg(table.TableName()));
    } catch (...) {
        table.Cancel();
        throw;
    }
}

} // namespace corvel
