#pragma once
// One declaration per table file: every deliverable creates a missing table from here, so two
// definitions of one table can never differ.

#include "platform/db/FieldDef.h"

#include <QStringList>

namespace ventrix::schema {

// The declared structure of a table file by its name ("MeanData.DB", "ShipList"; letter case ignored,
// ".DB" assumed when the name has none); nullptr when the system declares no such table.
const platform::db::TableDef* declaredTable(const QString& tableName);

// The file names of every declared table.
QStringList declaredTableNames();

// MeanData.DB and MeasData.DB: besides their declared fields they carry the variable columns, which follow
// VarConfig.DB, so only their late columns are ever added to an existing file of an older layout.
bool isMeasurementDataTable(const QString& tableName);

// The declared fields added to an older MeanData.DB or MeasData.DB, each to whichever of the two declares it.
const QStringList& lateColumns();
// True when field is a late column that tableName declares (letter case ignored).
bool isLateColumn(const QString& tableName, const QString& field);

// The program's own indexes of a table beyond its documented layout: they make its queries fast and change
// nothing a cursor sees. Activation adds those a file lacks (TableActivation.h); empty for other tables.
QList<platform::db::IndexDef> queryIndexes(const QString& tableName);

} // namespace ventrix::schema
