#pragma once
// The table cursor: a Paradox-style cursor over one table file.
//
// The cursor keeps its current row in memory and nothing open in SQLite between calls: every move is a
// keyset query along the active index ("the rows after this key"), so cursors on one file (in this
// process or another) see each other's committed rows after Refresh. A scan reads a few rows ahead; what
// this process writes to the file drops them. A row is read with the columns its fields have asked for
// before; a column asked for the first time on a row (and any memo or binary) is read from the file then.
// A post is committed when it returns.
// Like the rest of the system, a cursor belongs to the user-interface thread.

#include "platform/db/DbErrors.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDef.h"
#include "platform/db/Filter.h"
#include "platform/db/KeySql.h"
#include "platform/db/Session.h"
#include "platform/db/TableFile.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A row of a table file; valid across every cursor on the same file while the row exists. The rowid finds
// the row; the primary key makes sure it is still the same row (SQLite gives the rowid of a deleted last row
// to the next new row). A bookmark without key goes by the rowid alone.
struct Bookmark {
    qint64 rowid = 0;
    QString file;
    QVariantList key = {}; // stored values of the primary key when the bookmark was taken
    bool isValid() const { return !file.isEmpty(); }
};

class Table : public SessionClient {
public:
    using Event = std::function<void(Table&)>;

    Table() = default;
    explicit Table(Session* session) : session_(session) {}
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- where the table is ----
    // An alias of the session, or a folder path (always a folder path without a session).
    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name);
    const QString& TableName() const { return tableName_; }
    void setTableName(const QString& name);
    Session* session() const { return session_; }
    void setSession(Session* session);
    // The folder the database name resolves to and the table file's path there.
    QString databaseFolder() const;
    QString filePath() const;
    // The file the open table reads, as Open found it; empty while closed.
    const QString& openFilePath() const { return path_; }

    // ---- declared fields ----
    // With declared fields the cursor shows exactly these fields (lookup fields included); without, every
    // column the file has. CreateTable creates the file from them.
    void setFieldDefs(const TableDef& declared);
    void clearFieldDefs();
    const std::optional<TableDef>& declaredFields() const { return declared_; }
    // The structure of the open file.
    const TableDef& fileStructure() const { return fileDef_; }

    // ---- life ----
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool active);
    bool Exists() const;
    void CreateTable();
    void DeleteTable();
    void EmptyTable();
    // The file's structure changed (restructure): read the fields again and keep the position.
    void RefreshFieldDefs();
    // Why the cursor could not go on if its file had the structure def (its order, range or filter names a
    // field or index def lacks or gives another kind); empty when it could. Asked before a change commits.
    QString structureConflict(const TableDef& def) const;
    // RefreshFieldDefs after a committed change of structure, which nothing may stop any more: a cursor
    // that cannot read the new structure is closed, and the log says why.
    void adoptStructure() noexcept;

    // ---- order ----
    // "" is the primary index (or the file's order when the table has no key).
    const QString& IndexName() const { return indexName_; }
    void setIndexName(const QString& name);
    // Order by these fields (";"-separated); clears IndexName.
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    void setIndexFieldNames(const QString& fields);
    // The fields of the active order, in order.
    QStringList indexFields() const;

    // ---- moving ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // the number of rows moved, negative backwards
    bool Eof() const {
        settleFirst();
        return eof_;
    }
    bool Bof() const {
        settleFirst();
        return bof_;
    }
    bool IsEmpty() const {
        settleFirst();
        return !hasRow_ && state_ != DataSetState::Insert;
    }
    // Rows under the filter and the range.
    int RecordCount();
    // The 1-based place of the current row among them in the active order; 0 without a current row.
    int RecNo();
    // The rowids (bookmarks) of the rows under the filter and the range in the active order, in one query.
    // RecordCount takes its count from it.
    QList<qint64> rowIds();
    // The rowids of up to limit of those rows from the 0-based place offset on: a window of rowIds() for a
    // view that shows a screen of a long list at a time. Read from the nearer end of the list.
    QList<qint64> rowIds(int offset, int limit);
    // The 0-based place of the bookmarked row among the rows under the filter and the range in the active
    // order (RecNo - 1 for the current row); -1 when the row is gone or outside them.
    int placeOf(const Bookmark& bookmark);
    // Changes whenever which rows the cursor shows, or their order, may have changed by the cursor's own
    // settings (open, close, order, filter, range): places taken before are stale then.
    quint64 rowSetGeneration() const { return rowSetGeneration_; }

    // ---- searching ----
    // The first row whose leading active-index fields equal values (as many values as given fields).
    // Honours filter and range; on failure the cursor stays where it was.
    bool FindKey(const QVariantList& values);
    // The first row at or after values in index order; the last row when none.
    void FindNearest(const QVariantList& values);
    // The first row (in index order) whose fields equal values; fields ";"-separated, one value each.
    bool Locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    bool Locate(const QString& field, const QVariant& value, LocateOptions options = {});
    // The result fields of the first matching row without moving: a value for one field, a QVariantList
    // for several; an invalid QVariant when no row matches.
    QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);

    // ---- ranges ----
    // Keeps only rows whose leading active-index fields lie between start and end (both included, in
    // index order). Moves to the first row of the range.
    void SetRange(const QVariantList& start, const QVariantList& end);
    void CancelRange();
    bool hasRange() const { return range_.has_value(); }

    // ---- bookmarks ----
    Bookmark GetBookmark() const;
    // Raises EDatabaseError, and stays where it was, when the row is gone or outside the filter or range.
    void GotoBookmark(const Bookmark& bookmark);
    // True when GotoBookmark would reach the row.
    bool BookmarkValid(const Bookmark& bookmark);

    // ---- filter ----
    const QString& Filter() const { return filter_; }
    void setFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void setFiltered(bool filtered);

    // Posts a modified edit (else cancels it), reads the current row again by its key and forgets cached
    // counts. A row that is gone gives its successor in index order.
    void Refresh();
    // Reads one field of the current row from the file again, after another cursor of this process wrote
    // it; the rest of the row stays as read. Without a current row, as Refresh.
    void rereadField(const QString& name);
    // Posts are durable when they return; kept for the system's calls.
    void FlushBuffers() {}

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    // True when posted; false when BeforePost raised EAbort (the edit stays open). Moves and Refresh, which
    // post a modified edit implicitly, let the EAbort through, so the move does not happen. Close drops a
    // pending edit. A refused post must be handled: see editAndPost / appendAndPost / postOrRaise.
    [[nodiscard]] bool Post();
    void Cancel();
    // True when deleted; false when BeforeDelete raised EAbort (see deleteOrRaise).
    [[nodiscard]] bool Delete();
    DataSetState State() const { return state_; }
    bool Modified() const { return modified_; }

    // ---- fields ----
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int index) const;
    Field& FieldByName(const QString& name) const; // raises EDatabaseError naming field and table
    Field* FindField(const QString& name) const;   // nullptr when absent
    QStringList fieldNames() const;

    // ---- events ----
    const Event& BeforeOpen() const { return beforeOpen_; }
    void setBeforeOpen(Event e) { beforeOpen_ = std::move(e); }
    const Event& AfterOpen() const { return afterOpen_; }
    void setAfterOpen(Event e) { afterOpen_ = std::move(e); }
    const Event& OnNewRecord() const { return onNewRecord_; }
    void setOnNewRecord(Event e) { onNewRecord_ = std::move(e); }
    const Event& BeforeEdit() const { return beforeEdit_; }
    void setBeforeEdit(Event e) { beforeEdit_ = std::move(e); }
    const Event& AfterEdit() const { return afterEdit_; }
    void setAfterEdit(Event e) { afterEdit_ = std::move(e); }
    const Event& BeforePost() const { return beforePost_; }
    void setBeforePost(Event e) { beforePost_ = std::move(e); }
    const Event& AfterPost() const { return afterPost_; }
    void setAfterPost(Event e) { afterPost_ = std::move(e); }
    const Event& BeforeDelete() const { return beforeDelete_; }
    void setBeforeDelete(Event e) { beforeDelete_ = std::move(e); }
    const Event& AfterScroll() const { return afterScroll_; }
    void setAfterScroll(Event e) { afterScroll_ = std::move(e); }

    // SessionClient: the session closes.
    void sessionClosing() override;

    // Gives the declared field list the file's column of that name when the list lacks it (after the
    // column was added to the file). False when the file has no such column or the field exists.
    bool addFieldFromFile(const QString& name);

private:
    friend class Field;

    struct Range {
        QVariantList start; // stored values
        QVariantList end;
    };
    struct LookupLink;

    // TableOpen.cpp
    Field& addField(const FieldDef& def, int column);
    Field& adoptField(std::unique_ptr<Field> field);
    void clearFields();
    void checkActive(const char* operation) const;
    [[noreturn]] void fail(const QString& problem, const QString& advice) const;
    void buildFields();
    void readStructure();
    QStringList orderFieldsIn(const TableDef& def, bool& descending, bool& caseInsensitive) const;
    void buildOrder();
    void buildOrderOnOpen();
    Field& fieldAt(int index) const; // made when first asked for
    void changeOrder(const QString& name, const QString& fields, bool byFields);
    void rebuildSelect();
    // A column became eager: fresh cursors that take the same kept layout read it from the start too.
    void rememberEager(int column);
    void recompileFilter();
    QString displayName() const;
    void leaveSession();

    // TableNavigate.cpp
    void checkBrowseMode();
    struct Prefetched {
        qint64 rowid = 0;
        QVariantList values;
        QList<bool> loaded; // the columns the query read
    };
    QString baseWhere(QVariantList& params) const;
    void invalidatePlan();
    void clearAhead();
    // The rows under where along the order, "LIMIT ?" to bind after where's parameters.
    QString rowsSql(const QString& where, bool backwards) const;
    void fetchRows(const QString& where, const QVariantList& params, bool backwards, int limit,
                   std::vector<Prefetched>& out);
    void collectFrom(const QVariantList& key, bool backwards, int limit, std::vector<Prefetched>& out);
    void loadPrefetched(Prefetched& row);
    bool advance(bool backwards);
    void keepAhead(std::vector<Prefetched>& rows, bool backwards, int asked);
    bool endRow(bool backwards, int batch = 4);
    bool fetchSql(const QString& sql, const QVariantList& params);
    bool fetchOne(const QString& where, const QVariantList& params, bool backwards);
    // The row with this rowid while it still has this primary key (any key when key is empty).
    QString identityCondition(qint64 rowid, const QVariantList& key, QVariantList& params) const;
    bool fetchRow(qint64 rowid, const QVariantList& key);
    bool reloadRow() { return fetchRow(rowid_, rowKey_); } // the current row as the file holds it now
    void rememberKey();
    bool rowExists(qint64 rowid, const QVariantList& key, bool underFilter);
    [[noreturn]] void rowDeleted(const QString& which) const;
    void setRow(bool has);
    void firstRow(int batch = 4); // First without the scroll event
    // Open stands on the first row but reads it when it is first looked at: a cursor opened to be searched
    // never needs it.
    void settleFirst() const {
        if (firstPending_)
            readFirst();
    }
    void readFirst() const;
    void afterScroll();
    const QString& orderBy(bool backwards) const { return orderSql_[backwards ? 1 : 0]; }
    QVariantList currentKey() const;
    // The rows before key in the order (and key's own row when inclusive) under the filter and range.
    int countBefore(const QVariantList& key, bool inclusive);
    bool stepFrom(const QVariantList& key, bool backwards);
    void repositionAfterLoss(const QVariantList& key);

    // TableSearch.cpp
    bool seek(const QString& condition, const QVariantList& params);
    QVariantList storedKeyValues(const QVariantList& values, const char* operation) const;
    QString matchCondition(const QStringList& fields, const QVariantList& values, LocateOptions options,
                           QVariantList& params) const;

    // TableEdit.cpp
    void startInsert();
    bool postRecord(bool implicit);
    void checkRules() const;
    void writeRow();
    // Text and bytes cut to the column's size, as a post stores them; other values as they are.
    void checkBlankKey();
    [[noreturn]] void throwKeyViolation() const;
    void setStored(int column, const QVariant& stored);
    // The stored value of a column of the current record; a long text or binary is read on first use.
    const QVariant& storedValue(int column);
    void resetBuffers();
    QVariant lookupValue(const Field& field) const;

    // configuration
    Session* session_ = nullptr;
    QString databaseName_;
    QString tableName_;
    std::optional<TableDef> declared_;
    QString indexName_;
    QString indexFieldNames_;
    QString filter_;
    bool filtered_ = false;

    // open state
    Connection connection_;
    QString path_;
    TableDef fileDef_;
    QStringList columns_;        // stored columns of the file, in select order
    QList<FieldKind> kinds_;     // their kinds
    QList<FieldDef> columnDefs_; // their rules (declared ones when declared)
    QList<bool> lazy_;           // memo and binary columns: read one by one when a field asks
    QList<bool> eager_;          // read with every row: key columns and columns fields have asked for
    QString selectSql_;          // SELECT rowid, the eager columns (NULL for the others) FROM table
    QStringList quotedColumns_;  // columns_ as SQL names, for building selectSql_ again
    QString layoutMemo_;         // the key of the kept layout this cursor took or made; empty: none
    // A cursor that took a kept layout makes a field object when it is first asked for: the plug-ins open
    // tables of a hundred fields to read three.
    mutable std::vector<std::unique_ptr<Field>> fields_;
    QList<std::pair<FieldDef, int>> unmade_; // each field's rules and column while some are not made yet
    QHash<QString, int> fieldIndex_;         // lower-case name -> field
    QHash<QString, int> fieldExact_; // name as declared -> field (the usual spelling, no case folding)
    QList<KeyColumn> order_;         // the active order's columns, then rowid
    QList<int> orderColumns_;        // their columns in the record (rowid not included)
    QList<int> keyColumns_;          // the primary key's columns in the record
    CompiledFilter compiledFilter_;
    std::optional<Range> range_;
    mutable QHash<int, std::shared_ptr<LookupLink>> lookups_;

    // current row
    mutable bool firstPending_ = false; // the first row, not read yet (see settleFirst)
    bool hasRow_ = false;
    qint64 rowid_ = 0;
    QVariantList rowKey_; // the primary key of the current row as it was read (an edit may change values_)
    QVariantList values_; // stored values
    QList<bool> changed_;
    QList<bool> loaded_; // false: a column of the current row not read yet
    bool modified_ = false;
    bool eof_ = true;
    bool bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    // the row to return to when an insert is cancelled
    bool savedHasRow_ = false;
    qint64 savedRowid_ = 0;
    QVariantList savedKey_;
    std::optional<int> count_;
    qint64 countStamp_ = -1;
    quint64 rowSetGeneration_ = 0;
    // The filter and range as SQL, built once per change.
    mutable std::optional<std::pair<QString, QVariantList>> base_;
    QString orderSql_[2];             // " ORDER BY ..." forwards and backwards
    QHash<quint64, QString> sqlMemo_; // FindKey statements by key shape
    // Rows read ahead by a scan, valid while nothing in this process wrote to the file.
    std::deque<Prefetched> ahead_;
    bool aheadBackwards_ = false;
    bool aheadToEnd_ = false; // the rows ahead are all there are
    qint64 aheadStamp_ = -1;
    int batch_ = 0;
    bool inSession_ = false; // registered as a client of session_

    Event beforeOpen_, afterOpen_, onNewRecord_, beforeEdit_, afterEdit_, beforePost_, afterPost_,
        beforeDelete_, afterScroll_;
};

// Posts the pending edit or insert. When BeforePost refuses it, the edit is cancelled and EDatabaseError
// names the table: a refused post is never lost silently.
void postOrRaise(Table& table);
// Edit, change, post: afterwards the change is posted or the edit is cancelled. A refused post raises as
// postOrRaise does; whatever change raises comes through after the cancel.
void editAndPost(Table& table, const std::function<void()>& change);
// The same for a new row: Append, fill, post.
void appendAndPost(Table& table, const std::function<void()>& fill);
// Deletes the current row; raises EDatabaseError naming the table when BeforeDelete refuses it.
void deleteOrRaise(Table& table);

} // namespace platform::db

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::db::LocateOptions)
