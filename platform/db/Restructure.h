#pragma once
// Changing the structure of a table file at run time: columns, indexes, whole tables.
//
// Every change runs in one transaction on the file and changes the metadata tables together with the data
// table; a failure leaves the file exactly as it was. Changes SQLite cannot make in place (dropping an
// indexed or key column, changing the primary key) build the table anew beside the old one, copy the rows
// (with their rowids, so bookmarks stay valid), drop the old table and rename the new one, all inside the
// same transaction. A change that an open cursor of this process could not go on with (its order, range or
// filter names what the change takes away, its pending edit cannot be posted) is refused before anything
// changes; once committed, every open cursor on the file reads its field list again and the change is
// never reported as failed.

#include "platform/db/FieldDef.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QStringList>
#include <functional>

namespace platform::db {

// Adds a column at the end of the table; existing rows hold blanks in it.
void addColumn(const QString& folder, const QString& tableName, const FieldDef& field);
// Drops a column; indexes lose the column, and an index left without fields is dropped.
void dropColumn(const QString& folder, const QString& tableName, const QString& column);
// Renames a column; its indexes and rules follow it.
void renameColumn(const QString& folder, const QString& tableName, const QString& oldName,
                  const QString& newName);
// Adds the column newName, of the kind and rules of source, holding source's values.
void copyColumn(const QString& folder, const QString& tableName, const QString& source,
                const QString& newName);
// Adds an index: index.primary sets (or replaces) the primary key, else a secondary index of that name.
void addIndex(const QString& folder, const QString& tableName, const IndexDef& index);
// Drops the secondary index of that name, or the primary index when indexName is empty.
void dropIndex(const QString& folder, const QString& tableName, const QString& indexName);
// What a restructure did to the stored values.
struct RestructureResult {
    // Rows where a value changed: cut to a shorter size, rounded, or blanked because the new kind cannot
    // hold it (a text that is not a number in a number field).
    qint64 changedRows = 0;
    // One line per field whose values changed, saying how and how many, for the caller's log.
    QStringList changes;
};

// Gives the table def's structure, keeping the values of every column whose name stays. A value whose
// field changes its kind or size is converted as entering it into the new field would convert it:
// cut to the new size, rounded to a whole number, or blank when the new kind cannot hold it.
RestructureResult restructureTable(const QString& folder, const QString& tableName, const TableDef& def);
// Creates the table def.name in folder from def; an existing table of that name is replaced (its rows go).
void createOrReplaceTable(const QString& folder, const TableDef& def);

// dropColumn and renameColumn inside the caller's transaction, on a file its connection reaches (its own or
// an attached one), so a column can change together with other files (MultiTableTransaction). The caller
// settles the cursors on the file before and after, as the changes above do.
void dropColumnIn(const SchemaFile& file, const QString& column);
void renameColumnIn(const SchemaFile& file, const QString& oldName, const QString& newName);

// Building blocks for code that defines a table inside its own transaction on connection (batch move,
// rebuild): createTableObjects (Schema.h), its steps reported to the restructure step hook.
void defineTable(Connection& connection, const TableDef& def);
// Drops the data table (with its indexes) and the metadata tables of the connection's file.
void dropTableObjects(Connection& connection);

// For tests: called with the name of each step of a change ("create", "copy", "drop", "rename", "indexes",
// "metadata", ...); an exception from the hook aborts the change. An empty hook removes it.
using RestructureStepHook = std::function<void(const QString& step)>;
void setRestructureStepHook(RestructureStepHook hook);

} // namespace platform::db
