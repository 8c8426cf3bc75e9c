#include "platform/db/Schema.h"

#include "platform/db/DbErrors.h"
#include "platform/db/FieldStorage.h"
#include "platform/db/Filter.h"
#include "platform/os/Folders.h"
#include "platform/os/StagingFolder.h"
#include "platform/os/TestKillPoint.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace platform::db {

namespace {

QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

const QString& fieldsMeta() {
    static const QString name = QString::fromLatin1(kFieldsMetaTable);
    return name;
}
const QString& indexesMeta() {
    static const QString name = QString::fromLatin1(kIndexesMetaTable);
    return name;
}

// Every validation failure raises through here, with the table name and the problem text the
// checks below return.
[[noreturn]] void badDef(const TableDef& def, const QString& problem) {
    throw EDatabaseError(QStringLiteral("Cannot create table \"%1\": %2. Correct the table's declaration.")
                             .arg(def.name, problem));
}

// Returns the first problem as text, or an empty string when the list is usable. A field that is
// declared but not stored is refused like an unknown one, since columnsSql gives it no column.
QString fieldsProblem(const TableDef& def, const QStringList& fields, const QString& what) {
    if (fields.isEmpty())
        return QStringLiteral("%1 has no fields").arg(what);
    for (const QString& f : fields) {
        const FieldDef* fd = def.field(f);
        if (!fd || !fd->isStored())
            return QStringLiteral("%1 names \"%2\", which is not a stored field").arg(what, f);
    }
    return {};
}

// QChar::Other_Control takes in characters such as tab and newline; one of them anywhere in the
// name refuses it.
bool hasControlCharacter(const QString& name) {
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The file is found by its name inside the data folder, and the SQL table inside it is named after it.
QString tableNameProblem(const QString& name) {
    const QString base = tableBaseName(name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("the table name \"%1\" holds a folder separator; give the folder as the "
                              "database path and the table by its name alone")
            .arg(name);
    if (base.trimmed().isEmpty() || base == u"." || base == u".." || hasControlCharacter(name))
        return QStringLiteral("\"%1\" is not a table name").arg(name);
    // The prefixes are tested case-insensitively, so "SQLITE_x" and "_VX_x" are refused as well.
    if (base.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        base.startsWith(QLatin1String("_vx_"), Qt::CaseInsensitive))
        return QStringLiteral("the table name \"%1\" starts like the names the engine keeps for itself "
                              "(\"sqlite_\", \"_vx_\")")
            .arg(name);
    return {};
}

// taken holds lower-cased names, so two index names that differ only in case count as the same, as
// SQLite identifiers do.
QString indexNameProblem(const TableDef& def, const IndexDef& ix, const QSet<QString>& taken) {
    if (ix.name.trimmed().isEmpty())
        return QStringLiteral("a secondary index has no name");
    if (hasControlCharacter(ix.name) || ix.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return QStringLiteral("\"%1\" is not an index name").arg(ix.name);
    if (taken.contains(ix.name.toLower()))
        return QStringLiteral("the name of the index \"%1\" is taken by another index or table of the file")
            .arg(ix.name);
    return fieldsProblem(def, ix.fields, QStringLiteral("the index \"%1\"").arg(ix.name));
}

} // namespace

// Returns the first problem in the order checked, or an empty string. Index lists split on ';' and
// drop surrounding blanks, so " Qty" listed in an index would come back as "Qty"; such names are
// refused.
QString fieldNameProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("a field has no name");
    if (name != name.trimmed())
        return QStringLiteral("the field name \"%1\" starts or ends with a blank, which index lists drop")
            .arg(name);
    if (name.contains(u';'))
        return QStringLiteral("the field name \"%1\" holds a \";\", which separates fields in index lists")
            .arg(name);
    if (hasControlCharacter(name))
        return QStringLiteral("the field name \"%1\" holds a control character").arg(name);
    // Compared case-insensitively, so "ROWID", "Oid" and "_RowID_" are refused too, because SQLite
    // takes any of them as the row id.
    for (const char* rowid : {"rowid", "oid", "_rowid_"})
        if (name.compare(QLatin1String(rowid), Qt::CaseInsensitive) == 0)
            return QStringLiteral("the field name \"%1\" is the name of the row's own id in the table file")
                .arg(name);
    return {};
}

// Checks, in order: the table name, each field name and duplicate, at least one stored field, the
// primary key fields, then each secondary index. The first problem wins, and an empty string means
// the definition is usable.
QString tableDefProblem(const TableDef& def) {
    if (QString p = tableNameProblem(def.name); !p.isEmpty())
        return p;
    QSet<QString> seen;
    int stored = 0;
    for (const FieldDef& f : def.fields) {
        if (QString p = fieldNameProblem(f.name); !p.isEmpty())
            return p;
        // Duplicates are found case-insensitively: "Qty" and "QTY" clash, as they would as SQL
        // columns.
        if (seen.contains(f.name.toLower()))
            return QStringLiteral("the field \"%1\" is declared twice").arg(f.name);
        seen.insert(f.name.toLower());
        if (f.isStored())
            ++stored;
    }
    if (stored == 0)
        return QStringLiteral("it declares no stored field");
    if (!def.primaryKey.isEmpty())
        if (QString p = fieldsProblem(def, def.primaryKey, QStringLiteral("the primary key")); !p.isEmpty())
            return p;
    // Indexes share one name space with the tables of the file.
    const QString base = tableBaseName(def.name);
    // Seeded with the table's own name, its primary index name (base plus ".PRIMARY") and both
    // metadata tables, all lower-cased. Each accepted index then adds its own name, so a later
    // index of the same name is refused.
    QSet<QString> taken{base.toLower(), primaryIndexSqlName(base).toLower(), fieldsMeta().toLower(),
                        indexesMeta().toLower()};
    for (const IndexDef& ix : def.indexes) {
        if (QString p = indexNameProblem(def, ix, taken); !p.isEmpty())
            return p;
        taken.insert(ix.name.toLower());
    }
    return {};
}

namespace {

void validate(const TableDef& def) {
    if (QString p = tableDefProblem(def); !p.isEmpty())
        badDef(def, p);
}

// A value storedFromValue cannot convert becomes an invalid QVariant, the same as no rule at all.
QVariant storedRule(const FieldDef& f, const QVariant& v) {
    return storedFromValue(f.kind, v).value_or(QVariant());
}

// Matches the name case-insensitively in the file's own sqlite_master. The schema qualification
// makes an attached file be searched rather than main.
bool hasTable(const SchemaFile& f, const QString& name) {
    Statement st =
        f.connection().prepare(QStringLiteral("SELECT 1 FROM %1 WHERE type='table' AND name=? COLLATE NOCASE")
                                   .arg(f.qualified(QStringLiteral("sqlite_master"))));
    st.bind(1, name);
    return st.next();
}

struct PhysicalColumn {
    QString name;
    QString type;
    int pkOrder = 0;
};

QList<PhysicalColumn> physicalColumns(const SchemaFile& f, const QString& table) {
    QList<PhysicalColumn> out;
    Statement st =
        f.connection().prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?, ?)"));
    st.bind(1, table).bind(2, f.schema());
    while (st.next())
        out.append({st.text(0), st.text(1), int(st.int64(2))});
    return out;
}

// The fields _vx_fields lists, in order; a field of an unknown kind is left out.
QList<FieldDef> metaFields(const SchemaFile& f) {
    QList<FieldDef> out;
    if (!hasTable(f, fieldsMeta()))
        return out;
    Statement st =
        f.connection().prepare(QStringLiteral("SELECT name, kind, size, required, default_value, min_value, "
                                              "max_value FROM %1 ORDER BY position")
                                   .arg(f.qualified(fieldsMeta())));
    while (st.next()) {
        FieldDef f;
        f.name = st.text(0);
        const auto kind = kindFromName(st.text(1));
        if (!kind)
            continue;
        f.kind = *kind;
        f.size = int(st.int64(2));
        f.required = st.int64(3) != 0;
        f.defaultValue = nativeFromStored(f.kind, st.value(4));
        f.minimum = nativeFromStored(f.kind, st.value(5));
        f.maximum = nativeFromStored(f.kind, st.value(6));
        out.append(f);
    }
    return out;
}

// The data table's actual columns decide which fields exist and in what order; the metadata only
// describes them. A metadata row with no matching column is ignored.
void readFieldMeta(const SchemaFile& file, TableDef& def) {
    const QList<PhysicalColumn> columns = physicalColumns(file, tableBaseName(def.name));
    // A column of an unknown kind is described from its SQL type instead.
    QHash<QString, FieldDef> meta;
    for (const FieldDef& f : metaFields(file))
        meta.insert(f.name.toLower(), f);
    QList<std::pair<int, QString>> pkColumns;
    for (const PhysicalColumn& col : columns) {
        auto it = meta.constFind(col.name.toLower());
        FieldDef f;
        if (it != meta.constEnd()) {
            f = *it;
            // Metadata is matched case-insensitively, and the column's own spelling is kept.
            f.name = col.name;
        } else {
            const KindAndSize ks = kindFromSqlType(col.type);
            f.name = col.name;
            f.kind = ks.kind;
            f.size = ks.size;
        }
        def.fields.append(f);
        if (col.pkOrder > 0)
            pkColumns.append({col.pkOrder, col.name});
    }
    // Sorting the (order, name) pairs puts the key columns in key order. For example, pk 2 for B
    // and pk 1 for A gives the key A;B.
    std::sort(pkColumns.begin(), pkColumns.end());
    for (const auto& [order, name] : pkColumns)
        def.primaryKey.append(name);
}

void readIndexMeta(const SchemaFile& f, TableDef& def) {
    Connection& c = f.connection();
    const QString base = tableBaseName(def.name);
    if (hasTable(f, indexesMeta())) {
        // When the index metadata exists it alone decides the primary key, replacing the one taken
        // from the table declaration. It leaves none if no primary row is listed.
        def.primaryKey.clear();
        Statement st = c.prepare(QStringLiteral("SELECT name, fields, is_primary, is_unique, descending, "
                                                "case_insensitive FROM %1 ORDER BY rowid")
                                     .arg(f.qualified(indexesMeta())));
        while (st.next()) {
            IndexDef ix;
            ix.name = st.text(0);
            ix.fields = splitFieldList(st.text(1));
            ix.primary = st.int64(2) != 0;
            ix.unique = st.int64(3) != 0;
            ix.descending = st.int64(4) != 0;
            ix.caseInsensitive = st.int64(5) != 0;
            // The primary key's row is stored with an empty name; only is_primary tells it apart.
            if (ix.primary)
                def.primaryKey = ix.fields;
            else
                def.indexes.append(ix);
        }
        return;
    }
    // A foreign file: its primary index by our name or its PRIMARY KEY, other indexes as secondary ones.
    Statement list =
        c.prepare(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?, ?)"));
    list.bind(1, base).bind(2, f.schema());
    QList<IndexDef> found;
    while (list.next()) {
        IndexDef ix;
        ix.name = list.text(0);
        ix.unique = list.int64(1) != 0;
        // An index counts as primary when SQLite made it for a PRIMARY KEY (origin "pk") or when
        // it bears the base plus ".PRIMARY" name this code gives primary indexes.
        ix.primary =
            list.text(2) == u"pk" || ix.name.compare(primaryIndexSqlName(base), Qt::CaseInsensitive) == 0;
        found.append(ix);
    }
    for (IndexDef& ix : found) {
        // key=1 keeps only the index's key columns and leaves out the row id SQLite appends. A
        // single descending column, or a single NOCASE column, marks the whole index that way.
        Statement info =
            c.prepare(QStringLiteral("SELECT name, desc, coll FROM pragma_index_xinfo(?, ?) WHERE key=1 "
                                     "ORDER BY seqno"));
        info.bind(1, ix.name).bind(2, f.schema());
        while (info.next()) {
            ix.fields.append(info.text(0));
            ix.descending = ix.descending || info.int64(1) != 0;
            ix.caseInsensitive =
                ix.caseInsensitive || info.text(2).compare(u"NOCASE", Qt::CaseInsensitive) == 0;
        }
        if (ix.primary) {
            def.primaryKey = ix.fields;
        } else if (!ix.fields.isEmpty()) {
            def.indexes.append(ix);
        }
    }
}

// The journal is removed first and its failure ignored; only a table file that exists and cannot
// be removed raises.
void removeFile(const QString& path) {
    QFile::remove(path + QStringLiteral("-journal"));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw EDatabaseError(
            QStringLiteral("Cannot delete table file \"%1\". Check that no other program uses it "
                           "and that you may change the data folder.")
                .arg(path));
}

void requireClosed(const QString& path, const QString& action) {
    if (Connection::isFileOpen(path))
        throw EDatabaseError(
            QStringLiteral("Cannot %1 table \"%2\": it is open. Close every cursor on the table "
                           "first.")
                .arg(action, QFileInfo(path).fileName()));
}

// Raises with the file name the table would have. Otherwise it returns the resolved path, which
// the callers open or change.
QString requireExisting(const QString& folder, const QString& tableName) {
    if (!tableFileExists(folder, tableName))
        throw EDatabaseError(
            QStringLiteral("Table \"%1\" does not exist in \"%2\". Check the data folder and the "
                           "table name.")
                .arg(tableFileName(tableName), folder));
    return resolveTablePath(folder, tableName);
}

} // namespace

// Refers to the connection's own file: schema "main" and the file name taken from the connection's
// path.
SchemaFile::SchemaFile(Connection& connection)
    : SchemaFile(connection, QStringLiteral("main"), QFileInfo(connection.path()).fileName()) {}

SchemaFile::SchemaFile(Connection& connection, const QString& schema, const QString& fileName)
    : connection_(connection), schema_(schema), fileName_(fileName) {}

bool SchemaFile::isMain() const {
    return schema_.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0;
}

// For schema vx1 and name MeasData this gives "vx1"."MeasData", each part quoted on its own.
QString SchemaFile::qualified(const QString& name) const {
    return q(schema_) + u'.' + q(name);
}

QString SchemaFile::table() const {
    return qualified(tableBaseName(fileName_));
}

// For base Orders this gives Orders.PRIMARY. Here it reaches SQL only through q(), so the dot
// stays part of the name.
QString primaryIndexSqlName(const QString& baseName) {
    return baseName + QStringLiteral(".PRIMARY");
}

IndexDef primaryIndexDef(const QStringList& keyFields) {
    IndexDef pk;
    pk.primary = true;
    pk.unique = true;
    pk.fields = keyFields;
    return pk;
}

// A copy of def named after the connection's file and without its unstored fields, so the column,
// metadata and index SQL see only real columns.
TableDef storedDef(const Connection& connection, const TableDef& def) {
    TableDef out = def;
    out.name = QFileInfo(connection.path()).fileName();
    out.fields.removeIf([](const FieldDef& f) { return !f.isStored(); });
    return out;
}

// Runs table, then metadata, then indexes, reporting each step's name to step before doing it, so
// a step hook that throws stops ahead of that step. No transaction is begun here.
void createTableObjects(Connection& connection, const TableDef& def, const TableStep& step) {
    const auto report = [&](const char* name) {
        if (step)
            step(name);
    };
    const TableDef stored = storedDef(connection, def);
    report("create");
    connection.execScript(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(q(connection.tableName()), columnsSql(stored)));
    report("metadata");
    writeMetadata(connection, stored);
    report("indexes");
    createIndexes(connection, stored);
}

// A unique index over duplicate rows fails with a constraint error. Masking the extended code with
// 0xff leaves the primary code, and only that case becomes EKeyViolation listing the key fields;
// any other failure passes on unchanged.
void createIndex(const SchemaFile& file, const TableDef& def, const IndexDef& index) {
    try {
        file.connection().execScript(createIndexSql(def, index, file.schema()));
    } catch (const EDatabaseError& e) {
        if ((e.sqliteCode() & 0xff) != SQLITE_CONSTRAINT)
            throw;
        const QString what = index.primary ? QStringLiteral("the primary key")
                                           : QStringLiteral("index \"%1\"").arg(index.name);
        throw EKeyViolation(
            QStringLiteral("Table \"%1\": several rows have the same values of %2 (%3), so the "
                           "unique index cannot be built. Change or delete the duplicate rows "
                           "first.")
                .arg(def.name, what, index.fields.join(u';')));
    }
}

// Builds the primary index first, then the secondary ones in declared order. The first failure
// stops the rest, and the indexes already built are left for the caller's transaction to undo.
void createIndexes(const SchemaFile& file, const TableDef& def) {
    if (!def.primaryKey.isEmpty())
        createIndex(file, def, primaryIndexDef(def.primaryKey));
    for (const IndexDef& ix : def.indexes)
        createIndex(file, def, ix);
}

QString columnSql(const FieldDef& field) {
    return q(field.name) + u' ' + sqlStorageType(field.kind);
}

QString columnsSql(const TableDef& def) {
    QStringList columns;
    for (const FieldDef& f : def.fields)
        if (f.isStored())
            columns.append(columnSql(f));
    return columns.join(QStringLiteral(", "));
}

// A field missing from def is quoted as written. NOCASE is added only to text fields of a
// case-insensitive index.
QString createIndexSql(const TableDef& def, const IndexDef& index, const QString& schema) {
    const QString base = tableBaseName(def.name);
    QStringList columns;
    for (const QString& f : index.fields) {
        const FieldDef* fd = def.field(f);
        QString col = q(fd ? fd->name : f);
        if (index.caseInsensitive && fd && isTextKind(fd->kind))
            col += QStringLiteral(" COLLATE NOCASE");
        columns.append(col);
    }
    // A secondary index lists the primary key after its own fields, the order its ties take; a cursor
    // then walks the index without sorting. Descending order is a backward walk of the same index.
    if (!index.primary && !index.unique) {
        // For example, an index on City of a table keyed on Id becomes (City, Id). Key fields
        // already in the index are not repeated, compared case-insensitively, and unique or
        // primary indexes get no such tail.
        for (const QString& k : def.primaryKey) {
            if (!index.fields.contains(k, Qt::CaseInsensitive))
                columns.append(q(def.field(k) ? def.field(k)->name : k));
        }
    }
    const bool unique = index.primary || index.unique;
    // The primary index always takes the derived name, whatever index.name holds.
    const QString name = index.primary ? primaryIndexSqlName(base) : index.name;
    // The index goes into the file its table is in: only its own name takes the schema.
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), schema.isEmpty() ? QString() : q(schema) + u'.',
             q(name), q(base), columns.join(QStringLiteral(", ")));
}

// Creates both metadata tables if missing, empties them and refills them from def, so afterwards
// they list exactly def's stored fields and indexes. The memo is cleared first because it would
// describe the old rows.
void writeMetadata(const SchemaFile& file, const TableDef& def) {
    Connection& c = file.connection();
    c.forgetStructureMemo();
    const QString fields = file.qualified(fieldsMeta());
    const QString indexes = file.qualified(indexesMeta());
    c.execScript(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (position INTEGER NOT NULL, name TEXT NOT NULL, "
                       "kind TEXT NOT NULL, size INTEGER NOT NULL DEFAULT 0, required INTEGER NOT NULL "
                       "DEFAULT 0, default_value, min_value, max_value);"
                       "CREATE TABLE IF NOT EXISTS %2 (name TEXT NOT NULL, fields TEXT NOT NULL, "
                       "is_primary INTEGER NOT NULL DEFAULT 0, is_unique INTEGER NOT NULL DEFAULT 0, "
                       "descending INTEGER NOT NULL DEFAULT 0, case_insensitive INTEGER NOT NULL DEFAULT 0);"
                       "DELETE FROM %1; DELETE FROM %2;")
            .arg(fields, indexes));
    // position counts stored fields only, from 0; it is the order metaFields reads them back in.
    int position = 0;
    const QString insertField =
        QStringLiteral("INSERT INTO %1 (position, name, kind, size, required, default_value, "
                       "min_value, max_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(fields);
    for (const FieldDef& f : def.fields) {
        if (!f.isStored())
            continue;
        c.execute(insertField,
                  {position++, f.name, kindName(f.kind), f.size, f.required ? 1 : 0,
                   storedRule(f, f.defaultValue), storedRule(f, f.minimum), storedRule(f, f.maximum)});
    }
    const QString insertIndex =
        QStringLiteral("INSERT INTO %1 (name, fields, is_primary, is_unique, descending, "
                       "case_insensitive) VALUES (?, ?, ?, ?, ?, ?)")
            .arg(indexes);
    if (!def.primaryKey.isEmpty())
        c.execute(insertIndex, {QString(""), def.primaryKey.join(u';'), 1, 1, 0, 0});
    for (const IndexDef& ix : def.indexes)
        c.execute(insertIndex, {ix.name, ix.fields.join(u';'), 0, ix.unique ? 1 : 0, ix.descending ? 1 : 0,
                                ix.caseInsensitive ? 1 : 0});
}

// Returns false for a missing path, a folder, a file that cannot be opened, or a file whose header
// is not SQLite's. Returns true for an empty file, or for a database whose schema was never
// changed.
bool tableFileIsBlank(const QString& folder, const QString& tableName) {
    if (!tableFileExists(folder, tableName))
        return false;
    const QString path = resolveTablePath(folder, tableName);
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.size() == 0)
        return true;
    // Read from the header, so no lock of another program is waited for: a database whose schema never
    // changed (its schema cookie, at byte 40, is 0) holds no table.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false; // not a database: damaged, not blank
    return header.mid(40, 4) == QByteArray(4, '\0');
}

namespace {

[[noreturn]] void refuseExisting(const QString& folder, const TableDef& def) {
    throw EDatabaseError(QStringLiteral("Cannot create table \"%1\": it exists already in \"%2\". Delete it "
                                        "first or open it.")
                             .arg(tableFileName(def.name), folder));
}

} // namespace

void createTable(const QString& folder, const TableDef& def, const TableStep& step) {
    validate(def);
    // A file that holds nothing at all is what a creation that was cut off leaves: made again.
    if (tableFileIsBlank(folder, def.name) && !Connection::isFileOpen(resolveTablePath(folder, def.name))) {
        const QString blank = resolveTablePath(folder, def.name);
        QFile::remove(blank + QStringLiteral("-journal"));
        QFile::remove(blank);
    }
    if (tableFileExists(folder, def.name))
        refuseExisting(folder, def);
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(
            QStringLiteral("Cannot create table \"%1\": the folder \"%2\" does not exist. Check "
                           "the database path.")
                .arg(tableFileName(def.name), folder));
    const QString path = resolveTablePath(folder, def.name);
    const QString dataFolder = QFileInfo(path).path();
    // Made complete in a folder of its own and then renamed into place in one step, so a crash or a kill
    // never leaves a table file without its table, and two creations never meet half way. The prefix also
    // takes the one folder that every creation shared before.
    platform::os::removeAbandonedStagingFolders(dataFolder, QStringLiteral(".vx-create"));
    const platform::os::StagingFolder staging(dataFolder, QStringLiteral(".vx-create-"));
    // An empty path means the staging folder could not be made; errno is read straight after to
    // explain why.
    if (staging.path().isEmpty())
        throw EDatabaseError(
            QStringLiteral("Cannot create table \"%1\": no working folder could be made in \"%2\" (%3). "
                           "Check that the folder is writable.")
                .arg(tableFileName(def.name), folder, QString::fromLocal8Bit(std::strerror(errno))));
    // The file keeps its name there: the name of its table is the file's.
    const QString made = platform::os::joinPath(staging.path(), QFileInfo(path).fileName());
    {
        // The connection closes at the end of this block, before the file is moved into place.
        Connection c = Connection::open(made, Connection::OpenMode::CreateIfMissing);
        Transaction tx(c);
        createTableObjects(c, def, step);
        tx.commit();
    }
    if (step)
        step("place");
    platform::os::testKillPoint();
    // Another program may have made the table since the look above: its file is never replaced.
    if (const int error = platform::os::renameWithoutReplacing(made, path); error == EEXIST)
        refuseExisting(folder, def);
    else if (error != 0)
        throw EDatabaseError(
            QStringLiteral("Cannot create table \"%1\": the new file could not be put in "
                           "place in \"%2\" (%3). Check that the folder is writable.")
                .arg(tableFileName(def.name), folder, QString::fromLocal8Bit(std::strerror(error))));
}

// The memo's copy is returned by value, so a caller cannot change the kept definition.
TableDef readTableDef(const SchemaFile& file) {
    Connection& connection = file.connection();
    // Kept only for the connection's own file: that is the file whose changes the memo can tell.
    const QString memoKey = QStringLiteral("tabledef:") + file.fileName();
    if (file.isMain())
        if (const std::any* kept = connection.structureMemo(memoKey))
            return std::any_cast<const TableDef&>(*kept);
    TableDef def;
    def.name = file.fileName();
    // The table is looked up by the base of the file name. A file without it is refused rather
    // than read as an empty definition.
    if (!hasTable(file, tableBaseName(def.name)))
        throw EDatabaseError(
            QStringLiteral("Table file \"%1\" holds no table \"%2\"; it is not a table file of "
                           "this system or it is damaged. Verify and rebuild the table.")
                .arg(file.isMain() ? connection.path() : def.name, tableBaseName(def.name)));
    // Fields come first, because readIndexMeta may replace the primary key readFieldMeta took from
    // the SQL declaration.
    readFieldMeta(file, def);
    readIndexMeta(file, def);
    if (file.isMain())
        connection.setStructureMemo(memoKey, def);
    return def;
}

TableDef readTableDef(Connection& connection, const QString& fileName) {
    return readTableDef(SchemaFile(connection, QStringLiteral("main"), fileName));
}

// Reads only the metadata, not the data table's columns, so the result is what was declared. It is
// std::nullopt when no field metadata exists or every listed kind is unknown.
std::optional<TableDef> readDeclaredTableDef(Connection& connection) {
    TableDef def;
    def.name = QFileInfo(connection.path()).fileName();
    def.fields = metaFields(connection);
    if (def.fields.isEmpty())
        return std::nullopt;
    readIndexMeta(connection, def);
    return def;
}

TableDef readTableDef(const QString& folder, const QString& tableName) {
    Connection c = Connection::open(requireExisting(folder, tableName));
    return readTableDef(c);
}

bool tableExists(const QString& folder, const QString& tableName) {
    return tableFileExists(folder, tableName);
}

void deleteTable(const QString& folder, const QString& tableName) {
    const QString path = requireExisting(folder, tableName);
    requireClosed(path, QStringLiteral("delete"));
    removeFile(path);
}

// The file is renamed first, while the SQL table inside still bears the old base name, so the
// definition is read under the old file name. After any failure past that point the file is moved
// back, and whether that move succeeds is not checked.
void renameTable(const QString& folder, const QString& oldName, const QString& newName) {
    const QString from = requireExisting(folder, oldName);
    requireClosed(from, QStringLiteral("rename"));
    if (tableFileExists(folder, newName))
        throw EDatabaseError(
            QStringLiteral("Cannot rename table \"%1\" to \"%2\": a table of that name exists. "
                           "Choose another name or delete that table first.")
                .arg(QFileInfo(from).fileName(), tableFileName(newName)));
    const QString to =
        platform::os::joinPath(QFileInfo(from).path(), tableFileName(QFileInfo(newName).fileName()));
    if (!QFile::rename(from, to))
        throw EDatabaseError(
            QStringLiteral("Cannot rename table file \"%1\" to \"%2\". Check that you may change "
                           "the data folder.")
                .arg(from, to));
    try {
        Connection c = Connection::open(to);
        TableDef def = readTableDef(c, QFileInfo(from).fileName()); // still under the old SQL name
        const QString oldBase = tableBaseName(from);
        const QString newBase = tableBaseName(to);
        Transaction tx(c);
        if (oldBase != newBase) {
            c.execScript(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(oldBase), q(newBase)));
            // The primary index's name holds the table's base name, so it is dropped and built
            // again for the new base; secondary indexes keep their names.
            c.execScript(QStringLiteral("DROP INDEX IF EXISTS %1").arg(q(primaryIndexSqlName(oldBase))));
            def.name = QFileInfo(to).fileName();
            if (!def.primaryKey.isEmpty())
                c.execScript(createIndexSql(def, primaryIndexDef(def.primaryKey)));
        }
        tx.commit();
        c.clearStatementCache();
    } catch (...) {
        QFile::rename(to, from);
        throw;
    }
}

// Removes the rows only; the table, its indexes and its metadata stay.
void emptyTable(const QString& folder, const QString& tableName) {
    Connection c = Connection::open(requireExisting(folder, tableName));
    c.execute(QStringLiteral("DELETE FROM %1").arg(q(c.tableName())));
}

} // namespace platform::db
