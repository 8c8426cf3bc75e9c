/*
 * Builds one hash of every declared table on first use, keyed by each table's lowercased file
 * name, and answers name lookups, the sorted name list and the measurement-table checks from it.
 * Each query first passes its name through registryKey, so callers may use any letter case.
 */
#include "base/schema/SchemaRegistry.h"

#include "base/schema/Tables.h"
#include "platform/db/TableFile.h"

#include <QHash>

namespace ventrix::schema {
namespace {

// Every key and comparison in this file goes through here, so the checks below compare against
// lowercase file names such as "meandata.db".
QString registryKey(const QString& tableName) {
    return platform::db::tableFileName(tableName).toLower();
}

const QHash<QString, platform::db::TableDef>& registry() {
    // As a function-local static this is built once, with thread-safe initialization. If two
    // declarations give the same key, insert keeps the later one.
    static const QHash<QString, platform::db::TableDef> tables = [] {
        QHash<QString, platform::db::TableDef> all;
        for (platform::db::TableDef& def : allDeclaredTables()) {
            const QString key = registryKey(def.name);
            all.insert(key, std::move(def));
        }
        return all;
    }();
    return tables;
}

} // namespace

const platform::db::TableDef* declaredTable(const QString& tableName) {
    const auto& tables = registry();
    auto it = tables.constFind(registryKey(tableName));
    // Points into the static hash, which is never changed afterwards, so the pointer stays valid
    // for the rest of the run.
    return it == tables.constEnd() ? nullptr : &it.value();
}

QStringList declaredTableNames() {
    QStringList names;
    for (const auto& def : registry())
        names << def.name;
    // QHash order is unspecified, so the list is sorted here. The names are the declared ones, not
    // the lowercased keys.
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool isMeasurementDataTable(const QString& tableName) {
    const QString key = registryKey(tableName);
    return key == u"meandata.db" || key == u"measdata.db";
}

const QStringList& lateColumns() {
    static const QStringList columns{
        QStringLiteral("CylinderRAWFilter"), QStringLiteral("Approved"),
        QStringLiteral("MeanPcompCorr"),     QStringLiteral("MeanScavPressCorr"),
        QStringLiteral("MeanPCylMaxCorr"),   QStringLiteral("PcompCorr"),
        QStringLiteral("ScavPressCorr"),     QStringLiteral("PCylMaxCorr"),
    };
    return columns;
}

bool isLateColumn(const QString& tableName, const QString& field) {
    // Both tests are needed. For example, "MeanPcompCorr" asked of MeasData.DB passes the list
    // check, and then MeasData.DB's own declaration decides the result.
    if (!isMeasurementDataTable(tableName) || !lateColumns().contains(field, Qt::CaseInsensitive))
        return false;
    const platform::db::TableDef* def = declaredTable(tableName);
    return def && def->field(field);
}

QList<platform::db::IndexDef> queryIndexes(const QString& tableName) {
    const QString key = registryKey(tableName);
    if (key == u"meandata.db")
        return meanDataQueryIndexes();
    if (key == u"measdata.db")
        return measDataQueryIndexes();
    return {};
}

} // namespace ventrix::schema
