/*
 * Builds the trend-and-analysis report: a page header, a repeated column header with a matching
 * detail band sized by the number of grid rows, the chart on a summary page, and a footer with the
 * print time. TandAReportPages writes the grid into the report's table, collects the texts from
 * the data module and the trend model, then lays the definition out into pages.
 */
#include "app/reports/QVNW_Report_TandA.h"

#include "app/trend/TrendAnalysis.h"
#include "platform/db/RowReader.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/time/Clock.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using namespace platform::report;

namespace {

// Each page margin, in the same unit as the page width it is taken from.
constexpr double kMargin = 12.7;
// The report's screen units in millimetres, as the other reports lay them out (681 across 180 mm).
constexpr double kMmPerUnit = 180.0 / 681.0;
// The colour of the column headings.
const QColor kNavy(0, 0, 128);

// Adds vertical centring to whatever horizontal alignment is given.
Element aligned(Element e, Qt::Alignment alignment) {
    e.alignment = alignment | Qt::AlignVCenter;
    return e;
}

void addPageHeader(ReportDefinition& r, const TandAReportContent& c, double width) {
    // The band is 24 high, with lines at 14 and 22 separating the title rows from the engine line
    // and the header from the body.
    Band& band = r.addBand(BandKind::PageHeader, 24);
    band.add(label(0, 0, 60, 8, QStringLiteral("Ventrix"), arialFont(16, true)));
    band.add(label(0, 8, 80, 5, QStringLiteral("Version ") + c.version, arialFont()));
    band.add(aligned(label(width - 120, 0, 120, 6, c.shipName, arialFont(11, true)), Qt::AlignRight));
    band.add(shape(0, 14, width, 0, ShapeKind::HorizontalLine));
    band.add(label(0, 15, 120, 6, c.engineName, arialFont(10)));
    band.add(aligned(label(width - 120, 15, 120, 6, c.engineType, arialFont(10)), Qt::AlignRight));
    band.add(aligned(pageNumber(width / 2 - 20, 15, 40, 6, QStringLiteral("Page "), arialFont()),
                     Qt::AlignHCenter));
    band.add(shape(0, 22, width, 0, ShapeKind::HorizontalLine));
}

// The headings in the column header, each with its data field in the detail band below it.
void addColumns(ReportDefinition& r, const TandAReportContent& c) {
    // Worked example: 14 headings is more than 12, which gives 8 points, a gap of 2 (about 0.53)
    // and date and time columns of 55 (about 14.54), since one unit is 180/681, about 0.2643.
    const TandAFont f = tandAFont(int(c.headings.size()));
    const QFont font = arialFont(f.points);
    const double rowHeight = labelLineHeight(font) + 1;
    const double gap = f.gap * kMmPerUnit;
    const double headingTop = 40 * kMmPerUnit;
    // The headings start at 40 units, about 10.57, below the variable's label, and this band
    // repeats on every page.
    Band header(BandKind::GroupHeader, headingTop + rowHeight + 1);
    header.repeatOnEveryPage = true;
    header.add(shape(0, 0.5, r.page.pageSize().width() - 2 * kMargin, 0, ShapeKind::HorizontalLine));
    header.add(label(0, 2, 200, 6, c.variableLabel, arialFont(11, true)));
    Band detail(BandKind::Detail, rowHeight);
    double left = gap;
    for (int field = 0; field < c.headings.size(); ++field) {
        const double width =
            field < 2 ? f.fixedWidth * kMmPerUnit : labelTextWidth(font, c.headings[field]) + 1;
        Element heading =
            aligned(label(left, headingTop, width, rowHeight, c.headings[field], font), Qt::AlignHCenter);
        heading.colour = kNavy;
        header.add(heading);
        // The field names follow the heading index. Five headings give Date, Time, Value1, Value2
        // and Value3.
        const QString name = field == 0   ? QStringLiteral("Date")
                             : field == 1 ? QStringLiteral("Time")
                                          : QStringLiteral("Value%1").arg(field - 1);
        // Value1 is shown with one decimal, Value2 as a whole number, and every later column uses
        // the variable's own format.
        const QString mask = field < 2    ? QString()
                             : field == 2 ? QStringLiteral("0.0")
                             : field == 3 ? QStringLiteral("0")
                                          : c.variableFormat;
        detail.add(aligned(dataField(left, 0, width, rowHeight, name, mask, font), Qt::AlignHCenter));
        // Each column starts one gap after the previous one, and the first starts one gap in from
        // the left edge.
        left += width + gap;
    }
    r.bands.push_back(std::move(header));
    r.bands.push_back(std::move(detail));
}

void addChart(ReportDefinition& r, const TandAReportContent& c, double width) {
    // A copy, so the content's chart is left as it was.
    platform::chart::Chart chart = c.chart;
    int n = 0;
    for (platform::chart::Series& s : chart.series())
        s.name = QStringLiteral("QR%1").arg(n++) + s.name;
    chart.title.visible = true;
    chart.title.lines = QStringList{c.chartTitle};
    chart.legend.visible = true;
    chart.background = chart.plotBackground = Qt::white;
    chart.bottom().labelFont = chart.left().labelFont;
    // A page of its own, as wide as the band and half as high; it shrinks to the page when that is less.
    Band& summary = r.addBand(BandKind::Summary, 5);
    summary.startsNewPage = true;
    // The chart is half as high as it is wide; a band width of 270 gives a height of 135 and a
    // ratio of 0.5.
    const double height = std::round(width * 0.5);
    summary.add(chartElement(0, 5, width, chart, height / width));
    // A frame of the same size drawn over the chart's area.
    summary.add(shape(0, 5, width, height, ShapeKind::Rectangle));
}

} // namespace

TandAFont tandAFont(int gridRows) {
    // 19 or more rows give 6 points; 13 to 18 rows give 8; up to 12 rows give 10.
    if (gridRows > 18)
        return {6, 0, 45};
    if (gridRows > 12)
        return {8, 2, 55};
    return {10, 3, 65};
}

QString tandAChartTitle(int lastDrawingKind, const QString& displayedName) {
    switch (lastDrawingKind) {
    case 1:
        return QStringLiteral("Cylinder Pressure vs. Crank Angle");
    case 2:
        return QStringLiteral("Fuel Pressure vs. Crank Angle");
    case 4:
        return QStringLiteral("Cylinder Pressure vs. Cylinder Volume");
    default:
        // Every other kind, such as 0 or 3, uses the variable's displayed name.
        return displayedName;
    }
}

ReportDefinition tandAReport(const TandAReportContent& content, std::shared_ptr<DataSource> data) {
    ReportDefinition r;
    r.title = QStringLiteral("Report Trend And Analysis");
    r.page.orientation = QPageLayout::Landscape;
    r.page.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    // The printable width, which every band lays its elements out against.
    const double width = r.page.pageSize().width() - 2 * kMargin;
    addPageHeader(r, content, width);
    addColumns(r, content);
    addChart(r, content, width);
    Band& footer = r.addBand(BandKind::PageFooter, 7);
    // The footer is also printed on the last page, so the print time appears there.
    footer.printOnLastPage = true;
    footer.add(label(0, 1, 120, 5,
                     QStringLiteral("Printed: ") + platform::rtl::DateTimeToStr(platform::time::now()),
                     arialFont(8)));
    r.data = std::move(data);
    return r;
}

PageModel TandAReportPages(TDM_QVNW& dm, const TrendAnalysisModel& model, const QString& version) {
    const QList<QStringList> grid = model.gridColumns();
    // If the table cannot be made, a ReportError is thrown and nothing is laid out.
    if (!dm.CreateTandAReportTable(true, grid))
        throw ReportError(
            QStringLiteral("The table of the report, TempTableTandAReport.DB, could not be made in "
                           "the data folder (the error log says why). Check that the folder can "
                           "be written and print again."));
    TandAReportContent c;
    c.version = version;
    c.engineName = platform::db::row::blankIfAbsent::text(dm.TBL_Engines, "Name");
    c.engineType = platform::db::row::blankIfAbsent::text(dm.TBL_Engines, "EngineType");
    c.shipName = platform::db::row::blankIfAbsent::text(dm.TBL_General, "ShipName");
    c.variableLabel = model.variable().description;
    dm.GetVarFormat(model.variable().varName, c.variableFormat);
    // value(0) gives an empty list when the grid has no rows, and the report then has no columns.
    c.headings = grid.value(0);
    c.chart = model.chart();
    c.chartTitle = tandAChartTitle(model.lastDrawingKind(), model.variableLabel());
    // The detail band reads the table that was just rebuilt from this grid.
    ReportDefinition report = tandAReport(c, std::make_shared<TableSource>(dm.TBL_TempTableTandAReport));
    return layoutReport(report);
}

} // namespace qvnw
