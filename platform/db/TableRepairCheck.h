#pragma once
// Shared pieces of verify and rebuild: a first look at a file before the engine opens it, and how
// SQLite's errors are told apart (damage, lock, other).

#include "platform/db/FieldDef.h"
#include "platform/db/TableFile.h"

#include <optional>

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

// What the 100-byte header of a table file says about it; readable even when the rest is damaged.
struct FileHeader {
    int pageSize = 0;
    qint64 declaredSize = 0;  // pages times page size when the page count is valid, else 0
    quint32 schemaCookie = 0; // changes with every change of the structure
    int textEncoding = 0;     // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
};
// The header of the file at path; nullopt when it is no regular file or does not start with one.
std::optional<FileHeader> readFileHeader(const QString& path);

// True when the connection's file has a table of that name (letter case ignored).
bool hasTable(Connection& connection, const QString& name);

// The SQL objects of the connection's file that the program never makes in a table file, one text each
// ("the trigger \"Wipe\"", "the view \"Ships\"", "the table \"Extra\"", "the virtual table \"Words\""):
// a table file holds its data table, that table's indexes and the two metadata tables, nothing else.
QStringList foreignSchemaObjects(Connection& connection);

// Values that are not what their field stores (a text in a number field, a text longer than its alpha
// field, a date that is no date): one problem line per field that has any, in one pass over the rows.
QStringList valuesThatDoNotFit(Connection& connection, const TableDef& def);

// Lets a termination request (platform::os::terminationRequested) interrupt the connection's statements for
// its lifetime: they fail with SQLITE_INTERRUPT.
class InterruptOnTermination {
public:
    explicit InterruptOnTermination(sqlite3* db);
    ~InterruptOnTermination();
    InterruptOnTermination(const InterruptOnTermination&) = delete;
    InterruptOnTermination& operator=(const InterruptOnTermination&) = delete;

private:
    sqlite3* db_;
};

// SQLite result codes of an engine error.
bool isDamage(const EDatabaseError& e); // corrupt, not a database, format, read error
bool isBusy(const EDatabaseError& e);   // busy or locked

} // namespace platform::db::repair
