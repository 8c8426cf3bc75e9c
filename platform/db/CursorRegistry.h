#pragma once
// The open cursors of this process by table file, so code that changes a file's structure can tell every
// cursor on it to read its fields again, or close them all.

#include "platform/db/FieldDef.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform::db {

class Table;

// Called by Table when it opens and closes; fileKey is its file's tableFileKey (Connection::fileKey).
void registerCursor(Table* table, const QString& fileKey);
void unregisterCursor(Table* table);

// The open cursors on the file at path (any spelling that names the same file).
QList<Table*> cursorsOnFile(const QString& path);

// Why a change of a file's structure cannot go on because of a cursor on it, and what the user can do.
struct CursorConflict {
    QString problem;
    QString advice;
};
// Before a change of the file's structure: every cursor on it posts its modified edit and cancels an
// unmodified one, as afterwards the edit could not be posted. An edit that cannot be posted stays open and
// is returned as the conflict.
std::optional<CursorConflict> settleEditsOnFile(const QString& path);
// The first open cursor on the file that could not go on with the structure def (it holds a modified edit,
// or its order, range or filter names what def lacks); std::nullopt when every cursor can. Asked before the
// change commits.
std::optional<CursorConflict> cursorConflictOnFile(const QString& path, const TableDef& def);
// Every open cursor on the file reads its field list again (after a restructure). Never raises: a cursor
// that cannot read the file's structure is closed, and the log says why.
void refreshCursorsOnFile(const QString& path) noexcept;
// Closes every open cursor on the file.
void closeCursorsOnFile(const QString& path);

} // namespace platform::db
