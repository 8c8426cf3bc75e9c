#include "shared/tableutility/TBDEUtil.h"

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/db/TableRepair.h"

#include "shared/schema/SchemaRegistry.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace tableutility {

using namespace platform::db;

namespace {

int pragmaValue(Connection& connection, const char* pragma) {
    Statement st = connection.prepare(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)));
    return st.next() ? int(st.int64(0)) : 0;
}

// Bytes a fixed-size column takes in a row; text and binary columns count their declared size.
int columnBytes(const FieldDef& field) {
    switch (field.kind) {
    case FieldKind::Short:
        return 2;
    case FieldKind::Long:
    case FieldKind::AutoInc:
    case FieldKind::Date:
        return 4;
    case FieldKind::Number:
    case FieldKind::Money:
    case FieldKind::Timestamp:
        return 8;
    case FieldKind::Logical:
        return 1;
    case FieldKind::Time:
        return 4;
    default:
        return field.size;
    }
}

} // namespace

// props_ is cleared first so that a missing file leaves no values from an earlier file. For
// example, one Short field and one Money field give fields 2 and recordSize 10.
bool TBDEUtil::GetTableProps(const QString& fileName) {
    props_ = TableProps{};
    try {
        if (!QFileInfo::exists(fileName))
            return false;
        Connection connection = Connection::open(fileName);
        const TableDef def = readTableDef(connection);
        for (const FieldDef& field : def.fields) {
            if (!field.isStored())
                continue;
            ++props_.fields;
            props_.recordSize += columnBytes(field);
            if (field.required || field.defaultValue.isValid() || field.minimum.isValid() ||
                field.maximum.isValid())
                ++props_.validities;
        }
        // The primary key counts as one more index beside the secondary ones: two secondary
        // indexes plus a key give 3.
        props_.indexes = int(def.indexes.size()) + (def.primaryKey.isEmpty() ? 0 : 1);
        props_.restructureVersion = pragmaValue(connection, "schema_version");
        props_.codePage = 65001;
        props_.blockSize = pragmaValue(connection, "page_size");
        // The library number is major*1000000 + minor*1000 + patch, so 3045001 gives 3.
        props_.tableLevel = sqlite3_libversion_number() / 1000000;
        return true;
    } catch (const std::exception&) {
        props_ = TableProps{};
        return false; // a damaged file has no properties to show; the verification reports it
    }
}

int TBDEUtil::verify(const QString& fileName) {
    const VerifyResult result = verifyTable(fileName);
    // A negative level is raised like a busy file, with the SQLITE_BUSY code, so the caller treats
    // it as a lock to wait for.
    if (result.busy || result.level < 0)
        throw EDatabaseError(QStringLiteral("The table %1 could not be verified: %2 Try again when the other "
                                            "program has finished with it.")
                                 .arg(fileName, result.problems.join(u' ')),
                             SQLITE_BUSY);
    return result.level;
}

RebuildOutcome TBDEUtil::rebuild(const QString& fileName, const QString& sideFolder) {
    RebuildOutcome out;
    try {
        // The declared structure serves when the file's own description is gone.
        std::optional<TableDef> declared;
        // The registry is searched by the bare file name, without the folder.
        if (const TableDef* def = schema::declaredTable(QFileInfo(fileName).fileName()))
            declared = *def;
        const platform::db::RebuildResult done = rebuildTable(
            fileName, sideFolder, [this](Phase phase, int percent) { report(phase, percent); }, declared);
        out.success = true;
        out.rowsKept = int(done.kept);
        out.rowsMoved = int(done.moved);
        out.rowsLost = int(done.lost);
        out.lossUnknown = done.lossUnknown;
        out.backupPath = done.backupPath;
        // A key-violation side table is listed only when the rebuild wrote one.
        if (!done.keyViolationPath.isEmpty())
            out.sideTables << done.keyViolationPath;
    } catch (const std::exception& e) {
        out.success = false;
        out.problem = QString::fromUtf8(e.what());
    }
    return out;
}

void TBDEUtil::report(Phase phase, int percent) const {
    if (progress_)
        progress_(phase, percent);
}

} // namespace tableutility
