// Verification of table files.
#include "platform/db/TableRepair.h"

#include "platform/db/Filter.h"
#include "platform/db/Schema.h"
#include "platform/db/TableRepairCheck.h"
#include "platform/os/Termination.h"

#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

namespace platform::db {

namespace {

// Short name for quoting identifiers in the SQL below.
QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

// Keeps every problem and the worst level seen; the level never falls. Levels pick the message of
// verifyLevelMessage: 1 for metadata and value problems, 2 for index damage, 3 for damage needing
// a manual rebuild, 4 for a file that cannot be rebuilt.
struct Findings {
    int level = 0;
    QStringList problems;
    void add(int atLeast, const QString& problem) {
        level = std::max(level, atLeast);
        problems.append(problem);
    }
};

using repair::hasTable;

// integrity_check(50) gives a single "ok", or at most 50 lines of damage. A line naming "index"
// but not "Tree" counts as index damage (level 2); any other line is level 3.
void checkIntegrity(Connection& c, Findings& f) {
    Statement st = c.prepare(QStringLiteral("PRAGMA integrity_check(50)"));
    while (st.next()) {
        const QString line = st.text(0);
        if (line == u"ok")
            return;
        // Damage limited to index b-trees leaves every row readable.
        const bool indexOnly = line.contains(QStringLiteral("index"), Qt::CaseInsensitive) &&
                               !line.contains(QStringLiteral("Tree"), Qt::CaseSensitive);
        f.add(indexOnly ? 2 : 3, QStringLiteral("Damage: %1").arg(line));
    }
}

// Metadata rows and columns are compared by position: same name ignoring case, a known kind, and
// the same storage class as the column's SQL type. Extra metadata rows and extra columns each add
// a level 1 finding.
void checkFieldMetadata(Connection& c, Findings& f) {
    const QString base = c.tableName();
    QList<std::pair<QString, QString>> columns; // name, declared type
    Statement info = c.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    info.bind(1, base);
    while (info.next())
        columns.append({info.text(0), info.text(1)});
    if (!hasTable(c, QString::fromLatin1(kFieldsMetaTable))) {
        f.add(1, QStringLiteral(
                     "The field metadata is missing; the columns are described from their SQL types."));
        return;
    }
    Statement meta = c.prepare(QStringLiteral("SELECT name, kind FROM %1 ORDER BY position")
                                   .arg(QString::fromLatin1(kFieldsMetaTable)));
    int i = 0;
    for (; meta.next(); ++i) {
        const QString name = meta.text(0);
        const auto kind = kindFromName(meta.text(1));
        if (i >= columns.size()) {
            f.add(1, QStringLiteral("The metadata lists the field \"%1\", which the table lacks.").arg(name));
            continue;
        }
        const auto& [column, type] = columns[i];
        if (column.compare(name, Qt::CaseInsensitive) != 0)
            f.add(1, QStringLiteral("The metadata lists \"%1\" where the table has the column \"%2\".")
                         .arg(name, column));
        else if (!kind)
            f.add(1, QStringLiteral("The field \"%1\" has the unknown kind \"%2\".").arg(name, meta.text(1)));
        else if (storageClassOf(*kind) != storageClassOf(kindFromSqlType(type).kind))
            f.add(1, QStringLiteral("The field \"%1\" is declared %2 but its column holds %3.")
                         .arg(name, kindName(*kind), type));
    }
    for (; i < columns.size(); ++i)
        f.add(1, QStringLiteral("The column \"%1\" is not in the field metadata.").arg(columns[i].first));
}

// Each declared index, the primary key first, must exist as an SQL index whose leading columns
// equal its fields ignoring case, with the same uniqueness. Duplicate keys are then counted with
// NOT INDEXED, so a damaged index cannot hide them.
void checkIndexMetadata(Connection& c, const TableDef& def, Findings& f) {
    const QString base = c.tableName();
    if (!hasTable(c, QString::fromLatin1(kIndexesMetaTable))) {
        f.add(1, QStringLiteral("The index metadata is missing."));
        return;
    }
    QHash<QString, std::pair<QString, bool>> sqlIndexes; // lower name -> name, unique
    Statement list = c.prepare(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?)"));
    list.bind(1, base);
    while (list.next())
        sqlIndexes.insert(list.text(0).toLower(), {list.text(0), list.int64(1) != 0});
    QList<IndexDef> declared = def.indexes;
    if (!def.primaryKey.isEmpty())
        declared.prepend(primaryIndexDef(def.primaryKey));
    for (const IndexDef& ix : declared) {
        const QString sqlName = ix.primary ? primaryIndexSqlName(base) : ix.name;
        const QString label = ix.primary ? QStringLiteral("The primary index")
                                         : QStringLiteral("The index \"%1\"").arg(ix.name);
        const auto it = sqlIndexes.constFind(sqlName.toLower());
        if (it == sqlIndexes.constEnd()) {
            f.add(1, label + QStringLiteral(" is missing."));
            continue;
        }
        QStringList leading;
        Statement cols = c.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        cols.bind(1, it->first);
        // Only as many columns as declared are read, so trailing SQL columns do not count as a
        // mismatch.
        while (cols.next() && leading.size() < ix.fields.size())
            leading.append(cols.text(0).toLower());
        QStringList wanted;
        for (const QString& field : ix.fields)
            wanted.append(field.toLower());
        if (leading != wanted || (ix.unique || ix.primary) != it->second)
            f.add(1,
                  label + QStringLiteral(" does not match its declaration (%1).").arg(ix.fields.join(u';')));
    }
    if (def.primaryKey.isEmpty())
        return;
    QStringList key;
    for (const QString& k : def.primaryKey)
        key.append(q(k));
    // The inner query gives one row per repeated key value with its row count; the outer gives how
    // many such values and how many rows. E.g. key 7 twice and key 9 three times give 2 and 5: "5
    // rows share 2 values".
    Statement dup =
        c.prepare(QStringLiteral("SELECT count(*), coalesce(sum(n), 0) FROM (SELECT count(*) AS n FROM "
                                 "%1 NOT INDEXED GROUP BY %2 HAVING count(*) > 1)")
                      .arg(q(base), key.join(u',')));
    if (dup.next() && dup.int64(0) > 0)
        f.add(1, QStringLiteral("%1 rows share %2 values of the primary key (%3).")
                     .arg(dup.int64(1))
                     .arg(dup.int64(0))
                     .arg(def.primaryKey.join(u';')));
}

// Without the table itself the remaining checks cannot run, so it is reported at level 3 and they
// are skipped.
void checkStructure(Connection& c, Findings& f) {
    if (!hasTable(c, c.tableName())) {
        f.add(3, QStringLiteral(
                     "The file holds no table \"%1\"; a rebuild needs the table's declared structure.")
                     .arg(c.tableName()));
        return;
    }
    checkFieldMetadata(c, f);
    const TableDef def = readTableDef(c);
    checkIndexMetadata(c, def, f);
    for (const QString& problem : repair::valuesThatDoNotFit(c, def))
        f.add(1, problem);
}

} // namespace

// A level of -1, used for a locked or stopped verification, falls to the default message.
QString verifyLevelMessage(int level) {
    switch (level) {
    case 0:
        return QStringLiteral("Verification Successful. Table has no errors.");
    case 1:
        return QStringLiteral("Verification Successful. Verification completed.");
    case 2:
        return QStringLiteral("Verification Successful. Verification could not be completed.");
    case 3:
        return QStringLiteral("Verification Successful. Table must be rebuild manually.");
    case 4:
        return QStringLiteral("Verification Successful. Table cannot be rebuilt.");
    default:
        return QStringLiteral("Verification unsuccessful.");
    }
}

// A locked file gives level -1 with busy set; an unreadable one gives level 4. Otherwise foreign
// objects, integrity and structure are checked. An error counts as -1 when ending or locked, else
// 3 for damage and 4 for anything else; findings gathered before it are kept.
VerifyResult verifyTable(const QString& path, int busyWaitMs) {
    VerifyResult result;
    const repair::FileLook look = repair::lookAtFile(path, busyWaitMs);
    switch (look.state) {
    case repair::FileState::Readable:
        break;
    case repair::FileState::Busy:
        result.level = -1;
        result.busy = true;
        result.problems.append(
            QStringLiteral("The table is locked by another program (%1); verify it again when "
                           "that program has finished.")
                .arg(look.detail));
        return result;
    default:
        result.level = 4;
        result.problems.append(QStringLiteral("%1: %2.").arg(QFileInfo(path).fileName(), look.detail));
        return result;
    }
    Findings f;
    try {
        Connection c = Connection::open(path);
        // A long check of a large file gives way to a termination request.
        repair::InterruptOnTermination interrupt(c.handle());
        result.foreignObjects = repair::foreignSchemaObjects(c);
        for (const QString& object : std::as_const(result.foreignObjects))
            f.add(1,
                  QStringLiteral("The file holds %1, which no table file of the program has.").arg(object));
        checkIntegrity(c, f);
        checkStructure(c, f);
    } catch (const EDatabaseError& e) {
        if (platform::os::terminationRequested()) {
            result.level = -1;
            result.problems.append(QStringLiteral("The verification was stopped: the program is ending."));
            return result;
        }
        if (repair::isBusy(e)) {
            result.level = -1;
            result.busy = true;
            result.problems.append(e.message());
            return result;
        }
        f.add(repair::isDamage(e) ? 3 : 4, e.message());
    }
    result.level = f.level;
    result.problems = f.problems;
    return result;
}

} // namespace platform::db
