#pragma once
// The shared error log: one ErrLog.DB row per reported fault, and what the user gets besides the row.

#include "base/errorlog/ErrorSink.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform::db {
class Table;
}

namespace corvel {

// One row of ErrLog.DB as it is written.
struct ErrLogRow {
    QString date;         // "dd-mmm-yyyy hh:nn:ss", English month names
    QString unitName;     // the reporting unit ("QVNW_Measure")
    QString functionName; // the reporting routine ("MeasureCylData")
    QString message;
    QString varNames;  // each non-empty name followed by ","
    QString varValues; // the value at the same index, followed by ","
    int criticality = 0;
    bool operator==(const ErrLogRow&) const = default;
};

// "14-Dec-2026 09:05:03": always 20 characters.
QString errLogDate(const QDateTime& at);

// The row for one report; names and values hold the entries 1 to 9 at positions 0 to 8 (missing ones
// count as empty). A value whose name is empty is dropped; names after an empty one still count.
ErrLogRow makeErrLogRow(const QString& unitName, const QString& functionName, const QString& message,
                        const QStringList& names, const QStringList& values, int criticality,
                        const QDateTime& at);

// Appends the row to the open error log, first deleting the oldest row when the log holds more than
// 10000 rows. Raises the table engine's exception on failure.
void appendErrLogRow(platform::db::Table& errLog, const ErrLogRow& row);

// The whole writer behind WriteToErrSystemDB: the row into ErrLog.DB of the data module, or into the
// fallback log when that is not open or the append fails; then the beep or dialog of the criticality.
// Never throws.
void writeErrorLogRow(const QString& unitName, const QString& functionName, const QString& message,
                      const QStringList& names, const QStringList& values, int criticality);

// Shorthand for the library's own rows without variables.
void logLibraryError(const QString& unitName, const QString& functionName, const QString& message,
                     int criticality);

// The library's own error sink for the units below it (the table utility): rows go to writeErrorLogRow
// whole, without the short-string limit of the C boundary.
ventrix::errorlog::ErrorSink& libraryErrorSink();

// Deletes every row of the data module's ErrLog.DB: closes it, empties it and opens it again; an empty
// log is left as it is. Raises when the log is not open or cannot be emptied.
void emptyErrorLog();

} // namespace corvel
