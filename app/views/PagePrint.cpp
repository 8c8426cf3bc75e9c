/*
 * Works out what the tool window's Print produces for each page and lays out the two kinds of page
 * it can print. pagePrintPlan maps the page shown to a print kind and a job title. diagramHeaderOf
 * gathers the ship, the engine and the open data set's date and time, and diagramHeader formats
 * them into two lines. diagramPage and richTextPages each build a ReportDefinition with a single
 * detail band and hand it to layoutReport, which returns the page model.
 */
#include "app/views/PagePrint.h"

#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/report/ReportLayout.h"
#include "platform/rtl/DateTimeText.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::row::text;

namespace {

// The same margin goes on all four sides, so it is subtracted twice from the page width and
// height.
constexpr double kMarginMm = 10.0;

// The label starts at x 0 and spans the full printable width, so horizontal centring puts the text
// in the middle of the page.
platform::report::Element centredLabel(double top, double width, double height, const QString& text,
                                       const QFont& font) {
    platform::report::Element e = platform::report::label(0, top, width, height, text, font);
    e.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    return e;
}

} // namespace

const QString kNoPrintersText = QStringLiteral("No printers installed in Windows");
const QString kNumericPrintText =
    QStringLiteral("This feature is not yet implemented.\rUse the print report button, and create a new "
                   "report containing\rnumeric result only.");
const QString kNoTrendToPrintText = QStringLiteral(
    "There is no trend and analysis to print. Choose its data sets with \"Trend and Analysis\" first.");

// Any page without its own case, including TDC adjustment, RPM angles and Unchanged, gets the
// default plan: kind Nothing with an empty job title.
PagePrintPlan pagePrintPlan(ToolPage page) {
    using K = PagePrintKind;
    switch (page) {
    case ToolPage::Numeric:
        return {K::NumericMessage, {}};
    case ToolPage::Analysis:
        return {K::RichText, QStringLiteral("Data Analysis")};
    case ToolPage::Comments:
        return {K::RichText, QStringLiteral("Comments")};
    case ToolPage::Balance:
        return {K::Diagram, QStringLiteral("QVN - Balance diagram")};
    case ToolPage::Chart:
        return {K::Diagram, QStringLiteral("QVN - Pressure diagram")};
    case ToolPage::TrendAndAnalysis:
        return {K::TrendReport, QStringLiteral("Report Trend And Analysis")};
    case ToolPage::TDCAdjust:
    case ToolPage::RPMAngles:
    case ToolPage::Unchanged:
        break;
    }
    return {};
}

DiagramHeader diagramHeader(const QString& shipName, const QString& engineName, const QDate& measureDate,
                            const QTime& measureTime) {
    using platform::rtl::FormatDateTime;
    // The date is written as day, full month name and year, and the time as hours and minutes.
    return {shipName + QStringLiteral("  -  ") + engineName,
            QStringLiteral("Measured: ") + FormatDateTime(QStringLiteral("dd mmmm yyyy"), measureDate) +
                QStringLiteral("  ") + FormatDateTime(QStringLiteral("hh:nn"), measureTime)};
}

DiagramHeader diagramHeaderOf(TDM_QVNW& dm) {
    // The date and time fields are read only while MeanData has an active, non-empty row;
    // otherwise a null QDate and QTime are passed on.
    const bool open = dm.TBL_Mean.Active() && !dm.TBL_Mean.IsEmpty();
    return diagramHeader(
        text(dm.TBL_General, QStringLiteral("ShipName")), text(dm.TBL_Engines, QStringLiteral("Name")),
        open ? dm.TBL_Mean.FieldByName(QStringLiteral("MeasureDate")).AsDateTime().date() : QDate(),
        open ? dm.TBL_Mean.FieldByName(QStringLiteral("MeasureTime")).AsDateTime().time() : QTime());
}

platform::report::PageModel diagramPage(const QString& jobTitle, const DiagramHeader& header,
                                        const platform::chart::Chart& chart) {
    using namespace platform::report;
    ReportDefinition report;
    report.title = jobTitle;
    report.page.orientation = QPageLayout::Landscape;
    report.page.margins = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    // For a 297 by 210 mm landscape page the printable area is 277 by 190 mm.
    const QSizeF page = report.page.pageSize();
    const double width = page.width() - 2 * kMarginMm;
    const double height = page.height() - 2 * kMarginMm;
    const QFont font = arialFont(12);
    const double line = labelLineHeight(font);
    // The chart starts under the second line, so the header stays readable; a millimetre to spare keeps
    // the band on its page.
    const double chartTop = 4 * line;
    const double chartHeight = height - chartTop - 1.0;
    Band& band = report.addBand(BandKind::Detail, 0);
    band.add(centredLabel(2 * line, width, line, header.shipLine, font));
    band.add(centredLabel(3 * line, width, line, header.measuredLine, font));
    // The last argument is the chart's height over its width; with a 5 mm line on that page it is
    // (190 − 20 − 1) / 277, about 0.61.
    band.add(chartElement(0, chartTop, width, chart, chartHeight / width));
    return layoutReport(report);
}

platform::report::PageModel richTextPages(const QString& jobTitle, const QString& rtf) {
    using namespace platform::report;
    ReportDefinition report;
    report.title = jobTitle;
    // No orientation is set here, unlike diagramPage, so the page keeps its default orientation.
    report.page.margins = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    const double width = report.page.pageSize().width() - 2 * kMarginMm;
    // The element is given only a position and a width, and the band height is 0.
    report.addBand(BandKind::Detail, 0).add(richText(0, 0, width, rtf, arialFont(10)));
    return layoutReport(report);
}

} // namespace qvnw
