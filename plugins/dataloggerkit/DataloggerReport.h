#pragma once
// How a datalogger plug-in's windows print their reports: straight to the current printer, without a
// preview, with the program's version on every page header.

#include "platform/report/ReportDefinition.h"

#include <QString>
#include <array>
#include <functional>

class QPrinter;

namespace ventrix::dataloggerkit {

// What heads every page of a datalogger report.
struct ReportHeading {
    QString heading; // "Ventrix - Measurement"
    QString vessel;
    QString engine;
    QString version; // FileVersion of the running program
};

// A report on A4 portrait with 12.7 mm margins whose page header shows the heading in bold, "Vessel: ",
// "Engine: " and "Version " lines and a rule below them; returns the width between the margins.
double beginReport(platform::report::ReportDefinition& report, const QString& title, const ReportHeading& h,
                   double lineMm, const QFont& font);
// Arial of the size, for the reports' text.
QFont reportFont(double pointSize, bool bold = false);

// Writes a band's labels a line at a time: text at x with a width, then the next line; the band grows to the
// lines written.
class ReportLines {
public:
    ReportLines(platform::report::Band& band, double lineMm, const QFont& font)
        : band_(band), lineMm_(lineMm), font_(font) {}
    void text(double x, double width, const QString& s, bool bold = false);
    void next(double lines = 1);
    double y() const { return y_; }

private:
    platform::report::Band& band_;
    double lineMm_;
    QFont font_;
    double y_ = 0;
};

// The head of the speed-pulse table of both sensor-test reports: "Rpm sensor" with its deviation limit, the
// six column headings at the left edges given (the seventh edge closes the last column), and a rule below.
void speedPulseHeadings(ReportLines& l, platform::report::Band& band, double captionMm, double tolerance,
                        const std::array<double, 7>& columns);

// What the oscillating simulator gave one channel of a sensor test.
struct SimulatorLevels {
    int highCount = 0;
    int lowCount = 0;
    int outsideCount = 0;
    double highMean = 0;
    double lowMean = 0;
};
// The oscillating-simulator table of both sensor-test reports: its title, the two channels ("(1) Cylinder
// pressure", "(2) Fuel pressure") with their column captions, then per level the count and mean of each
// channel ("Outside" a count only). channelGapMm lies between the two channels' column pairs.
void simulatorTable(ReportLines& l, double captionMm, double columnMm, double channelGapMm,
                    const std::array<SimulatorLevels, 2>& channels);

// Chooses where a report goes: by default the current (default) printer. Tests send it to a file.
using ReportPrinterSetup = std::function<void(QPrinter&)>;
void setReportPrinterSetup(ReportPrinterSetup setup);

// Prints the report on the current printer; without a printer the message "No printers installed in
// Windows" and nothing printed. A printer that fails is told as "The <what> could not be printed: " and
// the reason; false then.
bool printReport(platform::report::ReportDefinition report, const QString& what);

// FileVersion of the running program (the host of the plug-in).
QString programVersionOfHost();

// The page header of a plug-in's set-up report, as the system set-up report's pages look: the title in bold
// and the page label on the right, "Vessel: " and "Version " lines, the form number, a rule. The report is
// A4 portrait with 15 mm side margins; returns the width between them.
double beginSetupReport(platform::report::ReportDefinition& report, const QString& title,
                        const QString& shipName, const QString& version);
// Lays the set-up report out with its first page numbered FirstPageNo and prints it on printer
// PrinterIndex (or into the host's page capture).
void printSetupReport(platform::report::ReportDefinition& report, int PrinterIndex, int FirstPageNo);

} // namespace ventrix::dataloggerkit
