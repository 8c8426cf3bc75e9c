#include "platform/db/CursorRegistry.h"

#include "platform/db/Table.h"

#include <QGlobalStatic>
#include <QHash>
#include <QMutex>

namespace platform::db {

namespace {

// A global: a cursor destroyed at process exit after it finds it gone and has nothing to undo.
struct CursorMap {
    QMutex mutex;
    QHash<Table*, QString> map;
};
Q_GLOBAL_STATIC(CursorMap, cursors)

// A snapshot, so a cursor may close itself (and unregister) while we walk the list.
QList<Table*> snapshot(const QString& path) {
    const QString key = tableFileKey(path);
    QList<Table*> out;
    if (cursors.isDestroyed())
        return out;
    QMutexLocker lock(&cursors->mutex);
    for (auto it = cursors->map.cbegin(); it != cursors->map.cend(); ++it)
        if (it.value() == key)
            out.append(it.key());
    return out;
}

} // namespace

void registerCursor(Table* table, const QString& path) {
    const QString key = tableFileKey(path);
    QMutexLocker lock(&cursors->mutex);
    cursors->map.insert(table, key);
}

void unregisterCursor(Table* table) {
    if (cursors.isDestroyed())
        return;
    QMutexLocker lock(&cursors->mutex);
    cursors->map.remove(table);
}

QList<Table*> cursorsOnFile(const QString& path) {
    return snapshot(path);
}

void refreshCursorsOnFile(const QString& path) {
    for (Table* t : snapshot(path))
        t->RefreshFieldDefs();
}

void closeCursorsOnFile(const QString& path) {
    for (Table* t : snapshot(path))
        t->Close();
}

} // namespace platform::db
