#pragma once
// A print job on one of the installed printers, by its index in the printer list, as the plug-ins' set-up
// reports are asked to print. While a PageCapture is installed, jobs go into it instead: the host collects
// its own pages and a plug-in's into one report for a preview or a PDF.

#include "platform/report/PageModel.h"

namespace platform::report {

class PageCapture {
public:
    PageCapture();
    ~PageCapture();
    PageCapture(const PageCapture&) = delete;
    PageCapture& operator=(const PageCapture&) = delete;

    // Every job printed since the capture was installed, in order, each keeping its page numbers.
    PageModel& pages() { return pages_; }

private:
    PageModel pages_;
    PageCapture* previous_ = nullptr;
};

// Prints the pages on printer printerIndex of platform::os::Printers (an index outside the list: the
// default printer), or adds them to the installed capture. Raises ReportError when the printer cannot
// print.
void printOnPrinter(const PageModel& pages, int printerIndex);

} // namespace platform::report
