// The plug-in's data module, its life on the datalogger kit, the status output and the chain queries.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"

#include "base/schema/SchemaRegistry.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Run.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"

#include <memory>

namespace rt40 {

using platform::db::Table;
using platform::db::row::number;

namespace {

// Function-local static so create, free and abortFlag all share one owner; it is null before the
// first create and after free, and every query checks for that.
std::unique_ptr<TDM_Datalogger>& datalogger() {
    static std::unique_ptr<TDM_Datalogger> module;
    return module;
}

} // namespace

// The link's status lines go through ShowStatus, so each line follows whatever StatusTarget holds
// when it is produced, not when the module was built.
TDM_Datalogger::TDM_Datalogger(ventrix::errorlog::ErrorSink& rows) : Link(rows) {
    Link.setStatusOutput([](const QString& caption, const QString& line) { ShowStatus(caption, line); });
    TBL_Datalogging.setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
    TBL_Datalogging.setTableName(QString::fromLatin1(ventrix::schema::kTransducersTable));
    // When the schema declares no such table, the field definitions stay unset and ActivateTable
    // works without them.
    if (const platform::db::TableDef* def =
            ventrix::schema::declaredTable(QString::fromLatin1(ventrix::schema::kTransducersTable)))
        TBL_Datalogging.setFieldDefs(*def);
    // A table that cannot be opened is logged by ActivateTable and stays closed.
    qvnw::ActivateTable(TBL_Datalogging, QStringLiteral("Name"), QString(), QString(), {}, true, true);
}

// The link closes first, which drops DTR and writes any pending timeout rows; then the table; then
// the session the table was built on.
TDM_Datalogger::~TDM_Datalogger() {
    Link.close();
    TBL_Datalogging.Close();
    Session.close();
}

// Reads whichever row the table cursor stands on, so a FindKey (as in EngineFuelEnabled) or the
// chains walk decides which chain this returns.
ChainValues TDM_Datalogger::chain() {
    Table& t = TBL_Datalogging;
    ChainValues c;
    c.dataloggerCylMult = number(t, "DataloggerCylMult");
    c.amplifierCylMult = number(t, "AmplifierCylMult");
    c.cylSensorMult = number(t, "CylSensorMult");
    c.dataloggerFuelMult = number(t, "DataloggerFuelMult");
    c.amplifierFuelMult = number(t, "AmplifierFuelMult");
    c.fuelSensorMult = number(t, "FuelSensorMult");
    c.fuelSensorOffset = number(t, "FuelSensorOffset");
    c.fuelSensorType = t.FieldByName(QStringLiteral("FuelSensorType")).AsString();
    c.dataloggerScavMult[0] = number(t, "DataloggerScav1Mult");
    c.dataloggerScavMult[1] = number(t, "DataloggerScav2Mult");
    c.scavAirSensorMult = number(t, "ScavAirSensorMult");
    c.scavAirSensorOffset = number(t, "ScavAirSensorOffset");
    return c;
}

// ---- life ----

ventrix::dataloggerkit::DataloggerLife& life() {
    // Built and configured once, on the first call; create replaces any module already held.
    static ventrix::dataloggerkit::DataloggerLife instance({
        .unit = QString::fromLatin1(kPluginUnit),
        .makesMainCopy = true,
        .create = [](qvnw::TDM_QVNW*) { datalogger() = std::make_unique<TDM_Datalogger>(); },
        .free =
            [] {
                // The status window is closed while the module still exists; only then is the
                // module destroyed.
                closeStatusWindow();
                datalogger().reset();
            },
        .abortFlag = []() -> platform::os::AbortFlag* {
            // Null while no module exists, so users of the flag must allow for that.
            return datalogger() ? &datalogger()->Link.UserAbort : nullptr;
        },
    });
    return instance;
}

void createDatamodule(bool withMainDataModule) {
    life().create(withMainDataModule);
}

void freeDatamodule(bool withMainDataModule) {
    life().free(withMainDataModule);
}

void unloadPlugin() {
    life().unload();
}

TDM_Datalogger* DM_Datalogger() {
    return datalogger().get();
}

qvnw::TDM_QVNW* mainDataModule() {
    return life().mainDataModule();
}

// Output is dropped when there is no module, when the sensor test is the target but has no
// callback, and for any other StatusTarget value.
void ShowStatus(const QString& Caption, const QString& Line) {
    TDM_Datalogger* dl = DM_Datalogger();
    if (!dl)
        return;
    if (dl->StatusTarget == stStatusWindow) {
        if (TRt40Status* status = statusDisplay())
            status->ShowStatus(Caption, Line);
    } else if (dl->StatusTarget == stSensorTest && dl->sensorTestStatus) {
        dl->sensorTestStatus(Caption, Line);
    }
}

// ---- chain queries ----

QStringList configFiles() {
    // The config name is the table name up to its first dot, e.g. "Transducers.db" gives
    // "Transducers"; a name without a dot gives an empty list.
    const QString name = QString::fromLatin1(ventrix::schema::kTransducersTable);
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QStringList() : QStringList{name.left(dot)};
}

// Writes one entry per row from the first, stopping at the table's end or at
// kDataloggerChainCount; entries past the last row are left as they were. Leaves the table cursor
// moved.
void GetDataloggerChainsData(TDataloggerChainArray* chains) {
    TDM_Datalogger* dl = DM_Datalogger();
    if (!chains || !dl || !dl->TBL_Datalogging.Active())
        return;
    Table& t = dl->TBL_Datalogging;
    int n = 0;
    for (t.First(); !t.Eof() && n < kDataloggerChainCount; t.Next(), ++n) {
        (*chains)[n].Name = corvel::toShortString(t.FieldByName(QStringLiteral("Name")).AsString());
        (*chains)[n].FuelPossible = t.FieldByName(QStringLiteral("FuelSensorType")).AsString() != "N/A";
    }
}

// Both FindKey calls move their table cursors, so a later chain() reads this chain's row. Stroke
// must be exactly 2.
bool EngineFuelEnabled(const QString& Chain, const QString& EngineType) {
    TDM_Datalogger* dl = DM_Datalogger();
    qvnw::TDM_QVNW* dm = mainDataModule();
    if (!dl || !dm || !dl->TBL_Datalogging.Active())
        return false;
    if (!dl->TBL_Datalogging.FindKey({Chain}) || !dm->TBL_EngineTypes.FindKey({EngineType}))
        return false;
    return dl->TBL_Datalogging.FieldByName(QStringLiteral("FuelSensorType")).AsString() != "N/A" &&
           dm->TBL_EngineTypes.FieldByName(QStringLiteral("Stroke")).AsInteger() == 2;
}

void RunEngineSpecificSetup() {
    platform::ui::ShowMessage(
        QStringLiteral("No engine-specific setup available for this datalogger type.\rJust "
                       "enter the datalogger multiplexer number where the engine is "
                       "connected"));
}

} // namespace rt40
