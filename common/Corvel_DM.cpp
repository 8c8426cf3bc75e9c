#include "common/Corvel_DM.h"
#include "base/schema/TableNames.h"

#include "base/schema/SchemaRegistry.h"
#include "base/tableactivation/TableActivation.h"
#include "base/tableutility/TableUtility.h"
#include "common/CorvelConstants.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelMisc.h"
#include "common/CorvelSession.h"
#include "common/CorvelTables.h"
#include "common/NoDestructor.h"
#include "platform/db/Schema.h"
#include "platform/rtl/Separators.h"

#include <memory>

namespace corvel {

using platform::db::IndexDef;
using platform::db::Session;
using platform::db::Table;

namespace {

std::unique_ptr<TDM_Corvel>& modulePointer() {
    static NoDestructor<std::unique_ptr<TDM_Corvel>> module;
    return module.get();
}

// The rebuilds of this library report moved or lost rows into its error log (the fallback log until
// ErrLog.DB is open) from the moment the library is loaded.
[[maybe_unused]] const bool g_rebuildErrorsLogged =
    (ventrix::tableutility::setErrorSink(&libraryErrorSink()), true);

} // namespace

TDM_Corvel::TDM_Corvel()
    : Tab_Units(&defaultSession()), Tab_VarConfig(&defaultSession()), Tab_Meas(&defaultSession()),
      Tab_Mean(&defaultSession()), Tab_Counter_Config(&defaultSession()),
      Tab_Analog_Config(&defaultSession()), Tab_BBoxes(&defaultSession()),
      Tab_Screen_System(&defaultSession()), Tab_ErrSystem(&defaultSession()),
      Tab_Engine_Channels(&defaultSession()) {
    // DM_CorvelCreate. The library's number texts use "." and ","; forcing them also mends a setting the
    // regional settings changed meanwhile.
    platform::rtl::setDecimalSeparator(u'.');
    platform::rtl::setThousandSeparator(u',');
    defaultSession().setPrivateDir(privateFolder());
    const std::pair<Table*, const char*> tables[] = {
        {&Tab_Units, ventrix::schema::kUnitsConfigTable},
        {&Tab_VarConfig, ventrix::schema::kVarConfigTable},
        {&Tab_Meas, ventrix::schema::kMeasDataTable},
        {&Tab_Mean, ventrix::schema::kMeanDataTable},
        {&Tab_Counter_Config, ventrix::schema::kCounterConfigTable},
        {&Tab_Analog_Config, ventrix::schema::kAnalogConfigTable},
        {&Tab_BBoxes, ventrix::schema::kBBoxesTable},
        {&Tab_Screen_System, ventrix::schema::kScreenSystemTable},
        {&Tab_ErrSystem, ventrix::schema::kErrLogTable},
        {&Tab_Engine_Channels, ventrix::schema::kEngineChannelsTable}};
    for (const auto& [table, name] : tables) {
        table->setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
        table->setTableName(QString::fromLatin1(name));
    }
    // Screen_System.DB is the one table the library declares fields for (with the lookup VarLookup).
    if (const platform::db::TableDef* def =
            ventrix::schema::declaredTable(QString::fromLatin1(ventrix::schema::kScreenSystemTable)))
        Tab_Screen_System.setFieldDefs(*def);
    for (Table* table : {&Tab_Units, &Tab_VarConfig, &Tab_Meas})
        table->setAfterPost([this](Table& t) { TablesAfterPost(t); });
    ventrix::tableutility::setSideTableFolder(privateFolder());
}

TDM_Corvel::~TDM_Corvel() {
    // DM_CorvelDestroy: closing the session closes every table of the module.
    defaultSession().close();
}

void TDM_Corvel::TablesAfterPost(Table& table) {
    table.FlushBuffers();
}

QString TDM_Corvel::GetAliasPath(Session& session, const QString& alias) {
    if (!session.GetAliasNames().contains(alias, Qt::CaseInsensitive))
        return {};
    QString path = session.aliasPath(alias).value_or(QString());
    // An alias without a path stays empty rather than naming the root folder.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

void TDM_Corvel::activateMode(uint8_t mode) {
    switch (mode) {
    case dmErrorLogAndUnits:
        ActivateTable(Tab_ErrSystem, {}, {}, {}, ixNone, true, true);
        ActivateTable(Tab_Units, QStringLiteral("UnitName"), {}, {}, ixNone, true, true);
        break;
    case dmAllTables:
        ActivateTable(Tab_Units, QStringLiteral("UnitName"), {}, {}, ixNone, true, true);
        ActivateTable(Tab_VarConfig, QStringLiteral("VarName"), {}, {}, ixNone, true, true);
        activateDataFiles();
        ActivateTable(Tab_Counter_Config, QStringLiteral("SerialNo;Counter"), {}, {}, ixNone, true, true);
        ActivateTable(Tab_Analog_Config, QStringLiteral("SerialNo;Channel"), {}, {}, ixNone, true, true);
        ActivateTable(Tab_BBoxes, QStringLiteral("SerialNo"), {}, {}, ixNone, true, true);
        ActivateTable(Tab_Screen_System, {}, {}, {}, ixNone, true, true);
        ActivateTable(Tab_ErrSystem, {}, {}, {}, ixNone, true, true);
        ActivateTable(Tab_Engine_Channels, {}, {}, {}, ixNone, true, true);
        break;
    default:
        // 0 and anything else: the module, and the error log where the vessel has one (never made here), so
        // the rows an office in mode 2 writes reach the log its viewer shows instead of a file nobody reads.
        ActivateTable(Tab_ErrSystem, {}, {}, {}, ixNone, false, true);
        break;
    }
}

void TDM_Corvel::activateDataFiles() {
    ActivateTable(Tab_Mean, QStringLiteral("MeasureKey"), QStringLiteral("DateTimeSort"),
                  QStringLiteral("MeasureDate;MeasureTime"), ixDescending, true, true);
    ActivateTable(Tab_Meas, QStringLiteral("MeasureKey;CylinderNo"), {}, {}, ixNone, true, true);
}

void TDM_Corvel::freeDataFiles() {
    Tab_Meas.Close();
    Tab_Mean.Close();
}

void TDM_Corvel::ActivateTable(Table& table, const QString& primaryFields, const QString& indexName,
                               const QString& indexFields, unsigned indexOptions, bool createIfMissing,
                               bool addColumns) {
    const QStringList primaryKey = platform::db::splitFieldList(primaryFields);
    const std::optional<IndexDef> secondary = ventrix::tableactivation::secondaryIndex(
        indexName, indexFields, (indexOptions & ixUnique) != 0, (indexOptions & ixDescending) != 0,
        (indexOptions & ixCaseInsensitive) != 0);
    ventrix::tableactivation::ActivationOptions options;
    options.unit = QStringLiteral("Corvel_DM");
    options.log = &libraryErrorSink();
    // A missing file that is not created leaves the table closed without a row; a column that cannot be
    // added counts as a damaged file.
    options.reportMissingFile = false;
    if (addColumns)
        options.addColumns = [](Table& t) { addMissingColumns(t); };
    options.columnsInStructureStep = true;
    if (!ventrix::tableactivation::activateTable(table, primaryKey, secondary, createIfMissing, options))
        return;
    if (&table == &Tab_ErrSystem)
        moveFallbackRows(table);
}

TDM_Corvel* DM_Corvel() {
    return modulePointer().get();
}

void createDataModule(uint8_t mode) {
    // A module that still exists is freed first, so its tables and session never outlive their owner.
    modulePointer().reset();
    modulePointer() = std::make_unique<TDM_Corvel>();
    modulePointer()->activateMode(mode);
}

void freeDataModule() {
    modulePointer().reset();
}

} // namespace corvel
