#pragma once
// TFRM_DataloggerSetupReport: the whole installation of the second-generation datalogger (communication
// boxes, engine boxes with their channels, portable dataloggers, the engine channels of every engine), as
// system set-up prints it after its own pages (Datalogger_PrintSetupReport).

#include "platform/report/ReportDefinition.h"

#include <QString>

namespace qvnw {
class TDM_QVNW;
}

namespace rt6000 {

class TDM_Datalogger;

inline constexpr char kSetupReportTitle[] = "Ventrix - QVN6000 datalogger setup";

// The report over every row of the box tables and of EngineChannels.DB. The filters that the set-up leaves
// on the channel tables are switched off first and stay off.
platform::report::ReportDefinition setupReport(TDM_Datalogger& dl, qvnw::TDM_QVNW& dm,
                                               const QString& version);

// Datalogger_PrintSetupReport: the report on printer PrinterIndex, its first page numbered FirstPageNo.
// Without the data modules nothing prints and a row says why.
void PrintSetupReport(int PrinterIndex, int FirstPageNo);

} // namespace rt6000
