/*
 * Lays out report definitions into page models with layoutReport and layoutComposite and checks
 * where each band's items land: page breaks in long tables, headers and footers repeated on every
 * page, group headers, memos and rich text split over pages, charts kept at their aspect, pages
 * numbered across combined reports, landscape pages, value masks and disabled bands. The expected
 * counts are worked out by hand from the fixture's band heights and A4 sizes. textsOf and
 * expectInsideBody read a page through its items per band. text::wrap, text::layoutRichText and
 * formatValue are also checked directly.
 */
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportText.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/QtPrinters.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

// Tolerance for millimetre positions that come out of floating-point sums of band heights.
constexpr double kEps = 1e-6;

// Concatenates the lines of each item of the band, in the page's order; in numbered tables each
// detail row gives two entries, its name and then its square.
QStringList textsOf(const Page& page, BandKind band) {
    QStringList texts;
    for (const PageItem* item : page.itemsOf(band))
        texts += item->lines;
    return texts;
}

// The body of every page lies between the headers and the footer.
void expectInsideBody(const PageModel& model, BandKind band, double top, double firstTop, double bottom) {
    for (std::size_t p = 0; p < model.pages.size(); ++p)
        for (const PageItem* item : model.pages[p].itemsOf(band)) {
            // Only the first page has the title band above its body, so its body starts lower.
            EXPECT_GE(item->rect.top(), (p == 0 ? firstTop : top) - kEps) << "page " << p + 1;
            EXPECT_LE(item->rect.bottom(), bottom + kEps) << "page " << p + 1;
        }
}

TEST(ReportLayout, DetailOver200RowsBreaksWithHeadersOnEveryPage) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(200);
    const PageModel model = layoutReport(report);

    // Worked out by hand: 220 mm of body on the first page hold 44 rows of 5 mm, 237 mm on the others
    // 47; 44 + 3 * 47 = 185, the last 15 rows and the summary on page 5.
    ASSERT_EQ(model.pages.size(), 5u);
    // 220 mm hold 44 rows of 5 mm; 237 mm hold 47 (235 mm) with 2 mm left over; 200 - 44 - 3 * 47
    // = 15 rows remain for the last page.
    const std::vector<int> rowsPerPage{44, 47, 47, 47, 15};
    QStringList allRows;
    for (std::size_t p = 0; p < model.pages.size(); ++p) {
        const Page& page = model.pages[p];
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        EXPECT_EQ(page.number, int(p) + 1);
        EXPECT_EQ(textsOf(page, BandKind::PageHeader), QStringList{"Table report"});
        EXPECT_EQ(textsOf(page, BandKind::ColumnHeader), (QStringList{"Number", "Square"}));
        EXPECT_EQ(textsOf(page, BandKind::PageFooter), QStringList{QStringLiteral("Page %1").arg(p + 1)});
        EXPECT_EQ(textsOf(page, BandKind::Title), p == 0 ? QStringList{"The title"} : QStringList{});
        EXPECT_EQ(textsOf(page, BandKind::Summary), p == 4 ? QStringList{"Total"} : QStringList{});
        const QStringList details = textsOf(page, BandKind::Detail);
        EXPECT_EQ(details.size(), 2 * rowsPerPage[p]);
        // Stepping by two takes only the name of each row, skipping its square.
        for (qsizetype i = 0; i < details.size(); i += 2)
            allRows << details[i];
    }
    QStringList expected;
    for (int row = 1; row <= 200; ++row)
        expected << rowText(row);
    EXPECT_EQ(allRows, expected);
    // Body top 10 + 20 + 10 = 40 mm, on the first page 57 mm with the title; body bottom 297 - 10
    // - 10 = 277 mm, which gives the 237 and 220 mm above.
    expectInsideBody(model, BandKind::Detail, 10 + 20 + 10, 10 + 20 + 17 + 10, 297 - 10 - 10);

    // The mask: row 7's square is 49.0, placed in the column header's "Square" column.
    const Page& first = model.pages.front();
    const auto details = first.itemsOf(BandKind::Detail);
    // Row 7's items are at indices 12 and 13, name then square; 7 * 7 = 49 under the mask "0.0"
    // prints as "49.0".
    EXPECT_EQ(details[13]->text(), "49.0");
    EXPECT_DOUBLE_EQ(details[13]->rect.left(), 10 + 50);
    // The first page's body starts at 57 mm, and row 7 sits six 5 mm rows below that: 87 mm.
    EXPECT_DOUBLE_EQ(details[13]->rect.top(), 10 + 20 + 17 + 10 + 6 * 5);
    // The footer sits at the bottom margin of every page.
    EXPECT_DOUBLE_EQ(model.pages[2].itemsOf(BandKind::PageFooter)[0]->rect.top(), 297 - 10 - 10 + 2);
}

// With no records the report still has its one page, and the summary prints on it.
TEST(ReportLayout, EmptyReportStillHasItsPage) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(0);
    const PageModel model = layoutReport(report);
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_TRUE(textsOf(model.pages[0], BandKind::Detail).isEmpty());
    EXPECT_EQ(textsOf(model.pages[0], BandKind::Summary), QStringList{"Total"});
}

TEST(ReportLayout, GroupHeadersPrintOnChangeAndRepeatOnNewPages) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(100);
    Band group(BandKind::GroupHeader, 8);
    group.add(dataField(0, 0, 60, 6, QStringLiteral("Group"), QString(), reportFont()));
    // The group changes whenever the Group value of the current record differs from the last one.
    group.groupKey = [](const DataSource& data) { return data.value(QStringLiteral("Group")); };
    group.repeatOnEveryPage = true;
    report.bands.push_back(group);
    // Group i / 30 + 1 gives rows 1-30 Group 1, 31-60 Group 2, 61-90 Group 3 and 91-100 Group 4;
    // every other field returns the row's name.
    report.data = std::make_shared<CallbackSource>([](int i) { return i < 100; },
                                                   [](int i, const QString& field) -> QVariant {
                                                       if (field == QLatin1String("Group"))
                                                           return QStringLiteral("Group %1").arg(i / 30 + 1);
                                                       return rowText(i + 1);
                                                   });
    const PageModel model = layoutReport(report);
    QStringList groupsSeen;
    for (const Page& page : model.pages) {
        const QStringList groups = textsOf(page, BandKind::GroupHeader);
        ASSERT_FALSE(groups.isEmpty());
        // A page that does not start a group starts with the group it continues.
        const auto items = page.itemsOf(BandKind::GroupHeader);
        const auto details = page.itemsOf(BandKind::Detail);
        ASSERT_FALSE(details.empty());
        // The first group header on a page comes above its first detail row, so a repeated header
        // heads the page's rows.
        EXPECT_LT(items.front()->rect.top(), details.front()->rect.top());
        groupsSeen += groups;
    }
    // Repeated headers show the same group on several pages; removing duplicates keeps the order
    // of first appearance.
    groupsSeen.removeDuplicates();
    EXPECT_EQ(groupsSeen, (QStringList{"Group 1", "Group 2", "Group 3", "Group 4"}));
    // Each group's header comes right above its first row, wherever that falls.
    for (const Page& page : model.pages) {
        const auto details = page.itemsOf(BandKind::Detail);
        for (const PageItem* header : page.itemsOf(BandKind::GroupHeader)) {
            // Finds the first detail row starting at or below the header's bottom (its top plus
            // the 8 mm band); the next check requires that row to start exactly there.
            const auto below = std::find_if(details.begin(), details.end(), [&](const PageItem* d) {
                return d->rect.top() >= header->rect.top() + 8 - kEps;
            });
            ASSERT_NE(below, details.end());
            EXPECT_NEAR((*below)->rect.top(), header->rect.top() + 8, kEps);
        }
    }
}

TEST(ReportLayout, LongMemoSplitsAcrossPagesWithoutLosingALine) {
    ASSERT_CHART_FONT();
    ReportDefinition report;
    report.title = QStringLiteral("Log");
    report.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    report.addBand(BandKind::PageHeader, 15).add(label(0, 0, 100, 6, QStringLiteral("Header"), reportFont()));
    const QStringList lines = numberedLines(300);
    Band& summary = report.addBand(BandKind::Summary, 10);
    summary.add(label(0, 0, 100, 6, QStringLiteral("Measurement Log:"), reportFont()));
    summary.add(memo(0, 8, 150, lines.join(u'\n'), reportFont()));
    const PageModel model = layoutReport(report);

    ASSERT_GT(model.pages.size(), 3u);
    QStringList printed;
    // No footer here, so the body runs from 27.7 mm (margin plus 15 mm header) to the bottom
    // margin at 284.3 mm.
    const double bodyTop = 12.7 + 15, bodyBottom = 297 - 12.7;
    const double lineHeight = text::lineHeight(reportFont());
    for (std::size_t p = 0; p < model.pages.size(); ++p) {
        const Page& page = model.pages[p];
        EXPECT_EQ(textsOf(page, BandKind::PageHeader), QStringList{"Header"});
        for (const PageItem* item : page.itemsOf(BandKind::Summary)) {
            // The caption is a separate label; only the memo's pieces are checked against the
            // body.
            if (item->text() == QLatin1String("Measurement Log:"))
                continue;
            EXPECT_GE(item->rect.top(), bodyTop - kEps);
            EXPECT_LE(item->rect.bottom(), bodyBottom + kEps);
            // Pages other than the last are full: the next line would not have fitted.
            if (p + 1 < model.pages.size()) {
                // Adding one more line height would overrun the bottom, so a page was broken only
                // when the next line could not fit.
                EXPECT_GT(item->rect.bottom() + lineHeight, bodyBottom);
            }
            printed += item->lines;
        }
    }
    // The pieces joined in page order equal the 300 lines: none lost, repeated or reordered across
    // the breaks.
    EXPECT_EQ(printed, lines);
}

TEST(ReportLayout, MemoWrapsLongLinesAndKeepsEmptyOnes) {
    ASSERT_CHART_FONT();
    const QString word = QStringLiteral("pressure");
    // Two paragraphs separated by an empty one: 40 x's, then "pressure" repeated 20 times with
    // spaces between.
    const QStringList wrapped = text::wrap(
        QString(40, u'x') + QStringLiteral("\n\n") + QStringList(20, word).join(u' '), reportFont(), 30);
    // No line is wider than 30 mm, no word is cut, nothing is lost.
    ASSERT_GT(wrapped.size(), 4);
    // Widths are measured with the font on the reference device and converted to millimetres with
    // text::fromReference, so they compare directly with the 30 mm limit.
    const QFontMetricsF metrics(QFont(reportFont(), &text::referenceDevice()), &text::referenceDevice());
    QString joined;
    for (const QString& line : wrapped) {
        EXPECT_LE(text::fromReference(metrics.horizontalAdvance(line)), 30 + kEps) << line.toStdString();
        joined += line;
    }
    EXPECT_TRUE(wrapped.contains(QString())); // the empty paragraph
    // Spaces are removed before comparing because a wrap may drop the space at a break; what is
    // left must equal the input's characters in order.
    EXPECT_EQ(joined.remove(u' '), QString(40, u'x') + QStringList(20, word).join(QString()));
}

QString longRtf(int paragraphs) {
    // \fs22 is 22 half-points, an 11 point size; each paragraph has a bold "Paragraph n:" prefix
    // and a sentence long enough to wrap at 190 mm.
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
    for (int i = 1; i <= paragraphs; ++i)
        rtf += QStringLiteral("{\\b Paragraph %1:} the cylinder pressure was measured and found within the "
                              "limits of the engine, so no action is needed at this time.\\par ")
                   .arg(i);
    return rtf + u'}';
}

TEST(ReportLayout, LongRichTextSplitsAcrossPagesWithoutLosingALine) {
    ASSERT_CHART_FONT();
    ReportDefinition report;
    report.addBand(BandKind::PageHeader, 20).add(label(0, 0, 100, 6, QStringLiteral("Header"), reportFont()));
    report.addBand(BandKind::PageFooter, 10)
        .add(pageNumber(150, 2, 40, 6, QStringLiteral("Page "), reportFont()));
    Band& summary = report.addBand(BandKind::Summary, 10);
    summary.add(label(0, 0, 100, 6, QStringLiteral("User comments"), reportFont()));
    summary.add(richText(0, 10, 190, longRtf(120), reportFont(11)));
    const PageModel model = layoutReport(report);

    ASSERT_GT(model.pages.size(), 2u);
    std::vector<const PageItem*> slices;
    for (const Page& page : model.pages)
        for (const PageItem* item : page.itemsOf(BandKind::Summary))
            if (item->kind == ItemKind::RichText)
                slices.push_back(item);
    // The rich text continues on every page, including the first, so there is exactly one slice
    // per page.
    ASSERT_EQ(slices.size(), model.pages.size());

    std::vector<text::DocumentLine> lines;
    // Lays out the same source on its own to get the full line list that the slices together must
    // reproduce.
    text::layoutRichText(longRtf(120), reportFont(11), 190, lines);
    QStringList all;
    for (const text::DocumentLine& line : lines)
        all << line.text;
    QStringList printed;
    double sliceEnd = 0;
    for (const PageItem* slice : slices) {
        // Each slice begins where the one before ended and stays above the footer.
        EXPECT_NEAR(slice->sliceTop, sliceEnd, 1e-3);
        sliceEnd = slice->sliceTop + slice->rect.height();
        // 277 mm is the bottom margin at 287 mm less the 10 mm footer.
        EXPECT_LE(slice->rect.bottom(), 297 - 10 - 10 + kEps);
        printed += slice->sliceLines;
    }
    EXPECT_EQ(printed, all);
    // Every paragraph's words are there, in order (checked against the source, not the layout).
    const QString flat = printed.join(u' ');
    qsizetype at = 0;
    for (int i = 1; i <= 120; ++i) {
        // Starting each search at the previous find means the paragraphs must appear in increasing
        // order.
        const qsizetype found = flat.indexOf(QStringLiteral("Paragraph %1:").arg(i), at);
        ASSERT_GE(found, 0) << i;
        at = found;
    }
}

TEST(ReportLayout, ChartBandKeepsItsAspect) {
    ASSERT_CHART_FONT();
    chart::Chart chart;
    chart.addSeries(chart::SeriesKind::Line, QStringLiteral("Cyl_1")).addXY(0, 1);
    struct Case {
        double aspect;
        double firstTop; // an empty band above takes this much of the page first
        double width, height;
        std::size_t page;
    };
    // A4, 10 mm margins, no headers: 277 mm of body, 190 mm wide.
    const std::vector<Case> cases{
        {0.6, 0, 190, 114, 0},       // fits as it is
        {0.6, 200, 190, 114, 1},     // does not fit below the first band: next page, same size
        {2.0, 0, 277 / 2.0, 277, 0}, // taller than a page: smaller, same aspect
        {0.8, 100, 190, 152, 0},     // 252 mm: still fits
        {0.8, 130, 190, 152, 1},     // 282 mm: next page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " after " << c.firstTop << " mm");
        ReportDefinition report;
        if (c.firstTop > 0)
            report.addBand(BandKind::Title, c.firstTop);
        report.addBand(BandKind::Summary, 10).add(chartElement(0, 0, 190, chart, c.aspect));
        const PageModel model = layoutReport(report);
        ASSERT_EQ(model.pages.size(), c.page + 1);
        const auto charts = model.pages[c.page].itemsOf(BandKind::Summary);
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_EQ(charts[0]->kind, ItemKind::Chart);
        EXPECT_NEAR(charts[0]->rect.width(), c.width, 1e-6);
        EXPECT_NEAR(charts[0]->rect.height(), c.height, 1e-6);
        // The height-to-width ratio must keep the requested aspect even when the chart is shrunk.
        EXPECT_NEAR(charts[0]->rect.height() / charts[0]->rect.width(), c.aspect, 1e-9);
        EXPECT_NE(charts[0]->chart, nullptr);
    }
}

TEST(ReportLayout, CompositeOfThreeReportsNumbersPagesOnwards) {
    ASSERT_CHART_FONT();
    for (int first : {1, 5}) {
        SCOPED_TRACE(testing::Message() << "first page " << first);
        std::vector<ReportDefinition> reports;
        reports.push_back(numberedTable(10));  // 1 page
        // Landscape body: 210 - 20 - 20 - 10 - 10 = 150 mm, 30 rows; the first page holds 133 mm,
        // 26 rows; 26 + 90 + 4 = 120.
        reports.push_back(numberedTable(120)); // landscape: 26 + 3 * 30 + 4 rows, 5 pages
        reports.push_back(numberedTable(60));  // 44 + 16 rows, 2 pages
        reports[1].page.orientation = QPageLayout::Landscape;
        const PageModel model = layoutComposite(QStringLiteral("QVN report: Full"), reports, first);
        EXPECT_EQ(model.title, "QVN report: Full");
        // 1 + 5 + 2 = 8 pages, numbered on from the given first page through all three parts.
        ASSERT_EQ(model.pages.size(), 8u);
        for (std::size_t p = 0; p < model.pages.size(); ++p) {
            EXPECT_EQ(model.pages[p].number, first + int(p));
            EXPECT_EQ(textsOf(model.pages[p], BandKind::PageFooter),
                      QStringList{QStringLiteral("Page %1").arg(first + int(p))});
            // Page indices 1 to 5 belong to the second, landscape report.
            const bool landscape = p >= 1 && p <= 5;
            EXPECT_EQ(model.pages[p].orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        }
        // Each part starts on a page of its own with its title.
        for (std::size_t p : {0u, 1u, 6u})
            EXPECT_EQ(textsOf(model.pages[p], BandKind::Title), QStringList{"The title"});
    }
}

TEST(ReportLayout, LandscapePagesAreTurned) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(40);
    report.page.orientation = QPageLayout::Landscape;
    const PageModel model = layoutReport(report);
    // 210 - 20 - 20 - 10 - 10 = 150 mm of body, 133 on the first page: 26 + 14 rows.
    ASSERT_EQ(model.pages.size(), 2u);
    // Landscape swaps A4's sides to 297 x 210 mm, within half a millimetre.
    EXPECT_NEAR(model.pages[0].size.width(), 297, 0.5);
    EXPECT_NEAR(model.pages[0].size.height(), 210, 0.5);
    // 40 rows: 26 on the first page and 14 on the second, two items each.
    EXPECT_EQ(textsOf(model.pages[1], BandKind::Detail).size(), 2 * 14);
}

TEST(ReportLayout, FormatValueFollowsTheMask) {
    struct Case {
        QVariant value;
        QString mask;
        QString expected;
    };
    const std::vector<Case> cases{
        {12.345, "0.0", "12.3"},
        {12.35, "0.0", "12.4"}, // halves away from zero
        {-0.04, "0.0", "0.0"},  // never "-0"
        {1234.5, "#,##0.00", "1,234.50"},
        {2.5, "", "2.5"},
        {7, "000", "007"},
        {QDate(2026, 3, 9), "dd-mmm-yyyy", "09-Mar-2026"},
        {QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)), "hh:nn:ss", "14:05:07"},
        {QStringLiteral("ME1"), "0.0", "ME1"},
        {QVariant(), "0.0", ""},
    };
    // The mask is printed with any failure, so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.mask), c.expected) << c.mask.toStdString();
}

TEST(ReportLayout, DisabledElementsAndBandsAreLeftOut) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(3);
    // beforePrint changes the definition before layout: the summary band and the column header's
    // second element, "Square", are disabled.
    report.beforePrint = [](ReportDefinition& r) {
        for (Band& band : r.bands) {
            if (band.kind == BandKind::Summary)
                band.enabled = false;
            if (band.kind == BandKind::ColumnHeader)
                band.elements[1].enabled = false;
        }
    };
    const PageModel model = layoutReport(report);
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(textsOf(model.pages[0], BandKind::ColumnHeader), QStringList{"Number"});
    EXPECT_TRUE(textsOf(model.pages[0], BandKind::Summary).isEmpty());
}

} // namespace
} // namespace platform::report::test
