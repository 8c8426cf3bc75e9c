#pragma once
// The structure work every ActivateTable shares: the declaration a missing table is created from, the
// indexes an older file lacks, what a failed open means, and the one rebuild-and-retry of a failed open.

#include "base/errorlog/ErrorSink.h"
#include "platform/db/FieldDef.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace platform::db {
class Table;
}

namespace ventrix::tableactivation {

// The secondary index a table is opened with (fields separated by ";"); none when name is empty.
std::optional<platform::db::IndexDef> secondaryIndex(const QString& name, const QString& fields, bool unique,
                                                     bool descending, bool caseInsensitive);

// The registry's declaration of the table, with the primary key and secondary index the caller opens it
// with added when the declaration lacks them, and the registry's query indexes. Raises EDatabaseError when
// the registry declares no such table.
platform::db::TableDef declarationToCreate(const QString& tableName, const QStringList& primaryKey,
                                           const std::optional<platform::db::IndexDef>& secondary);

// Adds to the table file the primary index (when primaryKey is given and the file has none) and the
// secondary index (when the file has no index of its name). True when it added one.
bool addMissingIndexes(const QString& folder, const QString& tableName, const QStringList& primaryKey,
                       const std::optional<platform::db::IndexDef>& secondary);

// Adds to the table file the registry's query indexes (queryIndexes) it lacks and whose fields it has, each
// by CREATE INDEX in a transaction of its own, without a rebuild: a rebuild of a vessel's measurement
// tables would copy every curve. Returns the names added.
QStringList addQueryIndexes(const QString& folder, const QString& tableName);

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

// The two error-log rows of a table that stays closed (the reason, then "Could not activate the ...
// database table."), of criticality errBeep, under the unit given and the routine "ActivateTable". A null
// sink: the sink installed for the table utility (else stderr).
NotActivatedReport notActivatedReport(const QString& unit, ventrix::errorlog::ErrorSink* log);

// What one deliverable's ActivateTable does its own way.
struct ActivationOptions {
    QString unit;                                // named in the rows of a table that stays closed
    ventrix::errorlog::ErrorSink* log = nullptr; // where those rows go (see notActivatedReport)
    // A missing file that is not created: reported as a table that stays closed (true), or the table is
    // left closed without a row (false).
    bool reportMissingFile = true;
    // Adds the declared columns an older file lacks; empty: none are added. Not called for a file just
    // created.
    std::function<void(platform::db::Table& table)> addColumns;
    // True: the columns are added within the structure step, so a failure counts as any failure of the
    // file (a damaged file is rebuilt and tried again); false: after it, and a failure raises.
    bool columnsInStructureStep = false;
};

// ActivateTable: closes the table, creates a missing file from the registry's declaration (when create),
// adds the primary and secondary index an older file lacks (a new index is built by a silent rebuild,
// which also checks the rows), the columns options.addColumns adds and the registry's further indexes
// (addQueryIndexes; one that cannot be made is a row of the error log and the table opens without it),
// then opens it; each step as activationStep runs it. True when the table is open.
bool activateTable(platform::db::Table& table, const QStringList& primaryKey,
                   const std::optional<platform::db::IndexDef>& secondary, bool create,
                   const ActivationOptions& options);

} // namespace ventrix::tableactivation
