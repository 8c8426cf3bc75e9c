/*
 * Implements MultiTableTransaction. The constructor opens the main file's connection and first
 * posts the pending cursor edits of every file named in restructured. It then attaches each other
 * file under a generated schema name and begins one transaction on that connection. schemaOf_ maps
 * each file's key to its schema; schema(), table() and file() all consult it, so only files named
 * at construction can be reached. Column changes go through file() into renameColumnIn or
 * dropColumnIn and record the file in restructured_. commit() checks cursor conflicts against the
 * changed structure before committing and then refreshes those cursors; the destructor rolls back
 * anything uncommitted and detaches.
 */
#include "platform/db/RestructureTransaction.h"

#include "platform/db/CursorRegistry.h"
#include "platform/db/Filter.h"
#include "platform/db/Restructure.h"

#include <QFileInfo>
#include <utility>

namespace platform::db {

namespace {

// Builds the message from the bare file name, without its folder, plus the conflict's problem and
// advice. It serves both the check before the transaction begins and the check at commit.
[[noreturn]] void refuseColumnChange(const QString& path, const CursorConflict& conflict) {
    throw EDatabaseError(QStringLiteral("Cannot change the columns of table \"%1\": %2. %3")
                             .arg(QFileInfo(path).fileName(), conflict.problem, conflict.advice));
}

} // namespace

MultiTableTransaction::MultiTableTransaction(const QString& mainPath, const QStringList& otherPaths,
                                             const QStringList& restructured)
    : connection_(Connection::open(mainPath)) {
    // Inside the transaction the cursors' own connections would wait for its lock.
    for (const QString& path : restructured)
        if (const auto conflict = settleEditsOnFile(path))
            refuseColumnChange(path, *conflict);
    // The main file is registered first under "main", so an other path naming the same file is
    // skipped below instead of being attached a second time.
    schemaOf_.insert(tableFileKey(mainPath), QStringLiteral("main"));
    try {
        for (const QString& path : otherPaths) {
            const QString key = tableFileKey(path);
            // Files are compared by file key, so a repeated path, or the main file listed again,
            // is attached only once.
            if (schemaOf_.contains(key))
                continue;
            // Schema names count the files attached so far: the first becomes vx1, the second vx2.
            // A skipped duplicate takes no number.
            const QString schema = QStringLiteral("vx%1").arg(attached_.size() + 1);
            connection_.attach(path, schema);
            // Each schema is recorded right after its attach succeeds, so detachAll in the catch
            // below detaches exactly the files attached before a failure.
            attached_.append(schema);
            schemaOf_.insert(key, schema);
        }
        // The transaction begins only after every attach, since SQLite does not attach a database
        // inside an open transaction.
        transaction_.emplace(connection_);
    } catch (...) {
        detachAll();
        throw;
    }
}

MultiTableTransaction::~MultiTableTransaction() {
    transaction_.reset(); // rolls back unless committed
    // A successful commit() empties restructured_, so this runs only when column changes were made
    // and then rolled back.
    if (!restructured_.isEmpty()) {
        // What was read of a structure that may have been rolled back is not kept.
        connection_.clearStatementCache();
        connection_.forgetStructureMemo();
    }
    detachAll();
}

// Detaches in reverse order of attaching. A failure is only logged, so neither the destructor nor
// the constructor's error path can throw from here.
void MultiTableTransaction::detachAll() noexcept {
    while (!attached_.isEmpty()) {
        const QString schema = attached_.takeLast();
        try {
            connection_.detach(schema);
        } catch (const std::exception& e) {
            // The connection stays usable; the file stays attached until the connection closes.
            qWarning("Detaching %s from %s failed: %s", qPrintable(schema), qPrintable(connection_.path()),
                     e.what());
        }
    }
}

QString MultiTableTransaction::schema(const QString& path) const {
    const auto it = schemaOf_.constFind(tableFileKey(path));
    if (it == schemaOf_.constEnd())
        throw EDatabaseError(
            QStringLiteral("Table file \"%1\" is not part of the transaction on \"%2\". Name it "
                           "when the transaction starts.")
                .arg(path, connection_.path()));
    // Returns the schema quoted, such as "vx1" with its quotes, ready to place into SQL text.
    return quoteSqlIdentifier(*it);
}

QString MultiTableTransaction::table(const QString& path) const {
    const QString qualified = schema(path) + u'.' + quoteSqlIdentifier(tableBaseName(path));
    // The main file's table is given unqualified. schema(path) has already run to build the
    // qualified name, so a file outside the transaction raises here too.
    return tableFileKey(path) == tableFileKey(connection_.path()) ? quoteSqlIdentifier(tableBaseName(path))
                                                                  : qualified;
}

void MultiTableTransaction::commit() {
    // A second commit, or a commit after the transaction was already committed, does nothing.
    if (!transaction_)
        return;
    // Once committed nothing may fail: what a cursor could not go on with is refused before.
    for (const QString& path : restructured_)
        if (const auto conflict = cursorConflictOnFile(path, readTableDef(file(path))))
            refuseColumnChange(path, *conflict);
    transaction_->commit();
    // Resetting right after the commit leaves the destructor nothing to roll back.
    transaction_.reset();
    if (restructured_.isEmpty())
        return;
    // Statements prepared against the old columns are dropped before the cursors read their fields
    // again.
    connection_.clearStatementCache();
    // std::exchange empties restructured_ before the refreshes start, so the destructor does not
    // treat these changes as pending even if a refresh throws.
    for (const QString& path : std::exchange(restructured_, {}))
        refreshCursorsOnFile(path);
}

SchemaFile MultiTableTransaction::file(const QString& path) {
    schema(path); // refuses a file that is not part of the transaction
    // Pairs this connection with the file's schema and its bare file name; the SQL table name is
    // derived from that file name.
    return SchemaFile(connection_, schemaOf_.value(tableFileKey(path)), QFileInfo(path).fileName());
}

QStringList MultiTableTransaction::columns(const QString& path) {
    Statement st =
        connection_.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"));
    st.bindAll({tableBaseName(path), schemaOf_.value(tableFileKey(path))});
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

void MultiTableTransaction::renameColumn(const QString& path, const QString& oldName,
                                         const QString& newName) {
    renameColumnIn(file(path), oldName, newName);
    // The file is recorded once by key, and only after the change succeeded, so commit() checks
    // and refreshes each changed file once.
    if (const QString key = tableFileKey(path); !restructured_.contains(key))
        restructured_.append(key);
}

void MultiTableTransaction::dropColumn(const QString& path, const QString& column) {
    dropColumnIn(file(path), column);
    if (const QString key = tableFileKey(path); !restructured_.contains(key))
        restructured_.append(key);
}

} // namespace platform::db
