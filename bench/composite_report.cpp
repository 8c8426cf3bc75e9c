// The full composite report of a 12-cylinder data set with curves (header, summary, table, comments,
// nine balance diagrams, analysis and one cylinder-pressure diagram per cylinder), laid out by the report
// pages and written as PDF, against drawing the same texts and charts at the same places straight onto a
// QPdfWriter, which is the floor for writing those pages at all. Target: within 1.5 times the floor and
// under 1 s.

#include "app/reports/ReportPages.h"
#include "app/views/QVNW_Diagrams.h"
#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/chart/ChartRender.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "platform/rtl/NumberText.h"

#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace platform::report;
using namespace qvnw;

// Twelve cylinders give the rows of the table, the bars of each balance chart and the cylinder
// list the curve diagrams are made from.
constexpr int kCylinders = 12;

// Builds an RTF text with the heading in bold and then count numbered sentences, each ended by
// \par, closed with a brace; with count 0 only the heading remains.
QString paragraphs(const QString& heading, int count) {
    QString rtf = QStringLiteral("{\\rtf1\\ansi {\\b ") + heading + QStringLiteral("}\\par ");
    for (int i = 1; i <= count; ++i)
        rtf +=
            QStringLiteral("Cylinder %1: the values lie within the limits of the engine type.\\par ").arg(i);
    return rtf + u'}';
}

// Gives one line per cylinder from firstCylinder to lastCylinder, each 720 points at half-degree
// steps from -180 to 179.5 with a peak near the cylinder's own angle; the tag carries the cylinder
// number.
platform::chart::Chart pressureChart(const CurveDiagram& d) {
    platform::chart::Chart c;
    for (int cyl = d.firstCylinder; cyl <= d.lastCylinder; ++cyl) {
        auto& s = c.addSeries(platform::chart::SeriesKind::FastLine, QStringLiteral("Cyl_%1").arg(cyl));
        s.tag = cyl;
        for (int i = 0; i < 720; ++i) {
            const double a = -180 + i * 0.5;
            s.addXY(a, 15 + (120 + cyl) * std::exp(-std::pow((a - cyl) / 30, 2)));
        }
    }
    c.left().title = QStringLiteral("Cylinder pressure (bar)");
    c.bottom().title = QStringLiteral("Crank angle (deg)");
    return c;
}

// Every cylinder lies at 17.5 + 0.1 × its number (cylinder 5 at 18.0) against a mean of 18 and a
// limit of 1, and kind picks what drawBalance draws on the fresh balance chart.
platform::chart::Chart balanceChart(int kind) {
    BalanceData data;
    data.mean = 18;
    data.limit = 1;
    data.format = QStringLiteral("0.0");
    data.unitText = QStringLiteral("bar");
    for (int cyl = 1; cyl <= kCylinders; ++cyl)
        data.cylinders.push_back({QString::number(cyl), 17.5 + 0.1 * cyl});
    platform::chart::Chart chart = makeBalanceChart();
    drawBalance(kind, data, chart);
    return chart;
}

// The fixed content of the report, built once per benchmark, so both benchmarks lay out and write
// the same pages.
struct Inputs {
    ReportHead head{QStringLiteral("Full"),
                    QStringLiteral("01-03-2026"),
                    QStringLiteral("10:30"),
                    QStringLiteral("6.0.1"),
                    QStringLiteral("MV Demo Vessel"),
                    QStringLiteral("Main engine"),
                    QStringLiteral("12-cyl. two-stroke")};
    ReportSummary summary{QStringLiteral("12722 kW"), QStringLiteral("101.3 rpm"), QStringLiteral("2.50 bar"),
                          QStringLiteral("12000 kW"), QStringLiteral("101.2 rpm"), QStringLiteral("94.3 %")};
    ReportTable table;
    ReportOptions options;
    std::vector<CurveDiagram> diagrams;
    QString comments = paragraphs(QStringLiteral("Comments"), 12);
    QString analysis = paragraphs(QStringLiteral("Cylinder pressure"), 24);

    // Each row holds the cylinder number and then 10 × column + 0.1 × cylinder for each further
    // heading, so cylinder 3 in column 2 reads "20.3".
    Inputs() {
        table.withFuel = true;
        table.headings = QStringList{"Cyl #",    "Power", "Rpm",    "Pmi",      "Pcomp",    "Pmax",
                                     "Pmax pos", "Pexp",  "Pmax-c", "Ignition", "Pinj max", "Pinj max pos"};
        table.units = QStringList{"",      "(kW)",  "(rpm)", "(bar)", "(bar)", "(bar)",
                                  "(deg)", "(bar)", "(bar)", "(deg)", "(bar)", "(deg)"};
        QList<int> cylinders;
        QStringList ids;
        for (int cyl = 1; cyl <= kCylinders; ++cyl) {
            QStringList row{QString::number(cyl)};
            for (int c = 1; c < table.headings.size(); ++c)
                row << platform::rtl::FormatFloat(QStringLiteral("0.0"), 10 * c + 0.1 * cyl);
            table.rows << row;
            cylinders << cyl;
            ids << QString::number(cyl);
        }
        // The mean row is a copy of cylinder 1's row.
        table.mean = table.rows.first();
        options.name = QStringLiteral("Full");
        options.includeTable = options.includeComments = options.includeBalance = true;
        options.includeAnalysis = options.includeCurves = true;
        // Fills the whole set, so every balance kind is switched on.
        options.balanceKinds.fill(true);
        options.balanceColumns = 3;
        options.curvesPA = true;
        options.curvesDiagramStyle = 1;
        options.curvesColumns = 2;
        // curveDiagrams reads the options, so this line must follow the option settings above.
        diagrams = curveDiagrams(options, cylinders, ids, true);
    }

    // A fresh list in report order on each call: compositeReport calls it inside the timed run, so
    // building the definitions counts, and qtPdfWriter calls it once before timing.
    std::vector<ReportDefinition> pages() const {
        return {headerPage(head),
                summaryPage(head, summary),
                tablePage(head, table),
                commentsPage(head, comments),
                balancePage(head, options, balanceChart),
                analysisPage(head, analysis),
                curvesPage(head, options, diagrams, pressureChart, true, false)};
    }
};

// Each run builds, lays out and writes the whole report to the same file, replacing the last one,
// and records the page count of the latest layout.
void compositeReport(benchmark::State& state) {
    ventrix::bench::BenchRoot root;
    const QString file = root.filePath("report.pdf");
    const Inputs inputs;
    std::size_t pages = 0;
    auto run = [&] {
        std::vector<ReportDefinition> reports = inputs.pages();
        const PageModel model = layoutComposite(QStringLiteral("QVN report: Full"), reports);
        writePdf(model, file);
        pages = model.pages.size();
    };
    run(); // the first run loads the fonts
    for (auto _ : state)
        run();
    // target_ms is the 1 s target in milliseconds, reported beside the measured time.
    state.counters["pages"] = double(pages);
    state.counters["target_ms"] = 1000;
}

// The floor: every text and chart of the same pages drawn where the report puts them, with nothing laid
// out, wrapped or split (the positions are taken once, before the timing).
void qtPdfWriter(benchmark::State& state) {
    // Each benchmark writes into its own BenchRoot folder.
    ventrix::bench::BenchRoot root;
    const QString file = root.filePath("floor.pdf");
    const Inputs inputs;
    std::vector<ReportDefinition> reports = inputs.pages();
    // The layout is done here, outside the run, so only the drawing and the PDF output are timed.
    const PageModel model = layoutComposite(QStringLiteral("QVN report: Full"), reports);
    auto run = [&] {
        QPdfWriter writer(file);
        // A4 portrait with zero margins in millimetres, so the millimetre rectangles of the layout
        // need only the factor k to become device positions.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        QPainter p(&writer);
        // Millimetres to device units: at 1200 dots per inch k is about 47.24, so a 10 mm item
        // edge lands at about 472 units.
        const double k = writer.logicalDpiX() / 25.4;
        bool first = true;
        // The writer already stands on a page, so a new page is started before each page except
        // the first.
        for (const Page& page : model.pages) {
            if (!first)
                writer.newPage();
            first = false;
            for (const PageItem& item : page.items) {
                const QRectF r(item.rect.x() * k, item.rect.y() * k, item.rect.width() * k,
                               item.rect.height() * k);
                // A chart item without a chart draws nothing; plain text uses its lines and rich
                // text its slice lines, both drawn in one block; a shape is drawn only as its top
                // edge.
                if (item.kind == ItemKind::Chart && item.chart)
                    platform::chart::render(p, *item.chart, r);
                else if (item.kind == ItemKind::Text || item.kind == ItemKind::RichText) {
                    p.setFont(item.font);
                    const QStringList& lines = item.kind == ItemKind::Text ? item.lines : item.sliceLines;
                    p.drawText(r, int(Qt::AlignLeft | Qt::AlignTop), lines.join(u'\n'));
                } else if (item.kind == ItemKind::Shape) {
                    p.drawLine(r.topLeft(), r.topRight());
                }
            }
        }
        p.end();
    };
    // An untimed first run, as in compositeReport, so loading the fonts is not timed.
    run();
    for (auto _ : state)
        run();
    state.counters["pages"] = double(model.pages.size());
}

BENCHMARK(compositeReport)->Unit(benchmark::kMillisecond);
BENCHMARK(qtPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

// No ratio pairs are passed here, unlike the other benchmarks, so the two times are compared from
// the report itself.
int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
