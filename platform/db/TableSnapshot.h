#pragma once
// A copy of a table file as it stands committed, taken through SQLite's backup API: a copy of the bytes
// could catch another cursor or process in the middle of a post.

#include <QString>

namespace platform::db {

// Writes the committed content of the table file source to destination (replaced when it exists). Raises
// EDatabaseError naming the file when source is no table file or either side cannot be used.
void snapshotTableFile(const QString& source, const QString& destination, int busyWaitMs = 5000);

// The file starts as a table file does.
bool isTableFile(const QString& path);

} // namespace platform::db
