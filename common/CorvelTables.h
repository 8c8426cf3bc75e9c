#pragma once
// The columns the data module's ActivateTable adds to an older file (the rest of activation is
// ventrix::tableactivation::activateTable).

#include "platform/db/FieldDef.h"

#include <QStringList>

namespace platform::db {
class Table;
}

namespace corvel {

// Whether a declared column is added to a file that lacks it (an auto-increment column is not).
bool isAddableColumn(const platform::db::FieldDef& field);

// Adds every declared column of the (closed) table that its file lacks, lookup columns included (stored as
// plain columns of their kind and size). Returns the names added.
QStringList addMissingColumns(platform::db::Table& table);

} // namespace corvel
