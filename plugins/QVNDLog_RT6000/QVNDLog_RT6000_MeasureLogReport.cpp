#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"

#include "platform/desktop/Printers.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/Dialogs.h"
#include "shared/general/QVNW_General.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace rt6000 {

namespace {

constexpr double kMarginMm = 12.7;
constexpr double kLineMm = 5.0;

ReportPrinterSetup& printerSetup() {
    static ReportPrinterSetup setup;
    return setup;
}

void useCurrentPrinter(QPrinter& printer) {
    QString name = QPrinterInfo::defaultPrinter().printerName();
    if (name.isEmpty())
        name = platform::os::Printers::printerNames().value(0);
    printer.setPrinterName(name);
}

QFont reportFont(bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setBold(bold);
    return font;
}

} // namespace

platform::report::ReportDefinition measureLogReport(const MeasureLogReportData& data) {
    using namespace platform::report;
    ReportDefinition report;
    report.title = QString::fromLatin1(kMeasureLogReportTitle);
    report.page.margins = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    const double width = report.page.pageSize().width() - 2 * kMarginMm;

    Band& header = report.addBand(BandKind::PageHeader, 4 * kLineMm + 3);
    header.add(label(0, 0, width, kLineMm, QStringLiteral("Ventrix - Measurement"), reportFont(true)));
    header.add(label(0, kLineMm, width, kLineMm, QStringLiteral("Vessel: ") + data.vessel, reportFont()));
    header.add(label(0, 2 * kLineMm, width, kLineMm, QStringLiteral("Engine: ") + data.engine, reportFont()));
    header.add(
        label(0, 3 * kLineMm, width, kLineMm, QStringLiteral("Version ") + data.version, reportFont()));
    header.add(shape(0, 4 * kLineMm + 1, width, 0, ShapeKind::HorizontalLine));

    Band& summary = report.addBand(BandKind::Summary, kLineMm);
    summary.add(label(0, 0, width, kLineMm, QStringLiteral("Measurement Log:"), reportFont(true)));
    if (!data.lines.isEmpty())
        summary.add(memo(0, kLineMm, width, data.lines.join(u'\n'), reportFont()));
    return report;
}

void setReportPrinterSetup(ReportPrinterSetup setup) {
    printerSetup() = std::move(setup);
}

void printMeasureLogReport(const MeasureLogReportData& data) {
    if (!qvnw::PrintersInstalled()) {
        platform::ui::ShowMessage(QStringLiteral("No printers installed in Windows"));
        return;
    }
    platform::report::ReportDefinition report = measureLogReport(data);
    const platform::report::PageModel pages = platform::report::layoutReport(report);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kMeasureLogReportTitle));
    if (printerSetup())
        printerSetup()(printer);
    else
        useCurrentPrinter(printer);
    platform::report::printPages(pages, printer);
}

} // namespace rt6000
