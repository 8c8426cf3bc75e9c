#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_MeasureLogReport.h"

#include "platform/desktop/Printers.h"
#include "platform/ui/Dialogs.h"
#include "shared/general/QVNW_General.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

namespace rt6000 {

namespace {

constexpr double kMarginMm = 12.7;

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

QStringList pageHeader(const MeasureLogReportData& data) {
    return {QStringLiteral("Ventrix - Measurement"), QStringLiteral("Vessel: ") + data.vessel,
            QStringLiteral("Engine:") + u' ' + data.engine, QStringLiteral("Version ") + data.version};
}

} // namespace

QList<MeasureLogPage> layoutMeasureLogReport(const MeasureLogReportData& data, int linesPerPage) {
    if (linesPerPage < 2)
        throw std::invalid_argument("a page of the measure log report must hold at least two lines");
    QStringList body{QStringLiteral("Measurement Log:")};
    body += data.lines;
    QList<MeasureLogPage> pages;
    for (qsizetype first = 0; first < body.size(); first += linesPerPage)
        pages.append({pageHeader(data), body.mid(first, linesPerPage)});
    return pages;
}

void renderMeasureLogReport(const MeasureLogReportData& data, QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("the printer could not start the page");
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const double lineHeight = metrics.lineSpacing();
    const QRectF area = QRectF(0, 0, device.width(), device.height());
    const int headerLines = 5; // four lines and a gap
    const int linesPerPage = qMax(2, int(area.height() / lineHeight) - headerLines);
    const QList<MeasureLogPage> pages = layoutMeasureLogReport(data, linesPerPage);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        double y = lineHeight;
        for (const QString& line : pages[p].header) {
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
        y += lineHeight;
        for (const QString& line : pages[p].body) {
            painter.drawText(QPointF(0, y), line);
            y += lineHeight;
        }
    }
    painter.end();
}

void setReportPrinterSetup(ReportPrinterSetup setup) {
    printerSetup() = std::move(setup);
}

void printMeasureLogReport(const MeasureLogReportData& data) {
    if (!qvnw::PrintersInstalled()) {
        platform::ui::ShowMessage(QStringLiteral("No printers installed in Windows"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromLatin1(kMeasureLogReportTitle));
    if (printerSetup())
        printerSetup()(printer);
    else
        useCurrentPrinter(printer);
    renderMeasureLogReport(data, printer);
}

} // namespace rt6000
