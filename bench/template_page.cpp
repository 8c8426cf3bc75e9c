// An engine's report template rendered as a PDF page for a 12-cylinder set, as the composite report does it
// (the report-data tables read, the fields checked against them, the page laid out and written), against
// drawing the same texts and lines straight onto a QPdfWriter with QPainter, which is the floor for writing
// that page at all (it reads nothing, checks nothing and keeps no page model). Target: within 1.5 times the
// floor. templatePageWithFile reads and checks the template file at each run as well.
//
// The template: a column header with ten headings and the units row, a detail band of the cylinder number
// and ten values ("0.00") for each of the 12 cylinders, a summary with the ten means, a page footer with the
// page number, and a line under the header and above the summary.

#include "bench/BenchFolder.h"
#include "bench/QtBenchmarkMain.h"
#include "platform/db/Schema.h"
#include "platform/db/Table.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/rtl/NumberText.h"

#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

using namespace platform::report;

constexpr int kCylinders = 12;
constexpr int kVariables = 10;
constexpr double kLeft = 20, kTop = 10, kColumn = 15.5, kFirstColumn = 15;
constexpr double kHeader = 12, kRow = 6, kSummary = 10;

QString variable(int v) {
    return QStringLiteral("Var%1").arg(v + 1);
}
QString cell(int cylinder, int v) {
    return platform::rtl::FormatFloat(QStringLiteral("0.000"), 100.0 + cylinder * 1.37 + v * 0.113);
}
QString mean(int v) {
    return platform::rtl::FormatFloat(QStringLiteral("0.000"), 100.0 + 6.5 * 1.37 + v * 0.113);
}
QFont font() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(8);
    return f;
}

// The report-data tables of the set, as the report fills them.
void writeTables(const QString& folder) {
    using namespace platform::db;
    const auto column = [](const QString& name, FieldKind kind, int size = 0) {
        FieldDef f;
        f.name = name;
        f.kind = kind;
        f.size = size;
        return f;
    };
    for (const bool measure : {true, false}) {
        TableDef def;
        def.name = QString::fromLatin1(measure ? kMeasureReportDataTable : kMeanReportDataTable);
        def.fields << column(QStringLiteral("MeasureKey"), FieldKind::Long);
        if (measure)
            def.fields << column(QStringLiteral("CylinderNo"), FieldKind::Short);
        for (int v = 0; v < kVariables; ++v)
            def.fields << column(variable(v), FieldKind::Alpha, 30);
        createTable(folder, def);
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(def.name);
        t.Open();
        for (int c = measure ? 0 : -1; c <= (measure ? kCylinders : -1); ++c) {
            t.Append();
            t.FieldByName(QStringLiteral("MeasureKey")).setAsInteger(1);
            if (measure)
                t.FieldByName(QStringLiteral("CylinderNo")).setAsInteger(c);
            for (int v = 0; v < kVariables; ++v)
                t.FieldByName(variable(v))
                    .setAsString(c == 0  ? QStringLiteral("(bar)")
                                 : c < 0 ? mean(v)
                                         : cell(c, v));
            if (!t.Post())
                throw std::runtime_error("row not posted");
        }
    }
}

TemplateElement element(Element e, const QString& table = QString(), int cylinder = -1) {
    TemplateElement te{std::move(e), {table, QString(), cylinder}, {}};
    te.source.column = te.element.field;
    return te;
}

ReportTemplate cylinderTemplate() {
    const QString measure = QString::fromLatin1(kMeasureReportDataTable);
    const QString means = QString::fromLatin1(kMeanReportDataTable);
    ReportTemplate t;
    t.page.margins = QMarginsF(kLeft, kTop, 10, 10);
    t.detailUnitsRow = false;
    t.ensureBand(BandKind::ColumnHeader, kHeader);
    t.ensureBand(BandKind::Detail, kRow);
    t.ensureBand(BandKind::Summary, kSummary);
    t.ensureBand(BandKind::PageFooter, 8);
    // Taken once every band is there: adding a band moves the others.
    const auto band = [&t](BandKind kind) -> TemplateBand& {
        return t.bands[std::size_t(t.bandIndex(kind))];
    };
    TemplateBand& header = band(BandKind::ColumnHeader);
    TemplateBand& detail = band(BandKind::Detail);
    TemplateBand& summary = band(BandKind::Summary);
    header.elements.push_back(element(label(0, 0, kFirstColumn, 5, QStringLiteral("Cyl"), font())));
    detail.elements.push_back(element(
        dataField(0, 0, kFirstColumn, kRow, QStringLiteral("CylinderNo"), QString(), font()), measure));
    summary.elements.push_back(element(label(0, 2, kFirstColumn, kRow, QStringLiteral("Mean"), font())));
    for (int v = 0; v < kVariables; ++v) {
        const double x = kFirstColumn + v * kColumn;
        header.elements.push_back(element(label(x, 0, kColumn, 5, variable(v), font())));
        header.elements.push_back(
            element(dataField(x, 5, kColumn, 5, variable(v), QString(), font()), measure, 0));
        detail.elements.push_back(
            element(dataField(x, 0, kColumn, kRow, variable(v), QStringLiteral("0.00"), font()), measure));
        summary.elements.push_back(
            element(dataField(x, 2, kColumn, kRow, variable(v), QStringLiteral("0.00"), font()), means));
    }
    header.elements.push_back(element(shape(0, 10.5, 180, 1, ShapeKind::HorizontalLine)));
    summary.elements.push_back(element(shape(0, 0, 180, 1, ShapeKind::HorizontalLine)));
    t.ensureBand(BandKind::PageFooter, 8)
        .elements.push_back(element(pageNumber(140, 1, 40, 6, QStringLiteral("Page "), font())));
    return t;
}

// withFile: the template file read and checked at each run too, as the composite report does; without, the
// template is at hand and the run renders it on the set's tables.
void renderTemplatePage(benchmark::State& state, bool withFile) {
    ventrix::bench::BenchRoot root;
    const QString folder = root.dataDir();
    writeTables(folder);
    const QString file = folder + QStringLiteral("Engine.QR2");
    writeReportTemplate(cylinderTemplate(), file);
    const ReportTemplate loaded = readReportTemplate(file);
    const QString pdf = root.filePath("template.pdf");
    std::size_t items = 0;
    auto run = [&] {
        const ReportTemplate tmpl = withFile ? readReportTemplate(file) : loaded;
        auto data = std::make_shared<const ReportData>(readReportData(folder));
        checkTemplateColumns(tmpl, *data, QStringLiteral("Engine.QR2"));
        ReportDefinition report = templateReport(tmpl, data);
        const PageModel pages = layoutReport(report);
        writePdf(pages, pdf);
        items = pages.pages.front().items.size();
    };
    run(); // the first run loads the fonts
    for (auto _ : state)
        run();
    state.counters["items"] = double(items);
}

void templatePage(benchmark::State& state) {
    renderTemplatePage(state, false);
}
void templatePageWithFile(benchmark::State& state) {
    renderTemplatePage(state, true);
}

// The same page by hand: the same texts in the same boxes, the same lines.
void qtPdfWriter(benchmark::State& state) {
    ventrix::bench::BenchRoot root;
    const QString pdf = root.filePath("floor.pdf");
    auto run = [&] {
        QPdfWriter writer(pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        QPainter p(&writer);
        const double k = writer.logicalDpiX() / 25.4;
        p.setFont(font());
        auto text = [&](double x, double y, double w, double h, const QString& s) {
            p.drawText(QRectF((kLeft + x) * k, (kTop + y) * k, w * k, h * k),
                       int(Qt::AlignLeft | Qt::AlignVCenter), s);
        };
        auto line = [&](double y) {
            p.drawLine(QPointF(kLeft * k, (kTop + y) * k), QPointF((kLeft + 180) * k, (kTop + y) * k));
        };
        text(0, 0, kFirstColumn, 5, QStringLiteral("Cyl"));
        for (int v = 0; v < kVariables; ++v) {
            const double x = kFirstColumn + v * kColumn;
            text(x, 0, kColumn, 5, variable(v));
            text(x, 5, kColumn, 5, QStringLiteral("(bar)"));
        }
        line(11);
        for (int c = 1; c <= kCylinders; ++c) {
            const double y = kHeader + (c - 1) * kRow;
            text(0, y, kFirstColumn, kRow, QString::number(c));
            for (int v = 0; v < kVariables; ++v)
                text(kFirstColumn + v * kColumn, y, kColumn, kRow,
                     platform::rtl::FormatFloat(QStringLiteral("0.00"), cell(c, v).toDouble()));
        }
        const double summary = kHeader + kCylinders * kRow;
        line(summary + 0.5);
        text(0, summary + 2, kFirstColumn, kRow, QStringLiteral("Mean"));
        for (int v = 0; v < kVariables; ++v)
            text(kFirstColumn + v * kColumn, summary + 2, kColumn, kRow,
                 platform::rtl::FormatFloat(QStringLiteral("0.00"), mean(v).toDouble()));
        text(140, 297 - 20 - 8 + 1, 40, 6, QStringLiteral("Page 1"));
        p.end();
    };
    run(); // the first run loads the fonts
    for (auto _ : state)
        run();
}

BENCHMARK(templatePage)->Unit(benchmark::kMillisecond);
BENCHMARK(templatePageWithFile)->Unit(benchmark::kMillisecond);
BENCHMARK(qtPdfWriter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return ventrix::bench::runWithQt(
        argc, argv, {{"templatePage", "qtPdfWriter", 1.5}, {"templatePageWithFile", "qtPdfWriter", 1.5}});
}
