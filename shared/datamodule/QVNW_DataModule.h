#pragma once
// TDM_QVNW: the main data module's creation, table activation and destruction on top of its table
// components. The main program creates one; the datalogger plug-ins' copy (variant DataloggerCopy) runs the
// same steps with the differences its variant names.

#include "base/programmode/ProgramMode.h"
#include "shared/datamodule/DataloggerBinding.h"
#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace qvnw {

class TDM_QVNW : public TDM_QVNWTables {
public:
    // Rebuilds the two report-data tables from VarConfig.DB; set by whoever carries that routine.
    using ReportDataTablesBuilder = std::function<void(TDM_QVNW&)>;

    // Does not open anything: DM_QVNWCreate does.
    explicit TDM_QVNW(DataModuleVariant variant = DataModuleVariant::MainProgram);
    ~TDM_QVNW();

    // Reads the registry, fixes the folders and opens the tables the program mode needs. Raises
    // EDatabaseError naming the alias and the configuration file when the data (or office) alias is missing
    // or has no PATH; nothing is created then.
    void DM_QVNWCreate();
    // Closes every table and the session.
    void DM_QVNWDestroy();

    // ---- the open data set ----
    enum class DataSetOpening { Opened, NoDataSet, NoEngine, NoEngineType };
    // Opens data set key: MeanData.DB (in its primary order) and MeasData.DB filtered "MeasureKey = " + key
    // and on their first rows, Engines.DB and EngineTypes.DB on its engine and type, OpenMeasureKey := key.
    // A key without a MeanData.DB row, or whose engine or engine type is missing, opens nothing: both tables
    // unfiltered, OpenMeasureKey 0, Engines.DB where it was; the result says why. A database error passes.
    DataSetOpening OpenDataSet(int32_t key);

    // ---- variables and field text in their units ----
    // "0." and as many "0" as the variable's InstDecimals; "0.0" for a variable VarConfig.DB lacks.
    void GetVarFormat(const QString& VarName, QString& Format);
    // Unit and value text of the column VarName of DataSet's current row: pressures and angles in the
    // display units, other variables in the unit and decimals of their VarConfig.DB row (or of the row
    // named without the last two characters). A blank or missing column, or a unit that cannot convert,
    // gives an empty value text.
    void FormatVariableValue(platform::db::Table& DataSet, const QString& VarName, QString& UnitText,
                             QString& ValueText);
    // The same for a value at hand (a query's): none, a blank, gives an empty value text.
    void FormatVariableNumber(const QString& VarName, const std::optional<double>& Value, QString& UnitText,
                              QString& ValueText);
    // FormatVariableNumber for the many values of one column: the unit, its decimals and its conversion are
    // looked up once (Corvel's fast conversion). The formatter gives a value's text. The data module must
    // outlive it.
    using VariableFormatter = std::function<QString(const std::optional<double>& value)>;
    VariableFormatter FormatVariableColumn(const QString& VarName, QString& UnitText);
    // The field text handlers; a blank field shows empty text. The set-text handlers read "." numbers (an
    // empty text blanks the field) and refuse, with a message, a value whose unit cannot convert.
    void PressureGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void PowerGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void TotalPowerGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void RPMGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void AngleGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void TBL_VarConfigInstGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void TBL_VarConfigInstSetText(platform::db::Field& Sender, const QString& Text);
    void TBL_EngineTypesMCRPowerGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void TBL_EngineTypesMCRPowerSetText(platform::db::Field& Sender, const QString& Text);
    void TBL_AnalyzeRangeSetupPowerGetText(platform::db::Field& Sender, QString& Text, bool DisplayText);
    void TBL_AnalyzeRangeSetupPowerSetText(platform::db::Field& Sender, const QString& Text);
    // The handlers above, as installFieldTextHandlers binds them.
    FieldTextHandlers fieldTextHandlers();

    void ActivateGeneralTable(bool create);
    void ActivateMainTables(bool create, bool createData);
    void ActivateProTables(bool create);
    void ActivateChannelTables(bool create);
    void SetDatabaseAlias(const QString& aliasName, const QString& path, bool createFolder);

    void setCreateReportDataTables(ReportDataTablesBuilder builder) {
        createReportDataTables_ = std::move(builder);
    }

    // ---- variable columns ----
    // A string grid by columns: Grid[c][r] is the text of column c, row r. The grid has as many rows as its
    // longest column; a cell a column lacks reads as empty.
    using StringGridColumns = QList<QStringList>;

    // Brings the variable columns of MeanData.DB or MeasData.DB (table) in step with VarConfig.DB, after
    // moving the values of column OldName to NewName when both are given. The datalogger plug-in and
    // Corvel's data files are let go meanwhile and come back afterwards, also after a failure; the changes
    // to the file happen all together or not at all. Failures are logged, never raised.
    void UpdateMeanMeasTables(platform::db::Table& table, const QString& OldName, const QString& NewName);
    // Gives the open MeanData.DB and MeasData.DB cursors a field for each variable of VarConfig.DB whose
    // column their file holds, without changing the files: the tables of an office's vessel, whose columns
    // come with the ship's data.
    void CreateVariableFields();
    // Gives a variable another name everywhere at once: its VarConfig.DB row, its columns of MeanData.DB and
    // MeasData.DB with their values, and every row that names it (channels, performance variables, the
    // engines' ISO and scavenging-air variables, system screens, trend and XY-plot definitions), in one
    // transaction over all the files. The datalogger plug-in and Corvel's data files are let go meanwhile and
    // come back afterwards, as for UpdateMeanMeasTables. Raises EDatabaseError when it cannot; nothing is
    // changed then.
    void RenameVariable(const QString& OldName, const QString& NewName);
    // Replaces MeanReportData.DB and MeasureReportData.DB: their keys, then an alpha 10 field per variable
    // of VarConfig.DB in its key order.
    void CreateReportDataTables();
    // Fills TempTableTandAReport.DB (made anew when Recreate or missing) with one row per grid column from
    // 1 on: row 0 the date, row 1 the time, the other rows Value1.. . False, logged, on any failure.
    bool CreateTandAReportTable(bool Recreate, const StringGridColumns& Grid);
    // Stores Value into the variable's column of DataSet's current row through Corvel's SetValue; a value
    // outside the variable's range is logged. False when nothing could be stored.
    bool StoreMeasMeanAnalogData(platform::db::Table& DataSet, const QString& VarName, double Value);
    // Smallest and largest number of the list, starting from 2147483647 and 0; text that is no number is
    // passed over.
    static void GetMinMaxValues(const QStringList& List, double& Min, double& Max);
    // Index of the first entry nearest to 0 (0 for an empty list); raises EConvertError for a non-number.
    static int FindZeroAngleIndex(const QStringList& List);

    // The plug-in and Corvel calls around a restructure; nullptr gives the default. Not owned.
    void setDataloggerBinding(DataloggerBinding* binding) { dataloggerBinding_ = binding; }
    DataloggerBinding& dataloggerBinding() const {
        return dataloggerBinding_ ? *dataloggerBinding_ : defaultDataloggerBinding();
    }

    bool isOfficeMode() const { return qvnw::isOfficeMode(ProgramMode); }
    // The pro tables open at start in the pro modes that are not office modes.
    bool opensProTables() const { return qvnw::isProMode(ProgramMode) && !qvnw::isOfficeMode(ProgramMode); }

    qvnw::ProgramMode ProgramMode = qvnw::ProgramMode::Normal;
    bool DevelopmentPC = false;
    bool FirstGenDatalogger = true;
    bool ExtendedMenus = false;
    int32_t OpenMeasureKey = 0;
    QStringList TDCOffsetList;
    int32_t CurrentCylinder = 0;
    int32_t AutoImportCount = 0;
    QString DataFolder;
    QString OfficeRootFolder;
    QString PrivateFolder;
    QString HelpFileName;

    // Moves the RT6000 communication log to its ".old" file once it is larger than MaxLogFileSize allows;
    // the start does it, and so does a run whose log grows past the limit.
    void rotateCommLog();

private:
    QString requireAliasPath(const QString& alias) const;
    void ensureFolder(const QString& folder, const QString& alias);
    void fillEngineTypeDefaults();
    void fillTrendRPMLimit();
    void updateVariableColumns(platform::db::Table& table, const QString& oldName, const QString& newName,
                               const QStringList& varNames, const QStringList& accepted);
    void renameVariableEverywhere(const QString& oldName, const QString& newName);
    void reopenDataTable(platform::db::Table& table, const QString& oldName, const QString& newName);
    // Logs once per data folder why a VarConfig.DB row gets no column (both data tables skip it alike).
    void logSkippedVariable(const QString& reason);

    ReportDataTablesBuilder createReportDataTables_ = [](TDM_QVNW& dm) { dm.CreateReportDataTables(); };
    DataloggerBinding* dataloggerBinding_ = nullptr;
    QSet<QString> toldSkips_; // data folder and reason of every skipped row logged so far
};

// Why name cannot be the name of a variable, which is also a column of MeanData.DB and MeasData.DB:
// empty, too long, a character that no column name may hold, or a fixed field of those tables. Empty when
// it can.
QString variableNameProblem(const QString& name);
// The part of variableNameProblem that no stored variable can escape either: empty, a blank at either end,
// a quote, bracket, ";" or control character, or the name of a row's own id. Names longer than a new
// variable may have, and names of fixed fields, are left to the caller.
QString variableCharacterProblem(const QString& name);

// Why another row of vars has this name in another letter case (or, with sameSpelling, also in the same
// one), leaving out the current row. Empty when none has. An exact repeat is otherwise left to the key.
QString variableNameClash(const platform::db::Table& vars, const QString& name, bool sameSpelling);
// Why the row vars (a VarConfig.DB cursor) is about to post may not be posted: a new row, or a row whose
// VarName changed, needs a name that variableNameProblem and variableNameClash accept. Empty when it may;
// a stored name that is not changed is left as it is.
QString pendingVariableNameProblem(const platform::db::Table& vars);

// The second-generation datalogger's plug-in, as General.DB names it.
inline const QString kSecondGenDatalogger = QStringLiteral("QVNDLog_RT6000.dll");

} // namespace qvnw
