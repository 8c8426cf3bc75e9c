/*
 * Builds each page of the composite report as a report of its own. newPage sets the title and
 * margins, addHead adds the vessel and engine head, and each page builder adds title, detail,
 * summary or child bands of labels, rules, rich text, data fields or charts. Chart pages first lay
 * out cells in screen units with cells(), then placeCharts converts them to millimetres and puts
 * each row of charts in the detail band or in one of its child bands. curveDiagrams decides which
 * pressure diagrams the curves page asks its builder for, and in what order.
 */
#include "app/reports/ReportPages.h"

#include <cmath>

namespace qvnw {

using namespace platform::report;

namespace {

constexpr double kBandWidth = 180.0;   // mm between the margins
constexpr double kScreenUnits = 681.0; // the same width in the page's screen units
// One screen unit is 180/681 ≈ 0.264 mm; for example, 35 units ≈ 9.25 mm.
constexpr double kMmPerUnit = kBandWidth / kScreenUnits;
// Height in mm of one text line; the head and summary rows step down by it.
constexpr double kLine = 5.0;

// Keeps the horizontal alignment asked for and always adds vertical centring, replacing any
// alignment the element had.
Element aligned(Element e, Qt::Alignment alignment) {
    e.alignment = alignment | Qt::AlignVCenter;
    return e;
}

// The margins are left 20 mm, top and bottom 10 mm; the table page passes a wider right margin
// when it has fewer columns.
ReportDefinition newPage(const QString& title, double rightMargin = 10) {
    ReportDefinition r;
    r.title = title;
    r.page.margins = QMarginsF(20, 10, rightMargin, 10);
    return r;
}

// The report head, as the header page prints it and the later pages repeat it.
void addHead(ReportDefinition& report, const ReportHead& head, BandKind kind) {
    // The head is 30 mm: a title, a rule at 9 mm, three lines from 11 mm on each side, and a
    // closing rule at 28 mm, just under the third line (11 + 3×5 = 26).
    Band& band = report.addBand(kind, 30);
    band.add(label(0, 0, 60, 8, QStringLiteral("Ventrix"), arialFont(16, true)));
    band.add(shape(0, 9, kBandWidth, 0, ShapeKind::HorizontalLine));
    band.add(label(0, 11, 90, kLine,
                   QStringLiteral("Measured date: ") + head.measuredDate + QStringLiteral("   time: ") +
                       head.measuredTime,
                   arialFont()));
    band.add(label(0, 11 + kLine, 90, kLine, QStringLiteral("Version ") + head.version, arialFont()));
    band.add(pageNumber(0, 11 + 2 * kLine, 40, kLine, QStringLiteral("Page "), arialFont()));
    // The right column starts at 90 mm and is 90 mm wide, so right alignment puts its text against
    // the 180 mm band edge.
    band.add(aligned(label(90, 11, 90, kLine, head.shipName, arialFont(9, true)), Qt::AlignRight));
    band.add(aligned(label(90, 11 + kLine, 90, kLine, head.engineName, arialFont()), Qt::AlignRight));
    band.add(aligned(label(90, 11 + 2 * kLine, 90, kLine, head.engineType, arialFont()), Qt::AlignRight));
    band.add(shape(0, 28, kBandWidth, 0, ShapeKind::HorizontalLine));
}

// In a PageHeader band the head repeats on every page of this report; the heading follows in a
// Title band.
ReportDefinition pageWithHead(const ReportHead& head, const QString& heading) {
    ReportDefinition r = newPage(heading);
    addHead(r, head, BandKind::PageHeader);
    r.addBand(BandKind::Title, 10).add(label(0, 1, kBandWidth, 7, heading, arialFont(12, true)));
    return r;
}

ReportDefinition richTextPage(const ReportHead& head, const QString& heading, const QString& text) {
    ReportDefinition r = pageWithHead(head, heading);
    r.addBand(BandKind::Detail, 5).add(richText(0, 0, kBandWidth, text, arialFont(11)));
    return r;
}

// Places count cells left to right in n columns (1..3), wrapping after n, with a 10-unit gap. With
// legendColumn set, the last column carries the legend and is 100 units wider. Row 0 starts at
// firstY, below the heading; later rows start at 10 because each sits in its own child band.
std::vector<ChartCell> cells(int count, int columns, bool legendColumn, double firstY,
                             const std::function<double(int n)>& width,
                             const std::function<double(double w, int n)>& height) {
    const int n = std::clamp(columns, 1, 3);
    std::vector<ChartCell> out;
    double x = 0;
    int column = 1, row = 0;
    for (int i = 0; i < count; ++i) {
        ChartCell c;
        c.row = row;
        c.legend = legendColumn && column == n;
        c.width = width(n) + (c.legend ? 100 : 0);
        // The height comes from the width without the legend's extra 100, so a legend cell is as
        // tall as its neighbours.
        c.height = height(width(n), n);
        c.x = x;
        c.y = row == 0 ? firstY : 10;
        out.push_back(c);
        x += c.width + 10;
        if (++column > n) {
            column = 1;
            x = 0;
            ++row;
        }
    }
    return out;
}

// Charts in rows: the first row under the heading in the detail band, each later row in a child band.
void placeCharts(ReportDefinition& report, const QString& heading, const std::vector<ChartCell>& at,
                 const std::vector<platform::chart::Chart>& charts) {
    // The band starts at about 9.25 mm and grows to fit its charts.
    Band& detail = report.addBand(BandKind::Detail, 35 * kMmPerUnit);
    detail.add(label(0, 0, kBandWidth, 7, heading, arialFont(12, true)));
    for (std::size_t i = 0; i < at.size(); ++i) {
        const ChartCell& c = at[i];
        Band* band = &detail;
        // Row r goes in child r−1; cells come in row order, so one child is added the first time
        // each new row appears.
        if (c.row > 0) {
            if (int(detail.children.size()) < c.row)
                detail.children.emplace_back(BandKind::Child, 0);
            band = &detail.children[std::size_t(c.row - 1)];
        }
        // The element gets its position and width in mm and the height/width ratio; for a curve
        // cell of 220.33 × 176 units that ratio is ≈ 0.80.
        Element e = chartElement(c.x * kMmPerUnit, c.y * kMmPerUnit, c.width * kMmPerUnit, charts[i],
                                 c.height / c.width);
        band->add(e);
        // The band grows to the lowest chart bottom; for example, a first-row curve at y 35 and
        // 176 high needs (35+176) × 0.264 ≈ 55.8 mm.
        band->height = std::max(band->height, (c.y + c.height) * kMmPerUnit);
    }
}

void frameWhite(platform::chart::Chart& chart) {
    chart.title.visible = true;
}

} // namespace

// Index 0 of titles is never used, because kinds run from 1 to 5. Example: PA style 2 with fuel,
// PV and LS, one diagram per cylinder, cylinders {3,1}: kinds 1, 2, 4, 5 for cylinder 3, then the
// same for cylinder 1, which makes 8 diagrams.
std::vector<CurveDiagram> curveDiagrams(const ReportOptions& options, const QList<int>& cylinders,
                                        const QStringList& displayIds, bool withFuel) {
    std::vector<CurveDiagram> out;
    // With no cylinders the list is empty.
    if (cylinders.isEmpty())
        return out;
    static const char* const titles[] = {"",
                                         "Cylinder pressure vs Crank Angle",
                                         "Fuel pressure vs Crank Angle",
                                         "Cylinder/Fuel pressure vs Crank Angle",
                                         "Cylinder pressure vs Cylinder Volume",
                                         "Cylinder pressure vs Crank Angle"};
    const bool perCylinder = options.curvesDiagramStyle == 1;
    const auto pass = [&](int first, int last, const QString& id) {
        QList<int> kinds;
        if (options.curvesPA) {
            switch (options.curvesPAStyle) {
            case 1:
                kinds << 2;
                break;
            case 2:
                kinds << 1;
                if (withFuel)
                    kinds << 2;
                break;
            case 3:
                kinds << 3;
                break;
            default:
                kinds << 1;
            }
        }
        if (options.curvesPV) {
            kinds << 4;
            // Light spring is only added when p-V is included.
            if (options.curvesLS)
                kinds << 5;
        }
        for (int kind : kinds) {
            CurveDiagram d{kind, first, last, {QString::fromLatin1(titles[kind])}};
            if (perCylinder)
                d.title << QStringLiteral("Cylinder ") + id;
            out.push_back(d);
        }
    };
    if (perCylinder) {
        for (qsizetype i = 0; i < cylinders.size(); ++i)
            pass(cylinders[i], cylinders[i], displayIds.value(i));
    } else if (cylinders.size() == 1) {
        pass(cylinders.first(), cylinders.first(), displayIds.value(0));
    } else {
        // With several cylinders one pass covers crank numbers 1 to the count, and no cylinder
        // line is added to the titles.
        pass(1, int(cylinders.size()), QString());
    }
    return out;
}

// Example: 2 columns: width (681−100−10)/2 = 285.5, so the legend cell is 385.5 wide at x 295.5,
// which fills all 681 units; the height is round(681/2 × 1.3) = 443.
std::vector<ChartCell> balanceCells(int count, int columns) {
    return cells(
        count, columns, true, 35, [](int n) { return (kScreenUnits - 100 - (n - 1) * 10) / n; },
        [](double, int n) { return std::nearbyint(kScreenUnits / n * 1.3); });
}

// Example: 3 columns: width (681−20)/3 ≈ 220.33, height round(0.8 × 220.33) = 176.
std::vector<ChartCell> curveCells(int count, int columns) {
    return cells(
        count, columns, false, 35, [](int n) { return (kScreenUnits - (n - 1) * 10) / n; },
        [](double w, int) { return std::nearbyint(w * 0.8); });
}

ReportDefinition headerPage(const ReportHead& head) {
    ReportDefinition r = newPage(QStringLiteral("QVN - ") + head.reportName);
    // In a Title band the head prints once, at the top of this report.
    addHead(r, head, BandKind::Title);
    return r;
}

// Three fixed rows go on the left. The right column at 95 mm only takes the values that are not
// empty, packed upward, so the 3-line band fits both columns.
ReportDefinition summaryPage(const ReportHead&, const ReportSummary& s) {
    ReportDefinition r = newPage(QStringLiteral("Condition Report"));
    Band& band = r.addBand(BandKind::Title, 10);
    band.add(label(0, 1, kBandWidth, 7, QStringLiteral("Condition Report"), arialFont(12, true)));
    Band& values = r.addBand(BandKind::Summary, 3 * kLine);
    const auto row = [&values](double x, int line, const QString& caption, const QString& value) {
        values.add(label(x, line * kLine, 40, kLine, caption, arialFont()));
        values.add(label(x + 40, line * kLine, 45, kLine, value, arialFont()));
    };
    row(0, 0, QStringLiteral("Indicated power:"), s.indicatedPower);
    row(0, 1, QStringLiteral("Engine speed:"), s.engineSpeed);
    row(0, 2, QStringLiteral("Scav. air pressure:"), s.scavAirPressure);
    int line = 0;
    if (!s.shaftPower.isEmpty())
        row(95, line++, QStringLiteral("Shaft Power:"), s.shaftPower);
    if (!s.shaftSpeed.isEmpty())
        row(95, line++, QStringLiteral("Shaft Speed:"), s.shaftSpeed);
    if (!s.mechEff.isEmpty())
        row(95, line++, QStringLiteral("Mechanical eff.:"),
            s.mechEff.contains(u'%') ? s.mechEff : s.mechEff + QStringLiteral(" %"));
    return r;
}

ReportDefinition tablePage(const ReportHead&, const ReportTable& table) {
    // Without fuel the right margin is 35 mm instead of 10. The first column is 12 mm and the
    // others 15 mm, so 8 columns end at x(8) = 12 + 7×15 = 117 mm, the length of the rules.
    ReportDefinition r = newPage(QStringLiteral("Cylinder table"), table.withFuel ? 10 : 35);
    const int columns = int(table.headings.size());
    const auto x = [](int c) { return c == 0 ? 0.0 : 12.0 + (c - 1) * 15.0; };
    const auto width = [](int c) { return c == 0 ? 12.0 : 15.0; };
    Band& title = r.addBand(BandKind::Title, 2 * kLine + 2);
    for (int c = 0; c < columns; ++c) {
        title.add(aligned(label(x(c), 0, width(c), kLine, table.headings[c], arialFont(8, true)),
                          Qt::AlignHCenter));
        title.add(aligned(label(x(c), kLine, width(c), kLine, table.units.value(c), arialFont(8)),
                          Qt::AlignHCenter));
    }
    title.add(shape(0, 2 * kLine + 1, x(columns), 0, ShapeKind::HorizontalLine));
    Band& detail = r.addBand(BandKind::Detail, kLine);
    // Each data field is named by its column index; the callback turns the name back with toInt to
    // pick the cell from the row.
    for (int c = 0; c < columns; ++c)
        detail.add(aligned(dataField(x(c), 0, width(c), kLine, QString::number(c), QString(), arialFont(8)),
                           c == 0 ? Qt::AlignHCenter : Qt::AlignRight));
    // The rows are captured by copy, so the source does not depend on table staying alive; a
    // missing cell gives an empty text through value().
    const QList<QStringList> rows = table.rows;
    r.data = std::make_shared<CallbackSource>(
        [rows](int i) { return i < rows.size(); },
        [rows](int i, const QString& field) { return QVariant(rows[i].value(field.toInt())); });
    Band& mean = r.addBand(BandKind::Summary, kLine + 2);
    mean.add(shape(0, 0.5, x(columns), 0, ShapeKind::HorizontalLine));
    for (int c = 0; c < columns; ++c)
        mean.add(aligned(label(x(c), 1, width(c), kLine,
                               c == 0 ? QStringLiteral("Mean") : table.mean.value(c), arialFont(8, true)),
                         c == 0 ? Qt::AlignHCenter : Qt::AlignRight));
    return r;
}

ReportDefinition commentsPage(const ReportHead& head, const QString& comments) {
    return richTextPage(head, QStringLiteral("User comments"), comments);
}

ReportDefinition analysisPage(const ReportHead& head, const QString& analysis) {
    return richTextPage(head, QStringLiteral("Data Analysis"), analysis);
}

ReportDefinition balancePage(const ReportHead& head, const ReportOptions& options,
                             const BalanceChartBuilder& build) {
    ReportDefinition r = newPage(QStringLiteral("Engine Balance"));
    addHead(r, head, BandKind::PageHeader);
    std::vector<platform::chart::Chart> charts;
    // Kinds are built in order from 1 to 9, and the builder is called once for each kind switched
    // on.
    for (int kind = 1; kind <= 9; ++kind)
        if (options.balanceKinds[std::size_t(kind - 1)])
            charts.push_back(build(kind));
    const std::vector<ChartCell> at = balanceCells(int(charts.size()), options.balanceColumns);
    for (std::size_t i = 0; i < charts.size(); ++i) {
        frameWhite(charts[i]);
        charts[i].legend.visible = at[i].legend;
    }
    placeCharts(r, QStringLiteral("Engine Balance"), at, charts);
    return r;
}

// Series tagged 1–99 are always shown, 100–199 follow showMean and 200–299 follow showReference;
// any other tag keeps the builder's setting. The title lines are replaced by the diagram's title.
ReportDefinition curvesPage(const ReportHead& head, const ReportOptions& options,
                            const std::vector<CurveDiagram>& diagrams, const CurveChartBuilder& build,
                            bool showMean, bool showReference) {
    ReportDefinition r = newPage(QStringLiteral("Pressure curves"));
    addHead(r, head, BandKind::PageHeader);
    std::vector<platform::chart::Chart> charts;
    for (const CurveDiagram& d : diagrams) {
        platform::chart::Chart chart = build(d);
        frameWhite(chart);
        chart.title.lines = d.title;
        for (auto& series : chart.series()) {
            if (series.tag >= 1 && series.tag <= 99)
                series.visible = true;
            else if (series.tag >= 100 && series.tag <= 199)
                series.visible = showMean;
            else if (series.tag >= 200 && series.tag <= 299)
                series.visible = showReference;
        }
        charts.push_back(std::move(chart));
    }
    placeCharts(r, QStringLiteral("Pressure curves"), curveCells(int(charts.size()), options.curvesColumns),
                charts);
    return r;
}

} // namespace qvnw
