#pragma once
// The "&Print" of system set-up: the system set-up report followed by the datalogger plug-in's own set-up
// report, numbered on from the system report's last page. The caller posts what is pending first.

#include "platform/report/PageModel.h"

#include <QString>

#include <functional>

class QWidget;

namespace qvnw {

class TDM_QVNW;

// The plug-in's Datalogger_PrintSetupReport (printer index, first page number). A plug-in without a
// set-up report prints nothing and logs it; the system report stands alone then.
using DataloggerSetupReport = std::function<void(int printerIndex, int firstPageNo)>;

// The process's datalogger plug-in, through its binding.
DataloggerSetupReport boundDataloggerSetupReport();

// Both reports as one set of pages: the system report's, then whatever the plug-in printed. version is the
// program's FileVersion.
platform::report::PageModel systemSetupPrintPages(TDM_QVNW& dm, const QString& version,
                                                  const DataloggerSetupReport& datalogger);

// Writes both reports into a PDF file; needs no printer. Raises platform::report::ReportError when the
// file cannot be written.
void writeSystemSetupPdf(TDM_QVNW& dm, const QString& fileName,
                         const DataloggerSetupReport& datalogger = boundDataloggerSetupReport());

// Without a printer the message "No printers installed in Windows" and nothing else; otherwise both
// reports in the preview, whose "Print" prints them on the current printer. A report that cannot be
// printed is shown as a message.
void printSystemSetup(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
