// The trend-and-analysis grid filled from the trend query (a column per data set, a row per cylinder and
// the mean), and the trend lines read from it: true and relative curves and the padded axis range.

#include "app/trend/TrendGrid.h"
#include "app/trend/TrendQuery.h"
#include "tests/app/trend/TrendTestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qvnw::TrendGrid;

TEST(TrendAxis, RangeIsPaddedOutwardsByTheSizesShare) {
    struct Case {
        double min, max;
        std::optional<std::pair<double, double>> expected;
    };
    // Hand-computed: 120 - 3.6; 8 + 0.4; -20 - 0.8; 50 + 2; -50 - 2; -5 + 0.25; 150 - 4.5; 200 + 6.
    const Case cases[] = {
        {120.0, 8.0, std::pair{116.4, 8.4}},
        {-20.0, 50.0, std::pair{-20.8, 52.0}},
        {-50.0, -5.0, std::pair{-52.0, -4.75}},
        {150.0, 200.0, std::pair{145.5, 206.0}},
        {10.0, 100.0, std::pair{9.5, 104.0}},
        {0.0, 5.0, std::nullopt},
        {5.0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto range = qvnw::paddedAxisRange(c.min, c.max);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.min << " " << c.max;
        if (range) {
            EXPECT_NEAR(range->first, c.expected->first, 1e-9) << c.min;
            EXPECT_NEAR(range->second, c.expected->second, 1e-9) << c.max;
        }
    }
}

// A grid of two cylinders and three data sets, filled by hand.
TrendGrid handGrid(const QList<QStringList>& cylinderRows, const QStringList& means) {
    TrendGrid grid(2, 3);
    for (int c = 1; c <= 3; ++c) {
        grid.setCell(c, TrendGrid::dateRow(), QStringLiteral("0%1.03.2026").arg(c));
        for (int i = 1; i <= 2; ++i)
            grid.setCell(c, TrendGrid::cylinderRow(i), cylinderRows[i - 1][c - 1]);
        grid.setCell(c, grid.meanRow(), means[c - 1]);
    }
    return grid;
}

TEST(TrendLines, TrueCurvesWithTheMeanLine) {
    const TrendGrid grid =
        handGrid({{"12.0", "13.0", ""}, {"11.0", "15.0", "14.0"}}, {"11.5", "14.0", "14.0"});
    const qvnw::TrendLines lines = qvnw::trendLines(grid, false, 1, 2);
    ASSERT_EQ(lines.lines.size(), 3);
    EXPECT_EQ(lines.lines[0].name, "Cyl_1");
    // The empty cell is a gap: a 0 there would be a value nobody measured.
    ASSERT_EQ(lines.lines[0].values.size(), 3);
    EXPECT_EQ(lines.lines[0].values.mid(0, 2), (QList<double>{12.0, 13.0}));
    EXPECT_TRUE(std::isnan(lines.lines[0].values[2]));
    EXPECT_EQ(lines.lines[0].labels, (QStringList{"01.03.2026", "02.03.2026", "03.03.2026"}));
    EXPECT_EQ(lines.lines[1].values, (QList<double>{11.0, 15.0, 14.0}));
    EXPECT_EQ(lines.lines[2].name, "Mean");
    EXPECT_EQ(lines.lines[2].number, 3);
    // 11 .. 15, the empty cell not counted: 11 - 0.44 and 15 + 0.6.
    ASSERT_TRUE(lines.axis.has_value());
    EXPECT_NEAR(lines.axis->first, 10.56, 1e-9);
    EXPECT_NEAR(lines.axis->second, 15.6, 1e-9);
}

TEST(TrendLines, RelativeCurvesAreTheDistanceFromTheMean) {
    const TrendGrid grid =
        handGrid({{"12.0", "13.0", "14.0"}, {"11.0", "15.0", ""}}, {"11.5", "14.0", "14.0"});
    const qvnw::TrendLines lines = qvnw::trendLines(grid, true, 1, 2);
    ASSERT_EQ(lines.lines.size(), 2); // no mean line
    EXPECT_EQ(lines.lines[0].values, (QList<double>{0.5, -1.0, 0.0}));
    ASSERT_EQ(lines.lines[1].values.size(), 3);
    EXPECT_EQ(lines.lines[1].values.mid(0, 2), (QList<double>{-0.5, 1.0}));
    EXPECT_TRUE(std::isnan(lines.lines[1].values[2])); // no value, no distance from the mean
    // -1 .. 1: -1 - 0.05 and 1 + 0.05.
    ASSERT_TRUE(lines.axis.has_value());
    EXPECT_NEAR(lines.axis->first, -1.05, 1e-9);
    EXPECT_NEAR(lines.axis->second, 1.05, 1e-9);
}

TEST(TrendLines, ACylinderEqualToTheMeanLeavesTheAxisToScaleItself) {
    const TrendGrid grid =
        handGrid({{"12.0", "13.0", "14.0"}, {"12.0", "13.0", "14.0"}}, {"12.0", "13.0", "14.0"});
    const qvnw::TrendLines lines = qvnw::trendLines(grid, true, 1, 2);
    EXPECT_EQ(lines.lines[0].values, (QList<double>{0.0, 0.0, 0.0}));
    EXPECT_FALSE(lines.axis.has_value());
}

class TrendGridTest : public qvnw::apptest::TrendEnv {
protected:
    void SetUp() override {
        TrendEnv::SetUp();
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
    }
    // Three sets of six cylinders in March; set s cylinder i has Pmi 10 s + i, the mean 10 s + 3.5.
    void addThreeSets() {
        for (int s = 1; s <= 3; ++s) {
            QMap<int, Values> rows;
            for (int i = 1; i <= 6; ++i)
                rows[i] = {{"Pmi", 10.0 * s + i}, {"Approved", i % 2 == 0}};
            add({100 + s,
                 1,
                 QDate(2026, 3, s),
                 QTime(12, 0),
                 "1..6",
                 {{"MeanPindACC", 6000.0 + s},
                  {"MeanRPM", 80.0 + s},
                  {"MeanPmi", 10.0 * s + 3.5},
                  {"Reference", s == 2},
                  {"Approved", true}},
                 rows});
        }
    }
    std::optional<TrendGrid> grid(const qvnw::TrendVariable& variable) {
        qvnw::PeriodSelection s;
        s.engineNo = 1;
        s.from = QDate(2026, 3, 1);
        s.to = QDate(2026, 3, 31);
        s.range = {75, 6000, {}, {}};
        platform::db::Query q(dm().QVNSession, dataAlias());
        qvnw::openTrendQuery(
            q, qvnw::trendSql(s, qvnw::trendSelectList(
                                     variable.name, qvnw::trendTableColumns(dm().QVNSession, dataAlias()))));
        const qvnw::TrendGridText text{
            [](int row) { return QStringLiteral("row %1").arg(row); },
            [](const QString&) { return [](const platform::db::QueryField& f) { return f.AsString(); }; }};
        return qvnw::trendGridFromQuery(q, 6, variable, text);
    }
};

TEST_F(TrendGridTest, ThreeSetsOfSixCylinders) {
    addThreeSets();
    const auto g = grid({"Pmi"});
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->rows(), 11);
    EXPECT_EQ(g->columns(), 4);
    EXPECT_EQ(g->meanRow(), 10);
    for (int row = 0; row < 11; ++row)
        EXPECT_EQ(g->cell(0, row), QStringLiteral("row %1").arg(row));
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(g->cell(s, 0), QStringLiteral("2026-03-0%1").arg(s));
        EXPECT_EQ(g->cell(s, 2), QString::number(80 + s));
        EXPECT_EQ(g->cell(s, 3), QString::number(6000 + s));
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(g->cell(s, 3 + i), QString::number(10 * s + i)) << s << " " << i;
        EXPECT_EQ(g->cell(s, 10), QString::number(10 * s + 3.5));
        EXPECT_EQ(g->isReference(s), s == 2);
    }
}

TEST_F(TrendGridTest, AnEmptyResultGivesNoGrid) {
    EXPECT_FALSE(grid({"Pmi"}).has_value());
}

TEST_F(TrendGridTest, AConfiguredVariableOfASecondGenerationDataloggerHoldsTheMeanInItsPlainColumn) {
    // "Approved" is in both tables: the set's in "Approved", the cylinder's in "Approved_1".
    addThreeSets();
    const auto second = grid({"Approved", true, false});
    ASSERT_TRUE(second.has_value());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(second->cell(1, 3 + i), i % 2 == 0 ? "True" : "False") << i;
    EXPECT_EQ(second->cell(1, 10), "True");

    // With a first-generation datalogger the plain column goes to the cylinder's row too, where
    // "Approved_1", read after it, overwrites it; no "MeanApproved" fills the mean row.
    const auto first = grid({"Approved", true, true});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->cell(1, 4), "False");
    EXPECT_EQ(first->cell(1, 5), "True");
    EXPECT_EQ(first->cell(1, 10), "");
}

} // namespace
