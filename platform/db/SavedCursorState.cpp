/*
 * Takes a Table's filter, its filtered flag and, when asked and the cursor holds a row, a
 * bookmark, all in the constructor. restore() or the destructor writes them back once.
 */
#include "platform/db/SavedCursorState.h"

namespace platform::db {

SavedCursorState::SavedCursorState(Table& table, Row row)
    : table_(table), filter_(table.Filter()), filtered_(table.Filtered()),
      row_(row == Row::Restore && table.Active() && !table.IsEmpty() ? table.GetBookmark() : Bookmark{}) {}

SavedCursorState::~SavedCursorState() {
    if (restored_)
        return;
    try {
        restore();
    } catch (...) {
    }
}

void SavedCursorState::restore() {
    // Marked done before any step, so a restore() that throws is not tried again by the
    // destructor.
    restored_ = true;
    // Setting an unchanged filter would still move the cursor.
    if (table_.Filter() != filter_)
        table_.setFilter(filter_);
    if (table_.Filtered() != filtered_)
        table_.setFiltered(filtered_);
    if (row_.isValid() && table_.BookmarkValid(row_))
        table_.GotoBookmark(row_);
}

} // namespace platform::db
