#include "platform/db/JoinedTransaction.h"

#include "platform/db/Filter.h"
#include "platform/db/RestructureTransaction.h"

#include <QHash>

namespace platform::db {

namespace {

// The rows of a scope by rowid, each with its values in the order of the columns.
struct Rows {
    QStringList columns;
    QHash<qint64, QVariantList> byRowid;
    QList<qint64> order;
};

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
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

// Writes the rows as the writes left them (after) over what the file holds (now): changed columns, new
// rows with their rowids, rows that went.
void writeRows(Connection& c, const QString& table, const Rows& after, const Rows& now) {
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
            c.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                          .arg(table, sets.join(QStringLiteral(" = ?, "))),
                      params);
        }
    }
}

} // namespace

JoinedTransaction::JoinedTransaction(QList<Scope> scopes) {
    if (scopes.isEmpty())
        throw EDatabaseError(QStringLiteral("A joined transaction needs at least one table file."));
    try {
        for (Scope& scope : scopes) {
            Connection connection = Connection::open(scope.path);
            Part part{std::move(scope), std::move(connection)};
            if (part.connection.inTransaction())
                throw EDatabaseError(
                    QStringLiteral("Table file \"%1\" is inside a transaction already; its changes cannot be "
                                   "joined with others. Finish that change first.")
                        .arg(part.scope.path));
            part.connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            parts_.append(std::move(part));
            open_ = true;
        }
    } catch (...) {
        rollBack();
        throw;
    }
}

JoinedTransaction::~JoinedTransaction() {
    rollBack();
}

void JoinedTransaction::rollBack() noexcept {
    for (Part& part : parts_) {
        try {
            if (part.connection.inTransaction())
                part.connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const std::exception& e) {
            // The connection stays in its transaction; closing it undoes the writes.
            qWarning("Rolling back %s failed: %s", qPrintable(part.scope.path), e.what());
        }
    }
    open_ = false;
}

void JoinedTransaction::commit() {
    if (!open_)
        throw EDatabaseError(
            QStringLiteral("The joined transaction has ended already; nothing was written."));
    QList<Rows> written;
    for (Part& part : parts_)
        written.append(
            readRows(part.connection, quoteSqlIdentifier(part.connection.tableName()), part.scope));
    rollBack();

    QStringList others;
    for (int i = 1; i < parts_.size(); ++i)
        others.append(parts_[i].scope.path);
    MultiTableTransaction transaction(parts_.first().scope.path, others);
    for (int i = 0; i < parts_.size(); ++i) {
        const QString table = transaction.table(parts_[i].scope.path);
        writeRows(transaction.connection(), table, written[i],
                  readRows(transaction.connection(), table, parts_[i].scope));
    }
    transaction.commit();
}

} // namespace platform::db
