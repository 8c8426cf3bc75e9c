#pragma once
// The structure work of the data module's ActivateTable: the declaration a missing table is created
// from, the indexes and columns an older file lacks, and what a failed open means.

#include "platform/db/FieldDef.h"
#include "platform/db/Session.h"
#include "shared/tableactivation/TableActivation.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace platform::db {
class Table;
}

namespace corvel {

// The structure steps every ActivateTable shares.
using tableactivation::addMissingIndexes;
using tableactivation::classifyOpenFailure;
using tableactivation::declarationToCreate;
using tableactivation::OpenFailure;

// Whether a declared column is added to a file that lacks it (an auto-increment column is not).
bool isAddableColumn(const platform::db::FieldDef& field);

// Adds every declared column of the (closed) table that its file lacks, lookup columns included (stored as
// plain columns of their kind and size). Returns the names added.
QStringList addMissingColumns(platform::db::Table& table);

// Runs one step of table activation on a table file. A file another program holds locked is tried again
// after a pause of a second; a damaged one is rebuilt with the window shown (once per activation: rebuilt
// tells) and the step run again; one that cannot be read (rights, disk) is not rebuilt. A step that still
// fails writes two error-log rows (the reason, then "Could not activate the ... database table.") and
// gives false: the table stays closed.
bool activationStep(platform::db::Table& table, bool& rebuilt, const std::function<void()>& step);

} // namespace corvel
