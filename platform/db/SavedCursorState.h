#pragma once
// A cursor's filter, filter state and (optionally) row, put back when the scope ends, also when an
// exception passes, or earlier with restore(). Lookups under another filter use it so the cursor the
// user sees never moves.

#include "platform/db/Table.h"

namespace platform::db {

class SavedCursorState {
public:
    enum class Row {
        Keep,    // only the filter comes back (a filter that changes back moves the cursor, as any does)
        Restore, // the row comes back too, when it still exists
    };

    explicit SavedCursorState(Table& table, Row row = Row::Restore);
    // Restores unless restore() ran; an error then is swallowed, since an exception may already be on
    // its way and is the one to report.
    ~SavedCursorState();
    SavedCursorState(const SavedCursorState&) = delete;
    SavedCursorState& operator=(const SavedCursorState&) = delete;

    // Raises what the table raises.
    void restore();

private:
    Table& table_;
    QString filter_;
    bool filtered_;
    Bookmark row_;
    bool restored_ = false;
};

} // namespace platform::db
