#include "platform/db/RestructureTransaction.h"

#include "platform/db/Filter.h"

#include <QFileInfo>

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

} // namespace platform::db
