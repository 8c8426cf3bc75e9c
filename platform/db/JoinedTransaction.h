#pragma once
// Changes that the cursors of this process (and the plug-ins that share its table engine) make to several
// table files, kept all together or not at all: a data set's recalculation, whose cylinder rows and mean row
// the calculation writes through its cursors, one post after the other.
//
// While it lasts, every write of the process to the files runs inside a transaction on the file's shared
// connection, so none of it reaches a file before the end, and the writers read what they wrote. The other
// files are attached to the carrier's connection beforehand. commit() reads the rows in scope of each other
// file as the writes left them, undoes that file's own transaction and writes the rows that changed into the
// carrier's transaction, which SQLite then commits atomically across all the files. The carrier's own
// writes (the bulk: long curves) reach its file once. Ended without commit() (an exception, a crash, a
// kill), every write is undone.
//
// Between undoing a file's own transaction and the carrier's write, that file is not locked: the rows in
// scope as they stood at the beginning are kept, and when another program changed them meanwhile, commit()
// writes nothing rather than write over its change.
//
// Nothing inside may begin a transaction that attaches other files (MultiTableTransaction) on these files,
// and no other connection of the process may write to them meanwhile.

#include "platform/db/TableFile.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

namespace platform::db {

class JoinedTransaction {
public:
    // The rows the changes to one of the other files may touch: a condition on its table
    // ("\"MeasureKey\" = ?") with its parameters. Writes to it outside the scope are undone.
    struct Scope {
        QString path;
        QString where;
        QVariantList params;
    };

    // Attaches the other files to the carrier's shared connection and begins a transaction on each file's
    // shared connection. Raises EDatabaseError when a file is missing, locked by another program, or its
    // connection is inside a transaction already.
    JoinedTransaction(const QString& carrierPath, QList<Scope> others);
    JoinedTransaction(const JoinedTransaction&) = delete;
    JoinedTransaction& operator=(const JoinedTransaction&) = delete;
    // Undoes every write unless committed, and lets the other files go from the carrier's connection.
    ~JoinedTransaction();

    // Writes what changed, all files together. Raises EDatabaseError (also when another program changed
    // rows in a scope since the beginning); the files then hold what they held before, and every write is
    // undone.
    void commit();

    // The rows of a scope by rowid, each with its values in the order of the columns.
    struct Rows {
        QStringList columns;
        QHash<qint64, QVariantList> byRowid;
        QList<qint64> order;
    };

private:
    struct Part {
        Scope scope;
        Connection connection;
        QString schema; // on the carrier's connection
        Rows atBeginning;
        quint64 memoDrops = 0; // the connection's structure memo drops at its BEGIN
    };
    void rollBack() noexcept;
    void detachAll() noexcept;

    Connection carrier_;
    quint64 carrierMemoDrops_ = 0;
    QList<Part> others_;
    bool open_ = false;
};

} // namespace platform::db
