/*
 * Builds the log report of a run as a report definition and prints it. The kit's beginReport sets
 * up the page with the title and four heading lines and returns the usable width. A single summary
 * band then holds the bold caption and, when there are lines, one memo of them joined by newlines.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"

#include "plugins/dataloggerkit/DataloggerReport.h"

namespace rt6000 {

namespace {

constexpr double kLineMm = 5.0;

QFont reportFont(bool bold = false) {
    return ventrix::dataloggerkit::reportFont(10, bold);
}

} // namespace

platform::report::ReportDefinition measureLogReport(const MeasureLogReportData& data) {
    using namespace platform::report;
    ReportDefinition report;
    const double width = ventrix::dataloggerkit::beginReport(
        report, data.title, {data.heading, data.vessel, data.engine, data.version}, kLineMm, reportFont());

    Band& summary = report.addBand(BandKind::Summary, kLineMm);
    summary.add(label(0, 0, width, kLineMm, data.caption, reportFont(true)));
    // With no lines, the band holds only the caption; the memo starts one line height below it.
    if (!data.lines.isEmpty())
        summary.add(memo(0, kLineMm, width, data.lines.join(u'\n'), reportFont()));
    return report;
}

bool printMeasureLogReport(const MeasureLogReportData& data) {
    return ventrix::dataloggerkit::printReport(measureLogReport(data), QStringLiteral("measurement log"));
}

} // namespace rt6000
