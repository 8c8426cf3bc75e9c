/*
 * Drives the variable list and the variable details over the data module's VarConfig.DB cursor.
 * VarListModel appends rows, copied from the current row if the user agrees, deletes with a
 * question, and on closing updates the mean and measure tables and recreates the report tables.
 * VarEditModel covers one details session: store() checks a name the user typed and posts through
 * postVariable, which turns a duplicate key into a warning and drops the row. navigate and ok
 * build on store(), and the destructor cancels a row still in edit. fieldOfEveryRow reads a column
 * through a second cursor.
 */
#include "app/setup/VarMaintenance.h"

#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/DbErrors.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::Table;
namespace ui = platform::ui;

namespace {

const QString kVarName = QStringLiteral("VarName");

// A closed or empty table gives an empty name instead of a field read.
QString nameOf(const Table& t) {
    return t.Active() && !t.IsEmpty() ? t.FieldByName(kVarName).AsString() : QString();
}

void warn(const QString& text) {
    ui::MessageDlg(text, ui::DialogType::Warning, ui::Buttons::OK);
}

// Every post of a variable goes through here: a key violation becomes the warning, anything else reaches
// the user as it is.
bool postVariable(Table& vars) {
    try {
        platform::db::postOrRaise(vars);
        return true;
    } catch (const platform::db::EKeyViolation&) {
        warn(QStringLiteral("The variable you are trying to add already exists. The 'Add' operation is "
                            "cancled."));
        // Cancelling makes an appended row vanish and the cursor go back; false is what store()
        // reports as Dropped.
        if (vars.State() != platform::db::DataSetState::Browse)
            vars.Cancel();
        return false;
    }
}

} // namespace

const QStringList& variableTypes() {
    static const QStringList types = {QStringLiteral("Off-Line"), QStringLiteral("Manual input"),
                                      QStringLiteral("Calculated"), QStringLiteral("On-Line")};
    return types;
}

// A separate cursor on the same session, database and table is read from first to last, so the
// caller's cursor, its edit state and its handlers are not moved. Values come in the order
// First/Next gives.
QStringList fieldOfEveryRow(const Table& like, const QString& field) {
    Table t(like.session());
    t.setDatabaseName(like.DatabaseName());
    t.setTableName(like.TableName());
    t.Open();
    QStringList values;
    for (t.First(); !t.Eof(); t.Next())
        values << t.FieldByName(field).AsString();
    return values;
}

// ---- the list ----

VarListModel::VarListModel(TDM_QVNW& dm) : dm_(dm) {
    table().First();
}

Table& VarListModel::table() const {
    return dm_.TBL_VarConfig;
}

QString VarListModel::add() {
    Table& vars = table();
    // The question comes only when there is a row to copy; in an empty table the new row starts
    // blank.
    const bool fromSource =
        !vars.IsEmpty() &&
        ui::MessageDlg(QStringLiteral("Do you want to use the values from \"") + nameOf(vars) +
                           QStringLiteral("\" as source for your new variable?"),
                       ui::DialogType::Confirmation, ui::Buttons::YesNo.withHelp()) == ui::mrYes;
    QStringList source;
    if (fromSource)
        for (int i = 1; i < vars.FieldCount(); ++i)
            source << vars.Fields(i).AsString();
    // Not posted here: a row reaches the file only under a name that can be a column of the data tables,
    // so no nameless row is left behind when the details end some other way or the program is ended.
    vars.Append();
    try {
        if (fromSource)
            for (int i = 1; i < vars.FieldCount(); ++i)
                vars.Fields(i).setAsString(source[i - 1]);
    } catch (...) {
        // A copy that fails cancels the appended row before rethrowing, so no half-filled row
        // stays in insert.
        vars.Cancel();
        throw;
    }
    // The returned header tells the details view to open in adding mode.
    return QString::fromLatin1(kAddVariableHeader);
}

void VarListModel::deleteCurrent() {
    Table& vars = table();
    // An empty table gets no question at all.
    if (vars.IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Are you sure you want to delete the variable : ") + nameOf(vars),
                       ui::DialogType::Confirmation, ui::Buttons::YesNo) != ui::mrYes)
        return;
    try {
        platform::db::deleteOrRaise(vars);
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_VarMain"), QStringLiteral("Cmd_DeleteClick"),
                         QString::fromUtf8(e.what()), 0);
    }
}

void VarListModel::closed() {
    ui::WaitCursor wait;
    // Both tables get the update with two empty strings; open ones are then refreshed, so they
    // show the columns as they are now.
    dm_.UpdateMeanMeasTables(dm_.TBL_Mean, QString(), QString());
    dm_.UpdateMeanMeasTables(dm_.TBL_Measure, QString(), QString());
    for (Table* t : {&dm_.TBL_Mean, &dm_.TBL_Measure})
        if (t->Active())
            t->Refresh();
    dm_.CreateReportDataTables();
}

// ---- the details ----

VarEditModel::VarEditModel(TDM_QVNW& dm, const QString& header) : dm_(dm), header_(header) {}

VarEditModel::~VarEditModel() {
    try {
        // Cancelling may delete a nameless row through deleteWhenNameless; its errors are only
        // logged, because a destructor cannot pass them on.
        if (table().State() != platform::db::DataSetState::Browse)
            cancel();
    } catch (const std::exception& e) {
        corvel::logError(QStringLiteral("QVNW_VarEdit"), QStringLiteral("FormDestroy"),
                         QString::fromUtf8(e.what()), corvel::errLogOnly);
    }
}

Table& VarEditModel::table() const {
    return dm_.TBL_VarConfig;
}

QStringList VarEditModel::unitNames() const {
    return fieldOfEveryRow(dm_.TBL_UnitsConfig, QStringLiteral("UnitName"));
}

void VarEditModel::activate() {
    refreshUnit();
    okEnabled_ = false;
    // The name can be edited only while adding; navigated() disables it again.
    nameEnabled_ = adding();
}

void VarEditModel::refreshUnit() {
    const Table& vars = table();
    const QString unit = vars.IsEmpty() ? QString() : vars.FieldByName(QStringLiteral("InstUnit")).AsString();
    // An empty unit, or an empty table, shows "N/A".
    unitText_ = unit.isEmpty() ? QStringLiteral("N/A") : unit;
}

void VarEditModel::navigated() {
    okEnabled_ = false;
    nameEnabled_ = false;
    refreshUnit();
}

// Example with a pending edit: a valid name is posted and move runs. A name problem returns false
// with the cursor unmoved. A duplicate drops the row, rereads the details for the row the cursor
// is back on, and skips move.
bool VarEditModel::navigate(const std::function<void(Table&)>& move) {
    Table& vars = table();
    if (vars.State() != platform::db::DataSetState::Browse) {
        const Stored stored = store();
        if (stored == Stored::Refused)
            return false;
        if (stored == Stored::Dropped) {
            // The new row is gone; the details show the row the cursor went back to.
            navigated();
            return false;
        }
    }
    move(vars);
    navigated();
    return true;
}

VarEditModel::Stored VarEditModel::store() {
    Table& vars = table();
    // Only a name the user gave is checked (a new row's, a changed one): a stored one is left as it is.
    if (const QString problem = pendingVariableNameProblem(vars); !problem.isEmpty()) {
        warn(problem + QStringLiteral("\rPlease choose another name."));
        return Stored::Refused;
    }
    return postVariable(vars) ? Stored::Posted : Stored::Dropped;
}

bool VarEditModel::ok() {
    Table& vars = table();
    // An empty table in browse closes at once. Otherwise the row is put into edit, so store() runs
    // the same way as for a pending edit; only a refused name keeps the details open.
    if (vars.State() == platform::db::DataSetState::Browse) {
        if (vars.IsEmpty())
            return true;
        vars.Edit();
    }
    return store() != Stored::Refused;
}

void VarEditModel::cancel() {
    Table& vars = table();
    // Read before Cancel, which changes the state.
    const bool newRow = vars.State() == platform::db::DataSetState::Insert;
    if (vars.State() != platform::db::DataSetState::Browse)
        vars.Cancel();
    // A new row is gone with the cancel; the row the cursor is back on is not the one being edited.
    if (!newRow)
        deleteWhenNameless();
}

void VarEditModel::deleteWhenNameless() {
    Table& vars = table();
    // deleteOrRaise passes a failure to the caller of cancel().
    if (!vars.IsEmpty() && vars.FieldByName(kVarName).AsString().isEmpty())
        platform::db::deleteOrRaise(vars);
}

void VarEditModel::rename() {
    Table& vars = table();
    if (vars.IsEmpty())
        return;
    // A pending edit is dropped first, so the name asked about is the stored one.
    if (vars.State() != platform::db::DataSetState::Browse)
        vars.Cancel();
    const QString oldName = nameOf(vars);
    if (ui::MessageDlg(QStringLiteral("Do you want to change variable name of variable: ") + oldName,
                       ui::DialogType::Confirmation, ui::Buttons::YesNo.withHelp()) != ui::mrYes)
        return;
    QString newName = oldName;
    if (!ui::InputQuery(QStringLiteral("Change variable."),
                        QStringLiteral("Change vaiable name from ") + oldName + QStringLiteral(" to: \r") +
                            QStringLiteral("Enter new Variable Name:"),
                        newName)) {
        ui::ShowMessage(QStringLiteral("The variable name was not changed."));
        return;
    }
    // The checks run in order: same name, then the name's own form, then a clash with another row;
    // the first problem found is the one reported.
    if (newName == oldName) {
        ui::ShowMessage(QStringLiteral("The new name is the old one; the variable name was not changed."));
        return;
    }
    QString problem = variableNameProblem(newName);
    if (problem.isEmpty())
        problem = variableNameClash(vars, newName, true);
    if (!problem.isEmpty()) {
        warn(problem + QStringLiteral("\rThe variable name was not changed."));
        return;
    }
    try {
        ui::WaitCursor wait;
        // On any failure the user is told that nothing was changed, and the cursor stays where it
        // was.
        dm_.RenameVariable(oldName, newName);
    } catch (const std::exception& e) {
        warn(QStringLiteral("The variable \"%1\" could not be renamed: %2\rNothing was changed.")
                 .arg(oldName, QString::fromUtf8(e.what())));
        return;
    }
    (void)vars.FindKey({newName});
    // The cursor goes to the renamed row (a miss is ignored), and OK starts disabled for it.
    okEnabled_ = false;
}

} // namespace qvnw
