#pragma once
// One declaration per table file: every deliverable creates a missing table from here, so two
// definitions of one table can never differ.

#include "platform/db/FieldDef.h"

#include <QStringList>

namespace schema {

// The declared structure of a table file by its name ("MeanData.DB", "ShipList"; letter case ignored,
// ".DB" assumed when the name has none); nullptr when the system declares no such table.
const platform::db::TableDef* declaredTable(const QString& tableName);

// The file names of every declared table.
QStringList declaredTableNames();

} // namespace schema
