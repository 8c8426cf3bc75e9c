/*
 * Indexes every declared table by its lowercased name in a static hash that is built on first use.
 * Lookups and the sorted name list are both answered from that hash.
 */
#include "shared/schema/SchemaRegistry.h"

#include "platform/db/TableFile.h"
#include "shared/schema/Tables.h"

#include <QHash>

namespace schema {
namespace {

const QHash<QString, platform::db::TableDef>& registry() {
    static const QHash<QString, platform::db::TableDef> tables = [] {
        QHash<QString, platform::db::TableDef> all;
        for (platform::db::TableDef& def : allDeclaredTables())
            all.insert(def.name.toLower(), std::move(def));
        return all;
    }();
    return tables;
}

} // namespace

const platform::db::TableDef* declaredTable(const QString& tableName) {
    const auto& tables = registry();
    auto it = tables.constFind(platform::db::tableFileName(tableName).toLower());
    return it == tables.constEnd() ? nullptr : &it.value();
}

QStringList declaredTableNames() {
    QStringList names;
    for (const auto& def : registry())
        names << def.name;
    // Sorted because hash order is arbitrary.
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace schema
