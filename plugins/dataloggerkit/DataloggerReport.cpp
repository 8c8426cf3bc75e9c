/*
 * Builds and prints the datalogger reports. beginReport and beginSetupReport set the page and add
 * a page-header band, returning the width between the margins. ReportLines, speedPulseHeadings and
 * simulatorTable then fill a band one line at a time, and printReport or printSetupReport lay the
 * definition out and print it. One process-wide printer setup decides where printReport sends its
 * pages; it stays empty until setReportPrinterSetup installs one. printSetupReport chooses a
 * printer by index instead and never looks at that setup.
 */
#include "plugins/dataloggerkit/DataloggerReport.h"

#include "base/versioninfo/VersionInfo.h"
#include "platform/desktop/Printers.h"
#include "platform/report/PrintJob.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "shared/general/QVNW_General.h"

#include <QCoreApplication>
#include <QPrinter>

namespace ventrix::dataloggerkit {

namespace {

// A function-local static, so the setup exists on first use whatever the order of static
// initialisation; an empty function means the current printer.
ReportPrinterSetup& printerSetup() {
    static ReportPrinterSetup setup;
    return setup;
}

void useCurrentPrinter(QPrinter& printer) {
    printer.setPrinterName(platform::os::Printers::printerToUse());
}

} // namespace

double beginReport(platform::report::ReportDefinition& report, const QString& title, const ReportHeading& h,
                   double lineMm, const QFont& font) {
    using namespace platform::report;
    constexpr double kMarginMm = 12.7;
    report.title = title;
    report.page.margins = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    // The usable width is the page width less both margins; a 210 mm wide page leaves 184.6 mm.
    const double width = report.page.pageSize().width() - 2 * kMarginMm;
    QFont bold = font;
    bold.setBold(true);
    // The header lines stack at multiples of lineMm. With lineMm 5 the labels sit at 0, 5, 10 and
    // 15, the rule at 21, and the band is 23 high.
    Band& header = report.addBand(BandKind::PageHeader, 4 * lineMm + 3);
    header.add(label(0, 0, width, lineMm, h.heading, bold));
    header.add(label(0, lineMm, width, lineMm, QStringLiteral("Vessel: ") + h.vessel, font));
    header.add(label(0, 2 * lineMm, width, lineMm, QStringLiteral("Engine: ") + h.engine, font));
    header.add(label(0, 3 * lineMm, width, lineMm, QStringLiteral("Version ") + h.version, font));
    header.add(shape(0, 4 * lineMm + 1, width, 0, ShapeKind::HorizontalLine));
    return width;
}

QFont reportFont(double pointSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Each label is one line high at the current y. The band does not grow here, so a line of text is
// covered only once next() is called after it.
void ReportLines::text(double x, double width, const QString& s, bool bold) {
    QFont f = font_;
    f.setBold(bold);
    band_.add(platform::report::label(x, y_, width, lineMm_, s, f));
}

// The band's height only grows, never shrinks. With lineMm 4, next() and then next(0.5) give y 4
// and then 6, and a band at least 6 high.
void ReportLines::next(double lines) {
    y_ += lines * lineMm_;
    band_.height = std::max(band_.height, y_);
}

void speedPulseHeadings(ReportLines& l, platform::report::Band& band, double captionMm, double tolerance,
                        const std::array<double, 7>& columns) {
    static const char* const headings[] = {"Pos",        "Expected", "Actual (mean)", "Actual dev. (mean)",
                                           "Times high", "Times low"};
    l.text(0, 30, QStringLiteral("Rpm sensor"), true);
    l.text(captionMm, 30, QStringLiteral("Deviation limit:"));
    l.text(captionMm + 30, 40,
           platform::rtl::FormatFloat(QStringLiteral("0.00"), tolerance) + QStringLiteral(" degrees"));
    l.next();
    // Six headings use seven edges: heading i spans columns[i] to columns[i+1].
    for (std::size_t i = 0; i < std::size(headings); ++i)
        l.text(columns[i], columns[i + 1] - columns[i], QString::fromLatin1(headings[i]), true);
    l.next();
    // The rule lies at the top of the line after the headings and reaches the last edge. Adding a
    // shape does not grow the band; the caller's next next() does.
    band.add(
        platform::report::shape(0, l.y(), columns.back(), 0, platform::report::ShapeKind::HorizontalLine));
}

void simulatorTable(ReportLines& l, double captionMm, double columnMm, double channelGapMm,
                    const std::array<SimulatorLevels, 2>& channels) {
    l.text(0, 150, QStringLiteral("Analog channels with oscillating simulator"), true);
    l.next();
    // The second channel starts after the first channel's two columns and the gap. With captionMm
    // 40, columnMm 30 and gap 10, the channels start at 40 and 110.
    const double left[2] = {captionMm, captionMm + 2 * columnMm + channelGapMm};
    const char* names[] = {"(1) Cylinder pressure", "(2) Fuel pressure"};
    for (int c = 0; c < 2; ++c)
        l.text(left[c], 2 * columnMm, QString::fromLatin1(names[c]), true);
    l.next();
    for (int c = 0; c < 2; ++c) {
        l.text(left[c], columnMm, QStringLiteral("Number of times"));
        l.text(left[c] + columnMm, columnMm, QStringLiteral("Mean (num)"));
    }
    l.next();
    // Pointers to members let one loop print every level; a null mean, as for Outside, prints the
    // count only.
    const struct {
        const char* caption;
        int SimulatorLevels::*count;
        double SimulatorLevels::*mean;
    } levels[] = {{"High level", &SimulatorLevels::highCount, &SimulatorLevels::highMean},
                  {"Low level", &SimulatorLevels::lowCount, &SimulatorLevels::lowMean},
                  {"Outside", &SimulatorLevels::outsideCount, nullptr}};
    for (const auto& level : levels) {
        l.text(0, captionMm, QString::fromLatin1(level.caption));
        for (int c = 0; c < 2; ++c) {
            const SimulatorLevels& ch = channels[std::size_t(c)];
            l.text(left[c], columnMm, QString::number(ch.*level.count));
            if (level.mean)
                l.text(left[c] + columnMm, columnMm,
                       platform::rtl::FormatFloat(QStringLiteral("0.0"), ch.*level.mean));
        }
        l.next();
    }
}

void setReportPrinterSetup(ReportPrinterSetup setup) {
    printerSetup() = std::move(setup);
}

// The printer check comes before any layout. Layout and print failures both end in a box and
// false; only a completed printPages returns true.
bool printReport(platform::report::ReportDefinition report, const QString& what) {
    if (!qvnw::PrintersInstalled()) {
        platform::ui::ShowMessage(QStringLiteral("No printers installed in Windows"));
        return false;
    }
    const QString failed = QStringLiteral("The %1 could not be printed: ").arg(what);
    try {
        const platform::report::PageModel pages = platform::report::layoutReport(report);
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(report.title);
        // An installed setup replaces the choice of the current printer entirely, so it must name
        // the printer or file itself.
        if (printerSetup())
            printerSetup()(printer);
        else
            useCurrentPrinter(printer);
        platform::report::printPages(pages, printer);
        return true;
    } catch (const platform::report::ReportError& e) {
        platform::ui::ShowMessage(failed + e.message());
    } catch (const std::exception& e) {
        platform::ui::ShowMessage(failed + QString::fromUtf8(e.what()) +
                                  QStringLiteral("\rCheck the printer and try again."));
    }
    return false;
}

double beginSetupReport(platform::report::ReportDefinition& report, const QString& title,
                        const QString& shipName, const QString& version) {
    using namespace platform::report;
    constexpr double kLine = 4.5;
    report.title = title;
    report.page.margins = QMarginsF(15, 10, 15, 10);
    // Less the two 15 mm side margins; a 210 mm page gives 180.
    const double width = report.page.pageSize().width() - 30;
    // The title and the page number share the first 6 mm, split at 120 mm. The other lines sit at
    // 7 and 11.5, with the form code right-aligned on the second of them, and the rule at 18 stays
    // inside the 20 mm band.
    Band& header = report.addBand(BandKind::PageHeader, 20);
    header.add(label(0, 0, 120, 6, title, arialFont(12, true)));
    Element page = pageNumber(120, 0, width - 120, 6, QStringLiteral("Page "), arialFont());
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    header.add(page);
    header.add(label(0, 7, 120, kLine, QStringLiteral("Vessel: ") + shipName, arialFont()));
    header.add(label(0, 7 + kLine, 120, kLine, QStringLiteral("Version ") + version, arialFont()));
    Element code =
        label(120, 7 + kLine, width - 120, kLine, QStringLiteral("QA-QVN-13.01-Form3"), arialFont());
    code.alignment = Qt::AlignRight | Qt::AlignVCenter;
    header.add(code);
    header.add(shape(0, 18, width, 0, ShapeKind::HorizontalLine));
    return width;
}

// No printer check or catch here, and the setup from setReportPrinterSetup is ignored, so errors
// from layout or printing reach the caller.
void printSetupReport(platform::report::ReportDefinition& report, int PrinterIndex, int FirstPageNo) {
    platform::report::printOnPrinter(platform::report::layoutReport(report, FirstPageNo), PrinterIndex);
}

QString programVersionOfHost() {
    qvnw::TVersionInfo info;
    // Uses the path of the running executable, so the version is the host program's, not the
    // plug-in library's.
    qvnw::GetVersionInfo(QCoreApplication::applicationFilePath(), info);
    return info.FileVersion;
}

} // namespace ventrix::dataloggerkit
