/*
 * Builds the sensor test's printed reports from plain snapshots. sensorTestReportData and
 * chartReportData copy what they need from the test and the engine's row in TBL_Engines, so a
 * report no longer depends on the running test. sensorTestReport stacks the title band (run
 * summary, analog means, simulator table and comments), the speed-pulse column headings, one
 * detail row per pulse from detailLines and a closing line. chartReport puts one chart on a
 * landscape Letter page under a page header. The print functions hand a definition to the kit's
 * printReport, and exportChartReport writes a PDF.
 */
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestReport.h"

#include "platform/db/RowReader.h"
#include "platform/report/DataSource.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_RunSupport.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "plugins/dataloggerkit/DataloggerTables.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace rt6000 {

namespace db = platform::db;

using namespace platform::report;

namespace {

// Report measures in millimetres: line height, caption width and analog column width.
constexpr double kLineMm = 4.5;
constexpr double kCaptionMm = 45;
constexpr double kColumnMm = 27;
// Left edges of the detail columns, and the right edge of the last.
constexpr std::array<double, 7> kDetailColumns = {0, 16, 42, 76, 116, 142, 168};

QFont font(bool bold = false) {
    return ventrix::dataloggerkit::reportFont(9, bold);
}

QString fixed(const char* pattern, double v) {
    return platform::rtl::FormatFloat(QString::fromLatin1(pattern), v);
}

// The kit's line writer at this report's line height and font.
struct Lines : ventrix::dataloggerkit::ReportLines {
    explicit Lines(Band& band) : ReportLines(band, kLineMm, font()) {}
};

// Three caption/value rows, each with a speed at the right, then the datalogger's program version.
// Captions start at 0 mm, values at 45, speed captions at 110 and speeds at 135.
void runSummary(Lines& l, const SensorTestReportData& d) {
    const struct {
        const char* caption;
        QString value;
        const char* speedCaption;
        QString speed;
    } rows[] = {
        {"Sensor test start:", reportTime(d.startTime), "Rpm:", reportSpeed(d, d.speed.FirstRpm)},
        {"Sensor test end:", reportTime(d.endTime), "Rpm:", reportSpeed(d, d.speed.LastRpm)},
        {"Number of loggings:", QString::number(d.logCount),
         "Average Rpm:", reportSpeed(d, d.speed.MeanRpm, "0.0")},
    };
    for (const auto& r : rows) {
        l.text(0, kCaptionMm, QString::fromLatin1(r.caption));
        l.text(kCaptionMm, 60, r.value);
        l.text(110, 25, QString::fromLatin1(r.speedCaption));
        l.text(135, 30, r.speed);
        l.next();
    }
    l.text(0, kCaptionMm, QStringLiteral("Datalogger prog. version:"));
    l.text(kCaptionMm, 60, d.programVersion);
    l.next(1.5);
}

void analogSection(Lines& l, const SensorTestReportData& d) {
    l.text(0, 100, QStringLiteral("Analog channels"), true);
    l.next();
    const QList<AnalogColumn> columns = analogColumns(d);
    for (int c = 0; c < columns.size(); ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, columns[c].caption, true);
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("Mean"));
    for (int c = 0; c < columns.size(); ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, columns[c].mean);
    l.next();
    l.text(0, kCaptionMm, QStringLiteral("St. dev."));
    for (int c = 0; c < columns.size(); ++c)
        l.text(kCaptionMm + c * kColumnMm, kColumnMm, columns[c].stdDev);
    l.next(1.5);
}

// Channels 0 and 1 (cylinder and fuel pressure) are the simulator's channels. commentLines never
// returns an empty list, so each channel prints at least one line, with its caption on the first.
void simulatorSection(Lines& l, const SensorTestReportData& d) {
    std::array<ventrix::dataloggerkit::SimulatorLevels, 2> levels;
    for (std::size_t c = 0; c < levels.size(); ++c) {
        const SensorChannel& ch = d.portable[c];
        levels[c] = {ch.HighCount, ch.LowCount, ch.OutsideCount, ch.HighMean, ch.LowMean};
    }
    ventrix::dataloggerkit::simulatorTable(l, kCaptionMm, kColumnMm, 10, levels);
    // Each channel's comment a line at a time, across the page.
    for (int c = 0; c < 2; ++c) {
        l.text(0, kCaptionMm, QStringLiteral("Comment (%1)").arg(c + 1));
        for (const QString& line : commentLines(d.portable[size_t(c)].Comment)) {
            // Comments run from the caption column to the detail columns' right edge: 168 - 45 =
            // 123 mm.
            l.text(kCaptionMm, kDetailColumns[6] - kCaptionMm, line);
            l.next();
        }
    }
    l.next(0.5);
}

void rpmHeadings(Band& band, double tolerance) {
    Lines l{band};
    ventrix::dataloggerkit::speedPulseHeadings(l, band, kCaptionMm, tolerance, kDetailColumns);
}

} // namespace

// ---- the content model ----

QString reportTime(const QDateTime& time) {
    // A time never set prints as blank, for instance an end time in a run with no accepted speed
    // logging.
    if (!time.isValid())
        return {};
    return platform::rtl::FormatDateTime(QStringLiteral("dd-mmm-yyyy   hh:nn:ss"), time);
}

QString reportSpeed(const SensorTestReportData& data, double rpm, const char* pattern) {
    // Decided on whether any speed logging was kept, not on the value: with no entries every speed
    // prints "N/A", even a mean of 0.
    return data.speed.entries.empty() ? QStringLiteral("N/A") : fixed(pattern, rpm);
}

QStringList commentLines(const QString& comment) {
    if (comment.isEmpty())
        return {QStringLiteral("No oscillating simulator connected during this sensor test")};
    // Empty lines are dropped, so a comment ending in a line feed adds no blank row.
    return comment.split(u'\n', Qt::SkipEmptyParts);
}

QList<AnalogColumn> analogColumns(const SensorTestReportData& data) {
    // Each caption over its own channel: C0, C1 and the supply tests C3, C5 and C6.
    const struct {
        const char* caption;
        int record;
    } columns[] = {{"(0) Cyl", 0}, {"(0) Fuel", 1}, {"(3) 24V", 3}, {"(5) 5V", 4}, {"(5) -5V", 5}};
    QList<AnalogColumn> out;
    for (const auto& c : columns) {
        // A channel that never got to its statistics has no mean to print: 0.0 would read as a dead supply.
        const SensorChannel& ch = data.portable[size_t(c.record)];
        const auto shown = [&](float v) {
            // Statistics start with a channel's sixth value, so a run of five or fewer readings
            // prints "-" for both mean and deviation.
            return ch.hasStatistics() ? fixed("0.0", v) : QStringLiteral("-");
        };
        out.append({QString::fromLatin1(c.caption), shown(ch.Mean), shown(ch.StdDev)});
    }
    return out;
}

QList<QStringList> detailLines(const SensorTestReportData& data) {
    QList<QStringList> lines;
    // One row per pulse plus one for the index pulse, never fewer than zero. With 4 pulses and 3
    // entries, rows 1 to 3 carry values and rows 4 and 5 show dashes.
    const int count = std::max(data.pulses + 1, 0);
    for (int n = 1; n <= count; ++n) {
        const size_t j = size_t(n - 1);
        if (j >= data.speed.entries.size()) {
            lines << QStringList{QString::number(n), "-", "-", "-", "-", "-"};
            continue;
        }
        const TRpmTestEntry& e = data.speed.entries[j];
        lines << QStringList{QString::number(n),           fixed("0.00", e.Nominal),
                             fixed("0.00", e.Mean),        fixed("0.00", e.MeanDev),
                             QString::number(e.TimesHigh), QString::number(e.TimesLow)};
    }
    return lines;
}

// ---- the reports ----

ReportDefinition sensorTestReport(const SensorTestReportData& data) {
    ReportDefinition report;
    ventrix::dataloggerkit::beginReport(
        report, QString::fromLatin1(kSensorTestReportTitle),
        {QStringLiteral("Ventrix - Sensor test"), data.vessel, data.engine, data.version}, kLineMm, font());
    Band& title = report.addBand(BandKind::Title, 0);
    Lines l{title};
    runSummary(l, data);
    analogSection(l, data);
    simulatorSection(l, data);
    rpmHeadings(report.addBand(BandKind::ColumnHeader, 0), data.tolerance);

    Band& detail = report.addBand(BandKind::Detail, kLineMm);
    // The fields are named "0" to "5", which the source below turns back into indices into each
    // line.
    for (int i = 0; i < 6; ++i)
        detail.add(dataField(kDetailColumns[i], 0, kDetailColumns[i + 1] - kDetailColumns[i], kLineMm,
                             QString::number(i), QString(), font()));
    const QList<QStringList> lines = detailLines(data);
    // The callbacks hold the count and a copy of the lines, so the report does not depend on data
    // once it is built.
    report.data = std::make_shared<CallbackSource>(
        [count = lines.size()](int index) { return index >= 0 && index < count; },
        [lines](int index, const QString& field) -> QVariant { return lines[index].value(field.toInt()); });
    report.addBand(BandKind::Summary, 2).add(shape(0, 1, kDetailColumns[6], 0, ShapeKind::HorizontalLine));
    return report;
}

ReportDefinition chartReport(const ChartReportData& data) {
    ReportDefinition report;
    report.title = QString::fromLatin1(kChartReportTitle);
    report.page.size = QPageSize::Letter;
    report.page.orientation = QPageLayout::Landscape;
    report.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // Printable width: the page width less the left and right margins.
    const double width = report.page.pageSize().width() - 2 * 12.7;
    Band& header = report.addBand(BandKind::PageHeader, 3 * kLineMm + 3);
    // Printed on the first page as well, so the chart page always carries the vessel and engine.
    header.printOnFirstPage = true;
    header.add(
        label(0, 0, 60, kLineMm, QStringLiteral("Ventrix"), ventrix::dataloggerkit::reportFont(12, true)));
    header.add(label(0, kLineMm, 80, kLineMm, QStringLiteral("Version ") + data.version, font()));
    header.add(label(0, 2 * kLineMm, 80, kLineMm,
                     data.printed.isValid() ? reportTime(data.printed) : QString(), font()));
    header.add(label(90, 0, 100, kLineMm, data.engine + QStringLiteral("  ") + data.engineType, font(true)));
    header.add(label(90, kLineMm, 100, kLineMm, data.vessel, font()));
    Element page = pageNumber(width - 40, 0, 40, kLineMm, QStringLiteral("Page "), font());
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    header.add(page);
    header.add(shape(0, 3 * kLineMm + 1, width, 0, ShapeKind::HorizontalLine));

    Band& detail = report.addBand(BandKind::Detail, kLineMm + 2);
    detail.add(label(0, 1, 40, kLineMm, QStringLiteral("RPM Potmeter value: "), font()));
    detail.add(label(40, 1, 20, kLineMm, QString::number(data.potmeter), font(true)));
    detail.add(label(70, 1, 65, kLineMm, QStringLiteral("Number of pulses pr. revolution: "), font()));
    detail.add(label(135, 1, 20, kLineMm, QString::number(data.pulses), font(true)));
    report.addBand(BandKind::Summary, 0).add(chartElement(0, 0, width, data.chart, 0.6));
    return report;
}

// ---- from the test ----

SensorTestReportData sensorTestReportData(const TRt6000SensorTest& test) {
    // pulses, and on the chart page type, potmeter and pulses, come from the engine's TBL_Engines
    // row found by name. Without a data module or that row they keep their defaults.
    SensorTestReportData r;
    qvnw::TDM_QVNW* dm = mainDataModule();
    r.vessel = ventrix::dataloggerkit::shipName(dm);
    r.engine = test.engineName();
    r.version = ventrix::dataloggerkit::programVersionOfHost();
    r.programVersion = test.programVersion();
    r.startTime = test.TestStartTime;
    r.endTime = test.TestEndTime;
    r.logCount = test.readLoggings();
    r.portable = test.portableChannels();
    r.tolerance = test.tolerance();
    r.speed = test.speedTest();
    if (dm && dm->TBL_Engines.Locate(QStringLiteral("Name"), QVariant(test.engineName())))
        r.pulses = db::row::integer(dm->TBL_Engines, "RpmPulsesPerRev");
    return r;
}

ChartReportData chartReportData(const TRt6000SensorTest& test) {
    ChartReportData r;
    qvnw::TDM_QVNW* dm = mainDataModule();
    r.vessel = ventrix::dataloggerkit::shipName(dm);
    r.engine = test.engineName();
    r.version = ventrix::dataloggerkit::programVersionOfHost();
    r.printed = platform::time::now();
    if (dm && dm->TBL_Engines.Locate(QStringLiteral("Name"), QVariant(test.engineName()))) {
        r.engineType = db::row::text(dm->TBL_Engines, "EngineType");
        r.potmeter = db::row::integer(dm->TBL_Engines, "RpmPotMeter");
        r.pulses = db::row::integer(dm->TBL_Engines, "RpmPulsesPerRev");
    }
    // The oscilloscope test prints its chart; any other selected test prints the cylinder and fuel
    // chart.
    const bool osc = test.selectedTest() == TRt6000SensorTest::OscilloscopeTest;
    r.chart = reportCopy(osc ? test.oscilloscopeChart() : test.cylinderChart(),
                         osc ? QStringLiteral("RPM Pulses") : QStringLiteral("Cylinder and Fuel Signal"));
    return r;
}

// ---- printing ----

bool printSensorTestReport(const SensorTestReportData& data) {
    return ventrix::dataloggerkit::printReport(sensorTestReport(data), QStringLiteral("sensor test report"));
}

bool printChartReport(const ChartReportData& data) {
    return ventrix::dataloggerkit::printReport(chartReport(data), QStringLiteral("sensor test chart report"));
}

bool printCommunicationLog(const TRt6000SensorTest& test) {
    MeasureLogReportData data;
    data.title = QStringLiteral("Sensor Test Communication");
    data.heading = QStringLiteral("Ventrix - Sensor test");
    data.caption = QStringLiteral("Communication:");
    data.vessel = ventrix::dataloggerkit::shipName(mainDataModule());
    data.engine = test.engineName();
    data.version = ventrix::dataloggerkit::programVersionOfHost();
    data.lines = test.communication();
    return ventrix::dataloggerkit::printReport(measureLogReport(data), QStringLiteral("communication log"));
}

// Only a ReportError is shown and turned into false; any other exception reaches the caller.
bool exportChartReport(const ChartReportData& data, const QString& fileName) {
    try {
        ReportDefinition report = chartReport(data);
        writePdf(layoutReport(report), fileName);
        return true;
    } catch (const ReportError& e) {
        platform::ui::ShowMessage(e.message());
    }
    return false;
}

} // namespace rt6000
