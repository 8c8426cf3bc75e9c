// ActivateTable: create, upgrade and open one table of the system.

#include "shared/general/QVNW_General.h"

#include "base/schema/SchemaRegistry.h"
#include "base/tableactivation/TableActivation.h"
#include "common/CorvelInterface.h"
#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

#include <QFileInfo>
#include <atomic>

namespace qvnw {

using namespace platform::db;

namespace {

// Process-wide variant read by isColumnAddedToOldTable; it is atomic, so it can be set and read
// from different threads without a lock.
std::atomic<GeneralVariant> g_variant{GeneralVariant::Standard};

QString sized(const char* type, int size) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(type)).arg(size);
}

QString blob(int size, int subtype) {
    return QStringLiteral("BLOB(%1, %2)").arg(size).arg(subtype);
}

// Compares the table's declared fields with the structure read from the file. It adds each field
// the file lacks, when isColumnAddedToOldTable allows it. A table with no declared fields is left
// as it is.
void addMissingColumns(const Table& table) {
    if (!table.declaredFields())
        return;
    const QString folder = table.databaseFolder();
    // readTableDef, addColumn and the schema checks get the folder and the bare file name
    // separately, so any folder part of TableName is dropped here.
    const QString name = QFileInfo(table.TableName()).fileName();
    const TableDef onFile = readTableDef(folder, name);
    for (FieldDef field : table.declaredFields()->fields) {
        if (onFile.field(field.name) || !isColumnAddedToOldTable(name, field))
            continue;
        // Any failure of addColumn is raised again as EDatabaseError naming the column, its SQL
        // type and the table. Dereferencing columnTypeText is sound here, because
        // isColumnAddedToOldTable returns true only when that optional has a value.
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

// Maps the field kind to its column text. The four memo-like kinds all become BLOB and differ only
// by subtype: Memo 1, Blob 2, FmtMemo 3, Graphic 5. Example: an alpha field of size 40 gives
// "CHAR(40)". AutoInc and unstored fields give nullopt.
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

// Example: a stored field of MeanData.DB is added only in the Standard variant and only when it is
// a late column. A stored field of any other table is always added.
bool isColumnAddedToOldTable(const QString& tableName, const FieldDef& field) {
    if (!columnTypeText(field))
        return false;
    if (!ventrix::schema::isMeasurementDataTable(tableName))
        return true;
    // Their other columns follow VarConfig.DB; of the declared ones only the late columns are added.
    return generalVariant() == GeneralVariant::Standard &&
           ventrix::schema::isLateColumn(tableName, field.name);
}

void ActivateTable(Table& table, const QString& primaryFields, const QString& indexName,
                   const QString& indexFields, IndexOptions indexOptions, bool create, bool addColumns) {
    // A single static sink serves every call of ActivateTable.
    static corvel::CorvelErrorSink errorLog;
    ventrix::tableactivation::ActivationOptions options;
    options.unit = QStringLiteral("QVNW_General");
    options.log = &errorLog;
    // A missing file is reported as a table that stays closed; a column that cannot be added raises.
    options.reportMissingFile = true;
    // When addColumns is false no column step is handed over, so no column is added to an existing
    // file.
    if (addColumns)
        options.addColumns = addMissingColumns;
    options.columnsInStructureStep = false;
    ventrix::tableactivation::activateTable(
        table, splitFieldList(primaryFields),
        ventrix::tableactivation::secondaryIndex(indexName, indexFields,
                                                 indexOptions.testFlag(IndexOption::Unique),
                                                 indexOptions.testFlag(IndexOption::Descending),
                                                 indexOptions.testFlag(IndexOption::CaseInsensitive)),
        create, options);
}

} // namespace qvnw
