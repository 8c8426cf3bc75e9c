// The variable columns of MeanData.DB and MeasData.DB, the report-data tables that follow the variable
// list, the trend-and-analysis report table, and the small value and curve routines of the data module.

#include "base/schema/TableNames.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include "base/schema/FieldBuilders.h"
#include "base/schema/SchemaRegistry.h"
#include "base/tableactivation/TableActivation.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/CursorRegistry.h"
#include "platform/db/Filter.h"
#include "platform/db/Restructure.h"
#include "platform/db/RestructureTransaction.h"
#include "platform/db/Schema.h"
#include "platform/db/TableRepair.h"
#include "platform/os/Folders.h"
#include "platform/rtl/NearestToZero.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "shared/general/QVNW_General.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace qvnw {

using platform::db::Connection;
using platform::db::EDatabaseError;
using platform::db::FieldDef;
using platform::db::Table;
using platform::db::TableDef;
namespace decl = ventrix::schema::decl;

namespace {

const QString kVarMainUnit = QStringLiteral("QVNW_VarMain");
const QString kUpdateRoutine = QStringLiteral("UpdateMeanMeasTables");

void logUpdate(const QString& message, uint8_t criticality) {
    corvel::logError(kVarMainUnit, kUpdateRoutine, message, criticality);
}

QString messageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const platform::Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// A character for a message: a control character (a line feed, a NUL) by its code, as it would not show.
QString characterName(QChar c) {
    return c.category() == QChar::Other_Control
               ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
               : QStringLiteral("'%1'").arg(c);
}

// A name for a message, its control characters by their codes.
QString shownName(const QString& name) {
    QString shown;
    for (const QChar c : name)
        shown += c.category() == QChar::Other_Control ? u'<' + characterName(c) + u'>' : QString(c);
    return shown;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// VarName of every VarConfig.DB row in primary-index order, blanks included. A cursor of its own keeps
// TBL_VarConfig where the user left it.
QStringList readVarNames(TDM_QVNW& dm) {
    Table vars(&dm.QVNSession);
    vars.setDatabaseName(dm.TBL_VarConfig.DatabaseName());
    vars.setTableName(dm.TBL_VarConfig.TableName());
    vars.Open();
    QStringList names;
    for (vars.First(); !vars.Eof(); vars.Next())
        names.append(vars.FieldByName(QStringLiteral("VarName")).AsString());
    return names;
}

// A variable is a column of both measurement tables, so it can have the name of no fixed field of either.
bool isFixedFieldName(const QString& name) {
    for (const char* table : {ventrix::schema::kMeanDataTable, ventrix::schema::kMeasDataTable})
        if (const TableDef* def = ventrix::schema::declaredTable(QLatin1String(table));
            def && def->field(name))
            return true;
    return containsName(ventrix::schema::lateColumns(), name);
}

struct Variables {
    QStringList accepted; // the names that get a column, in primary-index order
    struct Skipped {
        QString name;
        QString reason;
    };
    QList<Skipped> skipped;
};

// Column names are compared without letter case, so of two names that differ only in case the first wins.
// fixedField tells the names the table holds for fields of its own.
Variables sortVariables(const QStringList& names, const std::function<bool(const QString&)>& fixedField) {
    Variables out;
    int nameless = 0;
    for (const QString& name : names) {
        if (name.trimmed().isEmpty()) {
            ++nameless;
        } else if (const QString problem = variableCharacterProblem(name); !problem.isEmpty()) {
            // A name stored before it was refused (a quote, ";", SQLite's "rowid", "oid", "_rowid_"): the
            // vessel still opens, without a field for it.
            out.skipped.append({name, problem.endsWith(u'.') ? problem.chopped(1) : problem});
        } else if (fixedField(name)) {
            out.skipped.append(
                {name, QStringLiteral("The variable \"%1\" has the name of a fixed field").arg(name)});
        } else if (const auto first = std::find_if(out.accepted.cbegin(), out.accepted.cend(),
                                                   [&](const QString& a) { return sameName(a, name); });
                   first != out.accepted.cend()) {
            out.skipped.append(
                {name, QStringLiteral("The variable \"%1\" differs from the variable \"%2\" only "
                                      "in letter case")
                           .arg(name, *first)});
        } else {
            out.accepted.append(name);
        }
    }
    if (nameless == 1)
        out.skipped.append({QString(), QStringLiteral("A row of VarConfig.DB has no variable name")});
    else if (nameless > 1)
        out.skipped.append(
            {QString(), QStringLiteral("%1 rows of VarConfig.DB have no variable name").arg(nameless)});
    return out;
}

// Declared fields (late ones included) are never dropped, whatever VarConfig.DB says.
bool isProtectedColumn(const QString& tableName, const QString& column) {
    const TableDef* def = ventrix::schema::declaredTable(tableName);
    return (def && def->field(column)) || containsName(ventrix::schema::lateColumns(), column);
}

// What one run does to the file, worked out before anything changes.
struct ColumnPlan {
    QString moveFrom; // the old column as the file spells it; empty: no move
    QString moveTo;
    bool moveTargetExists = false;
    bool respellOnly = false; // old and new name differ only in letter case
    QStringList drops;        // as the file spells them
    QStringList adds;

    bool dropsAnything() const { return (!moveFrom.isEmpty() && !respellOnly) || !drops.isEmpty(); }
    bool isEmpty() const { return moveFrom.isEmpty() && drops.isEmpty() && adds.isEmpty(); }
};

ColumnPlan planColumns(const TableDef& file, const QString& tableName, const QStringList& varNames,
                       const QStringList& accepted, const QString& oldName, const QString& newName) {
    ColumnPlan plan;
    QStringList columns;
    for (const FieldDef& f : file.fields)
        columns.append(f.name);

    // Moving values: only to a name the caller has already written into VarConfig.DB, and only from a
    // variable column the file has. While a variable still has the old name, its column is its own.
    const FieldDef* old = oldName.isEmpty() ? nullptr : file.field(oldName);
    if (old && oldName != newName && accepted.contains(newName) && !isProtectedColumn(tableName, old->name) &&
        (sameName(oldName, newName) || !containsName(varNames, oldName))) {
        plan.moveFrom = old->name;
        plan.moveTo = newName;
        plan.respellOnly = sameName(old->name, newName);
        if (plan.respellOnly && old->name == newName)
            plan.moveFrom.clear();
        else
            plan.moveTargetExists = !plan.respellOnly && file.field(newName);
    }
    if (!plan.moveFrom.isEmpty()) {
        columns.removeIf([&](const QString& c) { return sameName(c, plan.moveFrom); });
        if (!containsName(columns, plan.moveTo))
            columns.append(plan.moveTo);
    }

    for (const QString& column : columns)
        if (!isProtectedColumn(tableName, column) && !containsName(varNames, column))
            plan.drops.append(column);
    for (const QString& name : accepted)
        if (!containsName(columns, name))
            plan.adds.append(name);
    return plan;
}

// Takes the field object of a dropped column off a closed table. The other fields are made anew, so they
// get their formats and handlers back.
void discardField(Table& table, const QString& name) {
    if (!table.declaredFields() || !table.FindField(name))
        return;
    struct Kept {
        QString format;
        platform::db::Field::GetTextHandler getText;
        platform::db::Field::SetTextHandler setText;
        platform::db::Field::ChangeHandler change;
    };
    TableDef def = *table.declaredFields();
    def.fields.removeAt(def.fieldIndex(name));
    QHash<QString, Kept> kept;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const platform::db::Field& f = table.Fields(i);
        kept.insert(f.FieldName(), {f.DisplayFormat(), f.OnGetText(), f.OnSetText(), f.OnChange()});
    }
    table.setFieldDefs(def);
    for (int i = 0; i < table.FieldCount(); ++i) {
        platform::db::Field& f = table.Fields(i);
        const auto it = kept.constFind(f.FieldName());
        if (it == kept.constEnd())
            continue;
        f.setDisplayFormat(it->format);
        f.setOnGetText(it->getText);
        f.setOnSetText(it->setText);
        f.setOnChange(it->change);
    }
}

// Runs the plan in one transaction on the file: every change or none.
void applyPlan(const QString& folder, const QString& fileName, const QString& path, const ColumnPlan& plan) {
    Connection c = Connection::open(path);
    try {
        platform::db::Transaction tx(c);
        if (!plan.moveFrom.isEmpty()) {
            if (plan.respellOnly) {
                platform::db::renameColumn(folder, fileName, plan.moveFrom, plan.moveTo);
            } else {
                if (!plan.moveTargetExists)
                    platform::db::addColumn(folder, fileName, decl::number(plan.moveTo));
                // Rows where the old column is blank keep what the new column held.
                const QString target = platform::db::quoteSqlIdentifier(plan.moveTo);
                c.execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%3, %2)")
                              .arg(platform::db::quoteSqlIdentifier(c.tableName()), target,
                                   platform::db::quoteSqlIdentifier(plan.moveFrom)));
                platform::db::dropColumn(folder, fileName, plan.moveFrom);
            }
        }
        for (const QString& column : plan.drops)
            platform::db::dropColumn(folder, fileName, column);
        for (const QString& name : plan.adds)
            platform::db::addColumn(folder, fileName, decl::number(name));
        tx.commit();
    } catch (...) {
        c.clearStatementCache();
        // The cursors on the file read the structure of the rolled-back changes: back to the file's.
        try {
            platform::db::refreshCursorsOnFile(path);
        } catch (const std::exception& e) {
            qWarning("Cursors on %s could not read their fields again: %s", qPrintable(path), e.what());
        }
        throw;
    }
}

} // namespace

QString variableCharacterProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("A variable needs a name.");
    if (name != name.trimmed())
        return QStringLiteral("The variable name \"%1\" begins or ends with a blank.").arg(name);
    // Quotes and brackets delimit names in SQL and filter texts; ";" ends a statement.
    static const QString kRefused = QStringLiteral("\"'`[];");
    for (const QChar c : name)
        if (kRefused.contains(c) || c.category() == QChar::Other_Control)
            return QStringLiteral("The variable name \"%1\" holds the character %2, which no field name may "
                                  "hold.")
                .arg(shownName(name), characterName(c));
    if (const QString problem = platform::db::fieldNameProblem(name); !problem.isEmpty())
        return QStringLiteral("The variable name \"%1\" cannot name a field of the data tables: %2.")
            .arg(name, problem);
    return {};
}

QString variableNameProblem(const QString& name) {
    // Paradox limits a field name to 25 characters.
    constexpr int kMaxColumnName = 25;
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return variableCharacterProblem(name);
    if (name.size() > kMaxColumnName)
        return QStringLiteral("The variable name \"%1\" is longer than %2 characters.")
            .arg(name)
            .arg(kMaxColumnName);
    if (const QString problem = variableCharacterProblem(name); !problem.isEmpty())
        return problem;
    if (isFixedFieldName(name))
        return QStringLiteral("The variable name \"%1\" is the name of a fixed field of the data tables.")
            .arg(name);
    return {};
}

namespace {

// The plug-in's copy of this module and Corvel hold the data files open: they let go while work runs and
// come back afterwards, whatever happened. A failure of work is logged and passed on.
void withDataFilesReleased(TDM_QVNW& dm, const std::function<void()>& work) {
    DataloggerBinding& binding = dm.dataloggerBinding();
    std::exception_ptr failure;
    try {
        binding.FreeDataloggerDLL(true);
        binding.CorvelFreeDatafilesDM();
        work();
    } catch (const std::exception& e) {
        logUpdate(QStringLiteral("Error when updating Datatabels ") + messageOf(e), 1);
        failure = std::current_exception();
    }
    try {
        binding.CorvelFreeDM();
        binding.LoadDataloggerDLL(
            dm.TBL_General.Active() ? dm.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString()
                                    : QString(),
            true);
        binding.CorvelCreateDM(dm.FirstGenDatalogger ? 1 : 2);
    } catch (const std::exception& e) {
        logUpdate(QStringLiteral("Error when updating Datatabels ") + messageOf(e), 1);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void openAgain(Table& table) {
    const QString T = table.TableName();
    bool rebuilt = false;
    ventrix::tableactivation::activationStep(
        table, rebuilt, [&] { table.Open(); },
        [&](const Table&, const QString& reason) {
            logUpdate(QStringLiteral("Warning: \rCould not activate the ") + T +
                          QStringLiteral(" database table. ") + reason,
                      1);
        });
}

void logRenamed(const QString& oldName, const QString& newName, const QString& table) {
    logUpdate(QStringLiteral("Warning: Field Renaming\rField:  \"") + oldName +
                  QStringLiteral("\"\ris renamed to: \"") + newName +
                  QStringLiteral("\" in database table: ") + table,
              0);
}

// The tables and columns that name a variable besides VarConfig.DB and the measurement tables' columns.
struct VariableNaming {
    const char* table;
    QStringList columns;
};

QList<VariableNaming> variableNamings() {
    namespace names = ventrix::schema;
    QStringList plot;
    for (int k = 1; k <= 4; ++k)
        plot << QStringLiteral("XVar%1").arg(k) << QStringLiteral("YVar%1").arg(k);
    QStringList trend;
    for (int k = 0; k <= 4; ++k)
        trend << QStringLiteral("Variable%1").arg(k);
    return {{names::kEngineChannelsTable, {QStringLiteral("Variable")}},
            {names::kPerformanceVariablesTable, {QStringLiteral("VarName")}},
            {names::kEnginesTable,
             {QStringLiteral("ISOAirInletTemp"), QStringLiteral("ISOWaterInletTemp"),
              QStringLiteral("ScavAirVariable")}},
            {names::kScreenSystemTable, {QStringLiteral("Variable")}},
            {names::kTrendConfigTable,
             {QStringLiteral("FieldName"), QStringLiteral("XVariable"), QStringLiteral("YVariable")}},
            {names::kXYPlotTable, plot},
            {names::kTrendPlotTable, trend}};
}

} // namespace

void TDM_QVNW::UpdateMeanMeasTables(Table& table, const QString& OldName, const QString& NewName) {
    const QString T = table.TableName();
    try {
        withDataFilesReleased(*this, [&] {
            if (!ventrix::schema::isMeasurementDataTable(T))
                throw EDatabaseError(
                    QStringLiteral("Only MeanData.DB and MeasData.DB carry variable fields, not %1.").arg(T));
            if (!TBL_VarConfig.Active()) {
                // Without the variable list every variable field would look orphaned.
                logUpdate(QStringLiteral("Warning: VarConfig.DB is not open, therefore no field of table ") +
                              T + QStringLiteral(" is added, renamed or deleted."),
                          1);
                return;
            }
            TBL_VarConfig.Refresh();
            const QStringList varNames = readVarNames(*this);
            const Variables variables = sortVariables(varNames, isFixedFieldName);
            for (const Variables::Skipped& s : variables.skipped)
                logSkippedVariable(s.reason);
            if (variables.accepted.isEmpty()) {
                logUpdate(QStringLiteral("Warning: VarConfig.DB holds no variable, therefore no field of "
                                         "table ") +
                              T + QStringLiteral(" is deleted."),
                          1);
                return;
            }
            updateVariableColumns(table, OldName, NewName, varNames, variables.accepted);
        });
    } catch (const std::exception&) {
        // Logged; the table is opened again below as it is.
    }
    openAgain(table);
}

void TDM_QVNW::logSkippedVariable(const QString& reason) {
    // Both data tables skip the row, at every start: told once, and not in a box, since the vessel works
    // without the field and only the variable maintenance can mend the row.
    if (toldSkips_.contains(DataFolder + u'\n' + reason))
        return;
    toldSkips_.insert(DataFolder + u'\n' + reason);
    logUpdate(QStringLiteral("Warning: Variable skipped\r") + reason +
                  QStringLiteral(", therefore it has no field in the database tables MeanData.DB and "
                                 "MeasData.DB. Rename or delete it under \"Variables ...\"."),
              corvel::errLogOnly);
}

void TDM_QVNW::RenameVariable(const QString& OldName, const QString& NewName) {
    if (const QString problem = variableNameProblem(NewName); !problem.isEmpty())
        throw EDatabaseError(problem);
    for (Table* t : {&TBL_Mean, &TBL_Measure})
        t->Close();
    try {
        withDataFilesReleased(*this, [&] { renameVariableEverywhere(OldName, NewName); });
    } catch (...) {
        for (Table* t : {&TBL_Mean, &TBL_Measure})
            openAgain(*t);
        throw;
    }
    for (Table* t : {&TBL_Mean, &TBL_Measure})
        reopenDataTable(*t, OldName, NewName);
    for (Table* t : {&TBL_VarConfig, &TBL_EngineChannels, &TBL_PerformanceVariables, &TBL_Engines,
                     &TBL_ScreenSystem, &TBL_TrendConfig, &TBL_XYPlotConfig, &TBL_TrendPlotConfig})
        if (t->Active())
            t->Refresh();
}

void TDM_QVNW::renameVariableEverywhere(const QString& oldName, const QString& newName) {
    const QString varConfig = TBL_VarConfig.filePath();
    const auto existing = [&](const char* name) {
        return platform::db::tableFileExists(DataFolder, QLatin1String(name))
                   ? platform::db::resolveTablePath(DataFolder, QLatin1String(name))
                   : QString();
    };
    const QString mean = existing(ventrix::schema::kMeanDataTable);
    const QString meas = existing(ventrix::schema::kMeasDataTable);
    // The data files' columns change: the transaction posts their cursors' edits first and makes every
    // cursor on them take the new columns once committed.
    QStringList dataFiles;
    for (const QString& path : {mean, meas})
        if (!path.isEmpty())
            dataFiles << path;
    QStringList others = dataFiles;
    const QList<VariableNaming> namings = variableNamings();
    for (const VariableNaming& n : namings)
        if (const QString path = existing(n.table); !path.isEmpty())
            others << path;

    platform::db::MultiTableTransaction t(varConfig, others, dataFiles);
    if (t.connection().execute(
            QStringLiteral("UPDATE %1 SET \"VarName\" = ? WHERE \"VarName\" = ?").arg(t.table(varConfig)),
            {newName, oldName}) == 0)
        throw EDatabaseError(QStringLiteral("VarConfig.DB has no variable \"%1\" to rename.").arg(oldName));
    QStringList renamedIn;
    for (const QString& path : {mean, meas}) {
        if (path.isEmpty())
            continue;
        const QStringList columns = t.columns(path);
        const auto find = [&](const QString& name) {
            const auto it = std::find_if(columns.cbegin(), columns.cend(),
                                         [&](const QString& c) { return sameName(c, name); });
            return it == columns.cend() ? QString() : *it;
        };
        const QString from = find(oldName);
        const QString table = platform::db::tableBaseName(path) + QStringLiteral(".DB");
        if (from.isEmpty() || isProtectedColumn(table, from))
            continue;
        if (const QString onto = find(newName); !onto.isEmpty() && !sameName(onto, from)) {
            // A column of the new name is there already: rows where the old column is blank keep it.
            t.connection().execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%3, %2)")
                                       .arg(t.table(path), platform::db::quoteSqlIdentifier(onto),
                                            platform::db::quoteSqlIdentifier(from)));
            t.dropColumn(path, from);
        } else {
            t.renameColumn(path, from, newName);
        }
        renamedIn << table;
    }
    for (const VariableNaming& n : namings) {
        const QString path = existing(n.table);
        if (path.isEmpty())
            continue;
        const QStringList columns = t.columns(path);
        for (const QString& column : n.columns)
            if (containsName(columns, column))
                t.connection().execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                                           .arg(t.table(path), platform::db::quoteSqlIdentifier(column)),
                                       {newName, oldName});
    }
    t.commit();
    // Told once the change is on disk, so the log never reports a change that was rolled back.
    for (const QString& table : renamedIn)
        logRenamed(oldName, newName, table);
}

void TDM_QVNW::reopenDataTable(Table& table, const QString& oldName, const QString& newName) {
    discardField(table, oldName);
    CreateFieldFromDef(table, newName);
    openAgain(table);
}

void TDM_QVNW::CreateVariableFields() {
    if (!TBL_VarConfig.Active())
        return;
    const QStringList variables = sortVariables(readVarNames(*this), isFixedFieldName).accepted;
    for (Table* table : {&TBL_Mean, &TBL_Measure})
        if (table->Active())
            for (const QString& name : variables)
                CreateFieldFromDef(*table, name);
}

void TDM_QVNW::updateVariableColumns(Table& table, const QString& oldName, const QString& newName,
                                     const QStringList& varNames, const QStringList& accepted) {
    const QString T = table.TableName();
    const QString folder = table.databaseFolder();
    const QString fileName = QFileInfo(T).fileName();
    const QString path = table.filePath();
    table.Close();
    const ColumnPlan plan =
        planColumns(platform::db::readTableDef(folder, fileName), T, varNames, accepted, oldName, newName);

    if (!plan.isEmpty()) {
        if (plan.dropsAnything()) {
            // A dropped column can be recovered from this copy; nothing is dropped without it.
            const QString backup = platform::db::keepTableBackup(path, {}, platform::time::now());
            logUpdate(QStringLiteral("Table ") + T + QStringLiteral(" was copied to ") + backup +
                          QStringLiteral(" before fields were deleted."),
                      3);
        }
        applyPlan(folder, fileName, path, plan);

        // Told once the change is on disk, so the log never reports a change that was rolled back.
        if (!plan.moveFrom.isEmpty()) {
            logRenamed(oldName, newName, T);
            discardField(table, plan.moveFrom);
        }
        for (const QString& column : plan.drops) {
            logUpdate(QStringLiteral("Warning: Table missmatch\rCould not find Field:  \"") + column +
                          QStringLiteral("\"\rin configuration table VarConfig.DB database table. \rThe "
                                         "field is therfore deleted from table ") +
                          T,
                      1);
            discardField(table, column);
        }
    }
    for (const QString& name : accepted)
        CreateFieldFromDef(table, name);
}

void TDM_QVNW::CreateReportDataTables() {
    // Only the key fields are taken: a variable named like a fixed field of the measurement tables is
    // still read into the report through GetValue.
    const QStringList variables = sortVariables(readVarNames(*this), [](const QString& name) {
                                      return sameName(name, QStringLiteral("MeasureKey")) ||
                                             sameName(name, QStringLiteral("CylinderNo"));
                                  }).accepted;
    struct Report {
        Table* table;
        QList<FieldDef> keys;
    };
    const Report reports[] = {
        {&TBL_MeanReportData, {decl::required(decl::longInt(QStringLiteral("MeasureKey")))}},
        {&TBL_MeasureReportData,
         {decl::required(decl::longInt(QStringLiteral("MeasureKey"))),
          decl::required(decl::shortInt(QStringLiteral("CylinderNo")))}},
    };
    for (const Report& r : reports) {
        r.table->Close();
        r.table->clearFieldDefs();
        TableDef def;
        def.name = platform::db::tableFileName(QFileInfo(r.table->TableName()).fileName());
        def.fields = r.keys;
        // Wide enough for any value's text (a number with its decimals, up to about 22 characters) and for
        // a unit of UnitsConfig.DB in brackets; ten characters cut longer numbers without a word.
        for (const QString& name : variables)
            def.fields.append(decl::alpha(name, 30));
        platform::db::createOrReplaceTable(r.table->databaseFolder(), def);
    }
}

bool TDM_QVNW::CreateTandAReportTable(bool Recreate, const StringGridColumns& Grid) {
    Table& t = TBL_TempTableTandAReport;
    try {
        t.Close();
        qsizetype rowCount = 0;
        for (const QStringList& column : Grid)
            rowCount = std::max(rowCount, column.size());
        const QString folder = t.databaseFolder();
        const QString fileName = QFileInfo(t.TableName()).fileName();
        if (Recreate || !platform::db::tableFileExists(folder, fileName)) {
            TableDef def;
            def.name = platform::db::tableFileName(fileName);
            // Not required: a data set stored without a date is still a line of the report.
            def.fields = {decl::date(QStringLiteral("Date")), decl::time(QStringLiteral("Time"))};
            for (qsizetype n = 1; n <= rowCount - 2; ++n)
                def.fields.append(decl::number(QStringLiteral("Value%1").arg(n)));
            t.clearFieldDefs();
            platform::db::createOrReplaceTable(folder, def);
        }
        t.Open();
        for (qsizetype c = 1; c < Grid.size(); ++c) {
            platform::db::appendAndPost(t, [&] {
                for (qsizetype r = 0; r < rowCount; ++r)
                    t.Fields(int(r)).setAsString(Grid[c].value(r));
            });
        }
        return true;
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_TrendConfig"), QStringLiteral("CreateTrendDataTable"),
                         messageOf(e), 0);
        return false;
    }
}

bool TDM_QVNW::StoreMeasMeanAnalogData(Table& DataSet, const QString& VarName, double Value) {
    try {
        uint8_t status = 0; // 0 asks for the range check
        const ShortString name = corvel::toShortString(VarName);
        // False: Corvel logged why and stored nothing.
        if (!SetValue(&DataSet, &name, &status, Value))
            return false;
        if (status != 0)
            corvel::logError(kVarMainUnit, QStringLiteral("StoreMeasMeanAnalogData"),
                             QStringLiteral("Error when storing Data value. DataStatus = ") +
                                 QString::number(status),
                             0, VarName, platform::rtl::FloatToStr(Value));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDM_QVNW::GetMinMaxValues(const QStringList& List, double& Min, double& Max) {
    Min = 2147483647.0;
    Max = 0;
    for (const QString& entry : List) {
        double value = 0;
        // Callers pass numbers only; anything else is passed over.
        if (!platform::rtl::TryStrToFloat(entry, value))
            continue;
        if (value > Max)
            Max = value;
        if (value < Min)
            Min = value;
    }
}

int TDM_QVNW::FindZeroAngleIndex(const QStringList& List) {
    return platform::rtl::nearestToZeroIndex(int(List.size()),
                                             [&](int i) { return platform::rtl::StrToFloat(List[i]); });
}

} // namespace qvnw
