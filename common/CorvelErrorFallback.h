#pragma once
// Where error-log rows go while ErrLog.DB is not open (no data module yet, mode 0, a failed open, a failed
// append): the file CorvelErrLog.txt in the library's private folder ($TEMP/QVN-<uid>/Corvel/), one JSON
// object per line, and stderr. The rows are moved into ErrLog.DB the next time the data module opens it, so a
// fault reported before the module exists still reaches the log the user sees. A file that reaches
// kFallbackLogMaxBytes is renamed to CorvelErrLog.old.txt (replacing an older one), whose rows stay there.

#include "common/CorvelMisc.h"

#include <QList>
#include <QString>

namespace platform::db {
class Table;
}

namespace corvel {

inline constexpr qint64 kFallbackLogMaxBytes = 2 * 1024 * 1024;

// privateFolder() + "CorvelErrLog.txt"; empty when the private folder cannot be made.
QString fallbackLogPath();

// Writes the row to stderr with the reason, and to the fallback file. Never throws.
void writeFallbackRow(const ErrLogRow& row, const QString& reason);

// The rows waiting in the fallback file, oldest first (lines that cannot be read are skipped and named on
// stderr).
QList<ErrLogRow> readFallbackRows();

// Appends the waiting rows to the open error log and removes them from the file; rows that could not be
// appended stay in the file. Returns the number moved. Never throws.
int moveFallbackRows(platform::db::Table& errLog);

} // namespace corvel
