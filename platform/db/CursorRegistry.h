#pragma once
// The open cursors of this process by table file, so code that changes a file's structure can tell every
// cursor on it to read its fields again, or close them all.

#include <QList>
#include <QString>

namespace platform::db {

class Table;

// Called by Table when it opens and closes; path is the table file's path.
void registerCursor(Table* table, const QString& path);
void unregisterCursor(Table* table);

// The open cursors on the file at path (any spelling that names the same file).
QList<Table*> cursorsOnFile(const QString& path);
// Every open cursor on the file reads its field list again (after a restructure).
void refreshCursorsOnFile(const QString& path);
// Closes every open cursor on the file.
void closeCursorsOnFile(const QString& path);

} // namespace platform::db
