#pragma once
// Reading and changing a row of the library's tables.

#include "platform/db/Table.h"

namespace corvel {

// A number field's value; 0 for a blank.
inline double floatOrZero(const platform::db::Table& table, const char* name) {
    const platform::db::Field& field = table.FieldByName(QString::fromLatin1(name));
    return field.IsNull() ? 0.0 : field.AsFloat();
}

} // namespace corvel
