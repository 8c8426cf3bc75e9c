/*
 * Sends a page model to a printer picked by index or, while a PageCapture is alive, into that
 * capture's page model instead. Captures form a stack through previous_: constructing one makes it
 * current, and destroying it restores the one before, so they must be destroyed in reverse order
 * of construction.
 */
#include "platform/report/PrintJob.h"

#include "platform/desktop/Printers.h"
#include "platform/report/ReportRender.h"

#include <QPrinter>

namespace platform::report {

namespace {

// Process-wide: the plug-ins print through this same library instance.
PageCapture* installedCapture = nullptr;

} // namespace

PageCapture::PageCapture() : previous_(installedCapture) {
    installedCapture = this;
}

PageCapture::~PageCapture() {
    installedCapture = previous_;
}

void printOnPrinter(const PageModel& pages, int printerIndex) {
    // Captured pages are appended after earlier jobs' pages, and the title is taken from the first
    // job that brings a non-empty one.
    if (installedCapture) {
        for (const Page& page : pages.pages)
            installedCapture->pages().pages.push_back(page);
        if (installedCapture->pages().title.isEmpty())
            installedCapture->pages().title = pages.title;
        return;
    }
    const QStringList names = platform::os::Printers::printerNames();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(pages.title);
    // An index of -1, or 5 with three printers, falls back to the current printer.
    printer.setPrinterName(printerIndex >= 0 && printerIndex < names.size()
                               ? names[printerIndex]
                               : platform::os::Printers::currentPrinter());
    printPages(pages, printer);
}

} // namespace platform::report
