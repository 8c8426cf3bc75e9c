#pragma once
// Lays band reports out into pages (PageModel.h), headless: the same pages go to the preview, a printer or
// a PDF.
//
// A band that does not fit on the rest of a page goes to the next page. A band with one memo or rich text
// splits instead: what fits stays, the rest of the text runs on at the top of the next pages, line by line,
// never cutting a line. A chart with an aspect that would not fit on an empty page is made smaller, keeping
// its aspect. A band taller than an empty page is placed anyway and cut at the page's bottom.

#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <vector>

namespace platform::report {

// The report's pages, numbered from firstPage (an offset where another report printed pages before).
// Always at least one page. Runs the report's beforePrint first.
PageModel layoutReport(ReportDefinition& report, int firstPage = 1);

// The height of one line of a label in this font, in millimetres: where a caller stacks lines itself.
double labelLineHeight(const QFont& font);
// The width of a line of a label in this font, in millimetres, as the layout measures it.
double labelTextWidth(const QFont& font, const QString& line);

// Several reports one after the other, each on pages of its own, with the page numbers running on.
PageModel layoutComposite(const QString& title, std::vector<ReportDefinition>& reports, int firstPage = 1);

} // namespace platform::report
