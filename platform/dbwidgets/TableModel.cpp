/*
 * Presents the rows of a Table cursor to Qt views without moving that cursor. refresh() counts
 * rows and compares row sets. idAt() lists rowids a window of kWindowRows at a time into ids_ and
 * rowOf_, and loadWindow() reads those rows' texts into cache_ through a companion reader cursor.
 * The cursor's own row is read straight from its fields, so an unposted edit shows. Failures while
 * painting do not throw out of the model: they schedule a deferred refresh or report through
 * errorOccurred from the event loop, and scroll and post events keep the current row and listing
 * in step.
 */
#include "platform/dbwidgets/TableModel.h"

#include "platform/dbwidgets/DataBinderLink.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTimer>

#include <limits>

namespace platform::db {

namespace {

// Rows read per window, and how many rows the model keeps read (texts, bookmarks) before it starts over.
constexpr int kWindowRows = 64;
// With 64-row windows, the rowid listing holds at most 32 windows (32 × 64 = 2048) before it is
// dropped.
constexpr int kMaxCachedRows = 2048;
// Marks a row with no known rowid: outside count_, past the end of a short window, or in a window
// whose read failed.
constexpr qint64 kNoRow = std::numeric_limits<qint64>::min();

} // namespace

TableModel::TableModel(Table& table, QObject* parent) : TableModel(table, {}, parent) {}

// Given columns are kept as they are; an empty list means default columns, which are derived again
// from the table's fields on every refresh.
TableModel::TableModel(Table& table, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), table_(table), columns_(std::move(columns)),
      defaultColumns_(columns_.isEmpty()) {
    // Checked only when the table is open; while it is closed, field() finds nothing and such
    // columns show no field.
    if (!defaultColumns_ && table_.Active())
        for (const Column& c : columns_)
            table_.FieldByName(c.fieldName); // names the missing field and the table
    // Scroll moves only re-map the current row; a post can reorder rows, so it queues a whole
    // refresh for the next event loop turn.
    scrollLink_ = EventLink::afterScroll(table_, [this](Table&) { cursorScrolled(); });
    // A post by any code may add a row or move one in the order.
    postLink_ = EventLink::afterPost(table_, [this](Table&) { scheduleRefresh(); });
    // Runs the first count and column resolution so that rowCount is valid before any view
    // attaches.
    refresh();
}

TableModel::~TableModel() = default;

QList<TableModel::Column> TableModel::resolveColumns() const {
    if (!defaultColumns_)
        return columns_;
    // Default columns carry over readOnly marks set through setColumnReadOnly, matched by field
    // name; captions stay empty so headers show field names.
    QList<Column> fresh;
    for (const QString& name : table_.fieldNames())
        fresh.append({name, QString(), false});
    // Keep read-only marks of fields that stay.
    for (Column& c : fresh)
        for (const Column& old : std::as_const(columns_))
            if (old.fieldName == c.fieldName)
                c.readOnly = old.readOnly;
    return fresh;
}

// Chooses between a quiet update and a reset. When the columns keep their names in order and the
// row set generation, count, new-row state and every listed window of rowids still match, only
// cached texts are dropped. Otherwise the model resets and forgets all listings.
void TableModel::refresh() {
    // Cleared first, so a refresh requested while this one runs queues another pass.
    refreshPending_ = false;
    int count = 0;
    bool cursorNew = false;
    bool sameRows = false;
    if (table_.Active()) {
        try {
            // Only a browsing cursor is read again; one in Edit or Insert keeps the user's pending
            // changes.
            if (table_.State() == DataSetState::Browse)
                table_.Refresh();
            count = table_.RecordCount();
            // An insert is shown as one extra row after count_, not as part of RecordCount.
            cursorNew = table_.State() == DataSetState::Insert;
            fileKey_ = tableFileKey(table_.filePath());
            // The rows a view has seen stay where they were: their windows are read again and compared.
            sameRows = table_.rowSetGeneration() == rowSet_ && count == count_ && cursorNew == newRow_;
            for (auto it = ids_.cbegin(); sameRows && it != ids_.cend(); ++it)
                sameRows = table_.rowIds(it.key() * kWindowRows, kWindowRows) == it.value();
        } catch (const std::exception& e) {
            // A failed read is treated as an empty table, which resets the model to no rows.
            count = 0;
            cursorNew = false;
            sameRows = false;
            report(QStringLiteral("The rows of table \"%1\" could not be read: %2")
                       .arg(table_.TableName(), failureText(e)));
        }
    }
    // A closed table counts as unchanged only if the model already shows nothing.
    if (!table_.Active())
        sameRows = count_ == 0 && !newRow_ && ids_.isEmpty();
    QList<Column> columns = resolveColumns();
    const bool sameColumns =
        columns.size() == columns_.size() &&
        std::equal(columns.begin(), columns.end(), columns_.begin(),
                   [](const Column& a, const Column& b) { return a.fieldName == b.fieldName; });
    if (sameColumns && sameRows) {
        // Texts are dropped even when the rows match, because field values may have changed in
        // place.
        cache_.clear();
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    } else {
        beginResetModel();
        columns_ = std::move(columns);
        count_ = count;
        rowSet_ = table_.rowSetGeneration();
        newRow_ = cursorNew;
        cache_.clear();
        forgetIds();
        endResetModel();
        // A view's current index is gone after a reset; tell it again.
        currentRow_ = -2;
    }
    // A reader that has been closed is dropped so that ensureReader opens a fresh one.
    if (reader_ && !reader_->Active())
        reader_.reset();
    syncCurrentRow();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // The unposted new row, when there is one, is the extra last row at index count_.
    return parent.isValid() ? 0 : count_ + (newRow_ ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

Field* TableModel::field(int column) const {
    if (column < 0 || column >= columns_.size())
        return nullptr;
    return table_.FindField(columns_[column].fieldName);
}

// While inserting, only the new row is the cursor's row. Otherwise a row matches when its listed
// rowid equals the cursor's bookmark, which may first list that row's window.
bool TableModel::isCursorRow(int row) const {
    if (!table_.Active())
        return false;
    if (table_.State() == DataSetState::Insert)
        return isNewRow(row);
    const Bookmark b = table_.GetBookmark();
    return b.isValid() && row < count_ && idAt(row) == b.rowid;
}

bool TableModel::listStale() const {
    // The cursor shows other rows now (filter, order, range) or other code changed the file since the
    // refresh: what would be listed is not what the view was told.
    try {
        // Compares only the generation and count; a reorder that changes neither is caught by
        // refresh's window comparison.
        return !table_.Active() || table_.rowSetGeneration() != rowSet_ || table_.RecordCount() != count_;
    } catch (const std::exception&) {
        return true;
    }
}

qint64 TableModel::idAt(int row) const {
    if (row < 0 || row >= count_)
        return kNoRow;
    // For example, row 130 is in window 2 (130 / 64) at place 2 (130 % 64).
    const int window = row / kWindowRows;
    if (!ids_.contains(window))
        listIds(window);
    const QList<qint64>& ids = ids_[window];
    const int at = row % kWindowRows;
    // A window shorter than 64 rows, such as the last one or one whose read failed, gives kNoRow
    // for its missing places.
    return at < ids.size() ? ids[at] : kNoRow;
}

void TableModel::listIds(int window) const {
    // The whole listing is dropped, not one window, once its windows reach kMaxCachedRows rows.
    if (ids_.size() * kWindowRows >= kMaxCachedRows)
        forgetIds();
    QList<qint64> ids;
    // A stale list is not read: the window is stored empty, so its rows give kNoRow until the
    // scheduled refresh.
    if (listStale()) {
        scheduleRefresh();
    } else {
        try {
            ids = table_.rowIds(window * kWindowRows, kWindowRows);
        } catch (const std::exception&) {
            // Shown blank; the refresh says why.
            scheduleRefresh();
        }
    }
    for (int i = 0; i < ids.size(); ++i)
        rowOf_.insert(ids[i], window * kWindowRows + i);
    // Empty lists are stored too, so a failing window is not read again on every paint.
    ids_.insert(window, ids);
}

void TableModel::forgetIds() const {
    ids_.clear();
    rowOf_.clear();
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !table_.Active() ||
        index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const bool display = role == Qt::DisplayRole;
    // The cursor's row is read from the user's own fields, so a pending edit is what shows.
    if (isCursorRow(index.row())) {
        const Field* f = field(index.column());
        try {
            return f ? (display ? f->DisplayText() : f->Text()) : QString();
        } catch (const std::exception&) {
            // A handler failing while a view paints: show nothing and let a refresh sort it out.
            scheduleRefresh();
            return {};
        }
    }
    // Reached when the model still shows a new row that the cursor no longer holds in Insert
    // state.
    if (isNewRow(index.row()))
        return {};
    const CachedRow& row = cachedRow(index.row());
    const QStringList& texts = display ? row.display : row.edit;
    // A cached row can hold fewer texts than there are columns; the missing ones show as empty
    // strings.
    return index.column() < texts.size() ? texts[index.column()] : QString();
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = columns_[section];
    return c.caption.isEmpty() ? c.fieldName : c.caption;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Field* fd = field(index.column());
    // This requires field() to be non-null, so setData never writes through a missing field.
    if (!readOnly_ && !columns_[index.column()].readOnly && fd && !fd->isLookup() && !fd->isMissing())
        f |= Qt::ItemIsEditable;
    return f;
}

void TableModel::setColumnReadOnly(int column, bool readOnly) {
    if (column >= 0 && column < columns_.size())
        columns_[column].readOnly = readOnly;
}

const TableModel::CachedRow& TableModel::cachedRow(int row) const {
    const qint64 id = idAt(row);
    auto it = cache_.constFind(id);
    if (it != cache_.constEnd())
        return *it;
    // For example, row 100 loads rows 84–147, so the requested row lies 16 rows into the loaded
    // window.
    loadWindow(row);
    return *cache_.constFind(id);
}

// Opens the companion cursor only when needed and reuses it while it stays active.
bool TableModel::ensureReader() const {
    if (reader_ && reader_->Active())
        return true;
    try {
        reader_ = openCompanionCursor(table_, false);
        return true;
    } catch (const std::exception& e) {
        reader_.reset();
        const QString message = QStringLiteral("The rows of table \"%1\" could not be read: %2")
                                    .arg(table_.TableName(), failureText(e));
        // Painting must not be interrupted; the error is reported from the event loop.
        QTimer::singleShot(0, const_cast<TableModel*>(this),
                           [self = QPointer(const_cast<TableModel*>(this)), message] {
                               // The QPointer skips the report when the model is destroyed before
                               // the event loop runs it.
                               if (self)
                                   self->report(message);
                           });
        return false;
    }
}

void TableModel::loadWindow(int row) const {
    if (cache_.size() > kMaxCachedRows)
        cache_.clear();
    // Starts a quarter of a window above the row, so scrolling up a little also hits the cache:
    // row 100 loads 84–147, and row 5 loads 0–63.
    const int first = std::max(0, row - kWindowRows / 4);
    const int end = std::min(count_, first + kWindowRows);
    const bool readable = ensureReader();
    QList<Field*> fields; // the reader's field of each column
    if (readable) {
        for (int c = 0; c < columns_.size(); ++c) {
            Field* own = field(c);
            Field* theirs = reader_->FindField(columns_[c].fieldName);
            if (own && theirs) {
                // Copies the user's display format and OnGetText handler onto the reader's field
                // so both cursors format texts alike; this is done once per window.
                theirs->setDisplayFormat(own->DisplayFormat());
                theirs->setOnGetText(own->OnGetText());
            }
            // A null entry keeps column positions aligned when the reader lacks the field; that
            // column reads as empty.
            fields.append(theirs);
        }
    }
    for (int r = first; r < end; ++r) {
        const qint64 id = idAt(r);
        // Rows already cached keep their texts; only ids not yet cached are read.
        if (cache_.contains(id))
            continue;
        CachedRow texts;
        try {
            // A missing reader or an unknown rowid takes the same path as a failed read: a blank
            // entry and a scheduled refresh.
            if (!readable || id == kNoRow)
                throw EDatabaseError(QStringLiteral("no reader"));
            reader_->GotoBookmark({id, fileKey_});
            for (const Field* theirs : std::as_const(fields)) {
                texts.display.append(theirs ? theirs->DisplayText() : QString());
                texts.edit.append(theirs ? theirs->Text() : QString());
            }
        } catch (const std::exception&) {
            // Deleted by another cursor since the last refresh: blank until the refresh drops it.
            texts = {};
            scheduleRefresh();
        }
        // Blank entries are cached too, so one failing row does not cost a retry on every paint.
        cache_.insert(id, texts);
    }
}

// Tries the cheapest sources first: the listed rowids, then the first window, then the cursor's
// RecNo checked against the listing.
int TableModel::rowOfCursor() const {
    if (!table_.Active())
        return -1;
    if (table_.State() == DataSetState::Insert)
        return newRow_ ? count_ : -1;
    const Bookmark b = table_.GetBookmark();
    if (!b.isValid())
        return -1;
    if (const auto it = rowOf_.constFind(b.rowid); it != rowOf_.constEnd())
        return *it;
    // A list read afresh starts at its top, where a cursor usually stands: its first window is cheaper to
    // read than the row's place is to count.
    if (!ids_.contains(0) && idAt(0) == b.rowid)
        return 0;
    int row = -1;
    if (!listStale()) {
        try {
            // RecNo is one-based, so record 1 is row 0.
            row = table_.RecNo() - 1;
        } catch (const std::exception&) {
            row = -1;
        }
    }
    // The RecNo answer is used only when the listed rowid at that row agrees with the bookmark.
    if (row < 0 || idAt(row) != b.rowid) {
        scheduleRefresh(); // a row this model has not listed yet
        return -1;
    }
    return row;
}

void TableModel::syncCurrentRow() {
    const int row = rowOfCursor();
    if (row == currentRow_)
        return;
    // The value -2, set after a reset, never equals a row from rowOfCursor, so the signal fires;
    // it is sent on as -1 so views never see it.
    const int previous = currentRow_ < -1 ? -1 : currentRow_;
    currentRow_ = row;
    // A view that follows submits as its current row changes; the edit is the row it moves to, not one it
    // leaves.
    const QScopedValueRollback following(followingCursor_, true);
    emit currentRowChanged(row, previous);
}

void TableModel::cursorScrolled() {
    // While a Busy guard is alive, the model is moving the cursor itself and syncs once it is
    // done.
    if (busy_ == 0)
        syncCurrentRow();
}

// Folds any number of requests into one queued refresh. It is const so that painting paths can
// call it.
void TableModel::scheduleRefresh() const {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    auto* self = const_cast<TableModel*>(this);
    QTimer::singleShot(0, self, [self] {
        // Skipped while a Busy guard is alive; refreshPending_ then stays set, and the next direct
        // refresh() call clears it.
        if (self->refreshPending_ && self->busy_ == 0)
            self->refresh();
    });
}

// A bookmark from another file never matches. For a row not yet listed, the table's placeOf is
// asked, and its answer is accepted only when the listed rowid agrees.
int TableModel::rowOf(const Bookmark& bookmark) const {
    if (!bookmark.isValid() || bookmark.file != fileKey_)
        return -1;
    if (const auto it = rowOf_.constFind(bookmark.rowid); it != rowOf_.constEnd())
        return *it;
    if (listStale())
        return -1;
    int row = -1;
    try {
        row = table_.placeOf(bookmark);
    } catch (const std::exception&) {
        return -1;
    }
    return row >= 0 && idAt(row) == bookmark.rowid ? row : -1;
}

Bookmark TableModel::bookmark(int row) const {
    const qint64 id = idAt(row);
    if (id == kNoRow)
        return {};
    // The file key ties the bookmark to the file that was read at the last refresh.
    return {id, fileKey_};
}

// Links both ways: the view's current row moves the cursor through setCurrentRow, and
// currentRowChanged moves the view's current index while keeping its column.
void TableModel::followSelection(QItemSelectionModel* selection) {
    QPointer<QItemSelectionModel> guard(selection);
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // The currentRow_ check keeps the model's own currentRowChanged from looping back as a new
        // move.
        if (current.isValid() && current.row() != currentRow_)
            setCurrentRow(current.row());
    });
    connect(this, &TableModel::currentRowChanged, selection, [this, guard](int row) {
        // The guard covers a selection model destroyed before this model; a row of -1 leaves the
        // view's index where it is.
        if (!guard || row < 0 || guard->currentIndex().row() == row)
            return;
        const int column = std::max(0, guard->currentIndex().column());
        guard->setCurrentIndex(index(row, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

// Always returns false, so callers can return report(...) as their failure result.
bool TableModel::report(const QString& message) {
    // A view submits again when it goes back to the row: one failure is told once per turn of the loop.
    if (message == lastError_ && reportedThisTurn_)
        return false;
    lastError_ = message;
    reportedThisTurn_ = true;
    // Clears the flag on the next loop turn, so the same message can be reported again later.
    QTimer::singleShot(0, this, [this] { reportedThisTurn_ = false; });
    emit errorOccurred(message);
    return false;
}

} // namespace platform::db
