// Where the detail band's records and the labels' texts come from: a table cursor in its order and under its
// filter, and labels computed when they are placed.

#include "platform/report/ReportLayout.h"
#include "tests/platform/db/TableFixture.h"
#include "tests/platform/report/ReportFixtures.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace platform::report::test {
namespace {

class ReportTableSource : public platform::db::test::TableTest {};

QStringList detailTexts(const PageModel& model) {
    QStringList texts;
    for (const Page& page : model.pages)
        for (const PageItem* item : page.itemsOf(BandKind::Detail))
            texts += item->lines;
    return texts;
}

TEST_F(ReportTableSource, DetailRunsOverTheCursorInItsOrderAndFilter) {
    ASSERT_CHART_FONT();
    create(platform::db::test::enginesDef());
    auto table = open(QStringLiteral("Engines.DB"));
    addEngines(*table, {{3, "ME3", 9000.5}, {1, "AE1", 1200}, {2, "ME2", 8000.25}, {4, "AE2", 950}});
    table->setIndexName(QStringLiteral("ByName"));
    table->setFilter(QStringLiteral("Power > 1000"));
    table->setFiltered(true);

    ReportDefinition report;
    Band& detail = report.addBand(BandKind::Detail, 5);
    detail.add(dataField(0, 0, 40, 5, QStringLiteral("Name"), QString(), reportFont()));
    detail.add(dataField(50, 0, 40, 5, QStringLiteral("Power"), QStringLiteral("#,##0.0"), reportFont()));
    // A computed label reads the record the band prints.
    detail.add(label(100, 0, 40, 5, QString(), reportFont()));
    auto source = std::make_shared<TableSource>(*table);
    detail.elements.back().onPrint = [source] {
        return source->value(QStringLiteral("IDNumber")).toInt() > 2 ? QStringLiteral("main")
                                                                     : QStringLiteral("aux");
    };
    report.data = source;
    const PageModel model = layoutReport(report);
    EXPECT_EQ(detailTexts(model),
              (QStringList{"AE1", "1,200.0", "aux", "ME2", "8,000.3", "aux", "ME3", "9,000.5", "main"}));
}

TEST(ReportBands, ChildrenFollowTheirBandAndPageBandsHonourFirstAndLast) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(100);
    for (Band& band : report.bands) {
        if (band.kind == BandKind::PageHeader)
            band.printOnFirstPage = false;
        if (band.kind == BandKind::PageFooter)
            band.printOnLastPage = false;
        if (band.kind == BandKind::Summary)
            band.startsNewPage = true;
        if (band.kind == BandKind::Detail)
            band.children.push_back(
                Band(BandKind::Child, 0).add(label(100, 0, 30, 2.5, QStringLiteral("child"), reportFont())));
    }
    const PageModel model = layoutReport(report);
    // A record takes 5 + 2.5 mm. The first page has no header: 240 mm hold 32 records; the others 237 mm,
    // 31 records; the last 6 records; the summary on a page of its own.
    const std::vector<std::size_t> records{32, 31, 31, 6, 0};
    ASSERT_EQ(model.pages.size(), records.size());
    EXPECT_TRUE(model.pages[0].itemsOf(BandKind::PageHeader).empty());
    EXPECT_EQ(model.pages[1].itemsOf(BandKind::PageHeader).size(), 1u);
    EXPECT_EQ(model.pages[3].itemsOf(BandKind::PageFooter).size(), 1u);
    EXPECT_TRUE(model.pages[4].itemsOf(BandKind::PageFooter).empty());
    EXPECT_EQ(model.pages[4].itemsOf(BandKind::Summary).size(), 1u);
    for (std::size_t p = 0; p < records.size(); ++p) {
        const auto details = model.pages[p].itemsOf(BandKind::Detail);
        const auto children = model.pages[p].itemsOf(BandKind::Child);
        ASSERT_EQ(details.size(), 2 * records[p]) << "page " << p + 1;
        ASSERT_EQ(children.size(), records[p]) << "page " << p + 1;
        for (std::size_t i = 0; i < records[p]; ++i)
            EXPECT_DOUBLE_EQ(children[i]->rect.top(), details[2 * i]->rect.top() + 5);
    }
}

TEST(ReportBands, BandTallerThanAPageIsCutButLeavesNoEmptyPage) {
    ASSERT_CHART_FONT();
    ReportDefinition report = numberedTable(2);
    Band group(BandKind::GroupHeader, 300); // taller than the 237 mm of body
    group.add(dataField(0, 0, 60, 6, QStringLiteral("Name"), QString(), reportFont()));
    group.groupKey = [](const DataSource& data) { return data.value(QStringLiteral("Name")); };
    report.bands.push_back(group);
    const PageModel model = layoutReport(report);
    // Each group header fills a page of its own (cut at the bottom), its row goes on the next.
    ASSERT_EQ(model.pages.size(), 4u);
    for (std::size_t p = 0; p < model.pages.size(); ++p) {
        const auto groups = model.pages[p].itemsOf(BandKind::GroupHeader);
        const auto rows = model.pages[p].itemsOf(BandKind::Detail);
        EXPECT_EQ(groups.size(), p % 2 == 0 ? 1u : 0u) << "page " << p + 1;
        EXPECT_EQ(rows.size(), p % 2 == 1 ? 2u : 0u) << "page " << p + 1;
    }
}

} // namespace
} // namespace platform::report::test
