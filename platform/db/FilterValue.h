#pragma once
// One comparison of a filter: a field, an operator and a value as written, turned into SQL with the
// value converted to the column's storage and bound as a parameter.

#include "platform/db/Filter.h"

namespace platform::db {

struct FilterValue {
    QString text;        // without quotes
    bool quoted = false; // written between quotes
};

// Appends the parameters it uses to params and returns the SQL condition. Throws EFilterError with the
// problem only (the caller adds the position).
QString compileComparison(const FilterColumn& column, const QString& op, const FilterValue& value,
                          QVariantList& params);

} // namespace platform::db
