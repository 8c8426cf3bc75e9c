// A many-page report through the report layer (layout into pages, then the PDF) against drawing the same
// pages straight onto a QPdfWriter with QPainter, which is the floor for writing those pages at all (it
// places nothing, wraps nothing and keeps no page model).
//
// The report: a table of 1,000 rows of 12 values ("0.00") under a page header, a column header and a page
// footer with the page number (21 pages), then 12 charts of a 12-cylinder set (12 curves of 720 points),
// two on a page (6 pages). Target: within 1.5 times the floor, and under 1 s; the report reports its
// target as a counter. layoutOnly is the layout's share of the report's time.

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

constexpr int kRows = 1000;
constexpr int kColumns = 12;
constexpr int kCharts = 12;
constexpr double kMargin = 10;
constexpr double kHeader = 12, kColumnHeader = 8, kRow = 5, kFooter = 8;
constexpr double kColumnWidth = 15.5;
constexpr double kChartWidth = 190, kChartAspect = 0.6;

double cell(int row, int column) {
    return 100.0 + row * 0.37 + column * 1.11;
}

QFont font() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(8);
    return f;
}

platform::chart::Chart cylinderChart() {
    platform::chart::Chart c;
    for (int cyl = 1; cyl <= 12; ++cyl) {
        auto& s = c.addSeries(platform::chart::SeriesKind::FastLine, QStringLiteral("Cyl_%1").arg(cyl));
        for (int i = 0; i < 720; ++i) {
            const double a = -360 + i;
            s.addXY(a, 15 + (120 + cyl) * std::exp(-std::pow((a - cyl) / 30, 2)));
        }
    }
    c.left().title = QStringLiteral("Cylinder pressure (bar)");
    c.bottom().title = QStringLiteral("Crank angle (deg)");
    c.setFonts(font());
    return c;
}

std::vector<ReportDefinition> definitions(const platform::chart::Chart& chart) {
    ReportDefinition table;
    table.title = QStringLiteral("Table");
    table.page.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    table.addBand(BandKind::PageHeader, kHeader)
        .add(label(0, 0, 190, 6, QStringLiteral("Ventrix report"), font()));
    Band& columns = table.addBand(BandKind::ColumnHeader, kColumnHeader);
    Band& detail = table.addBand(BandKind::Detail, kRow);
    for (int c = 0; c < kColumns; ++c) {
        columns.add(label(c * kColumnWidth, 0, kColumnWidth, 6, QStringLiteral("Col %1").arg(c + 1), font()));
        detail.add(dataField(c * kColumnWidth, 0, kColumnWidth, kRow, QString::number(c),
                             QStringLiteral("0.00"), font()));
    }
    table.addBand(BandKind::PageFooter, kFooter)
        .add(pageNumber(150, 1, 40, 6, QStringLiteral("Page "), font()));
    table.data = std::make_shared<CallbackSource>(
        [](int i) { return i < kRows; },
        [](int i, const QString& field) -> QVariant { return cell(i, field.toInt()); });

    ReportDefinition charts = table;
    charts.bands.erase(charts.bands.begin() + 1, charts.bands.begin() + 3); // no columns, no detail
    charts.data.reset();
    Band& summary = charts.addBand(BandKind::Summary, 0);
    for (int i = 0; i < kCharts; ++i)
        summary.children.push_back(
            Band(BandKind::Child, 0).add(chartElement(0, 0, kChartWidth, chart, kChartAspect)));
    return {table, charts};
}

void reportLayer(benchmark::State& state) {
    ventrix::bench::BenchRoot root;
    const QString file = root.filePath("report.pdf");
    const platform::chart::Chart chart = cylinderChart();
    std::size_t pages = 0;
    auto run = [&] {
        std::vector<ReportDefinition> reports = definitions(chart);
        const PageModel model = layoutComposite(QStringLiteral("Report"), reports);
        writePdf(model, file);
        pages = model.pages.size();
    };
    run(); // the first run loads the fonts
    for (auto _ : state)
        run();
    state.counters["pages"] = double(pages);
    state.counters["target_ms"] = 1000;
}

// The same pages by hand: the same texts at the same places, the same charts.
void qtPdfWriter(benchmark::State& state) {
    ventrix::bench::BenchRoot root;
    const QString file = root.filePath("floor.pdf");
    const platform::chart::Chart chart = cylinderChart();
    const int rowsFirst = int((297 - 2 * kMargin - kHeader - kColumnHeader - kFooter) / kRow + 1e-9);
    int pages = 0;
    auto run = [&] {
        QPdfWriter writer(file);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        QPainter p(&writer);
        const double k = writer.logicalDpiX() / 25.4;
        auto text = [&](double x, double y, double w, double h, const QString& s) {
            p.drawText(QRectF(x * k, y * k, w * k, h * k), int(Qt::AlignLeft | Qt::AlignVCenter), s);
        };
        pages = 0;
        auto pageFrame = [&] {
            if (pages++ > 0)
                writer.newPage();
            p.setFont(font());
            text(kMargin, kMargin, 190, 6, QStringLiteral("Ventrix report"));
            text(kMargin + 150, 297 - kMargin - kFooter + 1, 40, 6, QStringLiteral("Page %1").arg(pages));
        };
        for (int row = 0; row < kRows; ++row) {
            const int onPage = row % rowsFirst;
            if (onPage == 0) {
                pageFrame();
                for (int c = 0; c < kColumns; ++c)
                    text(kMargin + c * kColumnWidth, kMargin + kHeader, kColumnWidth, 6,
                         QStringLiteral("Col %1").arg(c + 1));
            }
            const double y = kMargin + kHeader + kColumnHeader + onPage * kRow;
            for (int c = 0; c < kColumns; ++c)
                text(kMargin + c * kColumnWidth, y, kColumnWidth, kRow,
                     platform::rtl::FormatFloat(QStringLiteral("0.00"), cell(row, c)));
        }
        const double chartHeight = kChartWidth * kChartAspect;
        for (int i = 0; i < kCharts; ++i) {
            if (i % 2 == 0)
                pageFrame();
            const double y = kMargin + kHeader + (i % 2) * chartHeight;
            platform::chart::render(p, chart, QRectF(kMargin * k, y * k, kChartWidth * k, chartHeight * k));
        }
        p.end();
    };
    run(); // the first run loads the fonts
    for (auto _ : state)
        run();
    state.counters["pages"] = pages;
}

BENCHMARK(reportLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(qtPdfWriter)->Unit(benchmark::kMillisecond);

// The pages without writing them.
void layoutOnly(benchmark::State& state) {
    const platform::chart::Chart chart = cylinderChart();
    for (auto _ : state) {
        std::vector<ReportDefinition> reports = definitions(chart);
        const PageModel model = layoutComposite(QStringLiteral("Report"), reports);
        benchmark::DoNotOptimize(model.pages.size());
    }
}
BENCHMARK(layoutOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(argc, argv);
}
