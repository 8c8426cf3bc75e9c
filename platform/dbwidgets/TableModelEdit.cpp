// TableModel: moving the cursor, editing, appending and deleting through the model.
#include "platform/db/DbErrors.h"
#include "platform/dbwidgets/DataBinderLink.h"
#include "platform/dbwidgets/TableModel.h"

namespace platform::db {

// While the model itself moves the cursor, scroll events do not re-map the current row half-way.
class TableModel::Busy {
public:
    // Guards nest: busy_ counts the live guards, and scroll syncing and queued refreshes wait
    // until it is back to zero.
    explicit Busy(TableModel& model) : model_(model) { ++model_.busy_; }
    ~Busy() { --model_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    TableModel& model_;
};

// Out-of-range rows fail with a report. The cursor's own row only syncs again, and the new row
// cannot be a target unless the cursor already holds it.
bool TableModel::setCurrentRow(int row) {
    if (row < 0 || row >= rowCount())
        return report(QStringLiteral("Row %1 does not exist in table \"%2\" (it shows %3 rows).")
                          .arg(row)
                          .arg(table_.TableName())
                          .arg(rowCount()));
    if (isCursorRow(row)) {
        syncCurrentRow();
        return true;
    }
    if (isNewRow(row))
        return false; // the new row exists only while the cursor holds it
    // submit may refresh and reset the listing, so the target bookmark is fixed before it runs.
    const Bookmark target = bookmark(row);
    // Leaving a changed row posts it; when that fails the cursor stays (submit has said why).
    if (!submit()) {
        // Repeating the current row tells a view that follows the cursor to go back to the
        // cursor's row.
        emit currentRowChanged(currentRow_, currentRow_);
        return false;
    }
    try {
        // Keeps the scroll event raised by GotoBookmark from syncing before the new row is dropped
        // below.
        Busy busy(*this);
        table_.GotoBookmark(target);
    } catch (const std::exception& e) {
        report(QStringLiteral("Could not move to row %1 of table \"%2\": %3")
                   .arg(row + 1)
                   .arg(table_.TableName(), failureText(e)));
        syncCurrentRow();
        // A view that asked for the row goes back to the cursor's.
        emit currentRowChanged(currentRow_, currentRow_);
        return false;
    }
    // Moving off an unposted insert leaves Insert state, so the new row is removed from the model.
    if (newRow_ && table_.State() != DataSetState::Insert)
        dropNewRow();
    syncCurrentRow();
    return true;
}

// Appends any Cancel failure to the caller's message instead of throwing.
void TableModel::cancelEdit(QString& message) {
    try {
        table_.Cancel();
    } catch (const std::exception& e) {
        message += QStringLiteral(" Cancelling the edit failed too: %1").arg(failureText(e));
    }
}

void TableModel::dropNewRow() {
    if (!newRow_)
        return;
    const int row = count_;
    beginRemoveRows(QModelIndex(), row, row);
    newRow_ = false;
    endRemoveRows();
}

// Runs a whole Edit, setText and Post cycle for each cell; a cell of the new row skips
// setCurrentRow and Edit because the cursor is already inserting.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    const bool newRow = isNewRow(row);
    if (!newRow && !setCurrentRow(row))
        return false;
    // flags() has passed, which requires the column's field to exist, so f is not null here.
    Field* f = field(index.column());
    QString failure;
    {
        // The guard covers Cancel as well, so scroll events from Post or Cancel do not re-map the
        // row half-way.
        Busy busy(*this);
        try {
            if (!newRow)
                table_.Edit();
            f->setText(value.toString());
            if (!table_.Post())
                failure =
                    QStringLiteral("The change to field \"%1\" of table \"%2\" was not saved: the row was "
                                   "refused before posting.")
                        .arg(f->FieldName(), table_.TableName());
        } catch (const std::exception& e) {
            failure = QStringLiteral("The change to field \"%1\" of table \"%2\" was not saved: %3")
                          .arg(f->FieldName(), table_.TableName(), failureText(e));
        }
        if (!failure.isEmpty())
            cancelEdit(failure);
    }
    if (!failure.isEmpty()) {
        // A failed insert has been cancelled, so its row goes. A failed edit of a stored row
        // repaints that row with its restored values.
        if (newRow)
            dropNewRow();
        else
            emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        syncCurrentRow();
        return report(failure);
    }
    // A post may add or reorder rows, so success refreshes the listing.
    refresh();
    return true;
}

bool TableModel::insertRows(int row, int count, const QModelIndex& parent) {
    // Accepts only row == count_ and count 1 while no row is pending, which appends one row; any
    // other request gets false with no report.
    if (parent.isValid() || count != 1 || row != count_ || newRow_ || readOnly_ || !table_.Active())
        return false;
    try {
        Busy busy(*this);
        table_.Append();
    } catch (const std::exception& e) {
        return report(QStringLiteral("Could not add a row to table \"%1\": %2")
                          .arg(table_.TableName(), failureText(e)));
    }
    // Rows are announced only after Append succeeds, so a failed append leaves the view as it was.
    beginInsertRows(QModelIndex(), row, row);
    newRow_ = true;
    endInsertRows();
    syncCurrentRow();
    return true;
}

bool TableModel::deleteRow(int row) {
    if (isNewRow(row)) {
        revert();
        return true;
    }
    // The rowid is taken before the delete, because the listing is forgotten afterwards.
    const qint64 id = bookmark(row).rowid;
    try {
        Busy busy(*this);
        // Skips the move when the cursor is already on the row.
        if (!isCursorRow(row))
            table_.GotoBookmark(bookmark(row));
        if (!table_.Delete())
            return report(QStringLiteral("Row %1 of table \"%2\" was not deleted: the deletion was refused.")
                              .arg(row + 1)
                              .arg(table_.TableName()));
    } catch (const std::exception& e) {
        return report(QStringLiteral("Could not delete row %1 of table \"%2\": %3")
                          .arg(row + 1)
                          .arg(table_.TableName(), failureText(e)));
    }
    beginRemoveRows(QModelIndex(), row, row);
    cache_.remove(id);
    --count_;
    // The rows after it move up a place: their bookmarks are listed again when asked for.
    forgetIds();
    endRemoveRows();
    return true;
}

bool TableModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Stops at the first failure. For example, removing rows 3–5 deletes 5 and then 4; if 4 fails,
    // row 3 is kept and false is returned.
    if (parent.isValid() || readOnly_ || count < 1 || row < 0 || row + count > rowCount() || !table_.Active())
        return false;
    bool ok = true;
    // From the last row up, so the rows still to delete keep their numbers.
    for (int r = row + count - 1; r >= row && ok; --r)
        ok = deleteRow(r);
    syncCurrentRow();
    return ok;
}

bool TableModel::submit() {
    // Nothing to post counts as success: a view being moved to the cursor, a closed cursor, Browse
    // state or an unmodified edit all return true.
    if (followingCursor_ || !table_.Active() ||
        (table_.State() != DataSetState::Edit && table_.State() != DataSetState::Insert) ||
        !table_.Modified())
        return true;
    QString failure;
    try {
        Busy busy(*this);
        if (!table_.Post())
            failure = QStringLiteral("The row of table \"%1\" was not saved: it was refused before posting.")
                          .arg(table_.TableName());
    } catch (const std::exception& e) {
        failure = QStringLiteral("The row of table \"%1\" was not saved: %2")
                      .arg(table_.TableName(), failureText(e));
    }
    if (!failure.isEmpty())
        return report(failure);
    // A post may add or reorder rows, so success refreshes the listing.
    refresh();
    return true;
}

void TableModel::revert() {
    if (!table_.Active() || table_.State() == DataSetState::Browse)
        return;
    QString failure;
    {
        Busy busy(*this);
        cancelEdit(failure);
    }
    // Runs after Cancel so the model stops showing a new row the cursor no longer holds.
    dropNewRow();
    if (!failure.isEmpty())
        report(failure.trimmed());
    refresh();
}

} // namespace platform::db
