#pragma once
// The structure work every ActivateTable shares: the declaration a missing table is created from, the
// indexes an older file lacks, what a failed open means, and the one rebuild-and-retry of a failed open.

#include "platform/db/FieldDef.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace platform::db {
class Table;
}

namespace tableactivation {

// The registry's declaration of the table, with the primary key and secondary index the caller opens it
// with added when the declaration lacks them. Raises EDatabaseError when the registry declares no such
// table.
platform::db::TableDef declarationToCreate(const QString& tableName, const QStringList& primaryKey,
                                           const std::optional<platform::db::IndexDef>& secondary);

// Adds to the table file the primary index (when primaryKey is given and the file has none) and the
// secondary index (when the file has no index of its name). True when it added one.
bool addMissingIndexes(const QString& folder, const QString& tableName, const QStringList& primaryKey,
                       const std::optional<platform::db::IndexDef>& secondary);

// Why a table did not open.
enum class OpenFailure {
    Busy,    // another user holds it locked: try again, never rebuild
    Access,  // the file cannot be read or written (rights, disk): a rebuild cannot help
    Damaged, // anything else: the file is not what it should be, a rebuild may mend it
};
OpenFailure classifyOpenFailure(const std::exception& error);

// Writes the error-log rows of a table that stays closed; reason is the last failure's message.
using NotActivatedReport = std::function<void(const platform::db::Table& table, const QString& reason)>;

// Runs one step of table activation (typically the open). A file another program holds locked is tried
// again after a pause of a second; a damaged one is rebuilt with the window shown (once per activation:
// rebuilt tells) and the step run again; one that cannot be read (rights, disk) is not rebuilt. A step that
// still fails is reported and gives false: the table stays closed. When it fails although the table was
// rebuilt, an error box also tells the user the table, the reason, what the rebuild kept and where the old
// file is.
bool activationStep(platform::db::Table& table, bool& rebuilt, const std::function<void()>& step,
                    const NotActivatedReport& report);

} // namespace tableactivation
