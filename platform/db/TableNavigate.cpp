// Table: moving along the active order, counting, bookmarks and Refresh.
#include "platform/db/Table.h"

namespace platform::db {

namespace {

bool isBlank(const QVariant& v) { return !v.isValid() || v.isNull(); }

} // namespace

void Table::checkBrowseMode() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        postRecord(true);
    else
        Cancel();
}

QString Table::baseWhere(QVariantList& params) const {
    QStringList parts;
    if (!compiledFilter_.whereSql.isEmpty()) {
        parts.append(compiledFilter_.whereSql);
        params += compiledFilter_.params;
    }
    if (range_) {
        parts.append(keyCondition(order_, range_->start, KeyCompare::AtOrAfter, params));
        parts.append(keyCondition(order_, range_->end, KeyCompare::AtOrBefore, params));
    }
    return joinAnd(parts);
}

QString Table::orderBy(bool backwards) const {
    QStringList terms;
    for (const KeyColumn& c : order_) {
        QString term = c.caseInsensitive ? c.sql + QStringLiteral(" COLLATE NOCASE") : c.sql;
        if (c.descending != backwards)
            term += QStringLiteral(" DESC");
        terms.append(term);
    }
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

void Table::loadRow(const Statement& st) {
    rowid_ = st.int64(0);
    for (int i = 0; i < columns_.size(); ++i)
        values_[i] = st.value(i + 1);
    changed_.fill(false);
    hasRow_ = true;
}

bool Table::fetchOne(const QString& where, const QVariantList& params, bool backwards) {
    QString sql = selectSql_;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += orderBy(backwards) + QStringLiteral(" LIMIT 1");
    Statement st = connection_.prepare(sql);
    st.bindAll(params);
    if (!st.next())
        return false;
    loadRow(st);
    return true;
}

bool Table::fetchRowid(qint64 rowid) {
    Statement st = connection_.prepare(selectSql_ + QStringLiteral(" WHERE rowid = ?"));
    st.bind(1, rowid);
    if (!st.next())
        return false;
    loadRow(st);
    return true;
}

void Table::setRow(bool has) {
    if (has)
        return;
    hasRow_ = false;
    rowid_ = 0;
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

// The neighbour of key along the order. Split by the first key column so each query can seek in the
// index instead of scanning from one end: rows with an equal first column come first, then rows beyond it.
bool Table::stepFrom(const QVariantList& key, bool backwards) {
    QVariantList baseParams;
    const QString base = baseWhere(baseParams);
    const KeyColumn& first = order_.first();
    const QVariant& v = key.first();
    const KeyCompare after = backwards ? KeyCompare::Before : KeyCompare::After;
    if (order_.size() > 1) {
        QVariantList p = baseParams;
        const QString eq = columnEquals(first, v, p);
        const QString rest = keyCondition(order_.mid(1), key.mid(1), after, p);
        if (fetchOne(joinAnd({base, eq, rest}), p, backwards))
            return true;
    }
    const bool valueUpwards = first.descending == backwards;
    QVariantList p = baseParams;
    if (valueUpwards) {
        // Blank sorts first: from a blank every value is beyond; from a value, only greater ones.
        const QString beyond = isBlank(v) ? first.sql + QStringLiteral(" IS NOT NULL") : columnCompare(first, ">", v, p);
        return fetchOne(joinAnd({base, beyond}), p, backwards);
    }
    if (isBlank(v))
        return false;
    if (fetchOne(joinAnd({base, columnCompare(first, "<", v, p)}), p, backwards))
        return true;
    if (first.sql == u"rowid")
        return false;
    return fetchOne(joinAnd({base, first.sql + QStringLiteral(" IS NULL")}), baseParams, backwards);
}

void Table::firstRow() {
    QVariantList p;
    const bool found = fetchOne(baseWhere(p), p, false);
    setRow(found);
    bof_ = true;
    eof_ = !found;
}

void Table::First() {
    checkActive("move to the first row");
    checkBrowseMode();
    firstRow();
    afterScroll();
}

void Table::Last() {
    checkActive("move to the last row");
    checkBrowseMode();
    QVariantList p;
    const bool found = fetchOne(baseWhere(p), p, true);
    setRow(found);
    eof_ = true;
    bof_ = !found;
    afterScroll();
}

void Table::Next() { MoveBy(1); }
void Table::Prior() { MoveBy(-1); }

int Table::MoveBy(int distance) {
    checkActive("move");
    checkBrowseMode();
    int moved = 0;
    const bool backwards = distance < 0;
    while (moved != distance) {
        if (!hasRow_ || (backwards ? bof_ : eof_)) {
            if (!hasRow_)
                eof_ = bof_ = true;
            break;
        }
        if (!stepFrom(currentKey(), backwards)) {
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
    if (!count_) {
        QVariantList p;
        const QString where = baseWhere(p);
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteSqlIdentifier(connection_.tableName()));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where;
        Statement st = connection_.prepare(sql);
        st.bindAll(p);
        st.next();
        count_ = int(st.int64(0));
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
    return ids;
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
    const QString where = joinAnd({baseWhere(p), QStringLiteral("rowid = ?")});
    p.append(rowid_);
    if (!fetchOne(where, p, false))
        repositionAfterLoss(key);
}

Bookmark Table::GetBookmark() const {
    if (!Active() || !hasRow_)
        return {};
    return {rowid_, tableFileKey(path_)};
}

void Table::GotoBookmark(const Bookmark& bookmark) {
    checkActive("go to a bookmark");
    if (!bookmark.isValid())
        fail(QStringLiteral("the bookmark is empty"), QStringLiteral("Take a bookmark on a row before going to it."));
    if (bookmark.file != tableFileKey(path_))
        fail(QStringLiteral("the bookmark belongs to another table file (%1)").arg(bookmark.file),
             QStringLiteral("Use bookmarks only on cursors of the same table."));
    checkBrowseMode();
    if (!fetchRowid(bookmark.rowid))
        fail(QStringLiteral("the bookmarked row no longer exists"),
             QStringLiteral("Refresh the table and find the row again."));
    eof_ = bof_ = false;
    afterScroll();
}

bool Table::BookmarkValid(const Bookmark& bookmark) {
    if (!Active() || !bookmark.isValid() || bookmark.file != tableFileKey(path_))
        return false;
    Statement st = connection_.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?")
                                           .arg(quoteSqlIdentifier(connection_.tableName())));
    st.bind(1, bookmark.rowid);
    return st.next();
}

} // namespace platform::db
