#pragma once
// TFRM_DataloggerSetupReport: the chain that Transducers.db stands on, on one A4 page, as system set-up
// prints it after its own report (Datalogger_PrintSetupReport).

#include "platform/report/ReportDefinition.h"

#include <QString>

namespace platform::db {
class Table;
}

namespace rt40 {

inline constexpr char kSetupReportTitle[] = "QVN Datalogger Setup Report";

// The report of the chain row the cursor stands on; version is the program's FileVersion.
platform::report::ReportDefinition setupReport(const platform::db::Table& chains, const QString& shipName,
                                               const QString& version);

// Datalogger_PrintSetupReport: the report on printer PrinterIndex, its first page numbered FirstPageNo.
// Without the data module or a chain nothing prints and a row says why.
void PrintSetupReport(int PrinterIndex, int FirstPageNo);

} // namespace rt40
