/*
 * Keeps a process-wide map from each open Table cursor to the key of its file, guarded by a mutex.
 * Tables add and remove themselves. Every other function takes a snapshot of the cursors whose key
 * matches a path and acts on them outside the lock. A structure change is expected to call
 * settleEditsOnFile before starting, cursorConflictOnFile before committing and
 * refreshCursorsOnFile after, as BatchMove does.
 */
#include "platform/db/CursorRegistry.h"

#include "platform/db/Table.h"

#include <QGlobalStatic>
#include <QHash>
#include <QMutex>

namespace platform::db {

namespace {

// A global: a cursor destroyed at process exit after it finds it gone and has nothing to undo.
struct CursorMap {
    // Guards map; held only while reading or changing it, never while a cursor is called.
    QMutex mutex;
    // Each cursor appears at most once; registering it again replaces its file key.
    QHash<Table*, QString> map;
};
// Created on first use and destroyed among the statics at exit; isDestroyed() tells the late
// callers.
Q_GLOBAL_STATIC(CursorMap, cursors)

// A snapshot, so a cursor may close itself (and unregister) while we walk the list.
QList<Table*> snapshot(const QString& path) {
    // Normalising the path once lets any spelling of the file match the stored keys.
    const QString key = tableFileKey(path);
    QList<Table*> out;
    if (cursors.isDestroyed())
        return out;
    QMutexLocker lock(&cursors->mutex);
    // A linear scan over all cursors of the process, with no per-file index.
    for (auto it = cursors->map.cbegin(); it != cursors->map.cend(); ++it)
        if (it.value() == key)
            out.append(it.key());
    return out;
}

QString postOrCancelFirst() {
    return QStringLiteral("Post or cancel that edit first, then change the structure again.");
}

} // namespace

void registerCursor(Table* table, const QString& fileKey) {
    QMutexLocker lock(&cursors->mutex);
    cursors->map.insert(table, fileKey);
}

void unregisterCursor(Table* table) {
    // Unregistering after static destruction is a no-op, so cursors destroyed at exit do not touch
    // freed memory.
    if (cursors.isDestroyed())
        return;
    QMutexLocker lock(&cursors->mutex);
    cursors->map.remove(table);
}

QList<Table*> cursorsOnFile(const QString& path) {
    return snapshot(path);
}

std::optional<CursorConflict> settleEditsOnFile(const QString& path) {
    for (Table* t : snapshot(path)) {
        // Only cursors in Edit or Insert state hold an edit; the others need nothing.
        if (t->State() != DataSetState::Edit && t->State() != DataSetState::Insert)
            continue;
        // An edit with no changes is cancelled rather than posted, so it cannot fail or fire a
        // post.
        if (!t->Modified()) {
            t->Cancel();
            continue;
        }
        try {
            // Post returning false means the edit stayed unposted, which is reported as a conflict
            // and stops the walk at this cursor.
            if (t->Post())
                continue;
            return CursorConflict{QStringLiteral("a cursor on it holds an edit that its BeforePost handler "
                                                 "keeps from being posted"),
                                  postOrCancelFirst()};
        } catch (const std::exception& e) {
            return CursorConflict{QStringLiteral("a cursor on it holds an edit that cannot be posted (%1)")
                                      .arg(QString::fromUtf8(e.what())),
                                  postOrCancelFirst()};
        }
    }
    return std::nullopt;
}

std::optional<CursorConflict> cursorConflictOnFile(const QString& path, const TableDef& def) {
    for (Table* t : snapshot(path)) {
        // Begun after the edits were settled: taking the new structure would drop it.
        if ((t->State() == DataSetState::Edit || t->State() == DataSetState::Insert) && t->Modified())
            return CursorConflict{QStringLiteral("a cursor on it holds an edit that was not posted"),
                                  postOrCancelFirst()};
        // An empty text from structureConflict means this cursor can take def.
        const QString problem = t->structureConflict(def);
        if (!problem.isEmpty())
            return CursorConflict{problem, QStringLiteral("Close that cursor or change its order, range or "
                                                          "filter first, then change the structure again.")};
    }
    return std::nullopt;
}

void refreshCursorsOnFile(const QString& path) noexcept {
    try {
        // adoptStructure is called on each cursor of the file in snapshot order.
        for (Table* t : snapshot(path))
            t->adoptStructure();
    } catch (const std::exception& e) {
        // Only the list of cursors itself can fail here (out of memory).
        qWarning("The cursors on %s could not read the new structure: %s", qPrintable(path), e.what());
    }
}

// The snapshot matters here: Close unregisters the cursor, which takes the mutex that snapshot has
// already released.
void closeCursorsOnFile(const QString& path) {
    for (Table* t : snapshot(path))
        t->Close();
}

} // namespace platform::db
