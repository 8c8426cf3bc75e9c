#pragma once
// The declaring functions of the table files, one per file (grouped by area in the .cpp files here).

#include "platform/db/FieldDef.h"

#include <QList>

namespace schema {

// Every declared table; the registry indexes them by file name.
QList<platform::db::TableDef> allDeclaredTables();

} // namespace schema
