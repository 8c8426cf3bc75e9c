#pragma once
// The "Measure Log Report" of the status window: the log of a run on A4 pages, each with the vessel, the
// engine, the title and the program's version above it, on the report engine.

#include "platform/report/ReportDefinition.h"

#include <QString>
#include <QStringList>

namespace rt6000 {

inline constexpr char kMeasureLogReportTitle[] = "Measure Log Report";

struct MeasureLogReportData {
    QString vessel;
    QString engine;
    QString version; // FileVersion of the running program
    QStringList lines;
    // The sensor test prints its communication log the same way under words of its own.
    QString title = QString::fromLatin1(kMeasureLogReportTitle);
    QString heading = QStringLiteral("Ventrix - Measurement");
    QString caption = QStringLiteral("Measurement Log:");
};

// The report: A4 portrait, 12.7 mm margins; the page header on every page; the summary band "Measurement
// Log:" with the log lines in order, wrapped at the page's width and split across as many pages as they
// need. Printed even without log lines.
platform::report::ReportDefinition measureLogReport(const MeasureLogReportData& data);

// BTN_PrintLogClick: prints the report straight to the current printer (no preview); without a printer the
// message "No printers installed in Windows" and nothing printed (ventrix::dataloggerkit::printReport).
bool printMeasureLogReport(const MeasureLogReportData& data);

} // namespace rt6000
