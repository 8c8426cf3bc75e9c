#include "common/CorvelTables.h"

#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"

namespace corvel {

using namespace platform::db;

bool isAddableColumn(const FieldDef& field) {
    return field.kind != FieldKind::AutoInc;
}

QStringList addMissingColumns(Table& table) {
    QStringList added;
    if (!table.declaredFields())
        return added;
    const QString folder = table.databaseFolder();
    const TableDef onFile = readTableDef(folder, table.TableName());
    for (FieldDef field : table.declaredFields()->fields) {
        if (onFile.field(field.name) || !isAddableColumn(field))
            continue;
        // A lookup column is stored as a plain column of its kind and size; it stays unused there.
        field.lookup.reset();
        addColumn(folder, table.TableName(), field);
        added << field.name;
    }
    return added;
}

} // namespace corvel
