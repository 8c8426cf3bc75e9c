/*
 * Reads a table file's properties for the status window and runs verification and rebuild of the
 * file through the table engine. GetTableProps takes the schema counter, text encoding and page
 * size from the file header. It takes the column, row-size, rule and index counts from the
 * structure the file describes, or from the registry's declaration when that structure cannot be
 * read; lookup counts come from the declaration only. verify turns a verification that could not
 * run into an EDatabaseError carrying a SQLite code. rebuild hands the declaration to the engine,
 * forwards its progress to the registered callback and turns a thrown error into an unsuccessful
 * RebuildOutcome.
 */
#include "base/tableutility/TBDEUtil.h"

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"
#include "platform/db/TableRepair.h"
#include "platform/db/TableRepairCheck.h"

#include "base/schema/SchemaRegistry.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace ventrix::tableutility {

using namespace platform::db;

namespace {

// Bytes a fixed-size column takes in a row; text and binary columns count their declared size.
int columnBytes(const FieldDef& field) {
    // Example: a Short, a Number and an alpha of size 40 give 2 + 8 + 40 = 50 bytes.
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

// The header's encoding values 1, 2 and 3 map to code pages. Any other value gives nullopt, so the
// window hides the code-page line instead of showing a wrong number.
std::optional<int> codePageOf(int textEncoding) {
    switch (textEncoding) {
    case 1:
        return 65001;
    case 2:
        return 1200;
    case 3:
        return 1201;
    default:
        return std::nullopt;
    }
}

// The structure the file describes, or nullopt when it cannot be read.
std::optional<TableDef> structureOnFile(const QString& fileName) {
    try {
        Connection connection = Connection::open(fileName);
        return readTableDef(connection);
    } catch (const std::exception&) {
        return std::nullopt; // damaged: the declaration, when there is one, tells instead
    }
}

} // namespace

bool TBDEUtil::GetTableProps(const QString& fileName) {
    // Resetting first means a file without a readable header leaves every value empty, not the
    // previous file's.
    props_ = TableProps{};
    const std::optional<platform::db::repair::FileHeader> header =
        platform::db::repair::readFileHeader(fileName);
    if (!header)
        return false;
    props_.restructureVersion = int(header->schemaCookie);
    props_.codePage = codePageOf(header->textEncoding);
    props_.blockSize = header->pageSize;
    props_.tableLevel = 3; // "SQLite format 3", as every header says
    const TableDef* declared = ventrix::schema::declaredTable(QFileInfo(fileName).fileName());
    std::optional<TableDef> def = structureOnFile(fileName);
    // The file's own structure wins; the declaration is used only when the file cannot be read.
    if (!def && declared)
        def = *declared;
    if (def) {
        int fields = 0, recordSize = 0, validities = 0;
        for (const FieldDef& field : def->fields) {
            // Fields that are not stored, such as lookups, add nothing to fields, row size or
            // rules.
            if (!field.isStored())
                continue;
            ++fields;
            recordSize += columnBytes(field);
            if (field.required || field.defaultValue.isValid() || field.minimum.isValid() ||
                field.maximum.isValid())
                ++validities;
        }
        props_.fields = fields;
        props_.recordSize = recordSize;
        props_.validities = validities;
        // Example: two secondary indexes and a primary key count as 3.
        props_.indexes = int(def->indexes.size()) + (def->primaryKey.isEmpty() ? 0 : 1);
    }
    // Lookups live in the declaration only; a file never stores them.
    if (declared)
        props_.references = int(std::count_if(declared->fields.begin(), declared->fields.end(),
                                              [](const FieldDef& field) { return !field.isStored(); }));
    // True whenever the header was read, even when neither the file nor a declaration gave a
    // structure; those values then stay empty.
    return true;
}

int TBDEUtil::verify(const QString& fileName) {
    const VerifyResult result = verifyTable(fileName);
    // SQLITE_BUSY lets classifyOpenFailure read this as Busy, so activationStep waits and retries
    // instead of rebuilding.
    if (result.busy)
        throw EDatabaseError(QStringLiteral("The table %1 could not be verified: %2 Try again when the other "
                                            "program has finished with it.")
                                 .arg(fileName, result.problems.join(u' ')),
                             SQLITE_BUSY);
    // SQLITE_INTERRUPT is in neither the Busy nor the Access list of classifyOpenFailure, so a
    // caller there treats it as Damaged.
    if (result.level < 0)
        throw EDatabaseError(QStringLiteral("The table %1 could not be verified: %2")
                                 .arg(fileName, result.problems.join(u' ')),
                             SQLITE_INTERRUPT);
    return result.level;
}

RebuildOutcome TBDEUtil::rebuild(const QString& fileName, const QString& sideFolder) {
    RebuildOutcome out;
    try {
        // The declared structure serves when the file's own description is gone.
        std::optional<TableDef> declared;
        if (const TableDef* def = ventrix::schema::declaredTable(QFileInfo(fileName).fileName()))
            declared = *def;
        // The lambda captures this, so the progress callback registered at that moment receives
        // every phase.
        const platform::db::RebuildResult done = rebuildTable(
            fileName, sideFolder, [this](Phase phase, int percent) { report(phase, percent); }, declared);
        out.success = true;
        out.rowsKept = int(done.kept);
        out.rowsMoved = int(done.moved);
        out.rowsLost = int(done.lost);
        out.lossUnknown = done.lossUnknown;
        out.backupPath = done.backupPath;
        // Only the key-violation table is listed; it is added only when the engine reports that it
        // received rows.
        if (!done.keyViolationPath.isEmpty())
            out.sideTables << done.keyViolationPath;
    } catch (const std::exception& e) {
        // Any exception is turned into an outcome here, so rebuild itself never throws to
        // DoRebuild.
        out.success = false;
        out.problem = QString::fromUtf8(e.what());
    }
    return out;
}

// Without a registered callback, progress is dropped.
void TBDEUtil::report(Phase phase, int percent) const {
    if (progress_)
        progress_(phase, percent);
}

} // namespace ventrix::tableutility
