#pragma once
// Shared pieces of verify and rebuild: a first look at a file before the engine opens it, and how
// SQLite's errors are told apart (damage, lock, other).

#include "platform/db/FieldDef.h"
#include "platform/db/TableFile.h"

namespace platform::db::repair {

enum class FileState {
    Readable,     // an SQLite file whose table list can be read
    Busy,         // another program holds it locked
    NotADatabase, // not an SQLite file at all
    Damaged,      // an SQLite file whose table list cannot be read
    Unreadable,   // missing, no permission, disk error
};

struct FileLook {
    FileState state = FileState::Readable;
    QString detail; // what was found, for the problem text
    // The size the header gives the file (pages times page size); larger than the file when it was cut off.
    qint64 declaredSize = 0;
};

// Looks at the header and the table list of the file; rolls back a hot journal left by a crash.
FileLook lookAtFile(const QString& path, int busyWaitMs);

// True when the connection's file has a table of that name (letter case ignored).
bool hasTable(Connection& connection, const QString& name);

// Values that are not what their field stores (a text in a number field, a text longer than its alpha
// field, a date that is no date): one problem line per field that has any, in one pass over the rows.
QStringList valuesThatDoNotFit(Connection& connection, const TableDef& def);

// SQLite result codes of an engine error.
bool isDamage(const EDatabaseError& e); // corrupt, not a database, format, read error
bool isBusy(const EDatabaseError& e);   // busy or locked

} // namespace platform::db::repair
