#pragma once
// A Qt item model over a table cursor, for the data-aware grids.
//
// Rows are the cursor's rows in its active order under its filter and range; columns are fields. The
// model counts the rows once per refresh and lists the bookmarks of the rows a view asks for a window at a
// time, so a list of a hundred thousand rows costs what its screen costs; it reads their texts through a
// private cursor on the same file, so the user's cursor never moves for painting.
// The current row is read from the user's cursor itself (it may hold an edit). OnGetText handlers run
// on the private cursor for other rows: they should read other fields through field.DataSet().
//
// The cursor must outlive the model.

#include "platform/db/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <memory>

class QItemSelectionModel;

namespace platform::db {

class EventLink;

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString caption; // empty: the field name
        bool readOnly = false;
    };

    // One column per field of the cursor, in field order.
    explicit TableModel(Table& table, QObject* parent = nullptr);
    // The given fields, in this order. Raises EDatabaseError when the open cursor lacks one of them.
    TableModel(Table& table, QList<Column> columns, QObject* parent = nullptr);
    ~TableModel() override;

    Table& table() const { return table_; }
    const QList<Column>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the field's DisplayText; EditRole: its edit text.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Edit, the field's text setter, Post. On failure (a value the field refuses, a rule, a key violation,
    // BeforePost stopping the post) the edit is cancelled, errorOccurred tells why and false is returned.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Appends: only one row, at the end. The new row is posted by the first setData on it.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Posts a pending modified edit of the cursor; false (and errorOccurred) when it fails.
    bool submit() override;
    // Cancels a pending edit or insert of the cursor.
    void revert() override;

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setColumnReadOnly(int column, bool readOnly);

    // The field of a column, on the user's cursor; nullptr when the cursor has no such field.
    Field* field(int column) const;
    // The row of a bookmark (-1 when not shown) and the bookmark of a row (empty for the new row).
    int rowOf(const Bookmark& bookmark) const;
    Bookmark bookmark(int row) const;
    // The row the cursor is on (-1: none); the unposted new row is the last one.
    int currentRow() const { return currentRow_; }
    // Moves the cursor to the row (posting a modified edit first); false and errorOccurred on failure.
    bool setCurrentRow(int row);
    // Keeps a view's current row and the cursor together.
    void followSelection(QItemSelectionModel* selection);

    // Reads the rows again (after changes by other code or other cursors); re-reads the cursor's row
    // when it is not being edited.
    void refresh();

    // The text of the last failure.
    const QString& lastError() const { return lastError_; }

signals:
    // Also sent with current == previous when a requested move failed and the cursor stayed.
    void currentRowChanged(int current, int previous);
    void errorOccurred(const QString& message);

private:
    struct CachedRow {
        QStringList display;
        QStringList edit;
    };
    class Busy;

    QList<Column> resolveColumns() const; // the columns the model should show now
    bool isNewRow(int row) const { return newRow_ && row == count_; }
    bool isCursorRow(int row) const;
    // The rowid of a listed row (its window of bookmarks read first); kNoRow when the cursor's rows have
    // changed under the model since the refresh.
    qint64 idAt(int row) const;
    void listIds(int window) const;
    void forgetIds() const;
    bool listStale() const;
    const CachedRow& cachedRow(int row) const;
    void loadWindow(int row) const;
    bool ensureReader() const;
    int rowOfCursor() const;
    void syncCurrentRow();
    void cursorScrolled();
    void scheduleRefresh() const;
    bool report(const QString& message);
    void cancelEdit(QString& message);
    void dropNewRow();
    bool deleteRow(int row);

    Table& table_;
    QList<Column> columns_;
    bool defaultColumns_ = false;
    bool readOnly_ = false;
    int count_ = 0;                         // the cursor's rows at the refresh, the new row not counted
    quint64 rowSet_ = 0;                    // the cursor's rowSetGeneration then
    mutable QHash<int, QList<qint64>> ids_; // windows of bookmarks read since, by window number
    mutable QHash<qint64, int> rowOf_;      // the rows of those bookmarks
    QString fileKey_;
    bool newRow_ = false;          // the cursor holds an unposted row shown at the end
    bool followingCursor_ = false; // a view is being moved to the cursor's row
    int currentRow_ = -1;
    int busy_ = 0;
    mutable bool refreshPending_ = false;
    mutable QHash<qint64, CachedRow> cache_;
    mutable std::unique_ptr<Table> reader_;
    std::unique_ptr<EventLink> scrollLink_;
    std::unique_ptr<EventLink> postLink_;
    QString lastError_;
    bool reportedThisTurn_ = false;
};

} // namespace platform::db
