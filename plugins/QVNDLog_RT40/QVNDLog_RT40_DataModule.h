#pragma once
// The plug-in's data module TDM_Datalogger: the chain table Transducers.db, the link to the datalogger and
// the run's state, from Datalogger_CreateDatamodule to Datalogger_FreeDatamodule (or the unload hook), with
// the plug-in's copy of the main data module when it was created with it.

#include "base/contracts/DataloggerContract.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Checks.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h"
#include "plugins/dataloggerkit/DataloggerLife.h"
#include "plugins/dataloggerkit/DataloggerRows.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qvnw {
class TDM_QVNW;
}

namespace rt40 {

inline constexpr char kPluginUnit[] = "QVNDLog_RT40";
// The units the rows of the preparation and of the run name.
inline constexpr char kPrepareUnit[] = "QVN_RT40";
inline constexpr char kRunUnit[] = "QVNW_RT40";

// Where the status output goes (the Mode of the preparation).
enum StatusTarget : uint8_t { stStatusWindow = 0, stSensorTest = 1 };

class TDM_Datalogger {
public:
    // DM_DataloggerCreate: an empty queue and Transducers.db opened (created when missing).
    explicit TDM_Datalogger(ventrix::errorlog::ErrorSink& rows = ventrix::dataloggerkit::rowWriter());
    ~TDM_Datalogger();
    TDM_Datalogger(const TDM_Datalogger&) = delete;
    TDM_Datalogger& operator=(const TDM_Datalogger&) = delete;

    // The values of the chain the table stands on.
    ChainValues chain();

    platform::db::Session Session{QStringLiteral("DataloggerSession")};
    platform::db::Table TBL_Datalogging{&Session};
    Rt40Link Link;
    uint8_t StatusTarget = stStatusWindow;
    double ManualScavAirPressure[2] = {0, 0};
    // The sensor test's window takes the status output and the words of each engine-speed test while it is
    // open.
    std::function<void(const QString& caption, const QString& line)> sensorTestStatus;
    std::function<void(const QStringList& words, double rpm)> sensorTestWords;
};

// ---- the plug-in's life ----
ventrix::dataloggerkit::DataloggerLife& life();
void createDatamodule(bool withMainDataModule);
void freeDatamodule(bool withMainDataModule);
void unloadPlugin();
TDM_Datalogger* DM_Datalogger();
qvnw::TDM_QVNW* mainDataModule();

// Datalogger_ShowStatus: to the status window, the sensor test or nowhere, by the status target.
void ShowStatus(const QString& Caption, const QString& Line);

// ---- chain queries ----
QStringList configFiles();
// One entry per Transducers.db row in key order, at most the array's ten.
void GetDataloggerChainsData(TDataloggerChainArray* chains);
// The chain has a fuel sensor and the engine type is two-stroke; false when either is missing.
bool EngineFuelEnabled(const QString& Chain, const QString& EngineType);
void RunEngineSpecificSetup();

} // namespace rt40
