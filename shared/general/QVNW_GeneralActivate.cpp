// ActivateTable: create, upgrade and open one table of the system.

#include "shared/general/QVNW_General.h"

#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "shared/CorvelInterface.h"
#include "shared/schema/SchemaRegistry.h"
#include "shared/tableactivation/TableActivation.h"
#include "shared/tableutility/TableUtility.h"

#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>

namespace qvnw {

using namespace platform::db;

namespace {

std::atomic<GeneralVariant> g_variant{GeneralVariant::Standard};

QString sized(const char* type, int size) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(type)).arg(size);
}

QString blob(int size, int subtype) {
    return QStringLiteral("BLOB(%1, %2)").arg(size).arg(subtype);
}

std::optional<IndexDef> secondaryIndex(const QString& name, const QString& fields, IndexOptions options) {
    if (name.isEmpty())
        return std::nullopt;
    IndexDef index;
    index.name = name;
    index.fields = splitFieldList(fields);
    index.unique = options.testFlag(IndexOption::Unique);
    index.descending = options.testFlag(IndexOption::Descending);
    index.caseInsensitive = options.testFlag(IndexOption::CaseInsensitive);
    return index;
}

void reportNotActivated(const Table& table, const QString& reason) {
    const QString unit = QStringLiteral("QVNW_General");
    const QString routine = QStringLiteral("ActivateTable");
    TErrVarArray names{};
    TErrVarArray values{};
    corvel::writeToErrSystemDB(unit, routine, reason, names, values, 0);
    corvel::writeToErrSystemDB(
        unit, routine,
        QStringLiteral("Warning: \rCould not activate the %1 database table.").arg(table.TableName()), names,
        values, 0);
}

void addMissingColumns(const Table& table) {
    if (!table.declaredFields())
        return;
    const QString folder = table.databaseFolder();
    const QString name = QFileInfo(table.TableName()).fileName();
    const TableDef onFile = readTableDef(folder, name);
    for (FieldDef field : table.declaredFields()->fields) {
        if (onFile.field(field.name) || !isColumnAddedToOldTable(name, field))
            continue;
        try {
            addColumn(folder, name, field);
        } catch (const std::exception& e) {
            throw EDatabaseError(
                QStringLiteral("Could not add the column \"%1\" (%2) to the table %3: %4 "
                               "Close the programs that use the table and start again.")
                    .arg(field.name, *columnTypeText(field), name, QString::fromUtf8(e.what())));
        }
    }
}

} // namespace

void setGeneralVariant(GeneralVariant variant) {
    g_variant = variant;
}

GeneralVariant generalVariant() {
    return g_variant;
}

std::optional<QString> columnTypeText(const FieldDef& field) {
    if (!field.isStored())
        return std::nullopt;
    switch (field.kind) {
    case FieldKind::Alpha:
        return sized("CHAR", field.size);
    case FieldKind::Short:
        return QStringLiteral("SMALLINT");
    case FieldKind::Long:
        return QStringLiteral("INTEGER");
    case FieldKind::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldKind::Number:
        return QStringLiteral("NUMERIC");
    case FieldKind::Money:
        return QStringLiteral("MONEY");
    case FieldKind::Date:
        return QStringLiteral("DATE");
    case FieldKind::Time:
        return QStringLiteral("TIME");
    case FieldKind::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case FieldKind::Bytes:
        return sized("BYTES", field.size);
    case FieldKind::Blob:
        return blob(field.size, 2);
    case FieldKind::Memo:
        return blob(field.size, 1);
    case FieldKind::Graphic:
        return blob(field.size, 5);
    case FieldKind::FmtMemo:
        return blob(field.size, 3);
    case FieldKind::AutoInc:
        break;
    }
    return std::nullopt;
}

bool isColumnAddedToOldTable(const QString& tableName, const FieldDef& field) {
    if (!columnTypeText(field))
        return false;
    if (!schema::isMeasurementDataTable(tableName))
        return true;
    // Their other columns follow VarConfig.DB; of the declared ones only the late columns are added.
    return generalVariant() == GeneralVariant::Standard && schema::isLateColumn(tableName, field.name);
}

void ActivateTable(Table& table, const QString& primaryFields, const QString& indexName,
                   const QString& indexFields, IndexOptions indexOptions, bool create, bool addColumns) {
    table.Close();
    const QString folder = table.databaseFolder();
    const QString name = QFileInfo(table.TableName()).fileName();
    const QStringList primaryKey = splitFieldList(primaryFields);
    const std::optional<IndexDef> secondary = secondaryIndex(indexName, indexFields, indexOptions);

    bool created = false;
    if (!tableFileExists(folder, name) && create) {
        createTable(folder, tableactivation::declarationToCreate(name, primaryKey, secondary));
        created = true;
    }
    bool rebuilt = false;
    const bool structured = tableactivation::activationStep(
        table, rebuilt,
        [&] {
            if (!tableFileExists(folder, name))
                return;
            // A key added to an old file is built by a silent rebuild, which also checks the rows.
            if (tableactivation::addMissingIndexes(folder, name, primaryKey, secondary))
                tableutility::RebuildTable(table.filePath(), true);
        },
        reportNotActivated);
    if (!structured)
        return;
    if (addColumns && !created && tableFileExists(folder, name))
        addMissingColumns(table);
    tableactivation::activationStep(
        table, rebuilt,
        [&] {
            // A missing file is not damaged: it is reported, never rebuilt.
            if (!tableFileExists(folder, name))
                throw EDatabaseError(
                    QStringLiteral("The table %1 does not exist in \"%2\". Check the database "
                                   "path, or restore the table from a backup.")
                        .arg(name, folder),
                    SQLITE_CANTOPEN);
            table.Open();
        },
        reportNotActivated);
}

} // namespace qvnw
