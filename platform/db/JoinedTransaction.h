#pragma once
// Changes that the cursors of this process (and the plug-ins that share its table engine) make to some rows
// of several table files, kept all together or not at all: a data set's recalculation, whose cylinder rows
// and mean row the calculation writes through its cursors, one post after the other.
//
// While it lasts, every write of the process to the files runs inside a transaction on the file's shared
// connection, so none of it reaches a file, and the writers read what they wrote. commit() reads the rows in
// scope as the writes left them, undoes the per-file transactions and writes the rows that changed again in
// one transaction over all the files (MultiTableTransaction), which SQLite commits atomically across them.
// Ended without commit() (an exception, a crash, a kill), every write is undone.
//
// Nothing inside may begin a transaction that attaches other files (MultiTableTransaction) on these files,
// and no other connection of the process may write to them meanwhile.

#include "platform/db/TableFile.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantList>

namespace platform::db {

class JoinedTransaction {
public:
    // The rows the changes to one file may touch: a condition on its table ("\"MeasureKey\" = ?") with its
    // parameters. Rows outside it are neither read back nor written.
    struct Scope {
        QString path;
        QString where;
        QVariantList params;
    };

    // Begins a transaction on each file's shared connection. Raises EDatabaseError when a file is missing,
    // locked by another program, or its connection is inside a transaction already.
    explicit JoinedTransaction(QList<Scope> scopes);
    JoinedTransaction(const JoinedTransaction&) = delete;
    JoinedTransaction& operator=(const JoinedTransaction&) = delete;
    // Undoes every write unless committed.
    ~JoinedTransaction();

    // Writes what changed in scope, all files together. Raises EDatabaseError; the files then hold what
    // they held before, and every write is undone.
    void commit();

private:
    struct Part {
        Scope scope;
        Connection connection;
    };
    void rollBack() noexcept;

    QList<Part> parts_;
    bool open_ = false;
};

} // namespace platform::db
