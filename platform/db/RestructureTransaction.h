#pragma once
// One transaction over several table files, for changes that must happen in all of them or in none
// (cascade deletes, approval, import merge, renumbering, batch moves).
//
// The other files are attached to the first file's connection and one write transaction covers them all;
// SQLite commits it atomically across the files. Work on the attached files through connection() and
// table(); a cursor of this process on an attached file has a connection of its own and would wait for
// this transaction's lock.

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace platform::db {

class MultiTableTransaction {
public:
    // Opens the connection of mainPath, attaches otherPaths (existing table files), then begins the
    // transaction. Raises EDatabaseError when a file cannot be attached (the main connection is
    // inside a transaction already, a file is not a database) or the tables are locked.
    // restructured names the files whose columns the transaction is to change: the edits pending on their
    // cursors are posted first, as they could not be afterwards; one that cannot be posted raises.
    MultiTableTransaction(const QString& mainPath, const QStringList& otherPaths,
                          const QStringList& restructured = {});
    MultiTableTransaction(const MultiTableTransaction&) = delete;
    MultiTableTransaction& operator=(const MultiTableTransaction&) = delete;
    // Rolls back unless committed, then detaches the other files.
    ~MultiTableTransaction();

    Connection& connection() { return connection_; }
    // The quoted SQL table of one of the files: "MeanData" for the main file, "vx1"."MeasData" for an
    // attached one. Raises EDatabaseError for a file that is not part of the transaction.
    QString table(const QString& path) const;
    // The quoted schema of a file: "main" or "vx1".
    QString schema(const QString& path) const;

    // Commits. After column changes, a change that an open cursor on the file could not go on with (an edit
    // it has not posted, an order, range or filter on what the change takes away) raises EDatabaseError
    // first, and nothing is committed; once committed, the cursors on the changed files read their fields
    // again.
    void commit();

    // ---- column changes of one of the files, inside the transaction ----
    // The changes of Restructure.h each run in a transaction of their own; these join this one, so a column
    // moves together with the rows of other files that name it. Name the file in restructured, so the
    // edits of its cursors are posted before the transaction begins.

    // The columns of the file's data table, in order.
    QStringList columns(const QString& path);
    // Renames a column: the data table's column, its metadata row and the index lists that name it. Raises
    // EDatabaseError when the column is missing or newName cannot be a column of the table (a name another
    // column has, a name no field may have).
    void renameColumn(const QString& path, const QString& oldName, const QString& newName);
    // Drops a column; indexes lose the column, and an index left without fields is dropped. Raises
    // EDatabaseError.
    void dropColumn(const QString& path, const QString& column);

private:
    void detachAll() noexcept;
    SchemaFile file(const QString& path);

    Connection connection_;
    QHash<QString, QString> schemaOf_; // file key -> schema name
    QStringList attached_;
    QStringList restructured_; // files whose columns changed
    std::optional<Transaction> transaction_;
};

} // namespace platform::db
