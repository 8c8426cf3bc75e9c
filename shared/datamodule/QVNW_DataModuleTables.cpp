/*
 * Declares the data module's table components, binds their event and text handlers, and opens a
 * declared table with its registered structure. Construction opens nothing. It gives each table
 * its file name and alias, along with field definitions from the schema registry where the table
 * is declared, and display formats. Then it wires the module's event handlers. The unit-converting
 * field text handlers come later through installFieldTextHandlers. activateDeclared turns a
 * declaration into ActivateTable's key and index arguments, and destruction closes every table
 * that tables() lists.
 */
#include "shared/datamodule/QVNW_DataModuleTables.h"
#include "base/schema/TableNames.h"

#include "base/schema/SchemaRegistry.h"
#include "platform/db/TableFile.h"
#include "platform/os/Folders.h"
#include "shared/general/QVNW_General.h"

namespace qvnw {

using platform::db::EDatabaseError;
using platform::db::Table;

namespace {

void setDisplayFormat(Table& table, const char* field, const QString& pattern) {
    table.FieldByName(QLatin1String(field)).setDisplayFormat(pattern);
}

// Every named field of the table gets the same handler; bindSetText does the same for set-text
// handlers.
void bindGetText(Table& table, std::initializer_list<const char*> fields,
                 const platform::db::Field::GetTextHandler& handler) {
    for (const char* field : fields)
        table.FieldByName(QLatin1String(field)).setOnGetText(handler);
}

void bindSetText(Table& table, std::initializer_list<const char*> fields,
                 const platform::db::Field::SetTextHandler& handler) {
    for (const char* field : fields)
        table.FieldByName(QLatin1String(field)).setOnSetText(handler);
}

} // namespace

// Raises before any move when either table is unset, naming the missing side. With both unset it
// names the source. Otherwise both tables' folders and names go to batchMove with Mode.
platform::db::BatchMoveResult BatchMoveComponent::Execute() const {
    if (!Source || !Destination)
        throw EDatabaseError(
            QStringLiteral("The batch move has no %1 table. Set both tables before moving rows.")
                .arg(Source ? QStringLiteral("destination") : QStringLiteral("source")));
    return platform::db::batchMove(Source->databaseFolder(), Source->TableName(),
                                   Destination->databaseFolder(), Destination->TableName(), Mode);
}

// Shows "Yes" or "No" from the field's boolean. The display flag is ignored, so edit text and
// display text are the same.
void TBL_MeanWithFuelGetText(platform::db::Field& sender, QString& text, bool) {
    text = sender.AsBoolean() ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Tables are named and given their fields before any handler is bound to them.
TDM_QVNWTables::TDM_QVNWTables(DataModuleVariant variant) : variant_(variant) {
    declareTables();
    bindHandlers();
}

TDM_QVNWTables::~TDM_QVNWTables() {
    // Handlers refer to this module: the tables close before anything else of it goes.
    for (Table* table : tables())
        table->Close();
}

void TDM_QVNWTables::declareTables() {
    struct Component {
        Table* table;
        const char* name;
        bool declared; // false: opened with the columns the file has
    };
    // Each entry marked declared is dereferenced through the registry, so every declared name
    // needs a declaration there. The undeclared tables open with whatever columns their files
    // hold.
    const Component components[] = {
        {&TBL_Mean, ventrix::schema::kMeanDataTable, true},
        {&TBL_Measure, ventrix::schema::kMeasDataTable, true},
        {&TBL_EngineTypes, ventrix::schema::kEngineTypesTable, true},
        {&TBL_Engines, ventrix::schema::kEnginesTable, true},
        {&TBL_General, ventrix::schema::kGeneralTable, true},
        {&TBL_Reports, ventrix::schema::kReportsTable, true},
        {&TBL_VarConfig, ventrix::schema::kVarConfigTable, true},
        {&TBL_UnitsConfig, ventrix::schema::kUnitsConfigTable, true},
        {&TBL_EngineChannels, ventrix::schema::kEngineChannelsTable, true},
        {&TBL_ErrLog, ventrix::schema::kErrLogTable, true},
        {&TBL_PerformanceVariables, ventrix::schema::kPerformanceVariablesTable, true},
        {&TBL_AnalyzeRangeSetup, ventrix::schema::kAnalyzeRangeSetupTable, true},
        {&TBL_OfficeShipList, "ShipList", true},
        {&TBL_TempRefData, ventrix::schema::kTempRefDataTable, true},
        {&TBL_XYPlotConfig, ventrix::schema::kXYPlotTable, true},
        {&TBL_TrendConfig, ventrix::schema::kTrendConfigTable, true},
        {&TBL_TrendPlotConfig, ventrix::schema::kTrendPlotTable, true},
        {&TBL_ScreenSystem, ventrix::schema::kScreenSystemTable, false},
        {&TBL_MeanReportData, ventrix::schema::kMeanReportDataTable, false},
        {&TBL_MeasureReportData, ventrix::schema::kMeasureReportDataTable, false},
        {&TBL_TempTableTandAReport, ventrix::schema::kTempTableTandAReportTable, false},
        {&TBL_TrendData, ventrix::schema::kTrendDataTable, false},
        {&TBL_MeanIncremental, "MeanDataIncremental", false},
        {&TBL_MeasureIncremental, "MeasDataIncremental", false},
    };
    // Every table gets the data alias here. The two lines after the loop then override it for
    // ShipList (master alias) and TempRefData (no database until setPrivateFolder), so they must
    // stay after the loop.
    for (const Component& c : components) {
        c.table->setDatabaseName(ventrix::schema::kDataAlias);
        c.table->setTableName(QLatin1String(c.name));
        if (c.declared)
            c.table->setFieldDefs(*ventrix::schema::declaredTable(QLatin1String(c.name)));
    }
    TBL_OfficeShipList.setDatabaseName(ventrix::schema::kMasterAlias);
    // Its database is the private folder, set with setPrivateFolder.
    TBL_TempRefData.setDatabaseName(QString());

    setDisplayFormat(TBL_Mean, "MeasureDate", QStringLiteral("dd mmm yyyy"));
    setDisplayFormat(TBL_Mean, "MeasureTime", QStringLiteral("hh:nn"));
    setDisplayFormat(TBL_Mean, "MechEff", QStringLiteral("0.0 %"));
    setDisplayFormat(TBL_TempRefData, "MeasureDate", QStringLiteral("dd mmm yyyy"));
    setDisplayFormat(TBL_TempRefData, "MeasureTime", QStringLiteral("hh:nn"));
    setDisplayFormat(TBL_TempRefData, "Relevance", QStringLiteral("#.# \"%\""));
    // WithFuel needs no module state, so it is bound at declaration rather than through
    // installFieldTextHandlers.
    bindGetText(TBL_Mean, {"WithFuel"}, TBL_MeanWithFuelGetText);
}

// The nine tables listed flush their buffers after each post. The lambdas capture this, so they
// are valid only while the module lives, which the destructor's closing of every table keeps.
void TDM_QVNWTables::bindHandlers() {
    const auto afterPost = [this](Table& t) { TablesAfterPost(t); };
    for (Table* table : {&TBL_Mean, &TBL_Measure, &TBL_Engines, &TBL_EngineTypes, &TBL_General,
                         &TBL_EngineChannels, &TBL_TrendConfig, &TBL_AnalyzeRangeSetup, &TBL_ScreenSystem})
        table->setAfterPost(afterPost);
    TBL_Mean.setBeforeDelete([this](Table& t) { TBL_MeanBeforeDelete(t); });
    // The channel list shows each channel's variable from VarConfig.DB, so that table opens with it.
    TBL_EngineChannels.setBeforeOpen([this](Table&) {
        // Opens VarConfig.DB only when it is closed, so a cursor already open is not reopened
        // under the channel list.
        if (!TBL_VarConfig.Active())
            TBL_VarConfig.Open();
    });
    TBL_PerformanceVariables.setAfterOpen([this](Table& t) { TBL_PerformanceVariablesAfterOpen(t); });
    TBL_VarConfig.setBeforePost([this](Table& t) { TBL_VarConfigBeforePost(t); });
    // A new range-setup row takes the IDNumber of the engine the dialog has selected. Without a
    // dialog, with Engines.DB closed, or with no match, the row is left as it is.
    TBL_AnalyzeRangeSetup.setOnNewRecord([this](Table& t) { TBL_AnalyzeRangeSetupNewRecord(t); });
    TBL_AnalyzeRangeSetup.setAfterEdit([this](Table& t) { TBL_AnalyzeRangeSetupAfterEdit(t); });
}

// Pressure, angle, power and RPM fields of both data tables get read-only conversion for display.
// Only MCRPower, InstMin/InstMax and Power also get set-text handlers, so those fields are the
// only ones edited in display units.
void TDM_QVNWTables::installFieldTextHandlers(const FieldTextHandlers& h) {
    bindGetText(
        TBL_Mean,
        {"MeanPmi", "MeanPcomp", "MeanPCylMax", "MeanPexp", "MeanPmaxPcomp", "MeanFuelMax", "MeanScavPress"},
        h.PressureGetText);
    bindGetText(TBL_Measure, {"Pmi", "Pcomp", "PCylMax", "Pexp", "PmaxPcomp", "FuelMax", "ScavPress"},
                h.PressureGetText);
    bindGetText(TBL_Mean, {"MeanPCylPos", "MeanIgnPoint", "MeanFuelPos"}, h.AngleGetText);
    bindGetText(TBL_Measure, {"PCylPos", "IgnPoint", "FuelPos"}, h.AngleGetText);
    bindGetText(TBL_Mean, {"MeanPind", "ShaftPower"}, h.PowerGetText);
    bindGetText(TBL_Measure, {"Pind"}, h.PowerGetText);
    bindGetText(TBL_Mean, {"MeanPindACC"}, h.TotalPowerGetText);
    bindGetText(TBL_TempRefData, {"MeanPInd"}, h.TotalPowerGetText);
    bindGetText(TBL_Mean, {"MeanRPM", "ShaftSpeed"}, h.RPMGetText);
    bindGetText(TBL_Measure, {"RPM"}, h.RPMGetText);
    bindGetText(TBL_EngineTypes, {"MCRPower"}, h.TBL_EngineTypesMCRPowerGetText);
    bindSetText(TBL_EngineTypes, {"MCRPower"}, h.TBL_EngineTypesMCRPowerSetText);
    bindGetText(TBL_VarConfig, {"InstMin", "InstMax"}, h.TBL_VarConfigInstGetText);
    bindSetText(TBL_VarConfig, {"InstMin", "InstMax"}, h.TBL_VarConfigInstSetText);
    bindGetText(TBL_AnalyzeRangeSetup, {"Power"}, h.TBL_AnalyzeRangeSetupPowerGetText);
    bindSetText(TBL_AnalyzeRangeSetup, {"Power"}, h.TBL_AnalyzeRangeSetupPowerSetText);
}

// Example: for the main program the private folder is privateTempFolder() itself. Any other
// variant gets that text with "Datalogger/" appended as is, so the plug-ins' copy keeps its
// private files in a folder of their own.
QString TDM_QVNWTables::defaultPrivateFolder() const {
    const QString folder = platform::os::privateTempFolder();
    return variant_ == DataModuleVariant::MainProgram ? folder : folder + QStringLiteral("Datalogger/");
}

// TempRefData.DB takes its database from the session after setting it, so the table follows the
// folder the session holds rather than the argument.
void TDM_QVNWTables::setPrivateFolder(const QString& folder) {
    QVNSession.setPrivateDir(folder);
    TBL_TempRefData.setDatabaseName(QVNSession.PrivateDir());
}

// Only the first declared index is used. Example: a primary key of MeasureKey gives "MeasureKey",
// and an index on A and B gives fields "A;B" with its descending, unique and case-insensitive
// flags. With no index, the name and fields stay empty and no option is set.
void TDM_QVNWTables::activateDeclared(Table& table, bool create) {
    const platform::db::TableDef* def = ventrix::schema::declaredTable(table.TableName());
    // A table without a declaration raises before anything is opened.
    if (!def)
        throw EDatabaseError(
            QStringLiteral("The table %1 has no declared structure to open it with.").arg(table.TableName()));
    QString indexName, indexFields;
    IndexOptions options;
    if (!def->indexes.isEmpty()) {
        const platform::db::IndexDef& index = def->indexes.first();
        indexName = index.name;
        indexFields = index.fields.join(u';');
        options.setFlag(IndexOption::Descending, index.descending);
        options.setFlag(IndexOption::Unique, index.unique);
        options.setFlag(IndexOption::CaseInsensitive, index.caseInsensitive);
    }
    ActivateTable(table, def->primaryKey.join(u';'), indexName, indexFields, options, create, true);
}

// The same 24 tables as declareTables, in the same order. The destructor closes only these, so a
// table added to one list belongs in the other too.
QList<Table*> TDM_QVNWTables::tables() {
    return {&TBL_Mean,
            &TBL_Measure,
            &TBL_EngineTypes,
            &TBL_Engines,
            &TBL_General,
            &TBL_Reports,
            &TBL_VarConfig,
            &TBL_UnitsConfig,
            &TBL_EngineChannels,
            &TBL_ErrLog,
            &TBL_PerformanceVariables,
            &TBL_AnalyzeRangeSetup,
            &TBL_OfficeShipList,
            &TBL_TempRefData,
            &TBL_XYPlotConfig,
            &TBL_TrendConfig,
            &TBL_TrendPlotConfig,
            &TBL_ScreenSystem,
            &TBL_MeanReportData,
            &TBL_MeasureReportData,
            &TBL_TempTableTandAReport,
            &TBL_TrendData,
            &TBL_MeanIncremental,
            &TBL_MeasureIncremental};
}

} // namespace qvnw
