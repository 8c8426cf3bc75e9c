// The trend-and-analysis report: its font size and gap by the grid's rows, its table rebuilt from the grid
// for each report, a line per data set with a column per grid row, the chart on a page of its own titled by
// the last drawing, the page header on every page; written as a PDF file and read back.

#include "app/reports/QVNW_Report_TandA.h"
#include "platform/report/ReportRender.h"
#include "platform/time/Clock.h"
#include "tests/app/trend/TrendViewTestEnv.h"
#include "tests/support/PdfText.h"

#include <gtest/gtest.h>

namespace {

using platform::report::BandKind;
using platform::report::ItemKind;
using platform::report::PageModel;
using qvnw::TrendAnalysisModel;

TEST(TandAFont, SizeAndGapFollowTheGridsRows) {
    struct Case {
        int rows;
        double points;
        int gap, fixed;
    };
    const Case cases[] = {{11, 10, 3, 65}, {12, 10, 3, 65}, {13, 8, 2, 55},
                          {18, 8, 2, 55},  {19, 6, 0, 45},  {29, 6, 0, 45}};
    for (const Case& c : cases) {
        const qvnw::TandAFont f = qvnw::tandAFont(c.rows);
        EXPECT_EQ(f.points, c.points) << c.rows;
        EXPECT_EQ(f.gap, c.gap) << c.rows;
        EXPECT_EQ(f.fixedWidth, c.fixed) << c.rows;
    }
}

TEST(TandAChartTitle, ByTheLastDrawing) {
    EXPECT_EQ(qvnw::tandAChartTitle(1, "Pmi"), "Cylinder Pressure vs. Crank Angle");
    EXPECT_EQ(qvnw::tandAChartTitle(2, "Pmi"), "Fuel Pressure vs. Crank Angle");
    EXPECT_EQ(qvnw::tandAChartTitle(4, "Pmi"), "Cylinder Pressure vs. Cylinder Volume");
    EXPECT_EQ(qvnw::tandAChartTitle(6, "Pmax*"), "Pmax*");
}

class TrendReportTest : public qvnw::apptest::TrendViewEnv {
protected:
    // Two ticked sets of an in-line engine of the given cylinders: cylinder i has Pmi 10 s + i.
    void engineOf(int cylinders) {
        addType(QStringLiteral("Inline%1").arg(cylinders), cylinders);
        addEngine(2, "Big", QStringLiteral("Inline%1").arg(cylinders));
        setShipName("MV Trend");
        for (int s = 1; s <= 2; ++s) {
            QMap<int, Values> rows;
            for (int i = 1; i <= cylinders; ++i)
                rows[i] = {{"Pmi", 10.0 * s + i}};
            add({200 + s,
                 2,
                 QDate(2026, 4, s),
                 QTime(9, 15),
                 QStringLiteral("1..%1").arg(cylinders),
                 {{"MeanPindACC", 7000.0 + s},
                  {"MeanRPM", 90.0 + s},
                  {"MeanPmi", 10.0 * s + 0.5},
                  {"IncludeAnalyze", true}},
                 rows});
        }
    }
    PageModel report(const TrendAnalysisModel& model) { return qvnw::TandAReportPages(dm(), model, "6.0.1"); }
    static std::vector<const platform::report::PageItem*> texts(const platform::report::Page& page,
                                                                BandKind band) {
        std::vector<const platform::report::PageItem*> out;
        for (const auto* item : page.itemsOf(band))
            if (item->kind == ItemKind::Text)
                out.push_back(item);
        return out;
    }
};

// Eight cylinders make 13 rows: size 8; fourteen make 19: size 6. The headings are the grid's, the lines the
// sets', the chart on the last page titled by the variable's displayed name; the header on every page.
TEST_F(TrendReportTest, ThirteenAndNineteenRowsPrintAtEightAndSixPoints) {
    for (const auto& [cylinders, points] : {std::pair{8, 8.0}, std::pair{14, 6.0}}) {
        SCOPED_TRACE(cylinders);
        engineOf(cylinders);
        TrendAnalysisModel model(dm(), shopTest_);
        model.open("Big", qvnw::TickedSelection{2, cylinders});
        ASSERT_EQ(model.grid().rows(), cylinders + 5);
        const PageModel pages = report(model);
        ASSERT_GE(pages.pages.size(), 2u);
        EXPECT_EQ(pages.title, "Report Trend And Analysis");
        const platform::report::Page& first = pages.pages.front();
        EXPECT_EQ(first.orientation, QPageLayout::Landscape);

        // Headings: the grid's first column, navy, at the size; a field per row on each set's line.
        QStringList headings;
        for (const auto* item : texts(first, BandKind::GroupHeader))
            if (item->colour == QColor(0, 0, 128)) {
                headings << item->text();
                EXPECT_EQ(item->font.pointSizeF(), points);
            }
        ASSERT_EQ(headings.size(), cylinders + 5);
        EXPECT_EQ(headings.mid(0, 4), (QStringList{"Date", "Time", "Rev/min (rpm)", "Power (kW)"}));
        EXPECT_EQ(headings.last(), "Mean (bar)");
        const auto detail = texts(first, BandKind::Detail);
        ASSERT_EQ(detail.size(), std::size_t(2 * (cylinders + 5)));
        QStringList line;
        for (int f = 0; f < cylinders + 5; ++f) {
            line << detail[std::size_t(f)]->text();
            EXPECT_EQ(detail[std::size_t(f)]->font.pointSizeF(), points);
        }
        // Speed "0.0", power "0", the variable's "0.0".
        EXPECT_EQ(line.mid(0, 5), (QStringList{"01/04/2026", "09:15:00", "91.0", "7001", "11.0"}));
        EXPECT_EQ(line.last(), "10.5");

        // The chart alone on the last page, titled by the displayed name; the header on every page.
        const platform::report::Page& last = pages.pages.back();
        const auto charts = last.itemsOf(BandKind::Summary);
        ASSERT_EQ(std::count_if(charts.begin(), charts.end(),
                                [](const auto* i) { return i->kind == ItemKind::Chart; }),
                  1);
        EXPECT_TRUE(texts(last, BandKind::Detail).empty());
        for (const auto* item : charts)
            if (item->kind == ItemKind::Chart) {
                EXPECT_EQ(item->chart->title.lines, QStringList{"Pmi"});
                EXPECT_TRUE(item->chart->title.visible);
            }
        for (const platform::report::Page& page : pages.pages)
            EXPECT_TRUE(page.text().contains("Ventrix")) << page.number;

        // Written as PDF and read back.
        const QString file = root_.filePath(QStringLiteral("trend%1.pdf").arg(cylinders));
        platform::report::writePdf(pages, file);
        const QStringList pdf = ventrix::test::pdfPageTexts(file);
        ASSERT_EQ(pdf.size(), qsizetype(pages.pages.size()));
        for (const QString& page : pdf) {
            EXPECT_TRUE(page.contains("Ventrix")) << page.toStdString();
            EXPECT_TRUE(page.contains("MV Trend")) << page.toStdString();
            EXPECT_TRUE(page.contains("Big")) << page.toStdString();
        }
        EXPECT_TRUE(pdf.first().contains("Mean indicated pressure")) << pdf.first().toStdString();
        EXPECT_TRUE(pdf.first().contains("01/04/2026")) << pdf.first().toStdString();
        EXPECT_TRUE(pdf.first().contains("02/04/2026")) << pdf.first().toStdString();
        EXPECT_TRUE(pdf.last().contains("Pmi")) << pdf.last().toStdString();
        EXPECT_TRUE(pdf.last().contains("Printed:")) << pdf.last().toStdString();

        // Rebuild for the next engine.
        ASSERT_TRUE(dm().TBL_Engines.Locate("IDNumber", 2));
        ASSERT_TRUE(dm().TBL_Engines.Delete());
        for (int key : {201, 202}) {
            ASSERT_TRUE(dm().TBL_Mean.Locate("MeasureKey", key));
            ASSERT_TRUE(dm().TBL_Mean.Delete());
        }
    }
}

TEST_F(TrendReportTest, TheTableIsBuiltAnewForEachReport) {
    // Both pages carry the time they were printed: the clock stands still so they may be compared whole.
    platform::time::FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 15, 0)));
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const PageModel once = report(model);
    const PageModel twice = report(model);
    EXPECT_EQ(dm().TBL_TempTableTandAReport.RecordCount(), 3);
    ASSERT_EQ(once.pages.size(), twice.pages.size());
    EXPECT_EQ(once.pages.front().text(), twice.pages.front().text());
}

// A set stored without a date is a line of the report with an empty date; the others keep theirs, and the
// chart has no point of it.
TEST_F(TrendReportTest, ASetWithoutADateIsALineOfTheReport) {
    addThreeSets();
    sql("MeanData.DB", "UPDATE MeanData SET MeasureDate = NULL WHERE MeasureKey = 102");
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const PageModel pages = report(model);
    EXPECT_EQ(dm().TBL_TempTableTandAReport.RecordCount(), 3);
    const auto detail = texts(pages.pages.front(), BandKind::Detail);
    ASSERT_EQ(detail.size(), std::size_t(3 * 11));
    // The undated set sorts first: no date, its time and its values.
    QStringList first;
    for (int f = 0; f < 5; ++f)
        first << detail[std::size_t(f)]->text();
    EXPECT_EQ(first, (QStringList{"", "12:30:15", "82.0", "6002", "21.0"}));
    EXPECT_EQ(detail[11]->text(), "01/03/2026");
    EXPECT_EQ(detail[22]->text(), "03/03/2026");
    for (const auto* item : pages.pages.back().itemsOf(BandKind::Summary)) {
        if (item->kind != ItemKind::Chart)
            continue;
        for (const platform::chart::Series& s : item->chart->series()) {
            EXPECT_EQ(s.points.size(), 2u) << s.name.toStdString();
        }
    }
}

// After "Fuel vs Angle" the chart's title is the fuel diagram's.
TEST_F(TrendReportTest, TheChartIsTitledByTheLastDrawing) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.chooseCurves(qvnw::TrendCurves::FuelAngle);
    const PageModel pages = report(model);
    bool found = false;
    for (const auto* item : pages.pages.back().itemsOf(BandKind::Summary))
        if (item->kind == ItemKind::Chart) {
            EXPECT_EQ(item->chart->title.lines, QStringList{"Fuel Pressure vs. Crank Angle"});
            found = true;
        }
    EXPECT_TRUE(found);
}

} // namespace
