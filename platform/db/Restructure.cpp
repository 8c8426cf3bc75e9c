/*
 * Changes the structure of an existing table file: columns added, dropped, renamed or copied,
 * indexes added or dropped, the whole definition replaced, or the table defined anew. Each public
 * change goes through run, which settles the open cursors on the file, applies the change in one
 * transaction on a fresh connection, checks the result against the cursors, commits, and refreshes
 * the cursors afterwards. What SQLite's ALTER TABLE cannot do is done by rebuildByCopy, which
 * copies the rows into a scratch table, converts values whose field changes, and swaps the tables.
 * Every phase is reported by name through an optional step hook.
 */
#include "platform/db/Restructure.h"

#include "platform/db/CursorRegistry.h"
#include "platform/db/FieldStorage.h"
#include "platform/db/Filter.h"
#include "platform/db/Schema.h"

#include <QFileInfo>
#include <QHash>

namespace platform::db {

namespace {

QString q(const QString& name) {
    return quoteSqlIdentifier(name);
}

// A single hook for the whole process, empty until setRestructureStepHook sets one; step does
// nothing while it is empty.
RestructureStepHook& stepHook() {
    static RestructureStepHook hook;
    return hook;
}

void step(const char* name) {
    if (stepHook())
        stepHook()(QString::fromLatin1(name));
}

// Never returns: every refusal throws EDatabaseError with the table, the problem and the advice in
// one message.
[[noreturn]] void refuse(const QString& table, const QString& problem, const QString& advice) {
    throw EDatabaseError(
        QStringLiteral("Cannot restructure table \"%1\": %2. %3").arg(table, problem, advice));
}

QString existingPath(const QString& folder, const QString& tableName) {
    if (!tableFileExists(folder, tableName))
        refuse(tableFileName(tableName), QStringLiteral("it does not exist in \"%1\"").arg(folder),
               QStringLiteral("Check the data folder and the table name."));
    return resolveTablePath(folder, tableName);
}

using Change = std::function<void(Connection&, const TableDef&)>;

// One change in one transaction. What the open cursors on the file need is settled before the commit:
// their pending edits are posted first, and a change one of them could not go on with is refused. After
// the commit nothing may fail any more: the cursors read their fields again and cannot stop it.
void run(const QString& folder, const QString& tableName, const Change& change) {
    const QString path = existingPath(folder, tableName);
    const QString name = QFileInfo(path).fileName();
    // Pending edits of open cursors are posted before this connection opens, and a conflict
    // refuses the change before anything is written.
    if (const auto conflict = settleEditsOnFile(path))
        refuse(name, conflict->problem, conflict->advice);
    {
        Connection c = Connection::open(path);
        try {
            Transaction tx(c);
            // Read under the transaction's lock, so no other program changes the structure meanwhile.
            change(c, readTableDef(c));
            // The definition is read again after the change, so the cursors are checked against
            // the structure the commit would leave.
            if (const auto conflict = cursorConflictOnFile(path, readTableDef(c)))
                refuse(name, conflict->problem, conflict->advice);
            step("commit");
            tx.commit();
        } catch (...) {
            // The cached statements are cleared on failure and on success alike, before the
            // connection goes out of scope.
            c.clearStatementCache();
            throw;
        }
        c.clearStatementCache();
    }
    // Called after the connection is closed and the change is committed, as the last step.
    refreshCursorsOnFile(path);
}

// Only called with at least one count above zero, so parts is never empty. For example, cut 3 to
// size 10 and 2 blanked gives "3 cut to 10, 2 blanked, as a ... field cannot hold them".
QString changeLine(const FieldDef& from, const FieldDef& to, qint64 cut, qint64 altered, qint64 blanked) {
    QStringList parts;
    if (cut > 0)
        parts.append(QStringLiteral("%1 cut to %2").arg(cut).arg(to.size));
    if (altered > 0)
        parts.append(QStringLiteral("%1 rounded or shortened to fit").arg(altered));
    if (blanked > 0)
        parts.append(QStringLiteral("%1 blanked, as a %2 field cannot hold them")
                         .arg(blanked)
                         .arg(kindAndSizeName(to)));
    return QStringLiteral("Field \"%1\" (%2 to %3): %4.")
        .arg(to.name, kindAndSizeName(from), kindAndSizeName(to), parts.join(QStringLiteral(", ")));
}

// The copy took the values as they were; those whose field changes its kind or size are converted now.
// Read from the old table, written to the new one, so no statement reads a table it changes.
RestructureResult convertValues(const SchemaFile& file, const QString& scratch, const TableDef& from,
                                const TableDef& to, const QHash<QString, QString>& sourceOf) {
    struct Column {
        FieldDef from, to;
        qint64 cut = 0, altered = 0, blanked = 0;
    };
    QList<Column> columns;
    for (const FieldDef& f : to.fields) {
        const auto it = sourceOf.constFind(f.name.toLower());
        const FieldDef* old = it == sourceOf.constEnd() ? nullptr : from.field(*it);
        // Only columns with a source column whose stored kind or size needs converting take part;
        // new columns and unchanged ones keep what the copy wrote.
        if (old && conversionNeeded(*old, f))
            columns.append({*old, f});
    }
    RestructureResult result;
    if (columns.isEmpty())
        return result;
    step("convert");
    QStringList read, write, present;
    for (const Column& col : columns) {
        read.append(q(col.from.name));
        write.append(q(col.to.name) + QStringLiteral(" = ?"));
        present.append(q(col.from.name) + QStringLiteral(" IS NOT NULL"));
    }
    Connection& c = file.connection();
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                               .arg(file.qualified(scratch), write.join(QStringLiteral(", ")));
    // Rows where every converted column is null are not read, as there is nothing in them to
    // convert.
    Statement rows = c.prepare(
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
            .arg(read.join(QStringLiteral(", ")), file.table(), present.join(QStringLiteral(" OR "))));
    while (rows.next()) {
        QVariantList params;
        bool changed = false;
        for (int i = 0; i < columns.size(); ++i) {
            Column& col = columns[i];
            QVariant value = rows.value(i + 1);
            // convertStored changes value in place and says how; the counts feed the change lines
            // built below.
            switch (convertStored(col.from, col.to, value)) {
            case ValueChange::None:
                break;
            case ValueChange::Cut:
                ++col.cut;
                changed = true;
                break;
            case ValueChange::Altered:
                ++col.altered;
                changed = true;
                break;
            case ValueChange::Blanked:
                ++col.blanked;
                changed = true;
                break;
            }
            params.append(value);
        }
        // The rowid comes last, matching the order of "SET ... = ?" and then "WHERE rowid = ?".
        // Every converted column is written back, even the unchanged ones.
        params.append(rows.int64(0));
        c.execute(update, params);
        // changedRows counts rows, not cells: a row with two converted cells counts once.
        if (changed)
            ++result.changedRows;
    }
    for (const Column& col : columns)
        if (col.cut + col.altered + col.blanked > 0)
            result.changes.append(changeLine(col.from, col.to, col.cut, col.altered, col.blanked));
    return result;
}

// The copy way: a new table beside the old one gets the rows (rowids kept, so bookmarks stay valid), the old
// one is dropped and the new one takes its name. sourceOf maps a new column (lower case) to its old column.
RestructureResult rebuildByCopy(const SchemaFile& file, const TableDef& from, const TableDef& to,
                                const QHash<QString, QString>& sourceOf) {
    Connection& c = file.connection();
    const QString base = tableBaseName(file.fileName());
    const QString scratch = QStringLiteral("_vx_restructure_") + base;
    step("create");
    c.execScript(QStringLiteral("CREATE TABLE %1 (%2)").arg(file.qualified(scratch), columnsSql(to)));
    step("copy");
    // New fields without a source are left out of the column list, so the scratch table gives them
    // their defaults.
    QStringList target{QStringLiteral("rowid")};
    QStringList source{QStringLiteral("rowid")};
    for (const FieldDef& f : to.fields) {
        const auto it = sourceOf.constFind(f.name.toLower());
        if (it == sourceOf.constEnd())
            continue;
        target.append(q(f.name));
        source.append(q(*it));
    }
    c.execScript(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                     .arg(file.qualified(scratch), target.join(u','), source.join(u','), file.table()));
    // Must come before the drop, as it reads the old values from the old table.
    RestructureResult result = convertValues(file, scratch, from, to, sourceOf);
    step("drop");
    // Dropping the old table also drops its SQL indexes, so they are made again on the renamed
    // table below.
    c.execScript(QStringLiteral("DROP TABLE %1").arg(file.table()));
    step("rename");
    c.execScript(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(file.qualified(scratch), q(base)));
    step("indexes");
    createIndexes(file, to);
    step("metadata");
    writeMetadata(file, to);
    return result;
}

// Every column of from that to still has, under the same name.
QHash<QString, QString> sameNames(const TableDef& from, const TableDef& to) {
    QHash<QString, QString> out;
    for (const FieldDef& f : to.fields)
        if (const FieldDef* old = from.field(f.name))
            out.insert(f.name.toLower(), old->name);
    return out;
}

// True when an SQL index or a PRIMARY KEY clause of the table uses the column: SQLite cannot drop it then.
bool columnIsIndexed(const SchemaFile& file, const QString& column) {
    // ?1 is the table, ?2 the column, compared without case, and ?3 the schema; a row from either
    // half of the union means the column is indexed.
    Statement st = file.connection().prepare(QStringLiteral(
        "SELECT 1 FROM pragma_index_list(?1, ?3) AS il, pragma_index_info(il.name, ?3) AS ii "
        "WHERE ii.name = ?2 COLLATE NOCASE "
        "UNION ALL SELECT 1 FROM pragma_table_info(?1, ?3) WHERE pk > 0 AND name = ?2 COLLATE NOCASE"));
    st.bind(1, tableBaseName(file.fileName())).bind(2, column).bind(3, file.schema());
    return st.next();
}

bool sqlObjectExists(Connection& c, const QString& name) {
    // Looks across all object types, since SQLite keeps index and table names in one namespace.
    Statement st = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
    st.bind(1, name);
    return st.next();
}

const FieldDef& requireField(const TableDef& def, const QString& name) {
    const FieldDef* f = def.field(name);
    if (!f)
        refuse(def.name, QStringLiteral("it has no field \"%1\"").arg(name),
               QStringLiteral("Check the field name against the table's structure."));
    return *f;
}

// except lets a field keep its own name, so "Key" can be renamed to "KEY".
void requireNewName(const TableDef& def, const QString& name, const FieldDef* except = nullptr) {
    if (const QString problem = fieldNameProblem(name); !problem.isEmpty())
        refuse(def.name, problem, QStringLiteral("Choose another name."));
    const FieldDef* existing = def.field(name);
    if (existing && existing != except)
        refuse(def.name, QStringLiteral("it has a field \"%1\" already").arg(existing->name),
               QStringLiteral("Choose another name."));
}

void requireIndexFields(const TableDef& def, const QStringList& fields, const QString& what) {
    if (fields.isEmpty())
        refuse(def.name, QStringLiteral("%1 names no field").arg(what), QStringLiteral("Give its fields."));
    for (const QString& f : fields)
        requireField(def, f);
}

void replaceName(QStringList& list, const QString& from, const QString& to) {
    for (QString& s : list)
        if (s.compare(from, Qt::CaseInsensitive) == 0)
            s = to;
}

void removeName(QStringList& list, const QString& name) {
    list.removeIf([&](const QString& s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

void setRestructureStepHook(RestructureStepHook hook) {
    stepHook() = std::move(hook);
}

void defineTable(Connection& connection, const TableDef& def) {
    createTableObjects(connection, def, step);
}

void dropTableObjects(Connection& connection) {
    step("drop");
    // Qualified: with other files attached, an unqualified name missing here would find theirs.
    connection.execScript(QStringLiteral("DROP TABLE IF EXISTS main.%1; DROP TABLE IF EXISTS main.%2; "
                                         "DROP TABLE IF EXISTS main.%3;")
                              .arg(q(connection.tableName()), QString::fromLatin1(kFieldsMetaTable),
                                   QString::fromLatin1(kIndexesMetaTable)));
}

void addColumn(const QString& folder, const QString& tableName, const FieldDef& field) {
    run(folder, tableName, [&](Connection& c, const TableDef& current) {
        // A lookup field has no column of its own in the file, so it cannot be added here.
        if (!field.isStored())
            refuse(current.name, QStringLiteral("the lookup field \"%1\" has no column").arg(field.name),
                   QStringLiteral("Add only stored fields to a table file."));
        requireNewName(current, field.name);
        TableDef to = current;
        to.fields.append(field);
        step("add");
        c.execScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(q(c.tableName()), columnSql(field)));
        step("metadata");
        writeMetadata(c, to);
    });
}

void dropColumnIn(const SchemaFile& file, const QString& column) {
    const TableDef current = readTableDef(file);
    const FieldDef& gone = requireField(current, column);
    // A table cannot be left without fields, so dropping its last one is refused.
    if (current.fields.size() == 1)
        refuse(current.name, QStringLiteral("\"%1\" is its only field").arg(gone.name),
               QStringLiteral("Add another field first, or delete the table."));
    TableDef to = current;
    to.fields.removeAt(current.fieldIndex(column));
    removeName(to.primaryKey, gone.name);
    for (IndexDef& ix : to.indexes)
        removeName(ix.fields, gone.name);
    // An index left with no fields by the removal is dropped from the definition.
    to.indexes.removeIf([](const IndexDef& ix) { return ix.fields.isEmpty(); });
    // SQLite refuses DROP COLUMN on a column used by an index or primary key, so such a column is
    // dropped by rebuilding the table; its conversion report is not used here.
    if (columnIsIndexed(file, gone.name)) {
        rebuildByCopy(file, current, to, sameNames(current, to));
        return;
    }
    step("drop column");
    file.connection().execScript(
        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(file.table(), q(gone.name)));
    step("metadata");
    writeMetadata(file, to);
}

void renameColumnIn(const SchemaFile& file, const QString& oldName, const QString& newName) {
    const TableDef current = readTableDef(file);
    const FieldDef& field = requireField(current, oldName);
    requireNewName(current, newName, &field);
    TableDef to = current;
    to.fields[current.fieldIndex(oldName)].name = newName;
    replaceName(to.primaryKey, field.name, newName);
    for (IndexDef& ix : to.indexes)
        replaceName(ix.fields, field.name, newName);
    step("rename column");
    // Both the SQL and the index lists use the field's stored spelling, not the caller's.
    file.connection().execScript(
        QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(file.table(), q(field.name), q(newName)));
    step("metadata");
    writeMetadata(file, to);
}

void dropColumn(const QString& folder, const QString& tableName, const QString& column) {
    run(folder, tableName, [&](Connection& c, const TableDef&) { dropColumnIn(c, column); });
}

void renameColumn(const QString& folder, const QString& tableName, const QString& oldName,
                  const QString& newName) {
    run(folder, tableName, [&](Connection& c, const TableDef&) { renameColumnIn(c, oldName, newName); });
}

void copyColumn(const QString& folder, const QString& tableName, const QString& source,
                const QString& newName) {
    run(folder, tableName, [&](Connection& c, const TableDef& current) {
        const FieldDef& from = requireField(current, source);
        requireNewName(current, newName);
        FieldDef copy = from;
        copy.name = newName;
        TableDef to = current;
        to.fields.append(copy);
        step("add");
        // The copy takes the whole definition of the source field with only the name changed;
        // existing rows get their values from the UPDATE that follows.
        c.execScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(q(c.tableName()), columnSql(copy)));
        step("copy");
        c.execScript(QStringLiteral("UPDATE %1 SET %2 = %3").arg(q(c.tableName()), q(newName), q(from.name)));
        step("metadata");
        writeMetadata(c, to);
    });
}

void addIndex(const QString& folder, const QString& tableName, const IndexDef& index) {
    run(folder, tableName, [&](Connection& c, const TableDef& current) {
        TableDef to = current;
        // A primary key cannot be added to an existing SQLite table by ALTER, so the table is
        // rebuilt with the new key.
        if (index.primary) {
            requireIndexFields(current, index.fields, QStringLiteral("the primary key"));
            to.primaryKey = index.fields;
            rebuildByCopy(c, current, to, sameNames(current, to));
            return;
        }
        if (index.name.trimmed().isEmpty())
            refuse(current.name, QStringLiteral("a secondary index needs a name"),
                   QStringLiteral("Name the index."));
        requireIndexFields(current, index.fields, QStringLiteral("the index \"%1\"").arg(index.name));
        // Checked against both the stored definition and every SQL object in the file, so a name
        // that an index or table already uses is refused.
        if (current.index(index.name) || sqlObjectExists(c, index.name))
            refuse(current.name,
                   QStringLiteral("it has an index or table named \"%1\" already").arg(index.name),
                   QStringLiteral("Choose another index name, or drop that index first."));
        to.indexes.append(index);
        createIndex(c, to, index);
        step("metadata");
        writeMetadata(c, to);
    });
}

void dropIndex(const QString& folder, const QString& tableName, const QString& indexName) {
    run(folder, tableName, [&](Connection& c, const TableDef& current) {
        TableDef to = current;
        // An empty index name means the primary index; removing it also needs a rebuild.
        if (indexName.isEmpty()) {
            if (current.primaryKey.isEmpty())
                refuse(current.name, QStringLiteral("it has no primary index"),
                       QStringLiteral("Nothing to drop."));
            to.primaryKey.clear();
            rebuildByCopy(c, current, to, sameNames(current, to));
            return;
        }
        const IndexDef* ix = current.index(indexName);
        if (!ix)
            refuse(current.name, QStringLiteral("it has no index \"%1\"").arg(indexName),
                   QStringLiteral("Check the index name."));
        const QString sqlName = ix->name;
        // Every definition with that name, ignoring letter case, is removed; the SQL drop uses the
        // stored spelling.
        to.indexes.removeIf(
            [&](const IndexDef& i) { return i.name.compare(sqlName, Qt::CaseInsensitive) == 0; });
        step("drop index");
        c.execScript(QStringLiteral("DROP INDEX IF EXISTS %1").arg(q(sqlName)));
        step("metadata");
        writeMetadata(c, to);
    });
}

RestructureResult restructureTable(const QString& folder, const QString& tableName, const TableDef& def) {
    RestructureResult result;
    run(folder, tableName, [&](Connection& c, const TableDef& current) {
        // storedDef turns the requested definition into the form stored in the file, and it is
        // validated before any row moves.
        const TableDef to = storedDef(c, def);
        if (const QString problem = tableDefProblem(to); !problem.isEmpty())
            refuse(current.name, QStringLiteral("the new structure is not valid: %1").arg(problem),
                   QStringLiteral("Correct the new structure."));
        // result is set only when run's transaction goes through; a refusal leaves the caller with
        // the exception instead.
        result = rebuildByCopy(c, current, to, sameNames(current, to));
    });
    return result;
}

void createOrReplaceTable(const QString& folder, const TableDef& def) {
    // A missing file is simply created, without run's cursor checks or transaction.
    if (!tableFileExists(folder, def.name)) {
        createTable(folder, def);
        return;
    }
    run(folder, def.name, [&](Connection& c, const TableDef& current) {
        if (const QString problem = tableDefProblem(storedDef(c, def)); !problem.isEmpty())
            refuse(current.name, QStringLiteral("the new structure is not valid: %1").arg(problem),
                   QStringLiteral("Correct the new structure."));
        // The existing table and its metadata are dropped and defined anew within one transaction,
        // so the rows it held are not kept.
        dropTableObjects(c);
        // Passes step so that the phases of the new definition are reported through the same hook.
        defineTable(c, def);
    });
}

} // namespace platform::db
