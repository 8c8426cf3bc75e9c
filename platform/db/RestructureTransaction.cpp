#include "platform/db/RestructureTransaction.h"

#include "platform/db/FieldDef.h"
#include "platform/db/Filter.h"
#include "platform/db/Schema.h"

#include <QFileInfo>
#include <algorithm>

namespace platform::db {

MultiTableTransaction::MultiTableTransaction(const QString& mainPath, const QStringList& otherPaths)
    : connection_(Connection::open(mainPath)) {
    schemaOf_.insert(tableFileKey(mainPath), QStringLiteral("main"));
    try {
        for (const QString& path : otherPaths) {
            const QString key = tableFileKey(path);
            if (schemaOf_.contains(key))
                continue;
            const QString schema = QStringLiteral("vx%1").arg(attached_.size() + 1);
            connection_.attach(path, schema);
            attached_.append(schema);
            schemaOf_.insert(key, schema);
        }
        transaction_.emplace(connection_);
    } catch (...) {
        detachAll();
        throw;
    }
}

MultiTableTransaction::~MultiTableTransaction() {
    transaction_.reset(); // rolls back unless committed
    detachAll();
}

void MultiTableTransaction::detachAll() noexcept {
    while (!attached_.isEmpty()) {
        const QString schema = attached_.takeLast();
        try {
            connection_.detach(schema);
        } catch (const std::exception& e) {
            // The connection stays usable; the file stays attached until the connection closes.
            qWarning("Detaching %s from %s failed: %s", qPrintable(schema), qPrintable(connection_.path()),
                     e.what());
        }
    }
}

QString MultiTableTransaction::schema(const QString& path) const {
    const auto it = schemaOf_.constFind(tableFileKey(path));
    if (it == schemaOf_.constEnd())
        throw EDatabaseError(
            QStringLiteral("Table file \"%1\" is not part of the transaction on \"%2\". Name it "
                           "when the transaction starts.")
                .arg(path, connection_.path()));
    return quoteSqlIdentifier(*it);
}

QString MultiTableTransaction::table(const QString& path) const {
    const QString qualified = schema(path) + u'.' + quoteSqlIdentifier(tableBaseName(path));
    return tableFileKey(path) == tableFileKey(connection_.path()) ? quoteSqlIdentifier(tableBaseName(path))
                                                                  : qualified;
}

void MultiTableTransaction::commit() {
    if (transaction_)
        transaction_->commit();
}

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void refuseColumnChange(const QString& path, const QString& problem) {
    throw EDatabaseError(QStringLiteral("Cannot change the columns of table \"%1\": %2. Nothing was changed.")
                             .arg(path, problem));
}

} // namespace

QStringList MultiTableTransaction::columns(const QString& path) {
    Statement st =
        connection_.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"));
    st.bindAll({tableBaseName(path), schemaOf_.value(tableFileKey(path))});
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// The metadata tables of one file, when it has them.
static bool hasMetaTable(Connection& c, const QString& schema, const char* name) {
    Statement st = c.prepare(
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema));
    st.bind(1, QString::fromLatin1(name));
    return st.next();
}

void MultiTableTransaction::renameColumn(const QString& path, const QString& oldName,
                                         const QString& newName) {
    const QStringList existing = columns(path);
    const auto old = std::find_if(existing.cbegin(), existing.cend(),
                                  [&](const QString& c) { return sameName(c, oldName); });
    if (old == existing.cend())
        refuseColumnChange(path, QStringLiteral("it has no column \"%1\"").arg(oldName));
    if (const QString problem = fieldNameProblem(newName); !problem.isEmpty())
        refuseColumnChange(path, problem);
    if (std::any_of(existing.cbegin(), existing.cend(),
                    [&](const QString& c) { return sameName(c, newName) && !sameName(c, oldName); }))
        refuseColumnChange(path, QStringLiteral("it has a column \"%1\" already").arg(newName));
    const QString from = *old;
    const QString s = schema(path);
    connection_.execute(QStringLiteral("ALTER TABLE %1.%2 RENAME COLUMN %3 TO %4")
                            .arg(s, quoteSqlIdentifier(tableBaseName(path)), quoteSqlIdentifier(from),
                                 quoteSqlIdentifier(newName)));
    if (hasMetaTable(connection_, s, kFieldsMetaTable))
        connection_.execute(QStringLiteral("UPDATE %1.%2 SET name = ? WHERE name = ? COLLATE NOCASE")
                                .arg(s, QString::fromLatin1(kFieldsMetaTable)),
                            {newName, from});
    if (!hasMetaTable(connection_, s, kIndexesMetaTable))
        return;
    QList<std::pair<qint64, QString>> renamed;
    {
        Statement lists = connection_.prepare(
            QStringLiteral("SELECT rowid, fields FROM %1.%2").arg(s, QString::fromLatin1(kIndexesMetaTable)));
        while (lists.next()) {
            QStringList fields = splitFieldList(lists.text(1));
            bool changed = false;
            for (QString& f : fields)
                if (sameName(f, from)) {
                    f = newName;
                    changed = true;
                }
            if (changed)
                renamed.append({lists.int64(0), fields.join(u';')});
        }
    }
    for (const auto& [rowid, fields] : renamed)
        connection_.execute(QStringLiteral("UPDATE %1.%2 SET fields = ? WHERE rowid = ?")
                                .arg(s, QString::fromLatin1(kIndexesMetaTable)),
                            {fields, rowid});
}

void MultiTableTransaction::dropColumn(const QString& path, const QString& column) {
    const QStringList existing = columns(path);
    const auto found = std::find_if(existing.cbegin(), existing.cend(),
                                    [&](const QString& c) { return sameName(c, column); });
    if (found == existing.cend())
        refuseColumnChange(path, QStringLiteral("it has no column \"%1\"").arg(column));
    if (existing.size() == 1)
        refuseColumnChange(path, QStringLiteral("\"%1\" is its only column").arg(column));
    const QString s = schema(path);
    connection_.execute(QStringLiteral("ALTER TABLE %1.%2 DROP COLUMN %3")
                            .arg(s, quoteSqlIdentifier(tableBaseName(path)), quoteSqlIdentifier(*found)));
    if (!hasMetaTable(connection_, s, kFieldsMetaTable))
        return;
    const QString meta = s + u'.' + QString::fromLatin1(kFieldsMetaTable);
    // The later fields move up one place, as the columns did.
    connection_.execute(QStringLiteral("UPDATE %1 SET position = position - 1 WHERE position > (SELECT "
                                       "MIN(position) FROM %1 WHERE name = ?1 COLLATE NOCASE)")
                            .arg(meta),
                        {*found});
    connection_.execute(QStringLiteral("DELETE FROM %1 WHERE name = ? COLLATE NOCASE").arg(meta), {*found});
}

} // namespace platform::db
