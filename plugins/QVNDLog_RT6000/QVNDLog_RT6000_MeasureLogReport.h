#pragma once
// The "Measure Log Report" of the status window: the log of a run on A4 pages, each with the vessel, the
// engine, the title and the program's version above it. Laid out into pages of text lines (tested as such)
// and drawn onto a printer.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPrinter;

namespace rt6000 {

inline constexpr char kMeasureLogReportTitle[] = "Measure Log Report";

struct MeasureLogReportData {
    QString vessel;
    QString engine;
    QString version; // FileVersion of the running program
    QStringList lines;
};

// One page: the header lines, then the body lines that fit.
struct MeasureLogPage {
    QStringList header;
    QStringList body;
};

// The pages for linesPerPage body lines a page; the first page's body begins with "Measurement Log:". A
// report without log lines still has its page.
QList<MeasureLogPage> layoutMeasureLogReport(const MeasureLogReportData& data, int linesPerPage);

// Draws the report onto the device: A4 portrait, 12.7 mm margins.
void renderMeasureLogReport(const MeasureLogReportData& data, QPagedPaintDevice& device);

// Chooses where a report goes: by default the current (default) printer. Tests send it to a file.
using ReportPrinterSetup = std::function<void(QPrinter&)>;
void setReportPrinterSetup(ReportPrinterSetup setup);

// BTN_PrintLogClick: prints the report straight to the current printer (no preview); without a printer the
// message "No printers installed in Windows" and nothing printed.
void printMeasureLogReport(const MeasureLogReportData& data);

} // namespace rt6000
