#pragma once
// Moving rows from one table file to another in one transaction.
//
// Columns are matched by name (letter case ignored), never by position. A column that only one side has
// is skipped and named in the result, so the caller can log it.

#include "platform/db/FieldDef.h"

#include <QStringList>

namespace platform::db {

enum class BatchMoveMode {
    // The destination is created anew (an existing one is replaced) with the source's stored columns in
    // their stored order, and gets every row.
    Copy,
    // Rows whose primary key exists in the destination are updated, the others appended. The destination
    // must exist and have a primary key, and the source must have its fields.
    AppendUpdate,
};

struct BatchMoveResult {
    qint64 rowsMoved = 0;       // rows copied, appended or updated
    QStringList skippedColumns; // columns only one side has: the source's first, then the destination's
};

// withIndexes (Copy only): the destination gets the source's primary key and secondary indexes.
// sourceFilter (Copy only): an SQL condition on the source's columns; only its rows are copied, so the
// destination holds nothing of the others, not even on freed pages.
// Raises EDatabaseError (EKeyViolation for rows breaking a unique index of the destination); the
// destination is then as it was.
BatchMoveResult batchMove(const QString& sourceFolder, const QString& sourceTable, const QString& destFolder,
                          const QString& destTable, BatchMoveMode mode, bool withIndexes = true,
                          const QString& sourceFilter = {});

} // namespace platform::db
