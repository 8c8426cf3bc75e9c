// The names a VarConfig.DB row may be posted with: every path that posts a variable (the details' OK, a
// move of the cursor, a grid, a refresh) goes through the table's before-post check.

#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::DataSetState;
using platform::db::EDatabaseError;
using platform::db::Table;

namespace {

const QString kVarName = QStringLiteral("VarName");

} // namespace

QString variableNameClash(const Table& vars, const QString& name, bool sameSpelling) {
    Table other(vars.session());
    other.setDatabaseName(vars.DatabaseName());
    other.setTableName(vars.TableName());
    other.Open();
    const qint64 own = vars.State() == DataSetState::Insert || vars.IsEmpty() ? 0 : vars.GetBookmark().rowid;
    for (other.First(); !other.Eof(); other.Next()) {
        const QString existing = other.FieldByName(kVarName).AsString();
        if (existing.compare(name, Qt::CaseInsensitive) == 0 && (sameSpelling || existing != name) &&
            other.GetBookmark().rowid != own)
            return existing == name ? QStringLiteral("The variable \"%1\" exists already.").arg(existing)
                                    : QStringLiteral("The variable \"%1\" exists already; names that differ "
                                                     "only in letter case would share one field of the data "
                                                     "tables.")
                                          .arg(existing);
    }
    return {};
}

QString pendingVariableNameProblem(const Table& vars) {
    const DataSetState state = vars.State();
    if (state != DataSetState::Insert && state != DataSetState::Edit)
        return {};
    const QString name = vars.FieldByName(kVarName).AsString();
    if (state == DataSetState::Edit) {
        const QVariantList stored = vars.GetBookmark().key;
        if (!stored.isEmpty() && stored.first().toString() == name)
            return {};
    }
    if (QString problem = variableNameProblem(name); !problem.isEmpty())
        return problem;
    return variableNameClash(vars, name, false);
}

void TDM_QVNWTables::TBL_VarConfigBeforePost(Table& dataSet) {
    // A variable is also a column of both data tables: a row whose name cannot be one never reaches the
    // file, whichever way it is posted.
    if (const QString problem = pendingVariableNameProblem(dataSet); !problem.isEmpty())
        throw EDatabaseError(problem + QStringLiteral(" The variable was not saved: give it another name or "
                                                      "cancel the change."));
}

} // namespace qvnw
