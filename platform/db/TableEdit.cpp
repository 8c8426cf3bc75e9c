// Table: inserting, editing, posting, deleting, field rules and lookup fields.
#include "platform/db/FieldStorage.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace platform::db {

namespace {

// -1, 0, 1 comparing two stored values of one kind.
int compareStored(FieldKind kind, const QVariant& a, const QVariant& b) {
    switch (storageClassOf(kind)) {
    case StorageClass::Integer:
    case StorageClass::Real: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        // Dates, times and timestamps are stored so that text order is time order.
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

QString ruleText(FieldKind kind, const QVariant& stored) {
    const QVariant v = nativeFromStored(kind, stored);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

struct Table::LookupLink {
    Connection connection;
    QString sql;
    QList<const Field*> keys;
    QList<FieldKind> lookupKeyKinds;
    FieldKind resultKind = FieldKind::Alpha;
};

// Starts a blank record with one slot per stored column. loaded_ is all true, so storedValue never
// reads the file for this record, and changed_ is all false, so an UPDATE would write nothing
// until fields are set.
void Table::resetBuffers() {
    values_ = QVariantList(columns_.size());
    changed_ = QList<bool>(columns_.size(), false);
    loaded_ = QList<bool>(columns_.size(), true);
    modified_ = false;
}

// Marking the column changed puts it in writeRow's UPDATE. Marking it loaded stops storedValue
// from overwriting the new value with the file's copy.
void Table::setStored(int column, const QVariant& stored) {
    values_[column] = stored;
    changed_[column] = true;
    loaded_[column] = true;
    modified_ = true;
}

// Without a current row (an insert), a column that was not read is simply marked read and keeps
// its blank value. With a row, asking for a memo or binary column reads that column alone. Asking
// for a short column reads every short column still missing. Example: columns 1, 2 and 3 are
// unread and only 3 is lazy. Asking for 1 reads 1 and 2 in one SELECT; asking for 3 reads only 3.
const QVariant& Table::storedValue(int column) {
    if (!loaded_[column]) {
        if (hasRow_) {
            // A long text alone; else every short column this row lacks, in one read.
            QList<int> wanted;
            for (int c = 0; c < columns_.size(); ++c)
                if (!loaded_[c] && (c == column || (!lazy_[column] && !lazy_[c])))
                    wanted.append(c);
            QStringList names;
            for (int c : wanted)
                names.append(quoteSqlIdentifier(columns_[c]));
            QVariantList p;
            // Matching by key as well as rowid means a row that took over the rowid of a deleted
            // row is never read as this one.
            const QString where = identityCondition(rowid_, rowKey_, p);
            Statement st = connection_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                                   .arg(names.join(QStringLiteral(", ")),
                                                        quoteSqlIdentifier(connection_.tableName()), where));
            st.bindAll(p);
            // Never the fields of a row that took over the rowid.
            if (!st.next())
                rowDeleted(QStringLiteral("the field \"%1\" of the current row cannot be read")
                               .arg(columns_[column]));
            for (int i = 0; i < wanted.size(); ++i) {
                values_[wanted[i]] = st.value(i);
                loaded_[wanted[i]] = true;
            }
        }
        loaded_[column] = true;
    }
    // Lazy columns are never promoted. A short column asked for once joins selectSql_, so later
    // rows bring it along without a second query.
    if (!eager_[column] && !lazy_[column]) {
        // Asked for once, read with every row from now on.
        eager_[column] = true;
        rebuildSelect();
        rememberEager(column);
    }
    return values_[column];
}

// The row being left is saved by rowid and key so Cancel can return to it. A default that
// storedFromValue cannot convert is skipped. Defaults count as changed, so an UPDATE would include
// them, but they do not set modified_.
void Table::startInsert() {
    settleFirst();
    savedHasRow_ = hasRow_;
    savedRowid_ = rowid_;
    savedKey_ = rowKey_;
    resetBuffers();
    for (int c = 0; c < columns_.size(); ++c) {
        const FieldDef& rules = columnDefs_[c];
        if (isBlank(rules.defaultValue))
            continue;
        if (const auto stored = storedFromValue(rules.kind, rules.defaultValue)) {
            values_[c] = *stored;
            changed_[c] = true;
        }
    }
    state_ = DataSetState::Insert;
    if (onNewRecord_)
        onNewRecord_(*this);
    // Defaults and OnNewRecord alone do not make a record worth keeping when the user moves away.
    modified_ = false;
}

// Append and Insert behave the same here. Both start the same new record, and where the row
// appears depends on the active order once it is posted.
void Table::Append() {
    checkActive("append a row");
    checkBrowseMode();
    startInsert();
}

void Table::Insert() {
    checkActive("insert a row");
    checkBrowseMode();
    startInsert();
}

// If the cursor is already in Edit or Insert, nothing happens and BeforeEdit does not fire.
// Without a current row, Edit turns into Append. BeforeEdit runs before the state changes, so an
// exception from it leaves the cursor browsing.
void Table::Edit() {
    checkActive("edit");
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    settleFirst();
    if (!hasRow_) {
        Append();
        return;
    }
    if (beforeEdit_)
        beforeEdit_(*this);
    // Another cursor may have changed the row since we read it: edit what the file holds now.
    if (!reloadRow())
        rowDeleted(QStringLiteral("the row to edit is gone"));
    state_ = DataSetState::Edit;
    modified_ = false;
    if (afterEdit_)
        afterEdit_(*this);
}

// Columns that were never read are skipped. For text kinds, an empty string counts as blank. A
// minimum or maximum that cannot be converted to the column's stored form is ignored. Example:
// with a minimum of 10, the integer 9 compares as -1, so the post raises "Value 9 … below the
// minimum 10".
void Table::checkRules() const {
    for (int c = 0; c < columns_.size(); ++c) {
        if (!loaded_[c])
            continue; // not read, so not changed: as valid as it was
        const FieldDef& rules = columnDefs_[c];
        const QVariant& v = values_[c];
        const bool blank = isBlank(v) || (isTextKind(rules.kind) && v.toString().isEmpty());
        if (blank) {
            if (rules.required)
                throw EFieldError(
                    QStringLiteral("Field \"%1\" of table \"%2\" must have a value. Enter a value for "
                                   "\"%1\" before posting.")
                        .arg(rules.name, displayName()));
            continue;
        }
        if (!isBlank(rules.minimum)) {
            const auto min = storedFromValue(rules.kind, rules.minimum);
            if (min && compareStored(rules.kind, v, *min) < 0)
                throw EFieldError(
                    QStringLiteral("Value %1 of field \"%2\" in table \"%3\" is below the minimum %4. "
                                   "Enter a value of at least %4.")
                        .arg(ruleText(rules.kind, v), rules.name, displayName(), ruleText(rules.kind, *min)));
        }
        if (!isBlank(rules.maximum)) {
            const auto max = storedFromValue(rules.kind, rules.maximum);
            if (max && compareStored(rules.kind, v, *max) > 0)
                throw EFieldError(
                    QStringLiteral("Value %1 of field \"%2\" in table \"%3\" is above the maximum %4. "
                                   "Enter a value of at most %4.")
                        .arg(ruleText(rules.kind, v), rules.name, displayName(), ruleText(rules.kind, *max)));
        }
    }
}

// For an insert, each blank AutoInc column gets MAX+1, inside the same transaction as the INSERT.
// On an empty table COALESCE gives 0 + 1 = 1; when the largest value is 41, the column gets 42.
// Blank columns are left out of the INSERT, and when every column is blank the statement is
// DEFAULT VALUES.
void Table::writeRow() {
    const QString table = quoteSqlIdentifier(connection_.tableName());
    try {
        if (state_ == DataSetState::Insert) {
            Transaction tx(connection_);
            for (int c = 0; c < columns_.size(); ++c) {
                if (kinds_[c] != FieldKind::AutoInc || !isBlank(values_[c]))
                    continue;
                Statement st = connection_.prepare(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2")
                                                       .arg(quoteSqlIdentifier(columns_[c]), table));
                st.next();
                values_[c] = st.int64(0);
            }
            QStringList names, marks;
            QVariantList params;
            for (int c = 0; c < columns_.size(); ++c) {
                if (isBlank(values_[c]))
                    continue;
                names.append(quoteSqlIdentifier(columns_[c]));
                marks.append(QStringLiteral("?"));
                params.append(values_[c]);
            }
            const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                      .arg(table, names.join(QStringLiteral(", ")),
                                                           marks.join(QStringLiteral(", ")));
            connection_.execute(sql, params);
            rowid_ = connection_.lastInsertRowId();
            tx.commit();
            return;
        }
        // Only the fields this edit changed: another cursor's changes to other fields of the row stay.
        QStringList sets;
        QVariantList params;
        for (int c = 0; c < columns_.size(); ++c) {
            if (!changed_[c])
                continue;
            sets.append(quoteSqlIdentifier(columns_[c]) + QStringLiteral(" = ?"));
            params.append(values_[c]);
        }
        // If no column changed, the UPDATE is skipped, and the missing-row check below is skipped
        // with it.
        if (sets.isEmpty())
            return;
        // The row as it was read: its key, not only its rowid, which a new row may have taken over.
        const QString where = identityCondition(rowid_, rowKey_, params);
        if (connection_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(table, sets.join(QStringLiteral(", ")), where),
                                params) == 0)
            rowDeleted(QStringLiteral("the row being edited is gone; cancel the edit"));
    } catch (const EDatabaseError& e) {
        // Only unique and primary-key constraint failures become EKeyViolation; every other
        // database error passes through unchanged.
        const int code = e.sqliteCode();
        if (code != SQLITE_CONSTRAINT_UNIQUE && code != SQLITE_CONSTRAINT_PRIMARYKEY)
            throw;
        throwKeyViolation();
    }
}

// The message lists each key column as "name = value" and shows blanks as "blank", for example "ID
// = 5, Branch = blank".
void Table::throwKeyViolation() const {
    QStringList key;
    for (int c : keyColumns_)
        key.append(QStringLiteral("%1 = %2").arg(columns_[c], isBlank(values_[c]) ? QStringLiteral("blank")
                                                                                  : values_[c].toString()));
    throw EKeyViolation(
        QStringLiteral("Key violation: table \"%1\" already has a row with this key (%2). Change "
                       "the key or edit the existing row.")
            .arg(displayName(), key.join(QStringLiteral(", "))));
}

// SQLite lets blank keys repeat; a key with blanks is a value like any other and may exist once.
void Table::checkBlankKey() {
    // This check runs only when at least one key column is blank. "IS ?" matches NULL to NULL,
    // which "=" would not. Example: a key (A, B) with values (5, blank) looks for A IS 5 AND B IS
    // NULL on a row other than this one. While editing, the row's own rowid is excluded, so
    // keeping an unchanged blank key passes.
    const QList<int>& key = keyColumns_;
    if (key.isEmpty() || std::none_of(key.begin(), key.end(), [&](int c) { return isBlank(values_[c]); }))
        return;
    QStringList conditions;
    QVariantList params;
    for (int c : key) {
        conditions.append(quoteSqlIdentifier(columns_[c]) + QStringLiteral(" IS ?"));
        params.append(values_[c]);
    }
    conditions.append(QStringLiteral("rowid <> ?"));
    params.append(state_ == DataSetState::Insert ? qint64(0) : rowid_);
    Statement st = connection_.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
            .arg(quoteSqlIdentifier(connection_.tableName()), conditions.join(QStringLiteral(" AND "))));
    st.bindAll(params);
    if (st.next())
        throwKeyViolation();
}

// Outside Edit and Insert there is nothing to post, so the result is true. If BeforePost raises
// EAbort, an implicit post rethrows it so the caller's move stops, while Post returns false and
// the edit stays open. The state changes only after writeRow, so a rule failure, a key violation
// or a write error also leaves the edit open.
bool Table::postRecord(bool implicit) {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return true;
    try {
        if (beforePost_)
            beforePost_(*this);
    } catch (const EAbort&) {
        if (implicit)
            throw;
        return false;
    }
    for (int c = 0; c < columns_.size(); ++c)
        if (loaded_[c])
            values_[c] = fitToSize(columnDefs_[c], values_[c]);
    checkRules();
    checkBlankKey();
    const bool inserted = state_ == DataSetState::Insert;
    writeRow();
    state_ = DataSetState::Browse;
    modified_ = false;
    count_.reset();
    // An edited row has the key just written; a new row's key may have taken a default of the file's own.
    QVariantList written;
    if (!inserted)
        for (int c : keyColumns_)
            written.append(values_[c]);
    if (!fetchRow(rowid_, written))
        fail(QStringLiteral("the posted row cannot be read back"), QStringLiteral("Refresh the table."));
    // After a successful post there is a current row, so the cursor is at neither end.
    eof_ = bof_ = false;
    if (afterPost_)
        afterPost_(*this);
    return true;
}

bool Table::Post() {
    checkActive("post");
    return postRecord(false);
}

// A cancelled insert returns to the saved row if it still exists; otherwise the cursor goes to the
// first row without firing the scroll event. A cancelled edit reads the row again. The order key
// is taken first, so if the row is gone the cursor lands on its successor. In Browse state Cancel
// does nothing.
void Table::Cancel() {
    if (state_ == DataSetState::Insert) {
        state_ = DataSetState::Browse;
        resetBuffers();
        hasRow_ = false;
        if (savedHasRow_ && fetchRow(savedRowid_, savedKey_))
            return;
        firstRow();
    } else if (state_ == DataSetState::Edit) {
        state_ = DataSetState::Browse;
        const QVariantList key = currentKey();
        if (!reloadRow())
            repositionAfterLoss(key);
        modified_ = false;
    }
}

// Deleting during an insert only drops the new record, yet still returns true. A pending edit is
// cancelled before BeforeDelete, so the hook sees the row as the file holds it. If the hook
// refuses, the edit stays cancelled and the result is false.
bool Table::Delete() {
    checkActive("delete");
    if (state_ == DataSetState::Insert) {
        Cancel();
        return true;
    }
    settleFirst();
    if (!hasRow_)
        fail(QStringLiteral("cannot delete: there is no current row"),
             QStringLiteral("Move to a row first."));
    // A row someone else deleted is not reported as deleted now. Checked before BeforeDelete, which may
    // remove the row itself as part of this delete (with the rows that belong to it).
    if (!rowExists(rowid_, rowKey_, false))
        rowDeleted(QStringLiteral("the row to delete is gone already"));
    if (state_ == DataSetState::Edit)
        Cancel();
    try {
        if (beforeDelete_)
            beforeDelete_(*this);
    } catch (const EAbort&) {
        return false;
    }
    // The order key is taken before the DELETE, so repositionAfterLoss can move to the row that
    // followed.
    const QVariantList key = currentKey();
    QVariantList p;
    const QString where = identityCondition(rowid_, rowKey_, p);
    connection_.execute(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteSqlIdentifier(connection_.tableName()), where), p);
    count_.reset();
    repositionAfterLoss(key);
    afterScroll();
    return true;
}

// On a closed table, the file is emptied through emptyTable using the file-name part of TableName.
// On an open table, a pending edit is cancelled first and the cursor is left with no row, at both
// ends.
void Table::EmptyTable() {
    if (!Active()) {
        emptyTable(databaseFolder(), QFileInfo(tableName_).fileName());
        return;
    }
    Cancel();
    connection_.execute(QStringLiteral("DELETE FROM %1").arg(quoteSqlIdentifier(connection_.tableName())));
    count_.reset();
    setRow(false);
    eof_ = bof_ = true;
}

// The result is an invalid QVariant when the table is closed or has no record. A LookupLink is
// built on the first call for a field and cached by field index. It is stored only after every
// check passes, so a failed declaration is checked again on the next call.
QVariant Table::lookupValue(const Field& field) const {
    settleFirst();
    if (!Active() || (!hasRow_ && state_ != DataSetState::Insert))
        return QVariant();
    const LookupDef& def = *field.definition().lookup;
    const int index = fieldExact_.value(field.FieldName());
    std::shared_ptr<LookupLink> link = lookups_.value(index);
    if (!link) {
        link = std::make_shared<LookupLink>();
        const QString path = resolveTablePath(databaseFolder(), def.lookupTable);
        if (!QFileInfo::exists(path))
            fail(QStringLiteral("the lookup table \"%1\" of field \"%2\" does not exist")
                     .arg(def.lookupTable, field.FieldName()),
                 QStringLiteral("Create the lookup table in the same folder."));
        link->connection = Connection::open(path);
        const TableDef lookupDef = readTableDef(link->connection);
        const QStringList ownKeys = splitFieldList(def.keyFields);
        const QStringList theirKeys = splitFieldList(def.lookupKeyFields);
        // Each own key field pairs with the lookup key field at the same place. For example,
        // "Cust" with "CustNo" and result "Name" gives "SELECT Name FROM … WHERE CustNo = ? LIMIT
        // 1".
        if (ownKeys.isEmpty() || ownKeys.size() != theirKeys.size())
            fail(QStringLiteral("the lookup field \"%1\" has %2 key fields and %3 lookup key fields")
                     .arg(field.FieldName())
                     .arg(ownKeys.size())
                     .arg(theirKeys.size()),
                 QStringLiteral("Correct the lookup declaration."));
        QStringList conditions;
        for (int i = 0; i < ownKeys.size(); ++i) {
            link->keys.append(&FieldByName(ownKeys[i]));
            const FieldDef* theirs = lookupDef.field(theirKeys[i]);
            if (!theirs)
                fail(QStringLiteral("the lookup table \"%1\" has no field \"%2\"")
                         .arg(def.lookupTable, theirKeys[i]),
                     QStringLiteral("Correct the lookup declaration."));
            link->lookupKeyKinds.append(theirs->kind);
            conditions.append(quoteSqlIdentifier(theirs->name) + QStringLiteral(" = ?"));
        }
        const FieldDef* result = lookupDef.field(def.resultField);
        if (!result)
            fail(QStringLiteral("the lookup table \"%1\" has no field \"%2\"")
                     .arg(def.lookupTable, def.resultField),
                 QStringLiteral("Correct the lookup declaration."));
        link->resultKind = result->kind;
        link->sql =
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                .arg(quoteSqlIdentifier(result->name), quoteSqlIdentifier(link->connection.tableName()),
                     conditions.join(QStringLiteral(" AND ")));
        lookups_.insert(index, link);
    }
    QVariantList params;
    // A blank key returns an invalid QVariant without running a query. A value that cannot be
    // converted to the lookup table's key kind is bound as NULL, and "= NULL" matches no row.
    for (int i = 0; i < link->keys.size(); ++i) {
        const QVariant v = link->keys[i]->Value();
        if (isBlank(v))
            return QVariant();
        params.append(storedFromValue(link->lookupKeyKinds[i], v).value_or(QVariant()));
    }
    Statement st = link->connection.prepare(link->sql);
    st.bindAll(params);
    if (!st.next())
        return QVariant();
    return nativeFromStored(link->resultKind, st.value(0));
}

namespace {

// If the start call itself raises, nothing is cancelled. When postOrRaise has already cancelled,
// the Cancel here finds the table in Browse state and does nothing.
void postChanged(Table& table, void (Table::*start)(), const std::function<void()>& change) {
    (table.*start)();
    try {
        change();
        postOrRaise(table);
    } catch (...) {
        table.Cancel();
        throw;
    }
}

} // namespace

// Cancelling before the throw leaves the table in Browse state, so the refused values are dropped
// rather than left pending.
void postOrRaise(Table& table) {
    if (table.Post())
        return;
    table.Cancel();
    throw EDatabaseError(QStringLiteral("The change to %1 was not saved: a check before saving refused it. "
                                        "Correct the entry and try again.")
                             .arg(table.TableName()));
}

void editAndPost(Table& table, const std::function<void()>& change) {
    postChanged(table, &Table::Edit, change);
}

void appendAndPost(Table& table, const std::function<void()>& fill) {
    postChanged(table, &Table::Append, fill);
}

// A delete during an insert counts as done, because Delete only cancels the new record and returns
// true.
void deleteOrRaise(Table& table) {
    if (!table.Delete())
        throw EDatabaseError(
            QStringLiteral("The row of %1 was not deleted: a check before deleting refused it.")
                .arg(table.TableName()));
}

} // namespace platform::db
