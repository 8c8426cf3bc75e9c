// Table: configuration, opening and closing, fields, order and filter.
#include "platform/db/CursorRegistry.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <any>
#include <optional>

namespace platform::db {

// Close may throw, and an exception leaving a destructor would end the program, so it is caught
// and logged here. leaveSession runs afterwards in either case, so the session does not keep a
// pointer to a destroyed table.
Table::~Table() {
    try {
        Close();
    } catch (const std::exception& e) {
        qWarning("Closing table %s failed: %s", qPrintable(displayName()), e.what());
    }
    leaveSession();
}

// Used in every error and warning message, so a table without a name still gives readable text.
QString Table::displayName() const {
    return tableName_.isEmpty() ? QStringLiteral("(no table name)") : tableName_;
}

// Always throws EDatabaseError. The message joins the name, the problem and the advice, e.g. Table
// "orders": no table name is set. Set TableName before using the table.
void Table::fail(const QString& problem, const QString& advice) const {
    throw EDatabaseError(QStringLiteral("Table \"%1\": %2. %3").arg(displayName(), problem, advice));
}

// operation is put into the message, so "read" gives "cannot read while the table is closed".
void Table::checkActive(const char* operation) const {
    if (!Active())
        fail(QStringLiteral("cannot %1 while the table is closed").arg(QLatin1String(operation)),
             QStringLiteral("Open the table first."));
}

// The database, the table name and the session are refused while the table is open, because the
// open connection, path and session registration were derived from the old values.
void Table::setDatabaseName(const QString& name) {
    if (Active())
        fail(QStringLiteral("cannot change the database of an open table"),
             QStringLiteral("Close it first."));
    databaseName_ = name;
}

void Table::setTableName(const QString& name) {
    if (Active())
        fail(QStringLiteral("cannot change the name of an open table"), QStringLiteral("Close it first."));
    tableName_ = name;
}

// Only stores the pointer; the table joins the session's client list in Open.
void Table::setSession(Session* session) {
    if (Active())
        fail(QStringLiteral("cannot change the session of an open table"), QStringLiteral("Close it first."));
    session_ = session;
}

// Removes this table from the session only when Open registered it. inSession_ is cleared in every
// case, so a second call does nothing.
void Table::leaveSession() {
    if (session_ && inSession_)
        session_->removeClient(this);
    inSession_ = false;
}

// Clearing inSession_ before Close keeps Close's call to leaveSession from reaching back into the
// session's client list.
void Table::sessionClosing() {
    // The session drops its list of clients itself; we must not touch it again.
    inSession_ = false;
    Close();
}

// With no database name, the folder part of TableName is used, or "." if that comes out empty.
// With a database name, the session maps it to a path when there is a session; otherwise the name
// itself is the folder.
QString Table::databaseFolder() const {
    if (databaseName_.isEmpty()) {
        const QString folder = QFileInfo(tableName_).path();
        return folder.isEmpty() ? QStringLiteral(".") : folder;
    }
    if (session_)
        return session_->resolveDatabasePath(databaseName_);
    return databaseName_;
}

// Only the file-name part of TableName is used here; any folder in TableName matters only through
// databaseFolder when no database name is set.
QString Table::filePath() const {
    if (tableName_.isEmpty())
        fail(QStringLiteral("no table name is set"), QStringLiteral("Set TableName before using the table."));
    return resolveTablePath(databaseFolder(), QFileInfo(tableName_).fileName());
}

// The declaration is copied and named after the table when it has no name. All current fields are
// then replaced by one Field per declared field, with column -1 until buildFields maps them to
// columns of the file.
void Table::setFieldDefs(const TableDef& declared) {
    if (Active())
        fail(QStringLiteral("cannot change the declared fields of an open table"),
             QStringLiteral("Close it first."));
    declared_ = declared;
    if (declared_->name.isEmpty())
        declared_->name = tableName_;
    clearFields();
    // Declared fields are persistent: they exist (and keep their handlers) while the table is closed.
    for (const FieldDef& f : declared_->fields)
        addField(f, -1);
}

// column is a position in columns_, or -1 when no read column backs the field.
Field& Table::addField(const FieldDef& def, int column) {
    return adoptField(std::make_unique<Field>(*this, def, column));
}

// The field is registered under its name as written and in lowercase, so FindField can prefer an
// exact match and fall back to one that ignores case. The index is the position the field gets in
// fields_.
Field& Table::adoptField(std::unique_ptr<Field> field) {
    const int index = int(fields_.size());
    fieldIndex_.insert(field->FieldName().toLower(), index);
    fieldExact_.insert(field->FieldName(), index);
    fields_.push_back(std::move(field));
    return *fields_.back();
}

// unmade_ holds the definitions of fields whose Field objects fieldAt makes on first use. It is
// cleared with the rest so that stale entries cannot be built later.
void Table::clearFields() {
    fields_.clear();
    unmade_.clear();
    fieldIndex_.clear();
    fieldExact_.clear();
}

// Without a declaration, the next buildFields makes one field for each column of the file.
void Table::clearFieldDefs() {
    if (Active())
        fail(QStringLiteral("cannot change the declared fields of an open table"),
             QStringLiteral("Close it first."));
    declared_.reset();
    clearFields();
}

// Returns false when there is no declaration, when a field of that name exists, or when the file
// has no such column. An open table reads the structure through its connection; a closed one reads
// it from the file. RefreshFieldDefs maps the new field to a column only when the table is open.
bool Table::addFieldFromFile(const QString& name) {
    if (!declared_ || FindField(name))
        return false;
    const TableDef onFile = Active() ? readTableDef(connection_)
                                     : readTableDef(databaseFolder(), QFileInfo(tableName_).fileName());
    const FieldDef* stored = onFile.field(name);
    if (!stored)
        return false;
    declared_->fields.append(*stored);
    addField(*stored, -1);
    RefreshFieldDefs();
    return true;
}

bool Table::Exists() const {
    return tableFileExists(databaseFolder(), QFileInfo(tableName_).fileName());
}

// The file is named by tableFileName from the file part of TableName, not by the declaration's own
// name. A copy is changed, so declared_ keeps its name.
void Table::CreateTable() {
    if (!declared_)
        fail(QStringLiteral("cannot be created without declared fields"),
             QStringLiteral("Give the table its field declarations first."));
    TableDef def = *declared_;
    def.name = tableFileName(QFileInfo(tableName_).fileName());
    createTable(databaseFolder(), def);
}

void Table::DeleteTable() {
    if (Active())
        fail(QStringLiteral("cannot delete an open table"), QStringLiteral("Close it first."));
    deleteTable(databaseFolder(), QFileInfo(tableName_).fileName());
}

// Open and Close both return at once when the table is already in that state, so setting Active
// twice is harmless.
void Table::setActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

// The beforeOpen handler runs first and may still set TableName. The file is then looked up
// ignoring case. The structure, fields, order and filter are built inside one read transaction;
// any failure there drops the connection and path and passes the exception on, leaving the table
// closed.
void Table::Open() {
    if (Active())
        return;
    if (beforeOpen_)
        beforeOpen_(*this);
    if (tableName_.isEmpty())
        fail(QStringLiteral("no table name is set"), QStringLiteral("Set TableName before using the table."));
    const QString path = platform::os::findFileCaseInsensitive(
        databaseFolder(), tableFileName(QFileInfo(tableName_).fileName()));
    if (path.isEmpty())
        fail(QStringLiteral("the table file does not exist in \"%1\"").arg(databaseFolder()),
             QStringLiteral("Check the database path and the table name, or create the table."));
    connection_ = Connection::open(path);
    // One read of the file for its structure: each read on its own would take and give back the file's lock.
    std::optional<ReadTransaction> reading;
    try {
        // Emplaced inside the try, so a failure to start the transaction is undone by the catch as
        // well.
        reading.emplace(connection_);
        path_ = path;
        fileDef_ = readTableDef(connection_);
        buildFields();
        buildOrderOnOpen();
        recompileFilter();
    } catch (...) {
        // The transaction ends before the connection it reads through is dropped.
        reading.reset();
        connection_ = Connection();
        path_.clear();
        throw;
    }
    // A new opening starts with no range and no prepared plan.
    range_.reset();
    invalidatePlan();
    state_ = DataSetState::Browse;
    // Undone by unregisterCursor in Close.
    registerCursor(this, connection_.fileKey());
    if (session_) {
        session_->open();
        session_->addClient(this);
        inSession_ = true;
    }
    // No row is read yet. The cursor stands at both ends, and firstPending_ marks the first row as
    // still to be read, e.g. by RefreshFieldDefs.
    hasRow_ = false;
    eof_ = bof_ = true;
    firstPending_ = true;
    // The read transaction ends before afterOpen_, so the handler's own reads and writes do not
    // run inside it.
    reading.reset();
    if (afterOpen_)
        afterOpen_(*this);
    afterScroll();
}

void Table::Close() {
    if (!Active())
        return;
    // Pending changes of an edit are dropped, as closing a table always did.
    state_ = DataSetState::Inactive;
    firstPending_ = false;
    unregisterCursor(this);
    leaveSession();
    resetBuffers();
    hasRow_ = false;
    eof_ = bof_ = true;
    count_.reset();
    lookups_.clear();
    range_.reset();
    // The connection is released only after the cursor registry and the session no longer list
    // this table.
    connection_ = Connection();
    invalidatePlan();
    // Fields made from the file's columns are discarded. Declared fields stay, with column -1, so
    // the handlers attached to them are still valid at the next Open.
    if (!declared_) {
        clearFields();
    } else {
        for (auto& f : fields_)
            if (f)
                f->column_ = -1;
    }
}

// Refuses during an edit and reads the structure again. The cursor then goes to the first row if
// no row was read yet or its row cannot be reloaded.
void Table::RefreshFieldDefs() {
    if (!Active())
        return;
    checkBrowseMode();
    readStructure();
    // A first row not read yet is read now, in the new structure.
    if (firstPending_ || (hasRow_ && !reloadRow()))
        First();
}

void Table::readStructure() {
    // Cached statements were prepared against the old columns, so they are dropped first.
    connection_.clearStatementCache();
    lookups_.clear();
    fileDef_ = readTableDef(connection_);
    buildFields();
    buildOrder();
    recompileFilter();
    // A different structure, order or filter may count different rows.
    count_.reset();
}

// noexcept: failures are logged, not thrown. A running edit is dropped back to Browse. If the new
// structure cannot be read, the table is closed. If only finding the row again fails, the table
// stays open on the new structure.
void Table::adoptStructure() noexcept {
    if (!Active())
        return;
    try {
        if (state_ != DataSetState::Browse) {
            qWarning("Table %s: an edit started during a change of its structure is dropped.",
                     qPrintable(displayName()));
            state_ = DataSetState::Browse;
        }
        readStructure();
    } catch (const std::exception& e) {
        // Half read, its fields would name columns the file no longer has.
        qWarning("Table %s is closed: it cannot read the new structure of its file (%s). Open it again.",
                 qPrintable(displayName()), e.what());
        try {
            Close();
        } catch (const std::exception& closing) {
            qWarning("Closing table %s failed: %s", qPrintable(displayName()), closing.what());
        }
        return;
    }
    try {
        if (firstPending_ || (hasRow_ && !reloadRow()))
            First();
    } catch (const std::exception& e) {
        qWarning("Table %s follows the new structure of its file, but finding its row again failed: %s",
                 qPrintable(displayName()), e.what());
    }
}

// Returns an empty string when the cursor can follow def, otherwise a sentence saying whether its
// order, range or filter no longer fits. A closed table never conflicts. The cursor itself is not
// changed.
QString Table::structureConflict(const TableDef& def) const {
    if (!Active())
        return {};
    // Only used to name the order in the messages below.
    const QString order = !indexFieldNames_.isEmpty()
                              ? QStringLiteral("the fields \"%1\"").arg(indexFieldNames_)
                          : !indexName_.isEmpty() ? QStringLiteral("the index \"%1\"").arg(indexName_)
                                                  : QStringLiteral("the primary index");
    bool descending = false;
    bool caseInsensitive = false;
    QStringList fields;
    try {
        fields = orderFieldsIn(def, descending, caseInsensitive);
    } catch (const EDatabaseError&) {
        // orderFieldsIn fails when IndexName names an index that def lacks.
        return QStringLiteral("a cursor on it is ordered by %1, which the new structure lacks").arg(order);
    }
    // Catches order fields taken from IndexFieldNames or the primary key that def no longer has.
    for (const QString& f : fields)
        if (!def.field(f))
            return QStringLiteral(
                       "a cursor on it is ordered by %1, and the new structure lacks the field \"%2\"")
                .arg(order, f);
    if (range_) {
        // The range's values were made for the fields and kinds of the order as it is.
        bool same = fields.size() == orderColumns_.size();
        for (int i = 0; same && i < fields.size(); ++i)
            same = columns_[orderColumns_[i]].compare(fields[i], Qt::CaseInsensitive) == 0 &&
                   kinds_[orderColumns_[i]] == def.field(fields[i])->kind;
        if (!same)
            return QStringLiteral("a cursor on it has a range on %1, whose fields the new structure changes")
                .arg(order);
    }
    if (filtered_ && !filter_.trimmed().isEmpty()) {
        try {
            // The filter is compiled only to test it against def's names and kinds; its result is
            // dropped.
            compileFilter(filter_, filterResolverFor(def));
        } catch (const std::exception& e) {
            return QStringLiteral("a cursor on it is filtered with \"%1\", which the new structure cannot "
                                  "take (%2)")
                .arg(filter_, QString::fromUtf8(e.what()));
        }
    }
    return {};
}

namespace {

// What buildFields makes of a file's structure for a cursor without declared fields, kept with the
// structure (Connection::structureMemo): the plug-ins open the same tables for every call.
struct ColumnLayout {
    QStringList columns;
    QList<FieldKind> kinds;
    QList<FieldDef> columnDefs;
    QList<int> keyColumns;
    // One entry per column, in the order of columns: lazy columns are fetched only when asked for,
    // and eager ones are in selectSql.
    QList<bool> lazy, eager;
    QString selectSql;
    QList<std::pair<FieldDef, int>> fields; // each field with its column
    QHash<QString, int> fieldIndex, fieldExact;
    QStringList quotedColumns;
};

// SELECT rowid, the eager columns (NULL for the others) FROM the table.
QString selectOf(const QStringList& quotedColumns, const QList<bool>& eager, const QString& table) {
    // rowid comes first, so column c is result column c + 1. Columns that are not eager become
    // NULL instead of being left out, so the positions stay the same. E.g. columns A and B with
    // eager {true, false} give SELECT rowid, quoted A, NULL FROM the quoted table.
    QStringList select{QStringLiteral("rowid")};
    select.reserve(quotedColumns.size() + 1);
    const QString null = QStringLiteral("NULL");
    for (int c = 0; c < quotedColumns.size(); ++c)
        select.append(eager[c] ? quotedColumns[c] : null);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(select.join(QStringLiteral(", ")), quoteSqlIdentifier(table));
}

// IndexFieldNames is part of the key because buildFields adds its columns, so one file gives
// different layouts for different orders. E.g. file F and fields "Name" give "layout:F|Name".
QString layoutKey(const QString& fileName, const QString& indexFieldNames) {
    return QStringLiteral("layout:") + fileName + u'|' + indexFieldNames;
}

} // namespace

// A cursor with neither declared nor existing fields copies a layout kept on the connection and
// leaves its Field objects unmade. Otherwise declared fields are mapped to file columns of the
// same name, or each file column becomes a field. Key and order columns are added, each column is
// marked lazy or eager, and in the second case the layout is kept.
void Table::buildFields() {
    const QString memoKey = layoutKey(QFileInfo(path_).fileName(), indexFieldNames_);
    // A fresh cursor without declared fields takes the layout another one built of the same structure. The
    // structure was read (and the memo found fresh) just before.
    layoutMemo_.clear();
    if (!declared_ && fields_.empty())
        if (const std::any* kept = connection_.structureMemo(memoKey, false)) {
            const auto& layout = std::any_cast<const ColumnLayout&>(*kept);
            columns_ = layout.columns;
            kinds_ = layout.kinds;
            columnDefs_ = layout.columnDefs;
            keyColumns_ = layout.keyColumns;
            lazy_ = layout.lazy;
            eager_ = layout.eager;
            selectSql_ = layout.selectSql;
            quotedColumns_ = layout.quotedColumns;
            sqlMemo_.clear();
            // fields_ gets one empty slot per field; unmade_ holds the definition and column
            // fieldAt needs to fill it.
            fields_.resize(std::size_t(layout.fields.size()));
            unmade_ = layout.fields;
            fieldIndex_ = layout.fieldIndex;
            fieldExact_ = layout.fieldExact;
            layoutMemo_ = memoKey;
            resetBuffers();
            return;
        }
    // Decided before the fields are rebuilt, because the branch without a declaration refills
    // fields_.
    const bool keepLayout = !declared_ && fields_.empty();
    quotedColumns_.clear();
    columns_.clear();
    kinds_.clear();
    columnDefs_.clear();
    QHash<QString, int> columnOf;
    // Adds each column once, keyed by its lowercase name, and returns its position. A second field
    // or key naming the same column gets the position it already has.
    auto addColumn = [&](const FieldDef& rules) {
        const QString key = rules.name.toLower();
        auto it = columnOf.constFind(key);
        if (it != columnOf.constEnd())
            return *it;
        const int column = int(columns_.size());
        columns_.append(rules.name);
        kinds_.append(rules.kind);
        columnDefs_.append(rules);
        columnOf.insert(key, column);
        return column;
    };
    if (declared_) {
        for (auto& f : fields_) {
            const FieldDef* stored = fileDef_.field(f->FieldName());
            // Lookup fields, and declared fields the file lacks, get column -1, and no column is
            // read for them.
            if (f->isLookup() || !stored) {
                f->column_ = -1;
                continue;
            }
            // The field keeps its declared rules but takes the file's spelling of the name, which
            // the SQL uses.
            FieldDef rules = f->definition();
            rules.name = stored->name;
            f->column_ = addColumn(rules);
        }
    } else {
        // The file's columns. Field objects of columns that stay are kept, with their handlers and formats,
        // so a change of order or structure does not cut the links others hold to them.
        std::vector<std::unique_ptr<Field>> old = std::move(fields_);
        // Renumbers from zero, so fields follow the file's column order. Old fields whose columns
        // are gone are destroyed when old goes out of scope.
        clearFields();
        for (const FieldDef& stored : fileDef_.fields) {
            const int column = addColumn(stored);
            auto same = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<Field>& f) {
                return f && f->FieldName().compare(stored.name, Qt::CaseInsensitive) == 0;
            });
            if (same == old.end()) {
                addField(stored, column);
                continue;
            }
            (*same)->def_ = stored;
            (*same)->column_ = column;
            adoptField(std::move(*same));
        }
    }
    // Key and index columns are read even when no field shows them: the cursor moves by them.
    QStringList keyFields = fileDef_.primaryKey;
    for (const IndexDef& ix : fileDef_.indexes)
        keyFields += ix.fields;
    // buildOrder fails if one of the IndexFieldNames is not a column; names the file lacks are
    // skipped here.
    keyFields += splitFieldList(indexFieldNames_);
    for (const QString& k : keyFields)
        if (const FieldDef* stored = fileDef_.field(k))
            addColumn(*stored);
    // The positions of the primary key columns in columns_, in key order.
    keyColumns_.clear();
    for (const QString& k : fileDef_.primaryKey)
        if (const FieldDef* stored = fileDef_.field(k))
            keyColumns_.append(columnOf.value(stored->name.toLower()));
    // A row is read with its key columns and the columns fields have asked for so far; the others are read
    // when a field first asks. Long texts and binaries (a curve of thousands of lines) are always read on
    // demand. So moving and searching read only what the caller uses.
    QSet<QString> keyColumns;
    for (const QString& k : keyFields)
        keyColumns.insert(k.toLower());
    lazy_.clear();
    eager_.clear();
    // Key columns are eager and always selected. Long texts and binaries that are not keys are
    // lazy. Every other column starts neither, so it stays out of the SELECT until a field asks
    // for it.
    for (int c = 0; c < columns_.size(); ++c) {
        const FieldKind k = kinds_[c];
        const bool key = keyColumns.contains(columns_[c].toLower());
        lazy_.append(!key && (k == FieldKind::Memo || k == FieldKind::FmtMemo || k == FieldKind::Blob ||
                              k == FieldKind::Graphic));
        eager_.append(key);
    }
    rebuildSelect();
    resetBuffers();
    // Fields are kept as definition and column. unmade_ is emptied, since this cursor made all its
    // Field objects.
    if (keepLayout) {
        ColumnLayout layout{columns_,   kinds_, columnDefs_, keyColumns_, lazy_,         eager_,
                            selectSql_, {},     fieldIndex_, fieldExact_, quotedColumns_};
        for (const auto& f : fields_)
            layout.fields.append({f->definition(), f->column()});
        unmade_.clear();
        connection_.setStructureMemo(memoKey, std::move(layout));
        layoutMemo_ = memoKey;
    }
}

// Only the kept layout changes: a column a field had to fetch is marked eager there, so later
// cursors on the same structure select it at once. This cursor's eager_ is untouched, and a column
// past the kept list is ignored.
void Table::rememberEager(int column) {
    if (layoutMemo_.isEmpty())
        return;
    if (std::any* kept = connection_.structureMemoToUpdate(layoutMemo_))
        if (auto* layout = std::any_cast<ColumnLayout>(kept); layout && column < layout->eager.size()) {
            layout->eager[column] = true;
            layout->selectSql = selectOf(layout->quotedColumns, layout->eager, connection_.tableName());
        }
}

void Table::rebuildSelect() {
    // The quoted names are rebuilt only when their count differs from columns_.
    if (quotedColumns_.size() != columns_.size()) {
        quotedColumns_.clear();
        for (const QString& column : std::as_const(columns_))
            quotedColumns_.append(quoteSqlIdentifier(column));
    }
    selectSql_ = selectOf(quotedColumns_, eager_, connection_.tableName());
    sqlMemo_.clear();
}

// IndexFieldNames wins over IndexName, which wins over the primary key. Only a named index sets
// descending. For IndexFieldNames, caseInsensitive comes from the first index whose leading fields
// match ignoring case, e.g. "name" matches an index on (Name, Date); if none matches it stays as
// the caller set it.
QStringList Table::orderFieldsIn(const TableDef& def, bool& descending, bool& caseInsensitive) const {
    QStringList fields;
    if (!indexFieldNames_.isEmpty()) {
        fields = splitFieldList(indexFieldNames_);
        // Take the options of an index that starts with these fields, as the engine would use it.
        for (const IndexDef& ix : def.indexes) {
            if (ix.fields.size() >= fields.size() &&
                std::equal(fields.begin(), fields.end(), ix.fields.begin(),
                           [](const QString& a, const QString& b) {
                               return a.compare(b, Qt::CaseInsensitive) == 0;
                           })) {
                caseInsensitive = ix.caseInsensitive;
                break;
            }
        }
    } else if (!indexName_.isEmpty()) {
        const IndexDef* ix = def.index(indexName_);
        if (!ix)
            fail(QStringLiteral("has no index \"%1\"").arg(indexName_),
                 QStringLiteral("Check the index name or rebuild the table with its indexes."));
        fields = ix->fields;
        descending = ix->descending;
        caseInsensitive = ix->caseInsensitive;
        // Equal values of a non-unique index get a fixed order from the primary key fields it
        // lacks, e.g. an index on (City) over key (Id) orders by City, Id.
        if (!ix->unique)
            for (const QString& k : def.primaryKey)
                if (!fields.contains(k, Qt::CaseInsensitive))
                    fields.append(k);
    } else {
        fields = def.primaryKey;
    }
    return fields;
}

// For each order field the last column matching it ignoring case is used; none at all fails.
// NOCASE applies only to text kinds. orderSql_[0] walks forward and orderSql_[1] backward, with
// every direction flipped.
void Table::buildOrder() {
    order_.clear();
    orderColumns_.clear();
    bool descending = false;
    bool caseInsensitive = false;
    const QStringList fields = orderFieldsIn(fileDef_, descending, caseInsensitive);
    for (const QString& f : fields) {
        int column = -1;
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(f, Qt::CaseInsensitive) == 0)
                column = i;
        if (column < 0)
            fail(QStringLiteral("has no field \"%1\" to order by").arg(f),
                 QStringLiteral("Check IndexFieldNames and the table's structure."));
        order_.append({quoteSqlIdentifier(columns_[column]), descending,
                       caseInsensitive && isTextKind(kinds_[column])});
        orderColumns_.append(column);
    }
    // The rowid breaks ties, so every row has its own place in any order. An index already lists equal
    // keys by rowid; naming rowid in ORDER BY there would make SQLite sort when a filter fixes a key column.
    order_.append({QStringLiteral("rowid"), descending, false});
    // With a named index or the primary key, rowid stays in order_ but leaves the SQL; with
    // IndexFieldNames, or with no order fields, it stays. E.g. a table without a primary key gives
    // " ORDER BY rowid" and " ORDER BY rowid DESC".
    const bool walksIndex = indexFieldNames_.isEmpty() && !fields.isEmpty();
    for (int backwards = 0; backwards < 2; ++backwards) {
        QStringList terms;
        for (const KeyColumn& c : order_) {
            if (walksIndex && &c == &order_.last())
                break;
            QString term = c.caseInsensitive ? c.sql + QStringLiteral(" COLLATE NOCASE") : c.sql;
            // A descending index walked backwards gives ascending terms.
            if (c.descending != bool(backwards))
                term += QStringLiteral(" DESC");
            terms.append(term);
        }
        orderSql_[backwards] = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    invalidatePlan();
}

namespace {

// An order as built by buildOrder, kept on the connection for later cursors with the same layout
// and index name.
struct KeptOrder {
    QList<KeyColumn> keys;
    QList<int> columns;
    QString sql[2];
};

} // namespace

void Table::buildOrderOnOpen() {
    // Only right after the structure was read and found fresh is the kept order known to fit the columns.
    if (layoutMemo_.isEmpty()) {
        buildOrder();
        return;
    }
    // Joins the layout key, which carries the file name and IndexFieldNames, with IndexName, the
    // other input of orderFieldsIn.
    const QString key = QStringLiteral("order:") + layoutMemo_ + u'|' + indexName_;
    if (const std::any* kept = connection_.structureMemo(key, false)) {
        const auto& order = std::any_cast<const KeptOrder&>(*kept);
        order_ = order.keys;
        orderColumns_ = order.columns;
        orderSql_[0] = order.sql[0];
        orderSql_[1] = order.sql[1];
        invalidatePlan();
        return;
    }
    buildOrder();
    connection_.setStructureMemo(key, KeptOrder{order_, orderColumns_, {orderSql_[0], orderSql_[1]}});
}

void Table::setIndexName(const QString& name) {
    // Each setter clears the other, so only one of IndexName and IndexFieldNames is set through
    // them. Only a list of fields rebuilds the columns.
    changeOrder(name, QString(), false);
}

void Table::setIndexFieldNames(const QString& fields) {
    changeOrder(QString(), fields, true);
}

// The cursor reads the columns it moves by, and a list of fields may name columns it does not read yet: the
// fields and the current row are read again then. A failure puts the old order back.
void Table::changeOrder(const QString& name, const QString& fields, bool byFields) {
    if (Active()) {
        settleFirst(); // the cursor keeps its row in the new order
        checkBrowseMode();
    }
    // Both old values are saved so a failure restores them and builds again; if that build throws
    // too, its exception leaves instead.
    const QString oldName = indexName_;
    const QString oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fields;
    if (!Active())
        return;
    try {
        if (byFields)
            buildFields();
        buildOrder();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        if (byFields)
            buildFields();
        buildOrder();
        throw;
    }
    // The range belonged to the old order's fields. The row is reloaded only after buildFields,
    // which reset the buffers.
    range_.reset();
    invalidatePlan();
    count_.reset();
    if (byFields && hasRow_)
        reloadRow();
}

// The order's columns in the file's spelling, without the rowid tie-breaker.
QStringList Table::indexFields() const {
    QStringList out;
    for (int column : orderColumns_)
        out.append(columns_[column]);
    return out;
}

// Filtered off, or an empty or blank filter, means no filter. Names resolve through fileDef_, so a
// field the file lacks is unknown to the filter.
void Table::recompileFilter() {
    invalidatePlan();
    if (!filtered_ || filter_.trimmed().isEmpty()) {
        compiledFilter_ = {};
        return;
    }
    const TableDef& def = fileDef_;
    compiledFilter_ = compileFilter(filter_, [&def](const QString& name) -> std::optional<FilterColumn> {
        const FieldDef* f = def.field(name);
        if (!f)
            return std::nullopt;
        return FilterColumn{f->name, f->kind};
    });
    // SQLite may still refuse what the parser took (more values than one statement binds): the filter is
    // tried on the statement First runs before the cursor depends on it.
    QVariantList params;
    const QString sql = rowsSql(baseWhere(params), false);
    try {
        connection_.prepare(sql);
    } catch (const EDatabaseError& e) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(connection_.handle()));
        compiledFilter_ = {};
        invalidatePlan();
        // The low byte of an extended SQLite result code is its primary code; only plain
        // SQLITE_ERROR is taken as a fault of the filter text.
        if ((e.sqliteCode() & 0xff) != SQLITE_ERROR)
            throw; // the file failed (a lock, a damaged page), not the filter
        throw EFilterError(QStringLiteral("Invalid filter %1 on table \"%2\": the table engine cannot run it "
                                          "(%3). Use a shorter filter, with fewer values and less nesting.")
                               .arg(filterForMessage(filter_), displayName(), reason));
    }
}

// While closed or not filtered, the text is only stored and is compiled at Open or when Filtered
// is set. On failure the old text is put back and compiled again before the error is passed on.
// Success moves to the first row.
void Table::setFilter(const QString& text) {
    if (text == filter_)
        return;
    if (Active())
        checkBrowseMode();
    const QString old = filter_;
    filter_ = text;
    if (!Active() || !filtered_)
        return;
    try {
        recompileFilter();
    } catch (...) {
        filter_ = old;
        recompileFilter();
        throw;
    }
    count_.reset();
    First();
}

// Same steps as setFilter: on failure the flag is flipped back and the old filter recompiled.
void Table::setFiltered(bool filtered) {
    if (filtered == filtered_)
        return;
    if (Active())
        checkBrowseMode();
    filtered_ = filtered;
    if (!Active())
        return;
    try {
        recompileFilter();
    } catch (...) {
        filtered_ = !filtered;
        recompileFilter();
        throw;
    }
    count_.reset();
    First();
}

// The index is not checked here; Fields checks it. A Field taken from a kept layout is made from
// unmade_ on first use.
Field& Table::fieldAt(int index) const {
    std::unique_ptr<Field>& field = fields_[size_t(index)];
    if (!field) {
        const auto& [def, column] = unmade_[index];
        field = std::make_unique<Field>(const_cast<Table&>(*this), def, column);
    }
    return *field;
}

Field& Table::Fields(int index) const {
    if (index < 0 || index >= int(fields_.size()))
        fail(QStringLiteral("has no field number %1 (it has %2 fields)").arg(index).arg(fields_.size()),
             QStringLiteral("Check the field index."));
    return fieldAt(index);
}

// Exact spelling first, then lowercase. With fields "Name" and "NAME", FindField("name") gets the
// one added last, since insert replaces the earlier index.
Field* Table::FindField(const QString& name) const {
    auto exact = fieldExact_.constFind(name);
    if (exact != fieldExact_.constEnd())
        return &fieldAt(*exact);
    auto it = fieldIndex_.constFind(name.toLower());
    return it == fieldIndex_.constEnd() ? nullptr : &fieldAt(*it);
}

Field& Table::FieldByName(const QString& name) const {
    if (Field* f = FindField(name))
        return *f;
    // fail always throws, so no path ends without a return.
    fail(QStringLiteral("field \"%1\" not found").arg(name),
         QStringLiteral("Check the field name, or restructure the table to add the field."));
}

QStringList Table::fieldNames() const {
    QStringList out;
    // Makes any Field objects not yet made.
    for (int i = 0; i < int(fields_.size()); ++i)
        out.append(fieldAt(i).FieldName());
    return out;
}

} // namespace platform::db
