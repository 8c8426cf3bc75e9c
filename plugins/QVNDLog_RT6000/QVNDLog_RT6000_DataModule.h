#pragma once
// The plug-in's data module TDM_Datalogger (unit QVNW_RT6000_Datamodule): the box tables, the link to the
// boxes, and the plug-in's state from Datalogger_CreateDatamodule to Datalogger_FreeDatamodule (or the
// unload hook), with the plug-in's copy of the main data module when it was created with it.

#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"
#include "plugins/dataloggerkit/DataloggerLife.h"
#include "plugins/dataloggerkit/DataloggerRows.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qvnw {
class TDM_QVNW;
}

namespace rt6000 {

inline constexpr char kPluginUnit[] = "QVNDLog_RT6000";
inline constexpr char kDataModuleUnit[] = "QVNW_RT6000_Datamodule";

class TDM_Datalogger {
public:
    // DM_DataloggerCreate: an empty packet queue, and the tables opened (created when missing) in order. The
    // link's rows go to rows; what it must tell the user is shown in a box.
    explicit TDM_Datalogger(ventrix::errorlog::ErrorSink& rows = ventrix::dataloggerkit::rowWriter());
    // DM_DataloggerDestroy: the link closed, the tables and the session closed.
    ~TDM_Datalogger();
    TDM_Datalogger(const TDM_Datalogger&) = delete;
    TDM_Datalogger& operator=(const TDM_Datalogger&) = delete;

    // The settings of the A-Boxes.DB row the table stands on.
    ABoxSettings currentABox() const;
    // Whether any portable datalogger has a fuel-pressure sensor ("N/A" means none).
    bool anyFuelSensor();

    platform::db::Session Session{QStringLiteral("DataloggerSession")};
    platform::db::Table TBL_ABoxes{&Session};
    platform::db::Table TBL_BBoxes{&Session};
    platform::db::Table TBL_CBoxes{&Session};
    platform::db::Table TBL_Sensors{&Session};
    platform::db::Table TBL_Units{&Session};
    platform::db::Table TBL_Counters{&Session};
    platform::db::Table TBL_Analog{&Session};
    platform::db::Table TBL_Meas{&Session};

    QVNW_RT6000_Communication Comm;
    double CylinderTemperature = 0;
};

// ---- the routines only the plug-in's copy of the main data module carries ----
// VarType of the variable's VarConfig.DB row; empty for an empty name or an unknown variable.
QString GetVarType(qvnw::TDM_QVNW& dm, const QString& VarName);
// Whether any EngineChannels.DB row of Source names an "On-Line" variable. The filter is switched off
// afterwards; its text stays.
bool SourceHasOnLineChannel(qvnw::TDM_QVNW& dm, const QString& Source);
// Minimum and maximum of the number texts, leaving out values more than 5 % from the mean of their window
// of three (the two before them, zeros at the start). An empty list gives 2147483647 and 0.
void GetMinMaxFiltered(const QStringList& List, double& Min, double& Max);

// ---- the plug-in's life (ventrix::dataloggerkit::DataloggerLife) ----
ventrix::dataloggerkit::DataloggerLife& life();
void createDatamodule(bool withMainDataModule);
void freeDatamodule(bool withMainDataModule);
// Closes the link and frees everything, whatever the host did before.
void unloadPlugin();
// The module while one exists, else null.
TDM_Datalogger* DM_Datalogger();
// The plug-in's copy of the main data module while one exists, else null.
qvnw::TDM_QVNW* mainDataModule();

// The base names of the plug-in's tables.
QStringList configFiles();
// RT6000: does nothing and gives true; refused (false and a row) without the main data module.
bool reset();
bool engineFuelEnabled();

} // namespace rt6000
