#include "platform/db/BatchMove.h"

#include "platform/db/CursorRegistry.h"
#include "platform/db/DbErrors.h"
#include "platform/db/Filter.h"
#include "platform/db/Restructure.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace platform::db {

namespace {

QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

[[noreturn]] void refuse(const QString& problem, const QString& advice) {
    throw EDatabaseError(QStringLiteral("Batch move: %1. %2").arg(problem, advice));
}

// Runs the statement that moves the rows; a unique index they break is named as a key violation.
qint64 moveRows(Connection& c, const QString& sql, const QString& source) {
    try {
        return c.execute(sql);
    } catch (const EDatabaseError& e) {
        if ((e.sqliteCode() & 0xff) != SQLITE_CONSTRAINT)
            throw;
        throw EKeyViolation(
            QStringLiteral("Batch move from \"%1\" into \"%2\": %3. Nothing was moved; remove the "
                           "duplicate keys from the source first.")
                .arg(source, c.path(), e.message()));
    }
}

qint64 copyRows(const QString& srcPath, const TableDef& source, const QString& destFolder,
                const QString& dstPath, bool withIndexes) {
    if (!QFileInfo(destFolder).isDir())
        refuse(QStringLiteral("the folder \"%1\" does not exist").arg(destFolder),
               QStringLiteral("Check the destination path."));
    const bool created = !QFileInfo::exists(dstPath);
    try {
        Connection file = Connection::open(dstPath, Connection::OpenMode::CreateIfMissing);
        MultiTableTransaction tx(dstPath, {srcPath});
        Connection& c = tx.connection();
        TableDef def = source;
        if (!withIndexes) {
            def.primaryKey.clear();
            def.indexes.clear();
        }
        dropTableObjects(c);
        defineTable(c, def);
        QStringList columns;
        for (const FieldDef& f : source.fields)
            columns.append(q(f.name));
        const qint64 moved =
            moveRows(c,
                     QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                         .arg(q(c.tableName()), columns.join(u','), tx.table(srcPath)),
                     srcPath);
        // The destination's cursors take its new structure after the commit, when nothing may fail.
        if (const auto conflict = cursorConflictOnFile(dstPath, readTableDef(c)))
            refuse(QStringLiteral("the destination \"%1\" cannot be replaced: %2")
                       .arg(dstPath, conflict->problem),
                   conflict->advice);
        tx.commit();
        return moved;
    } catch (...) {
        if (created && !Connection::isFileOpen(dstPath))
            QFile::remove(dstPath);
        throw;
    }
}

BatchMoveResult appendUpdate(const QString& srcPath, const TableDef& source, const QString& dstPath) {
    if (!QFileInfo::exists(dstPath))
        refuse(QStringLiteral("the destination \"%1\" does not exist").arg(dstPath),
               QStringLiteral("Create the destination table first, or copy the table instead."));
    MultiTableTransaction tx(dstPath, {srcPath});
    Connection& c = tx.connection();
    const TableDef dest = readTableDef(c);
    if (dest.primaryKey.isEmpty())
        refuse(QStringLiteral("the destination \"%1\" has no primary key to match rows by").arg(dest.name),
               QStringLiteral("Give the table a primary key, or copy the table instead."));
    BatchMoveResult result;
    for (const FieldDef& f : source.fields)
        if (!dest.field(f.name))
            result.skippedColumns.append(f.name);
    QStringList target, values, updates;
    for (const FieldDef& f : dest.fields) {
        const FieldDef* from = source.field(f.name);
        if (!from) {
            if (dest.primaryKey.contains(f.name, Qt::CaseInsensitive))
                refuse(QStringLiteral("the source \"%1\" lacks the key field \"%2\" of \"%3\"")
                           .arg(source.name, f.name, dest.name),
                       QStringLiteral("Rows can only be matched when the source has every key field."));
            result.skippedColumns.append(f.name);
            continue;
        }
        target.append(q(f.name));
        // Text longer than an alpha field takes is cut, as a post does.
        values.append(f.kind == FieldKind::Alpha && f.size > 0
                          ? QStringLiteral("substr(%1, 1, %2)").arg(q(from->name)).arg(f.size)
                          : q(from->name));
        if (!dest.primaryKey.contains(f.name, Qt::CaseInsensitive))
            updates.append(QStringLiteral("%1 = excluded.%1").arg(q(f.name)));
    }
    QStringList key;
    for (const QString& k : dest.primaryKey)
        key.append(q(dest.field(k)->name));
    const QString onConflict = updates.isEmpty() ? QStringLiteral("DO NOTHING")
                                                 : QStringLiteral("DO UPDATE SET ") + updates.join(u',');
    result.rowsMoved = moveRows(c,
                                QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 WHERE true "
                                               "ON CONFLICT (%5) %6")
                                    .arg(q(c.tableName()), target.join(u','), values.join(u','),
                                         tx.table(srcPath), key.join(u','), onConflict),
                                srcPath);
    tx.commit();
    return result;
}

} // namespace

BatchMoveResult batchMove(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder,
                          const QString& destTable, BatchMoveMode mode, bool withIndexes) {
    if (!tableFileExists(sourceFolder, sourceTable))
        refuse(QStringLiteral("the source table \"%1\" does not exist in \"%2\"")
                   .arg(tableFileName(sourceTable), sourceFolder),
               QStringLiteral("Check the source folder and table name."));
    const QString srcPath = resolveTablePath(sourceFolder, sourceTable);
    const QString dstPath = resolveTablePath(destFolder, destTable);
    if (tableFileKey(srcPath) == tableFileKey(dstPath))
        refuse(QStringLiteral("source and destination are the same table \"%1\"").arg(srcPath),
               QStringLiteral("Choose another destination."));
    const TableDef source = readTableDef(sourceFolder, sourceTable);
    // Edits pending on the destination are posted first: afterwards they could not be.
    if (const auto conflict = settleEditsOnFile(dstPath))
        refuse(QStringLiteral("the destination \"%1\" cannot be changed: %2").arg(dstPath, conflict->problem),
               conflict->advice);
    BatchMoveResult result;
    if (mode == BatchMoveMode::Copy)
        result.rowsMoved = copyRows(srcPath, source, destFolder, dstPath, withIndexes);
    else
        result = appendUpdate(srcPath, source, dstPath);
    refreshCursorsOnFile(dstPath);
    return result;
}

} // namespace platform::db
