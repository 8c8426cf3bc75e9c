// The plug-in's data module, its copy of the main data module and the routines only that copy carries.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "base/schema/TableNames.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_StatusControl.h"

#include "base/schema/SchemaRegistry.h"
#include "common/CorvelConstants.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"
#include "shared/general/QVNW_General.h"

#include <cmath>

namespace rt6000 {

using platform::db::Table;

namespace {

// The plug-in's own module from Datalogger_CreateDatamodule to Datalogger_FreeDatamodule.
std::unique_ptr<TDM_Datalogger>& datalogger() {
    // Null until the create callback runs, and null again after free.
    static std::unique_ptr<TDM_Datalogger> module;
    return module;
}

} // namespace

// ---- TDM_Datalogger ----

TDM_Datalogger::TDM_Datalogger(ventrix::errorlog::ErrorSink& rows) : Comm(rows) {
    // Messages meant for the user are shown in a message box.
    Comm.setUserMessage([](const QString& text) { platform::ui::ShowMessage(text); });
    // One entry per table: the table, its name, its key fields (joined by ';' when compound), and
    // whether the schema registry declares its fields.
    struct Component {
        Table* table;
        const char* name;
        const char* primary;
        bool declared;
    };
    const Component components[] = {
        {&TBL_ABoxes, ventrix::schema::kABoxesTable, "NetworkID", true},
        {&TBL_BBoxes, ventrix::schema::kBBoxesTable, "SerialNo", true},
        {&TBL_CBoxes, ventrix::schema::kCBoxesTable, "SerialNo", true},
        {&TBL_Sensors, ventrix::schema::kSensorsTable, "Number", true},
        {&TBL_Units, ventrix::schema::kUnitsConfigTable, "UnitName", false},
        {&TBL_Counters, ventrix::schema::kCounterConfigTable, "SerialNo;Counter", true},
        {&TBL_Analog, ventrix::schema::kAnalogConfigTable, "SerialNo;Channel", true},
        {&TBL_Meas, ventrix::schema::kMeasDataTable, "MeasureKey;CylinderNo", false},
    };
    for (const Component& c : components) {
        // Every table uses the same data alias.
        c.table->setDatabaseName(QString::fromLatin1(ventrix::schema::kDataAlias));
        c.table->setTableName(QLatin1String(c.name));
        if (c.declared) {
            const platform::db::TableDef* def = ventrix::schema::declaredTable(QLatin1String(c.name));
            // A table missing from the registry simply keeps no field definitions.
            if (def)
                c.table->setFieldDefs(*def);
        }
    }
    // A table that cannot be opened is logged by ActivateTable and stays closed.
    for (const Component& c : components)
        qvnw::ActivateTable(*c.table, QLatin1String(c.primary), QString(), QString(), {}, true, true);
}

TDM_Datalogger::~TDM_Datalogger() {
    // Communication is closed before the tables, then the session after every table.
    if (Comm.isOpen())
        Comm.CloseCommunication();
    for (Table* table : {&TBL_ABoxes, &TBL_BBoxes, &TBL_CBoxes, &TBL_Sensors, &TBL_Units, &TBL_Counters,
                         &TBL_Analog, &TBL_Meas})
        table->Close();
    Session.close();
}

ABoxSettings TDM_Datalogger::currentABox() const {
    // FieldByName needs a non-const table. Every value comes from the row the cursor stands on.
    Table& t = const_cast<Table&>(TBL_ABoxes);
    ABoxSettings a;
    a.PCConnectionType = t.FieldByName(QStringLiteral("PCConnectionType")).AsString();
    a.SerialCOMPort = t.FieldByName(QStringLiteral("SerialCOMPort")).AsInteger();
    a.SerialBaudRate = t.FieldByName(QStringLiteral("SerialBaudRate")).AsInteger();
    a.SerialParity = t.FieldByName(QStringLiteral("SerialParity")).AsString();
    a.SerialDataBits = t.FieldByName(QStringLiteral("SerialDataBits")).AsInteger();
    a.SerialStopBits = t.FieldByName(QStringLiteral("SerialStopBits")).AsInteger();
    return a;
}

bool TDM_Datalogger::anyFuelSensor() {
    if (!TBL_CBoxes.Active())
        return false;
    // Moves TBL_CBoxes's cursor, which is left on the first row with a fuel sensor or at the end.
    // Any type other than "N/A", empty text included, counts as a sensor.
    for (TBL_CBoxes.First(); !TBL_CBoxes.Eof(); TBL_CBoxes.Next())
        if (TBL_CBoxes.FieldByName(QStringLiteral("FuelSensorType")).AsString() != QStringLiteral("N/A"))
            return true;
    return false;
}

// ---- routines of the copy of the main data module ----

QString GetVarType(qvnw::TDM_QVNW& dm, const QString& VarName) {
    // An empty name or a closed table gives an empty string.
    if (VarName.isEmpty() || !dm.TBL_VarConfig.Active())
        return QString();
    return dm.TBL_VarConfig.Lookup(QStringLiteral("VarName"), {VarName}, QStringLiteral("VarType"))
        .toString();
}

bool SourceHasOnLineChannel(qvnw::TDM_QVNW& dm, const QString& Source) {
    Table& channels = dm.TBL_EngineChannels;
    // Replaces any filter already set. Filtering is switched off again on both the normal and the
    // throwing path, but the filter text and the cursor position stay as the loop left them.
    channels.setFilter(QStringLiteral("Source = ") + platform::rtl::QuotedStr(Source));
    channels.setFiltered(true);
    bool found = false;
    try {
        for (channels.First(); !channels.Eof() && !found; channels.Next())
            found = GetVarType(dm, channels.FieldByName(QStringLiteral("Variable")).AsString()) ==
                    QLatin1String(corvel::kVarTypeOnLine);
    } catch (...) {
        channels.setFiltered(false);
        throw;
    }
    channels.setFiltered(false);
    return found;
}

void GetMinMaxFiltered(const QStringList& List, double& Min, double& Max) {
    // With no steady value, Min stays at 2147483647 and Max at 0. The window mean counts zeros for
    // the two missing earlier values, so a positive first entry is never steady: 100 gives a mean
    // of 33.3 and a deviation ratio of 2.
    Min = 2147483647.0;
    Max = 0;
    double prev1 = 0, prev2 = 0;
    for (const QString& entry : List) {
        const double v = platform::rtl::StrToFloat(entry);
        const double m = (prev2 + prev1 + v) / 3;
        // A value far from the mean of its window is a spike, never an extreme.
        const bool steady = m != 0 && std::fabs(v - m) / m < 0.05;
        if (v > Max && steady)
            Max = v;
        if (v < Min && steady)
            Min = v;
        prev2 = prev1;
        prev1 = v;
    }
}

// ---- the plug-in's life ----

ventrix::dataloggerkit::DataloggerLife& life() {
    // Built once, with the callbacks the kit calls on create, free and abort.
    static ventrix::dataloggerkit::DataloggerLife instance({
        .unit = QString::fromLatin1(kPluginUnit),
        .makesMainCopy = true,
        .create =
            [](qvnw::TDM_QVNW* mainCopy) {
                // Replaces any earlier module. MaxRetries changes only when there is a main copy
                // and it supplies a value.
                datalogger() = std::make_unique<TDM_Datalogger>();
                if (mainCopy)
                    if (const std::optional<int> retries =
                            ventrix::dataloggerkit::generalMaxRetries(*mainCopy))
                        datalogger()->Comm.MaxRetries = *retries;
            },
        .free =
            [] {
                // The status window goes before the module it reaches through DM_Datalogger.
                closeStatusWindow();
                datalogger().reset();
            },
        .abortFlag = []() -> platform::os::AbortFlag* {
            // Null while no module exists.
            return datalogger() ? &datalogger()->Comm.UserAbort : nullptr;
        },
    });
    return instance;
}

TDM_Datalogger* DM_Datalogger() {
    return datalogger().get();
}

qvnw::TDM_QVNW* mainDataModule() {
    return life().mainDataModule();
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

QStringList configFiles() {
    return {QStringLiteral("A-Boxes"), QStringLiteral("B-Boxes"),       QStringLiteral("C-Boxes"),
            QStringLiteral("Sensors"), QStringLiteral("CounterConfig"), QStringLiteral("AnalogConfig")};
}

// Returns whether the kit allows measuring now.
bool reset() {
    // Nothing to bring back: an aborted run ends at its next step, not here.
    return life().measuringAllowed("DataLogger_Reset");
}

// Without a module it logs a row and returns false, rather than reading C-Boxes.
bool engineFuelEnabled() {
    TDM_Datalogger* dm = DM_Datalogger();
    if (!dm) {
        life().row(
            "Datalogger_EngineFuelEnabled",
            QStringLiteral("The datalogger plug-in has no data module, so it cannot read C-Boxes.DB. Create "
                           "its data module first."),
            corvel::errLogOnly);
        return false;
    }
    return dm->anyFuelSensor();
}

} // namespace rt6000
