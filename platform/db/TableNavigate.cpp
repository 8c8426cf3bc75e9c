// Table: moving along the active order, counting, bookmarks and Refresh.
#include "platform/db/FieldStorage.h"
#include "platform/db/Table.h"

#include <algorithm>

namespace platform::db {

void Table::checkBrowseMode() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        postRecord(true);
    else
        Cancel();
}

QString Table::baseWhere(QVariantList& params) const {
    if (!base_) {
        QStringList parts;
        QVariantList p;
        if (!compiledFilter_.whereSql.isEmpty()) {
            parts.append(compiledFilter_.whereSql);
            p += compiledFilter_.params;
        }
        if (range_)
            parts.append(rangeCondition(order_, range_->start, range_->end, p));
        base_.emplace(joinAnd(parts), p);
    }
    params += base_->second;
    return base_->first;
}

void Table::invalidatePlan() {
    ++rowSetGeneration_;
    base_.reset();
    sqlMemo_.clear();
    clearAhead();
}

void Table::clearAhead() {
    ahead_.clear();
    aheadToEnd_ = false;
    batch_ = 0;
}

QString Table::rowsSql(const QString& where, bool backwards) const {
    QString sql = selectSql_;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql + orderBy(backwards) + QStringLiteral(" LIMIT ?");
}

void Table::fetchRows(const QString& where, const QVariantList& params, bool backwards, int limit,
                      std::vector<Prefetched>& out) {
    Statement st = connection_.prepare(rowsSql(where, backwards));
    st.bindAll(params);
    st.bind(int(params.size()) + 1, limit);
    const int n = int(columns_.size());
    while (st.next()) {
        Prefetched row;
        row.loaded = eager_;
        row.rowid = st.int64(0);
        // The other columns are selected as NULL: nothing to read there.
        row.values.resize(n);
        for (int i = 0; i < n; ++i)
            if (eager_[i])
                row.values[i] = st.value(i + 1);
        out.push_back(std::move(row));
    }
}

void Table::loadPrefetched(Prefetched& row) {
    firstPending_ = false;
    rowid_ = row.rowid;
    values_ = std::move(row.values);
    changed_.fill(false);
    loaded_ = std::move(row.loaded);
    hasRow_ = true;
    rememberKey();
}

// Key columns are read with every row, so the key is there whatever else the row lacks.
void Table::rememberKey() {
    rowKey_.clear();
    for (int c : keyColumns_)
        rowKey_.append(values_[c]);
}

bool Table::fetchSql(const QString& sql, const QVariantList& params) {
    clearAhead();
    Statement st = connection_.prepare(sql);
    st.bindAll(params);
    if (!st.next())
        return false;
    firstPending_ = false;
    rowid_ = st.int64(0);
    for (int i = 0; i < columns_.size(); ++i)
        values_[i] = eager_[i] ? st.value(i + 1) : QVariant();
    changed_.fill(false);
    loaded_ = eager_;
    hasRow_ = true;
    rememberKey();
    return true;
}

bool Table::fetchOne(const QString& where, const QVariantList& params, bool backwards) {
    QString sql = selectSql_;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return fetchSql(sql + orderBy(backwards) + QStringLiteral(" LIMIT 1"), params);
}

QString Table::identityCondition(qint64 rowid, const QVariantList& key, QVariantList& params) const {
    QString sql = QStringLiteral("rowid = ?");
    params.append(rowid);
    // A key of another shape (a bookmark made without one, a key restructured since) cannot be compared.
    if (key.size() != keyColumns_.size())
        return sql;
    for (int i = 0; i < key.size(); ++i) {
        sql +=
            QStringLiteral(" AND ") + quoteSqlIdentifier(columns_[keyColumns_[i]]) + QStringLiteral(" IS ?");
        params.append(key[i]);
    }
    return sql;
}

bool Table::fetchRow(qint64 rowid, const QVariantList& key) {
    QVariantList p;
    const QString where = identityCondition(rowid, key, p);
    return fetchSql(selectSql_ + QStringLiteral(" WHERE ") + where, p);
}

void Table::rowDeleted(const QString& which) const {
    fail(QStringLiteral("record deleted by another user (%1)").arg(which),
         QStringLiteral("Refresh the table and find the row again."));
}

void Table::setRow(bool has) {
    if (has)
        return;
    firstPending_ = false;
    hasRow_ = false;
    rowid_ = 0;
    rowKey_.clear();
    resetBuffers();
}

void Table::afterScroll() {
    if (afterScroll_)
        afterScroll_(*this);
}

QVariantList Table::currentKey() const {
    QVariantList key;
    for (int column : orderColumns_)
        key.append(values_[column]);
    key.append(rowid_);
    return key;
}

// The rows after key along the order, up to limit. Split by the first key column so each query can seek in
// the index instead of scanning from one end: rows with an equal first column come first, then rows beyond.
void Table::collectFrom(const QVariantList& key, bool backwards, int limit, std::vector<Prefetched>& out) {
    QVariantList baseParams;
    const QString base = baseWhere(baseParams);
    const KeyColumn& first = order_.first();
    const QVariant& v = key.first();
    const KeyCompare after = backwards ? KeyCompare::Before : KeyCompare::After;
    auto wanted = [&] { return limit - int(out.size()); };
    if (order_.size() > 1) {
        QVariantList p = baseParams;
        const QString eq = columnEquals(first, v, p);
        const QString rest = keyCondition(order_.mid(1), key.mid(1), after, p);
        fetchRows(joinAnd({base, eq, rest}), p, backwards, wanted(), out);
        if (wanted() <= 0)
            return;
    }
    QVariantList p = baseParams;
    if (first.descending == backwards) {
        // Upwards in value. Blank sorts first: from a blank every value is beyond; else only greater ones.
        const QString beyond =
            isBlank(v) ? first.sql + QStringLiteral(" IS NOT NULL") : columnCompare(first, ">", v, p);
        fetchRows(joinAnd({base, beyond}), p, backwards, wanted(), out);
        return;
    }
    // Downwards in value: smaller values, then the blanks, which sort below every value.
    if (isBlank(v))
        return;
    fetchRows(joinAnd({base, columnCompare(first, "<", v, p)}), p, backwards, wanted(), out);
    if (wanted() <= 0 || first.sql == u"rowid")
        return;
    fetchRows(joinAnd({base, first.sql + QStringLiteral(" IS NULL")}), baseParams, backwards, wanted(), out);
}

bool Table::stepFrom(const QVariantList& key, bool backwards) {
    clearAhead();
    std::vector<Prefetched> rows;
    collectFrom(key, backwards, 1, rows);
    if (rows.empty())
        return false;
    loadPrefetched(rows.front());
    return true;
}

// One step of a scan. A scan reads ahead in growing batches; the batch is dropped when anything in this
// process wrote to the file, and by every other way of moving.
bool Table::advance(bool backwards) {
    if (aheadBackwards_ == backwards && aheadStamp_ == connection_.totalChanges()) {
        if (!ahead_.empty()) {
            loadPrefetched(ahead_.front());
            ahead_.pop_front();
            return true;
        }
        if (aheadToEnd_)
            return false; // the last read reached the end and nothing was written since
    }
    ahead_.clear();
    batch_ = batch_ == 0 ? 4 : std::min(batch_ * 2, 256);
    std::vector<Prefetched> rows;
    collectFrom(currentKey(), backwards, batch_, rows);
    keepAhead(rows, backwards, batch_);
    if (rows.empty())
        return false;
    loadPrefetched(rows.front());
    return true;
}

// Keeps all but the first of rows for the following steps; rows fewer than asked for reach the end.
void Table::keepAhead(std::vector<Prefetched>& rows, bool backwards, int asked) {
    ahead_.clear();
    for (size_t i = 1; i < rows.size(); ++i)
        ahead_.push_back(std::move(rows[i]));
    aheadBackwards_ = backwards;
    aheadToEnd_ = int(rows.size()) < asked;
    aheadStamp_ = connection_.totalChanges();
}

// First or Last: the end row and a few after it, as a scan from there will want them; a scan reads on in
// growing batches. Few: a cursor opened for one look (a plug-in's call) reads only its first row.
bool Table::endRow(bool backwards, int batch) {
    clearAhead();
    QVariantList p;
    const QString where = baseWhere(p);
    std::vector<Prefetched> rows;
    batch_ = batch;
    fetchRows(where, p, backwards, batch_, rows);
    keepAhead(rows, backwards, batch_);
    setRow(!rows.empty());
    if (rows.empty())
        return false;
    loadPrefetched(rows.front());
    return true;
}

void Table::readFirst() const {
    // A read that fails leaves no row, as a failed open did.
    firstPending_ = false;
    const_cast<Table*>(this)->firstRow(1);
}

void Table::firstRow(int batch) {
    const bool found = endRow(false, batch);
    bof_ = true;
    eof_ = !found;
}

void Table::First() {
    checkActive("move to the first row");
    checkBrowseMode();
    // Read again even right after a filter or range change moved here: another program may have committed a
    // row in between, and only a plain Next or Prior may miss it.
    firstRow();
    afterScroll();
}

void Table::Last() {
    checkActive("move to the last row");
    checkBrowseMode();
    const bool found = endRow(true);
    eof_ = true;
    bof_ = !found;
    afterScroll();
}

void Table::Next() {
    MoveBy(1);
}
void Table::Prior() {
    MoveBy(-1);
}

int Table::MoveBy(int distance) {
    checkActive("move");
    settleFirst();
    checkBrowseMode();
    int moved = 0;
    const bool backwards = distance < 0;
    while (moved != distance) {
        if (!hasRow_ || (backwards ? bof_ : eof_)) {
            if (!hasRow_)
                eof_ = bof_ = true;
            break;
        }
        if (!advance(backwards)) {
            (backwards ? bof_ : eof_) = true;
            break;
        }
        eof_ = bof_ = false;
        moved += backwards ? -1 : 1;
    }
    if (moved != 0)
        afterScroll();
    return moved;
}

int Table::RecordCount() {
    checkActive("count rows");
    // Whatever this process writes to the file changes the count; other programs' rows count after Refresh.
    if (!count_ || countStamp_ != connection_.totalChanges()) {
        QVariantList p;
        const QString where = baseWhere(p);
        QString sql =
            QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteSqlIdentifier(connection_.tableName()));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        // The same list counted again over an unchanged file (a dialog opened again) takes the kept count.
        QString query = sql;
        for (const QVariant& v : std::as_const(p))
            query += QStringLiteral("\x1f%1:%2").arg(v.typeId()).arg(v.toString());
        qint64 n = connection_.keptCount(query);
        if (n < 0) {
            Statement st = connection_.prepare(sql);
            st.bindAll(p);
            st.next();
            n = st.int64(0);
            connection_.keepCount(query, n);
        }
        count_ = int(n);
        countStamp_ = connection_.totalChanges();
    }
    return *count_;
}

QList<qint64> Table::rowIds() {
    checkActive("list rows");
    QVariantList p;
    const QString where = baseWhere(p);
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteSqlIdentifier(connection_.tableName()));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    Statement st = connection_.prepare(sql + orderBy(false));
    st.bindAll(p);
    QList<qint64> ids;
    while (st.next())
        ids.append(st.int64(0));
    count_ = int(ids.size());
    countStamp_ = connection_.totalChanges();
    return ids;
}

QList<qint64> Table::rowIds(int offset, int limit) {
    checkActive("list rows");
    const int count = RecordCount();
    if (offset < 0 || limit <= 0 || offset >= count)
        return {};
    limit = std::min(limit, count - offset);
    // OFFSET steps over every row it skips: a window near the end is read backwards from the end.
    const int fromEnd = count - offset - limit;
    const bool backwards = fromEnd < offset;
    QVariantList p;
    const QString where = baseWhere(p);
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteSqlIdentifier(connection_.tableName()));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    Statement st = connection_.prepare(sql + orderBy(backwards) + QStringLiteral(" LIMIT ? OFFSET ?"));
    st.bindAll(p);
    st.bind(int(p.size()) + 1, limit);
    st.bind(int(p.size()) + 2, backwards ? fromEnd : offset);
    QList<qint64> ids;
    ids.reserve(limit);
    while (st.next())
        ids.append(st.int64(0));
    if (backwards)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

// Split by the first key column, as collectFrom reads, so each count can seek in an index instead of
// scanning the file: rows with an equal first column before the key, then rows whose first column lies
// before.
int Table::countBefore(const QVariantList& key, bool inclusive) {
    QVariantList baseParams;
    const QString base = baseWhere(baseParams);
    const QString table = quoteSqlIdentifier(connection_.tableName());
    const auto count = [&](const QString& where, const QVariantList& params) {
        Statement st =
            connection_.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
        st.bindAll(params);
        st.next();
        return int(st.int64(0));
    };
    const KeyColumn& first = order_.first();
    const QVariant& v = key.first();
    QVariantList p = baseParams;
    const QString eq = columnEquals(first, v, p);
    const QString rest =
        keyCondition(order_.mid(1), key.mid(1), inclusive ? KeyCompare::AtOrBefore : KeyCompare::Before, p);
    int n = count(joinAnd({base, eq, rest}), p);
    p = baseParams;
    if (first.descending) {
        // Before in the order is upwards in value; a blank sorts below every value.
        const QString beyond =
            isBlank(v) ? first.sql + QStringLiteral(" IS NOT NULL") : columnCompare(first, ">", v, p);
        return n + count(joinAnd({base, beyond}), p);
    }
    // Before in the order is downwards in value: smaller values and the blanks.
    if (isBlank(v))
        return n;
    n += count(joinAnd({base, columnCompare(first, "<", v, p)}), p);
    if (first.sql != u"rowid")
        n += count(joinAnd({base, first.sql + QStringLiteral(" IS NULL")}), baseParams);
    return n;
}

int Table::RecNo() {
    checkActive("number the rows");
    settleFirst();
    if (!hasRow_ || state_ == DataSetState::Insert)
        return 0;
    return countBefore(currentKey(), true);
}

int Table::placeOf(const Bookmark& bookmark) {
    checkActive("number the rows");
    if (!bookmark.isValid() || bookmark.file != tableFileKey(path_))
        return -1;
    // The row's values of the order's columns, while it is still the bookmarked row and under the filter.
    QVariantList p;
    const QString base = baseWhere(p);
    QStringList columns{QStringLiteral("rowid")};
    for (int column : orderColumns_)
        columns.append(quoteSqlIdentifier(columns_[column]));
    Statement st = connection_.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(columns.join(QStringLiteral(", ")), quoteSqlIdentifier(connection_.tableName()),
                 joinAnd({base, identityCondition(bookmark.rowid, bookmark.key, p)})));
    st.bindAll(p);
    if (!st.next())
        return -1;
    QVariantList key;
    for (int i = 1; i < columns.size(); ++i)
        key.append(st.value(i));
    key.append(st.int64(0));
    return countBefore(key, false);
}

void Table::repositionAfterLoss(const QVariantList& key) {
    if (stepFrom(key, false)) {
        eof_ = bof_ = false;
    } else if (stepFrom(key, true)) {
        eof_ = true;
        bof_ = false;
    } else {
        setRow(false);
        eof_ = bof_ = true;
    }
}

void Table::Refresh() {
    checkActive("refresh");
    checkBrowseMode();
    count_.reset();
    if (!hasRow_) {
        firstRow();
        return;
    }
    const QVariantList key = currentKey();
    QVariantList p;
    const QString base = baseWhere(p);
    const QString where = joinAnd({base, identityCondition(rowid_, rowKey_, p)});
    if (fetchOne(where, p, false))
        eof_ = bof_ = false; // rows may have come after (or before) it since
    else
        repositionAfterLoss(key);
}

void Table::rereadField(const QString& name) {
    checkActive("read a field again");
    checkBrowseMode();
    const Field& field = FieldByName(name);
    if (!hasRow_ || field.column() < 0) {
        Refresh();
        return;
    }
    loaded_[field.column()] = false;
    storedValue(field.column());
}

Bookmark Table::GetBookmark() const {
    settleFirst();
    if (!Active() || !hasRow_)
        return {};
    return {rowid_, tableFileKey(path_), rowKey_};
}

void Table::GotoBookmark(const Bookmark& bookmark) {
    checkActive("go to a bookmark");
    if (!bookmark.isValid())
        fail(QStringLiteral("the bookmark is empty"),
             QStringLiteral("Take a bookmark on a row before going to it."));
    if (bookmark.file != tableFileKey(path_))
        fail(QStringLiteral("the bookmark belongs to another table file (%1)").arg(bookmark.file),
             QStringLiteral("Use bookmarks only on cursors of the same table."));
    checkBrowseMode();
    QVariantList p;
    const QString base = baseWhere(p);
    const QString where = joinAnd({base, identityCondition(bookmark.rowid, bookmark.key, p)});
    if (!fetchSql(selectSql_ + QStringLiteral(" WHERE ") + where, p)) {
        // As FindKey: a row the cursor does not show is not reached, and the cursor stays on its row.
        if (!base.isEmpty() && rowExists(bookmark.rowid, bookmark.key, false)) {
            const bool filter = filtered_ && !filter_.trimmed().isEmpty();
            fail(QStringLiteral("the bookmarked row is outside the cursor's %1")
                     .arg(filter && range_ ? QStringLiteral("filter and range")
                          : range_         ? QStringLiteral("range")
                                           : QStringLiteral("filter")),
                 QStringLiteral("Cancel the filter or range to go to the row."));
        }
        rowDeleted(QStringLiteral("the bookmarked row is gone"));
    }
    eof_ = bof_ = false;
    afterScroll();
}

bool Table::rowExists(qint64 rowid, const QVariantList& key, bool underFilter) {
    QVariantList p;
    const QString base = underFilter ? baseWhere(p) : QString();
    const QString where = joinAnd({base, identityCondition(rowid, key, p)});
    Statement st = connection_.prepare(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quoteSqlIdentifier(connection_.tableName()), where));
    st.bindAll(p);
    return st.next();
}

bool Table::BookmarkValid(const Bookmark& bookmark) {
    if (!Active() || !bookmark.isValid() || bookmark.file != tableFileKey(path_))
        return false;
    return rowExists(bookmark.rowid, bookmark.key, true);
}

} // namespace platform::db
