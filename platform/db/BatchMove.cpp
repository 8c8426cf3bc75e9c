/*
 * Copies or merges the rows of one table file into another inside a single transaction on the
 * destination, with the source attached. batchMove checks that the source exists and differs from
 * the destination, reads the source's definition and settles pending edits on the destination's
 * cursors. It then runs copyRows or appendUpdate. Each of these builds INSERT or UPDATE text that
 * reads the source through tx.table(srcPath) and writes main.<table>, and commits only after every
 * statement succeeded. Finally the destination's cursors reread its structure.
 */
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

// Every table and column name passes through this before it is spliced into SQL text, so names
// with spaces or quotes stay single identifiers.
QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

// Gives every refusal one shape, "Batch move: <problem>. <advice>", and never returns, so callers
// need no code after it.
[[noreturn]] void refuse(const QString& problem, const QString& advice) {
    throw EDatabaseError(QStringLiteral("Batch move: %1. %2").arg(problem, advice));
}

// Runs the statement that moves the rows; a unique index they break is named as a key violation.
qint64 moveRows(Connection& c, const QString& sql, const QString& source) {
    // The count returned by execute is what the callers add up as rowsMoved.
    try {
        return c.execute(sql);
    } catch (const EDatabaseError& e) {
        // SQLite's extended codes keep the primary code in the low byte, so every constraint
        // variant (unique, primary key, not null and so on) becomes an EKeyViolation; any other
        // failure propagates unchanged.
        if ((e.sqliteCode() & 0xff) != SQLITE_CONSTRAINT)
            throw;
        // The transaction is still open and uncommitted here, which is why the message can say
        // that nothing was moved.
        throw EKeyViolation(
            QStringLiteral("Batch move from \"%1\" into \"%2\": %3. Nothing was moved; remove the "
                           "duplicate keys from the source first.")
                .arg(source, c.path(), e.message()));
    }
}

// Replaces the destination with the source's rows; created records whether the file is new, so a
// failure deletes only a file this call made.
qint64 copyRows(const QString& srcPath, const TableDef& source, const QString& destFolder,
                const QString& dstPath, bool withIndexes, const QString& sourceFilter) {
    if (!QFileInfo(destFolder).isDir())
        refuse(QStringLiteral("the folder \"%1\" does not exist").arg(destFolder),
               QStringLiteral("Check the destination path."));
    const bool created = !QFileInfo::exists(dstPath);
    try {
        // Opening with CreateIfMissing makes the file exist before the transaction opens it; the
        // connection stays open for the whole try block.
        Connection file = Connection::open(dstPath, Connection::OpenMode::CreateIfMissing);
        MultiTableTransaction tx(dstPath, {srcPath});
        Connection& c = tx.connection();
        TableDef def = source;
        // Without indexes the new table has neither primary key nor secondary indexes, so rows
        // whose keys would collide still copy.
        if (!withIndexes) {
            def.primaryKey.clear();
            def.indexes.clear();
        }
        // The old destination's objects are dropped inside the same transaction, so a later
        // failure rolls the replacement back and leaves the old table.
        dropTableObjects(c);
        defineTable(c, def);
        // One list serves both the INSERT target and the SELECT, so each source column lands in
        // the destination column of the same name.
        QStringList columns;
        for (const FieldDef& f : source.fields)
            columns.append(q(f.name));
        // ORDER BY rowid keeps the source's row order. A filter "a = 1" becomes " WHERE (a = 1)";
        // an empty filter adds no WHERE clause.
        const qint64 moved = moveRows(
            c,
            QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3%4 ORDER BY rowid")
                .arg(q(c.tableName()), columns.join(u','), tx.table(srcPath),
                     sourceFilter.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(sourceFilter)),
            srcPath);
        // The destination's cursors take its new structure after the commit, when nothing may fail.
        if (const auto conflict = cursorConflictOnFile(dstPath, readTableDef(c)))
            refuse(QStringLiteral("the destination \"%1\" cannot be replaced: %2")
                       .arg(dstPath, conflict->problem),
                   conflict->advice);
        // The commit comes after the cursor check, so a refusal there still rolls everything back.
        tx.commit();
        return moved;
    } catch (...) {
        // A file this call created is removed only when Connection::isFileOpen reports that
        // nothing still has it open.
        if (created && !Connection::isFileOpen(dstPath))
            QFile::remove(dstPath);
        throw;
    }
}

// Updates rows whose primary key the destination already holds and appends the rest; the
// destination must exist and have a primary key.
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
    // Source-only columns are listed first, destination-only ones after them in the loop below.
    BatchMoveResult result;
    for (const FieldDef& f : source.fields)
        if (!dest.field(f.name))
            result.skippedColumns.append(f.name);
    // A key with a blank is a value like any other, but a unique index lets blanks repeat, so an upsert
    // would append such a row again: rows are matched by key with IS, which takes a blank as equal to a
    // blank. Of source rows with the same key the last one counts, as posting them in turn would.
    QStringList target, values, updates, match, sourceKey;
    // Walks the destination's fields, so its column order decides the order of target and values.
    for (const FieldDef& f : dest.fields) {
        const FieldDef* from = source.field(f.name);
        if (!from) {
            // A key field missing from the source would leave rows without a match, so the whole
            // move is refused.
            if (dest.primaryKey.contains(f.name, Qt::CaseInsensitive))
                refuse(QStringLiteral("the source \"%1\" lacks the key field \"%2\" of \"%3\"")
                           .arg(source.name, f.name, dest.name),
                       QStringLiteral("Rows can only be matched when the source has every key field."));
            result.skippedColumns.append(f.name);
            continue;
        }
        // target and values stay parallel: entry i of each names the same field. For an Alpha
        // field of size 10 the value becomes substr(s."<name>", 1, 10).
        target.append(q(f.name));
        // Text longer than an alpha field takes is cut, as a post does.
        const QString value = f.kind == FieldKind::Alpha && f.size > 0
                                  ? QStringLiteral("substr(s.%1, 1, %2)").arg(q(from->name)).arg(f.size)
                                  : QStringLiteral("s.%1").arg(q(from->name));
        values.append(value);
        // Key fields build the match condition and the grouping key; all other fields become SET
        // assignments, so a table made only of key fields needs no UPDATE.
        if (dest.primaryKey.contains(f.name, Qt::CaseInsensitive)) {
            match.append(QStringLiteral("d.%1 IS %2").arg(q(f.name), value));
            sourceKey.append(value);
        } else {
            updates.append(QStringLiteral("%1 = %2").arg(q(f.name), value));
        }
    }
    // Keeps only the highest rowid of each key group: with source rows 3 and 7 sharing a key, only
    // row 7 is used. GROUP BY puts blanks in one group, which agrees with the IS matching. The
    // text ends in a WHERE clause, so the INSERT can append "AND".
    const QString sourceRows =
        QStringLiteral("%1 AS s WHERE s.rowid IN (SELECT max(s.rowid) FROM %1 AS s GROUP BY %2)")
            .arg(tx.table(srcPath), sourceKey.join(u','));
    const QString destTable = QStringLiteral("main.%1").arg(q(c.tableName()));
    // The UPDATE runs before the INSERT. Otherwise the rows just appended would match and be
    // updated again, and counted twice.
    if (!updates.isEmpty())
        result.rowsMoved +=
            moveRows(c,
                     QStringLiteral("UPDATE %1 AS d SET %2 FROM (SELECT * FROM %3) AS s WHERE %4")
                         .arg(destTable, updates.join(u','), sourceRows, match.join(QStringLiteral(" AND "))),
                     srcPath);
    // NOT EXISTS skips the keys the UPDATE already handled, so each kept source row is counted
    // once, either updated or appended.
    result.rowsMoved +=
        moveRows(c,
                 QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 AND NOT EXISTS (SELECT 1 FROM %1 AS d "
                                "WHERE %5) ORDER BY s.rowid")
                     .arg(destTable, target.join(u','), values.join(u','), sourceRows,
                          match.join(QStringLiteral(" AND "))),
                 srcPath);
    tx.commit();
    return result;
}

} // namespace

// The public entry point. It refuses before touching the destination, then dispatches on mode.
BatchMoveResult batchMove(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder,
                          const QString& destTable, BatchMoveMode mode, bool withIndexes,
                          const QString& sourceFilter) {
    if (!tableFileExists(sourceFolder, sourceTable))
        refuse(QStringLiteral("the source table \"%1\" does not exist in \"%2\"")
                   .arg(tableFileName(sourceTable), sourceFolder),
               QStringLiteral("Check the source folder and table name."));
    const QString srcPath = resolveTablePath(sourceFolder, sourceTable);
    const QString dstPath = resolveTablePath(destFolder, destTable);
    // Comparing file keys, not path strings, catches two spellings of the same file.
    if (tableFileKey(srcPath) == tableFileKey(dstPath))
        refuse(QStringLiteral("source and destination are the same table \"%1\"").arg(srcPath),
               QStringLiteral("Choose another destination."));
    // The source's definition is read before any transaction opens. Copy uses it for the new
    // table; AppendUpdate uses it to match fields by name.
    const TableDef source = readTableDef(sourceFolder, sourceTable);
    // Edits pending on the destination are posted first: afterwards they could not be.
    if (const auto conflict = settleEditsOnFile(dstPath))
        refuse(QStringLiteral("the destination \"%1\" cannot be changed: %2").arg(dstPath, conflict->problem),
               conflict->advice);
    // AppendUpdate returns the skipped columns as well as the count, whereas Copy reports only
    // rows.
    BatchMoveResult result;
    if (mode == BatchMoveMode::Copy)
        result.rowsMoved = copyRows(srcPath, source, destFolder, dstPath, withIndexes, sourceFilter);
    else
        result = appendUpdate(srcPath, source, dstPath);
    // Runs only after a successful commit, since a throw above skips it. It is noexcept, so a
    // success is never turned into a failure here.
    refreshCursorsOnFile(dstPath);
    return result;
}

} // namespace platform::db
