/*
 * Builds the printable sensor test report from a SensorTestReportData snapshot. The title band
 * gets the run summary, the column-header band gets the flywheel-angle headings, and a one-line
 * detail band is fed by a callback data source over the 31 rpm rows. Positions and widths are
 * millimetres, and every piece of text uses the kit's size-9 report font. sensorTestReport only
 * assembles the definition; printSensorTestReport builds one and hands it to the kit's printer.
 */
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestReport.h"

#include "platform/report/DataSource.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "plugins/dataloggerkit/DataloggerReport.h"

namespace rt40 {

namespace {

using namespace platform::report;

// Serves as the advance of each written line, the kit's line height and the height of the detail
// band, so one change moves all three together.
constexpr double kLineMm = 4.5;
constexpr double kCaptionMm = 42; // the captions' column
constexpr double kColumnMm = 30;  // one value column
constexpr int kCommentLines = 7;  // the longest comment has six
// Left edges of the flywheel-angle columns, and the right edge of the last.
constexpr std::array<double, 7> kRpmColumns = {0, 16, 40, 72, 110, 135, 160};

// Every caller passes bold as false or leaves it at its default, so only the kit's size-9 normal
// face is made here.
QFont reportFont(bool bold = false) {
    return ventrix::dataloggerkit::reportFont(9, bold);
}

// The mask follows the platform's FormatFloat: "###0.0" and "0.0" both print one decimal, for
// example 1234.56 becomes 1234.6.
QString fixed(const char* mask, double v) {
    return platform::rtl::FormatFloat(QString::fromLatin1(mask), v);
}

QString when(const QDateTime& t) {
    return platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy   hh:mm:ss"), t);
}

// The kit's line writer at this report's line height and font.
struct Lines : ventrix::dataloggerkit::ReportLines {
    explicit Lines(Band& band) : ReportLines(band, kLineMm, reportFont()) {}
};

// Lays the summary out row by row, calling next() after each row. The four channel columns start
// at kCaptionMm + c * kColumnMm, giving left edges of 42, 72, 102 and 132 mm.
void runSummary(Band& band, const SensorTestReportData& r) {
    const TSensorTestData& d = r.data;
    Lines l{band};
    l.text(0, kCaptionMm, QStringLiteral("Sensor test start:"));
    l.text(kCaptionMm, 60, when(r.startTime));
    l.text(110, 12, QStringLiteral("Rpm:"));
    l.text(122, 30, fixed("###0.0", d.FirstRpm));
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("Sensor test end:"));
    l.text(kCaptionMm, 60, when(r.lastTime));
    l.text(110, 12, QStringLiteral("Rpm:"));
    l.text(122, 30, fixed("###0.0", d.LastRpm));
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("Number of loggings:"));
    l.text(kCaptionMm, 60, QString::number(d.LogCount));
    l.text(110, 25, QStringLiteral("Average Rpm:"));
    l.text(135, 30, fixed("0.0", d.MeanRpm));
    l.next(1.5);

    l.text(0, 100, QStringLiteral("Analog channels"), true);
    l.next();
    const char* channels[] = {"(1) Cyl", "(2) Fuel", "(3) Scav 1", "(4) Scav 2"};
    for (int c = 0; c < 4; ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, QString::fromLatin1(channels[c]), true);
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("Mean"));
    for (int c = 0; c < 4; ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, fixed("0.0", d.channels[std::size_t(c)].Mean));
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("St. dev."));
    for (int c = 0; c < 4; ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, fixed("0.0", d.channels[std::size_t(c)].StdDev));
    l.next(1.5);

    // Only the first two channels, Cyl and Fuel, are given simulator counts and means. The brace
    // list copies them in the field order SimulatorLevels declares.
    std::array<ventrix::dataloggerkit::SimulatorLevels, 2> levels;
    for (std::size_t c = 0; c < levels.size(); ++c) {
        const ChannelRecord& ch = d.channels[c];
        levels[c] = {ch.HighCount, ch.LowCount, ch.OutsideCount, ch.HighMean, ch.LowMean};
    }
    ventrix::dataloggerkit::simulatorTable(l, kCaptionMm, kColumnMm, 6, levels);
    // Each channel's comment on lines of their own, across the page.
    const QString none = QStringLiteral("No oscillating simulator connected during this sensor test");
    // Each comment's caption is written once, on the same line as that comment's first text line.
    // Each text line then ends with next(), so a comment takes as many lines as it has parts.
    for (int c = 0; c < 2; ++c) {
        const QString& comment = d.channels[std::size_t(c)].Comment;
        // An empty comment prints the fixed no-simulator sentence; otherwise every newline starts
        // a new printed line.
        QStringList lines = comment.isEmpty() ? QStringList{none} : comment.split(u'\n');
        // A longer comment than any the test writes keeps its tail on the last line.
        while (lines.size() > kCommentLines)
            lines[kCommentLines - 1] += u' ' + lines.takeAt(kCommentLines);
        l.text(0, kCaptionMm, QStringLiteral("Comment (%1)").arg(c + 1));
        for (const QString& line : lines) {
            // The width is 150 - 42 + 30 = 138 mm, so the text runs from the captions' edge to 180
            // mm.
            l.text(kCaptionMm, 150 - kCaptionMm + 30, line);
            l.next();
        }
    }
    l.next(0.5);
}

// A ColumnHeader band repeats on every page, so the tolerance and angle headings head each page of
// rows.
void rpmHeadings(Band& band, double tolerance) {
    Lines l{band};
    ventrix::dataloggerkit::speedPulseHeadings(l, band, kCaptionMm, tolerance, kRpmColumns);
}

} // namespace

ReportDefinition sensorTestReport(const SensorTestReportData& data) {
    ReportDefinition report;
    ventrix::dataloggerkit::beginReport(
        report, QString::fromLatin1(kSensorTestReportTitle),
        {QStringLiteral("Ventrix - Sensor test"), data.vessel, data.engine, data.version}, kLineMm,
        reportFont());

    // The title band is added before the column header, and its height is passed as 0.
    runSummary(report.addBand(BandKind::Title, 0), data);
    rpmHeadings(report.addBand(BandKind::ColumnHeader, 0), data.tolerance);

    // One detail band, one line high, is printed once for every index the data source accepts.
    Band& detail = report.addBand(BandKind::Detail, kLineMm);
    const char* fields[] = {"Pos", "Expected", "Mean", "MeanDev", "TimesHigh", "TimesLow"};
    const char* masks[] = {"0", "0.00", "0.00", "0.00", "0", "0"};
    // Six fields use the seven edges in kRpmColumns: field i spans from edge i to edge i+1. For
    // example, Pos is at 0 with width 16 and Expected is at 16 with width 24.
    for (int i = 0; i < 6; ++i)
        detail.add(dataField(kRpmColumns[i], 0, kRpmColumns[i + 1] - kRpmColumns[i], kLineMm,
                             QString::fromLatin1(fields[i]), QString::fromLatin1(masks[i]), reportFont()));
    // The rows are copied into the capturing lambda, so the data source keeps its own values after
    // the caller's data is gone.
    const std::array<RpmRow, 31> rows = data.data.rpm;
    // The first callback limits the source to indices 0 to 30, one per flywheel angle; the second
    // returns one field of the row at that index.
    report.data = std::make_shared<CallbackSource>([](int index) { return index >= 0 && index < 31; },
                                                   [rows](int index, const QString& field) -> QVariant {
                                                       const RpmRow& r = rows[std::size_t(index)];
                                                       if (field == QLatin1String("Pos"))
                                                           return index + 1;
                                                       if (field == QLatin1String("Expected"))
                                                           return double(r.Expected);
                                                       if (field == QLatin1String("Mean"))
                                                           return double(r.Mean);
                                                       if (field == QLatin1String("MeanDev"))
                                                           return double(r.MeanDev);
                                                       if (field == QLatin1String("TimesHigh"))
                                                           return r.TimesHigh;
                                                       if (field == QLatin1String("TimesLow"))
                                                           return r.TimesLow;
                                                       // A field name not listed above yields an empty
                                                       // QVariant.
                                                       return {};
                                                   });
    return report;
}

bool printSensorTestReport(const SensorTestReportData& data) {
    // Returns whatever the kit's printReport reports for the freshly built definition.
    return ventrix::dataloggerkit::printReport(sensorTestReport(data), QStringLiteral("sensor test report"));
}

} // namespace rt40
