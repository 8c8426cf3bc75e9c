/*
 * Joins changes to several table files into one commit made through a carrier connection. The
 * constructor attaches each other file to the carrier, begins a deferred transaction there, and on
 * each file's own connection begins an immediate transaction and reads the rows its scope selects.
 * commit reads each file's rows inside its own transaction, rolls that transaction back, rereads
 * the rows through the carrier, refuses when they differ from the first read, and writes the
 * differences through the carrier before one COMMIT. rollBack and detachAll clean up on failure
 * and in the destructor.
 */
#include "platform/db/JoinedTransaction.h"

#include "platform/db/Filter.h"
#include "platform/os/TestKillPoint.h"

#include <QFileInfo>

namespace platform::db {

namespace {

using Rows = JoinedTransaction::Rows;

// Column 0 is the rowid under its own name, so column names and values start at index 1; order
// keeps rows as the statement returned them, and byRowid finds them by rowid.
Rows readRows(Connection& c, const QString& table, const JoinedTransaction::Scope& scope) {
    Statement st = c.prepare(
        QStringLiteral("SELECT rowid AS \"_vx_rowid\", * FROM %1 WHERE %2").arg(table, scope.where));
    st.bindAll(scope.params);
    Rows rows;
    for (int i = 1; i < st.columnCount(); ++i)
        rows.columns.append(st.columnName(i));
    while (st.next()) {
        QVariantList values;
        for (int i = 1; i < st.columnCount(); ++i)
            values.append(st.value(i));
        const qint64 rowid = st.int64(0);
        rows.byRowid.insert(rowid, values);
        rows.order.append(rowid);
    }
    return rows;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Null matches only null; otherwise the type must agree as well, so an integer 1 and a real
    // 1.0 differ, and a value whose stored type changed counts as changed.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

bool sameRows(const Rows& a, const Rows& b) {
    if (a.columns != b.columns || a.byRowid.size() != b.byRowid.size())
        return false;
    for (auto it = a.byRowid.cbegin(); it != a.byRowid.cend(); ++it) {
        const auto other = b.byRowid.constFind(it.key());
        if (other == b.byRowid.cend() || other->size() != it->size())
            return false;
        for (int i = 0; i < it->size(); ++i)
            if (!sameValue((*it)[i], (*other)[i]))
                return false;
    }
    return true;
}

QString tableOf(Connection& c) {
    return quoteSqlIdentifier(c.tableName());
}

// Writes the rows as the writes left them (after) over what the file holds (now): changed columns, new
// rows with their rowids, rows that went.
void writeRows(Connection& c, const QString& table, const Rows& after, const Rows& now) {
    // Values are matched by index, so the file's own read and the carrier's read must list the
    // same columns in the same order.
    if (after.columns != now.columns)
        throw EDatabaseError(
            QStringLiteral("The columns of %1 changed inside a joined transaction; nothing was written.")
                .arg(table));
    for (const qint64 rowid : now.order)
        if (!after.byRowid.contains(rowid))
            c.execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table), {rowid});
    for (const qint64 rowid : after.order) {
        const QVariantList& values = after.byRowid[rowid];
        const auto was = now.byRowid.constFind(rowid);
        QStringList sets;
        QVariantList params;
        for (int i = 0; i < after.columns.size(); ++i) {
            // For a row missing from now nothing is skipped, so it is inserted with every column
            // and its rowid.
            if (was != now.byRowid.constEnd() && sameValue(values[i], (*was)[i]))
                continue;
            sets.append(quoteSqlIdentifier(after.columns[i]));
            params.append(values[i]);
        }
        if (was == now.byRowid.constEnd()) {
            QStringList marks(sets.size() + 1, QStringLiteral("?"));
            params.prepend(rowid);
            c.execute(QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                          .arg(table, sets.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      params);
        } else if (!sets.isEmpty()) {
            params.append(rowid);
            // join puts " = ?, " between the names and the template adds the last " = ?": changed
            // columns a and b give SET "a" = ?, "b" = ? WHERE rowid = ?, bound to a, b and the
            // rowid.
            c.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                          .arg(table, sets.join(QStringLiteral(" = ?, "))),
                      params);
        }
    }
}

// What was read of a structure this connection wrote inside the transaction goes with its rollback. A
// structure it did not write stays valid: the file's own versions tell of other programs' changes.
void forgetStructureWrittenSince(Connection& c, quint64 memoDrops) {
    if (c.structureMemoDrops() != memoDrops)
        c.forgetStructureMemo();
}

} // namespace

JoinedTransaction::JoinedTransaction(const QString& carrierPath, QList<Scope> others)
    : carrier_(Connection::open(carrierPath)) {
    try {
        if (carrier_.inTransaction())
            throw EDatabaseError(
                QStringLiteral("Table file \"%1\" is inside a transaction already; its changes cannot be "
                               "joined with others. Finish that change first.")
                    .arg(carrierPath));
        for (Scope& scope : others) {
            Connection connection = Connection::open(scope.path);
            // Schema names run vxj1, vxj2, ... in scope order; commit reaches each file's table
            // through its schema name.
            const QString schema = QStringLiteral("vxj%1").arg(others_.size() + 1);
            // Attached before any transaction begins: SQLite attaches nothing inside one.
            carrier_.attach(scope.path, schema);
            others_.append({std::move(scope), std::move(connection), schema, {}});
        }
        // Deferred: the attached files are locked only when the commit writes them, after their own
        // connections let go.
        carrierMemoDrops_ = carrier_.structureMemoDrops();
        carrier_.execute(QStringLiteral("BEGIN"));
        open_ = true;
        for (Part& part : others_) {
            if (part.connection.inTransaction())
                throw EDatabaseError(
                    QStringLiteral("Table file \"%1\" is inside a transaction already; its changes cannot be "
                                   "joined with others. Finish that change first.")
                        .arg(part.scope.path));
            part.memoDrops = part.connection.structureMemoDrops();
            part.connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            // Read under the lock, before any write: what no other program may have changed at the commit.
            part.atBeginning = readRows(part.connection, tableOf(part.connection), part.scope);
        }
    } catch (...) {
        // rollBack ends whichever transactions did begin, the carrier's included, and detachAll
        // detaches every file attached so far before the error passes on.
        rollBack();
        detachAll();
        throw;
    }
}

JoinedTransaction::~JoinedTransaction() {
    rollBack();
    detachAll();
}

void JoinedTransaction::rollBack() noexcept {
    // A connection is rolled back only while it is in a transaction, so calling rollBack after
    // commit or a second time only clears open_.
    const auto undo = [](Connection& c, const QString& path, quint64 memoDrops) {
        try {
            if (c.inTransaction()) {
                forgetStructureWrittenSince(c, memoDrops);
                c.execute(QStringLiteral("ROLLBACK"));
            }
        } catch (const std::exception& e) {
            // The connection stays in its transaction; closing it undoes the writes.
            qWarning("Rolling back %s failed: %s", qPrintable(path), e.what());
        }
    };
    for (Part& part : others_)
        undo(part.connection, part.scope.path, part.memoDrops);
    undo(carrier_, carrier_.path(), carrierMemoDrops_);
    open_ = false;
}

void JoinedTransaction::detachAll() noexcept {
    // Detaches in the reverse order of attaching; a failure is logged and the remaining files are
    // still detached.
    while (!others_.isEmpty()) {
        const Part part = others_.takeLast();
        try {
            carrier_.detach(part.schema);
        } catch (const std::exception& e) {
            qWarning("Detaching %s from %s failed: %s", qPrintable(part.scope.path),
                     qPrintable(carrier_.path()), e.what());
        }
    }
}

void JoinedTransaction::commit() {
    if (!open_)
        throw EDatabaseError(
            QStringLiteral("The joined transaction has ended already; nothing was written."));
    try {
        for (Part& part : others_) {
            // Read inside the file's own transaction, so these are the rows as its writes left
            // them; the ROLLBACK then frees the file for the carrier.
            const Rows written = readRows(part.connection, tableOf(part.connection), part.scope);
            forgetStructureWrittenSince(part.connection, part.memoDrops);
            part.connection.execute(QStringLiteral("ROLLBACK"));
            const QString table = quoteSqlIdentifier(part.schema) + u'.' + tableOf(part.connection);
            // From this read on, the carrier's lock keeps other programs from committing to the file.
            const Rows now = readRows(carrier_, table, part.scope);
            // The file's write lock was held from the first read until the ROLLBACK above, so a
            // difference means another program committed to the file after that.
            if (!sameRows(now, part.atBeginning))
                throw EDatabaseError(
                    QStringLiteral("Another program changed rows of \"%1\" that this change covers while it "
                                   "was being made; nothing was written, so as not to undo that program's "
                                   "change. Make the change again.")
                        .arg(QFileInfo(part.scope.path).fileName()));
            // Only differences from the rows now in the file are written, so rows outside the
            // scope and columns the writes left alone stay as they are.
            writeRows(carrier_, table, written, now);
        }
        // At this point every file's changes sit in the carrier's single transaction and none of
        // them is committed.
        platform::os::testKillPoint();
        carrier_.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // rollBack undoes the carrier's writes to all attached files and any part transactions not
        // yet ended; the changes made through the parts' own connections are gone as well.
        rollBack();
        throw;
    }
    open_ = false;
}

} // namespace platform::db
