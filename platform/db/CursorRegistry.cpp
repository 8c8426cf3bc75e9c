#include "platform/db/CursorRegistry.h"

#include "platform/db/Table.h"

#include <QHash>
#include <QMutex>

namespace platform::db {

namespace {

QMutex mutex;
QHash<Table*, QString>& cursors() {
    static QHash<Table*, QString> map;
    return map;
}

// A snapshot, so a cursor may close itself (and unregister) while we walk the list.
QList<Table*> snapshot(const QString& path) {
    const QString key = tableFileKey(path);
    QMutexLocker lock(&mutex);
    QList<Table*> out;
    for (auto it = cursors().cbegin(); it != cursors().cend(); ++it)
        if (it.value() == key)
            out.append(it.key());
    return out;
}

} // namespace

void registerCursor(Table* table, const QString& path) {
    const QString key = tableFileKey(path);
    QMutexLocker lock(&mutex);
    cursors().insert(table, key);
}

void unregisterCursor(Table* table) {
    QMutexLocker lock(&mutex);
    cursors().remove(table);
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
