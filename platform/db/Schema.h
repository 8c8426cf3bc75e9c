#pragma once
// The structure of table files: create a file from a declared TableDef, read the TableDef back, and the
// whole-file operations (exists, delete, rename, empty).

#include "platform/db/FieldDef.h"
#include "platform/db/TableFile.h"

#include <functional>
#include <optional>

namespace platform::db {

// A table file as a connection reaches it: the connection's own file (schema "main"), or one attached to it,
// so the changes of several files can share one transaction. Every name is qualified with the schema: with
// other files attached, an unqualified name missing in one file would find another's.
class SchemaFile {
public:
    // The connection's own file.
    SchemaFile(Connection& connection); // NOLINT(google-explicit-constructor): any connection is one
    // The file fileName ("MeanData.DB", its SQL table named after it) under schema ("main", "vx1").
    SchemaFile(Connection& connection, const QString& schema, const QString& fileName);

    Connection& connection() const { return connection_; }
    const QString& schema() const { return schema_; }
    const QString& fileName() const { return fileName_; }
    bool isMain() const;
    // An object of the file, quoted and qualified: "vx1"."_vx_fields".
    QString qualified(const QString& name) const;
    // The file's data table, quoted and qualified: "vx1"."MeanData".
    QString table() const;

private:
    Connection& connection_;
    QString schema_;
    QString fileName_;
};

using TableStep = std::function<void(const char* step)>;
// Creates the table file in folder from def (fields in order, primary key, secondary indexes): made whole
// beside it and renamed into place, so no crash leaves a table file without its table. Raises
// EDatabaseError when the file exists already (a blank one is made anew) or the definition is inconsistent
// (a duplicate field, a key or index on an unknown field); nothing is left behind on failure. step, when
// given, hears "create", "metadata" and "indexes" while the file is made, and "place" before it is renamed
// into place (a seam for tests).
void createTable(const QString& folder, const TableDef& def, const TableStep& step = {});

// Why def cannot be a table file's structure, as a phrase ("the field \"rowid\" ... "); empty when it can.
// Refuses what the engine could not use afterwards: names that are no file name in the folder, field
// names SQLite reserves for the row's own id or that an index list cannot carry, duplicates, keys and
// indexes on fields def lacks.
QString tableDefProblem(const TableDef& def);
// The part of it about one field name.
QString fieldNameProblem(const QString& name);

// The structure a table file describes: its stored columns in order with kinds, sizes and rules, its
// primary key and secondary indexes. name is the file's name. Files without our metadata are described
// from their declared SQL types (see README.md).
TableDef readTableDef(const SchemaFile& file);
// The same for a file whose SQL table is still named after fileName (a file being renamed).
TableDef readTableDef(Connection& connection, const QString& fileName);
TableDef readTableDef(const QString& folder, const QString& tableName);
// The structure the metadata of the connection's file declares, read without its data table (which may be
// gone); std::nullopt when the metadata lists no field.
std::optional<TableDef> readDeclaredTableDef(Connection& connection);

bool tableExists(const QString& folder, const QString& tableName);
// True when the table file exists and holds nothing at all (no bytes, or a database without any table): what
// a creation that was cut off leaves behind. createTable makes such a file anew.
bool tableFileIsBlank(const QString& folder, const QString& tableName);
// Deletes the file. Raises EDatabaseError when the table is open in this process or cannot be deleted.
void deleteTable(const QString& folder, const QString& tableName);
// Renames the file and its SQL table. Raises EDatabaseError when the table is open, missing, or a table
// of the new name exists.
void renameTable(const QString& folder, const QString& oldName, const QString& newName);
// Deletes every row; the structure stays.
void emptyTable(const QString& folder, const QString& tableName);

// Building blocks for code that changes a structure in place (restructure, rebuild).
QString primaryIndexSqlName(const QString& baseName);
// The primary index over the key fields.
IndexDef primaryIndexDef(const QStringList& keyFields);
// def with the name of the connection's file and without lookup fields: what the file stores.
TableDef storedDef(const Connection& connection, const TableDef& def);
// Creates, inside the caller's transaction, the data table of def named after the connection's file, its
// metadata and its indexes. step, when given, hears "create", "metadata" and "indexes" before each part.
// A unique index the rows break raises EKeyViolation.
void createTableObjects(Connection& connection, const TableDef& def, const TableStep& step = {});
// Creates one index of def (index.primary: the primary index) in the file; a unique index the rows break
// raises EKeyViolation.
void createIndex(const SchemaFile& file, const TableDef& def, const IndexDef& index);
// Creates the primary and secondary indexes of def in the file.
void createIndexes(const SchemaFile& file, const TableDef& def);
// CREATE [UNIQUE] INDEX statement of an index (index.primary: the primary index) of table def; schema, when
// given, names the attached file it goes into.
QString createIndexSql(const TableDef& def, const IndexDef& index, const QString& schema = {});
// Creates the file's metadata tables when missing and replaces their rows with def's description.
void writeMetadata(const SchemaFile& file, const TableDef& def);
// The column definition text of a field in CREATE TABLE or ALTER TABLE ADD: "\"Name\" TEXT".
QString columnSql(const FieldDef& field);
// The column definitions of def's stored fields in CREATE TABLE: "\"A\" TEXT, \"B\" REAL".
QString columnsSql(const TableDef& def);

} // namespace platform::db
