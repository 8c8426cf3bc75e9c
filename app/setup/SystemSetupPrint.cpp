/*
 * Builds the system set-up report and the datalogger plug-in's set-up report as one page set, then
 * sends it to a PDF file or to a preview. systemSetupPrintPages does the work: it reads the data
 * module into report pages, prints them on the current printer index while a PageCapture collects
 * the output, lets the plug-in print its own report numbered on from there, and returns the
 * captured pages under the system report's title.
 */
#include "app/setup/SystemSetupPrint.h"

#include "app/setup/report/SystemSetupReport.h"
#include "base/versioninfo/VersionInfo.h"
#include "platform/desktop/Printers.h"
#include "platform/report/PrintJob.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "shared/general/QVNW_General.h"

#include <QCoreApplication>

namespace qvnw {

namespace {

// The current printer's place in the printer list the plug-in is given.
int currentPrinterIndex() {
    // indexOf gives -1 when the current printer is not in the list; max turns that into 0, the
    // first printer.
    const int index =
        int(platform::os::Printers::printerNames().indexOf(platform::os::Printers::currentPrinter()));
    return std::max(index, 0);
}

QString programVersion() {
    TVersionInfo info;
    GetVersionInfo(QCoreApplication::applicationFilePath(), info);
    return info.FileVersion;
}

} // namespace

// The interface is looked up at each call, so the report comes from whichever plug-in is loaded
// when printing runs, not when this was bound.
DataloggerSetupReport boundDataloggerSetupReport() {
    return [](int printerIndex, int firstPageNo) {
        dataloggerInterface().entryPoints().Datalogger_PrintSetupReport(printerIndex, firstPageNo);
    };
}

platform::report::PageModel systemSetupPrintPages(TDM_QVNW& dm, const QString& version,
                                                  const DataloggerSetupReport& datalogger) {
    const QString printed =
        platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy hh:nn"), platform::time::now());
    const platform::report::PageModel own = systemSetupPages(readSystemSetup(dm, version, printed));
    platform::report::PageCapture capture;
    const int printer = currentPrinterIndex();
    platform::report::printOnPrinter(own, printer);
    // Example: a system report of 3 pages makes the plug-in start at page 4; an empty function
    // leaves the system report alone.
    if (datalogger)
        datalogger(printer, int(own.pages.size()) + 1);
    capture.pages().title = own.title;
    return std::move(capture.pages());
}

void writeSystemSetupPdf(TDM_QVNW& dm, const QString& fileName, const DataloggerSetupReport& datalogger) {
    platform::report::writePdf(systemSetupPrintPages(dm, programVersion(), datalogger), fileName);
}

void printSystemSetup(TDM_QVNW& dm, QWidget* parent) {
    if (!PrintersInstalled()) {
        platform::ui::ShowMessage(QStringLiteral("No printers installed in Windows"));
        return;
    }
    const platform::report::PageModel pages =
        systemSetupPrintPages(dm, programVersion(), boundDataloggerSetupReport());
    platform::report::ReportPreview preview(pages, {}, parent);
    platform::ui::execModal(preview);
}

} // namespace qvnw
