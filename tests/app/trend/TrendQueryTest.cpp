// The data sets trend and analysis picks: the power bounds of a load range, the period with its power or
// speed band (dates, engine, stored sets and cylinder texts at their edges), the ticked sets, one row per
// cylinder in time order, and the date index the period query walks.

#include "app/trend/TrendQuery.h"
#include "tests/app/trend/TrendTestEnv.h"

#include <gtest/gtest.h>

namespace {

using qvnw::LoadRangeKind;
using qvnw::PeriodSelection;

TEST(TrendPowerBounds, MarginIsAShareOfTheRangePower) {
    struct Case {
        qint64 power;
        int margin;
        double low, high;
    };
    // Hand-computed: 6000 +/- 3 % = 180; 8125 +/- 5 % = 406.25; 1 % of 4321 = 43.21.
    const Case cases[] = {{6000, 3, 5820.0, 6180.0},
                          {8125, 5, 7718.75, 8531.25},
                          {4321, 1, 4277.79, 4364.21},
                          {6000, 0, 6000.0, 6000.0}};
    for (const Case& c : cases) {
        const auto [low, high] = qvnw::powerBounds(c.power, c.margin);
        EXPECT_DOUBLE_EQ(low, c.low) << c.power << " " << c.margin;
        EXPECT_DOUBLE_EQ(high, c.high) << c.power << " " << c.margin;
    }
}

class TrendQueryTest : public qvnw::apptest::TrendEnv {
protected:
    void SetUp() override {
        TrendEnv::SetUp();
        addType("Inline6", 6);
        addEngine(1, "ME", "Inline6");
        addEngine(2, "AE", "Inline6");
    }

    PeriodSelection period(LoadRangeKind kind, qvnw::LoadRange range) const {
        PeriodSelection s;
        s.engineNo = 1;
        s.from = QDate(2026, 3, 1);
        s.to = QDate(2026, 3, 31);
        s.kind = kind;
        s.range = range;
        s.marginPercent = 3;
        return s;
    }
    QString selectList(const QString& variable) {
        return qvnw::trendSelectList(variable, qvnw::trendTableColumns(dm().QVNSession, dataAlias()));
    }
    int count(const PeriodSelection& s) {
        return qvnw::countDataSets(dm().QVNSession, dataAlias(), qvnw::countSql(s));
    }

    // Distinct keys and (key, cylinder) pairs of the open trend query, in its order.
    static QList<int> keysOf(platform::db::Query& q) {
        QList<int> keys;
        for (q.First(); !q.Eof(); q.Next()) {
            const int key = int(q.FieldByName("MeasureKey").AsInteger());
            if (keys.isEmpty() || keys.last() != key)
                keys << key;
        }
        return keys;
    }
    static QList<QPair<int, int>> rowsOf(platform::db::Query& q) {
        QList<QPair<int, int>> rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << qMakePair(int(q.FieldByName("MeasureKey").AsInteger()),
                              int(q.FieldByName("CylinderNo").AsInteger()));
        return rows;
    }
};

TEST_F(TrendQueryTest, PowerRangeTakesTheEdgesOfPeriodAndBand) {
    // Range 6000 kW, margin 3 %: 5820 .. 6180 kW, 1 .. 31 March.
    add({1, 1, QDate(2026, 3, 1), QTime(8, 0), "1..6", {{"MeanPindACC", 5820.0}}});    // both lower edges
    add({2, 1, QDate(2026, 3, 31), QTime(23, 0), "1..6", {{"MeanPindACC", 6180.0}}});  // both upper edges
    add({3, 1, QDate(2026, 3, 10), QTime(8, 0), "3", {{"MeanPindACC", 6000.0}}});      // one cylinder: counts
    add({4, 1, QDate(2026, 3, 10), QTime(9, 0), "1..6", {{"MeanPindACC", 5819.99}}});  // just below
    add({5, 1, QDate(2026, 3, 10), QTime(10, 0), "1..6", {{"MeanPindACC", 6180.01}}}); // just above
    add({6, 1, QDate(2026, 2, 28), QTime(23, 0), "1..6", {{"MeanPindACC", 6000.0}}});  // the day before
    add({7, 1, QDate(2026, 4, 1), QTime(0, 0), "1..6", {{"MeanPindACC", 6000.0}}});    // the day after
    add({8, 2, QDate(2026, 3, 10), QTime(8, 0), "1..6", {{"MeanPindACC", 6000.0}}});   // other engine
    add({-9, 1, QDate(2026, 3, 10), QTime(8, 0), "1..6", {{"MeanPindACC", 6000.0}}});  // not a stored set
    add({10, 1, QDate(2026, 3, 11), QTime(8, 0), "1..6", {}});                         // no power

    EXPECT_EQ(count(period(LoadRangeKind::Power, {75, 6000, {}, {}})), 3);

    platform::db::Query q(dm().QVNSession, dataAlias());
    qvnw::openTrendQuery(q,
                         qvnw::trendSql(period(LoadRangeKind::Power, {75, 6000, {}, {}}), selectList("Pmi")));
    EXPECT_EQ(keysOf(q), (QList<int>{1, 3, 2}));
}

TEST_F(TrendQueryTest, ARangeWithoutPowerPicksNothing) {
    add({1, 1, QDate(2026, 3, 1), QTime(8, 0), "1..6", {{"MeanPindACC", 6000.0}}});
    add({2, 1, QDate(2026, 3, 2), QTime(8, 0), "1..6", {}});
    EXPECT_EQ(count(period(LoadRangeKind::Power, {75, {}, {}, {}})), 0);
}

TEST_F(TrendQueryTest, SpeedBandIsRoundedAndTakesWholeEnginesOnly) {
    // FromRPM 80.5 and ToRPM 91.5 round halves to even: 80 .. 92.
    const qvnw::LoadRange band{75, 6000, 80.5, 91.5};
    add({1, 1, QDate(2026, 3, 1), QTime(8, 0), "1..6", {{"MeanRPM", 80.0}}});
    add({2, 1, QDate(2026, 3, 2), QTime(8, 0), "1..6", {{"MeanRPM", 92.0}}});
    add({3, 1, QDate(2026, 3, 3), QTime(8, 0), "1..4", {{"MeanRPM", 85.0}}}); // begins with "1..": counts
    add({4, 1, QDate(2026, 3, 4), QTime(8, 0), "2..6", {{"MeanRPM", 85.0}}});
    add({5, 1, QDate(2026, 3, 5), QTime(8, 0), "3", {{"MeanRPM", 85.0}}});
    add({6, 1, QDate(2026, 3, 6), QTime(8, 0), "1..6", {{"MeanRPM", 79.9}}});
    add({7, 1, QDate(2026, 3, 7), QTime(8, 0), "1..6", {{"MeanRPM", 92.1}}});
    add({8, 1, QDate(2026, 3, 8), QTime(8, 0), "1x.6", {{"MeanRPM", 85.0}}}); // "." is no wildcard

    EXPECT_EQ(count(period(LoadRangeKind::Rpm, band)), 3);
    EXPECT_EQ(count(period(LoadRangeKind::Rpm, {75, 6000, {}, {}})), 0);
}

TEST_F(TrendQueryTest, TrendRowsAreOnePerCylinderInTimeAndCylinderOrder) {
    const QMap<int, qvnw::apptest::TrendEnv::Values> threeCylinders = {
        {3, {{"Pmi", 13.0}}}, {1, {{"Pmi", 11.0}}}, {2, {{"Pmi", 12.0}}}};
    add({20,
         1,
         QDate(2026, 3, 5),
         QTime(14, 0),
         "1..6",
         {{"MeanPindACC", 6000.0}, {"MeanPmi", 12.0}},
         threeCylinders});
    add({10,
         1,
         QDate(2026, 3, 5),
         QTime(9, 30),
         "1..6",
         {{"MeanPindACC", 6000.0}, {"MeanPmi", 15.0}},
         {{2, {{"Pmi", 16.0}}}, {1, {{"Pmi", 14.0}}}}});

    platform::db::Query q(dm().QVNSession, dataAlias());
    qvnw::openTrendQuery(q,
                         qvnw::trendSql(period(LoadRangeKind::Power, {75, 6000, {}, {}}), selectList("Pmi")));
    const QList<QPair<int, int>> expected = {{10, 1}, {10, 2}, {20, 1}, {20, 2}, {20, 3}};
    EXPECT_EQ(rowsOf(q), expected);
    // The cylinder's value under the variable's name, the set's mean under "Mean" + name.
    q.First();
    EXPECT_DOUBLE_EQ(q.FieldByName("Pmi").AsFloat(), 14.0);
    EXPECT_DOUBLE_EQ(q.FieldByName("MeanPmi").AsFloat(), 15.0);
    q.Last();
    EXPECT_DOUBLE_EQ(q.FieldByName("Pmi").AsFloat(), 13.0);
}

// Two sets of the same date and time (the later key stored first): each set's cylinder rows stay together,
// the smaller key first, in both selections.
TEST_F(TrendQueryTest, SetsOfOneDateAndTimeKeepTheirRowsTogether) {
    const QMap<int, qvnw::apptest::TrendEnv::Values> cylinders = {
        {1, {{"Pmi", 11.0}}}, {3, {{"Pmi", 13.0}}}, {2, {{"Pmi", 12.0}}}};
    for (int key : {31, 30})
        add({key,
             1,
             QDate(2026, 3, 5),
             QTime(9, 30),
             "1..6",
             {{"MeanPindACC", 6000.0}, {"IncludeAnalyze", true}},
             cylinders});
    const QList<QPair<int, int>> expected = {{30, 1}, {30, 2}, {30, 3}, {31, 1}, {31, 2}, {31, 3}};
    for (const qvnw::TrendSetSelection& selection :
         {qvnw::TrendSetSelection(period(LoadRangeKind::Power, {75, 6000, {}, {}})),
          qvnw::TrendSetSelection(qvnw::TickedSelection{1, 6})}) {
        platform::db::Query q(dm().QVNSession, dataAlias());
        qvnw::openTrendQuery(q, qvnw::trendSql(selection, selectList("Pmi")));
        EXPECT_EQ(rowsOf(q), expected) << selection.index();
    }
}

// The rows read what the grid and the chart need, never a curve or a comment; a column both tables have
// is the cylinder's with "_1", as a SELECT * of the join names it.
TEST_F(TrendQueryTest, TheRowsReadOnlyTheColumnsTheGridNeeds) {
    add({1,
         1,
         QDate(2026, 3, 5),
         QTime(9, 0),
         "1..6",
         {{"MeanPindACC", 6000.0}, {"Approved", true}},
         {{1, {{"Pmi", 14.0}, {"Approved", false}}}}});
    platform::db::Query q(dm().QVNSession, dataAlias());
    const PeriodSelection s = period(LoadRangeKind::Power, {75, 6000, {}, {}});
    const QStringList fixed = {"MeasureKey",  "MeasureDate", "MeasureTime", "MeanRPM",
                               "MeanPindACC", "Reference",   "CylinderNo"};
    struct Case {
        QString variable;
        QStringList columns;
    };
    const Case cases[] = {
        {"Pmi", fixed + QStringList{"MeanPmi", "Pmi"}},
        {"pmi", fixed + QStringList{"Meanpmi", "pmi"}}, // the table's column, under the asked name
        {"Approved", fixed + QStringList{"Approved", "Approved_1"}},
        {"NoSuchColumn", fixed},
        {"Pmi\" FROM MeasData; --", fixed}, // a name from a table never becomes SQL
        {"CylinderNo", fixed},              // named once
    };
    for (const Case& c : cases) {
        qvnw::openTrendQuery(q, qvnw::trendSql(s, selectList(c.variable)));
        EXPECT_EQ(q.fieldNames(), c.columns) << c.variable.toStdString();
        EXPECT_EQ(q.RecordCount(), 1) << c.variable.toStdString();
    }
    qvnw::openTrendQuery(q, qvnw::trendSql(s, selectList("Approved")));
    EXPECT_EQ(q.FieldByName("Approved").AsString(), "True");
    EXPECT_EQ(q.FieldByName("Approved_1").AsString(), "False");
}

TEST_F(TrendQueryTest, TickedSetsOfTheWholeEngine) {
    const QMap<int, qvnw::apptest::TrendEnv::Values> one = {{1, {}}};
    add({1, 1, QDate(2026, 5, 1), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}, one});
    add({2, 1, QDate(2026, 4, 1), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}, one});
    add({3, 1, QDate(2026, 4, 2), QTime(8, 0), "1..6", {{"IncludeAnalyze", false}}, one});
    add({4, 1, QDate(2026, 4, 3), QTime(8, 0), "1..4", {{"IncludeAnalyze", true}}, one});  // not every
                                                                                           // cylinder
    add({5, 1, QDate(2026, 4, 4), QTime(8, 0), "1..60", {{"IncludeAnalyze", true}}, one}); // not 1..6
    add({6, 2, QDate(2026, 4, 5), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}, one});  // other engine
    add({-7, 1, QDate(2026, 4, 6), QTime(8, 0), "1..6", {{"IncludeAnalyze", true}}, one}); // not stored
    add({8, 1, QDate(2026, 4, 7), QTime(8, 0), "1..6", {}, one});                          // never ticked

    platform::db::Query q(dm().QVNSession, dataAlias());
    qvnw::openTrendQuery(q, qvnw::trendSql(qvnw::TickedSelection{1, 6}, selectList("Pmi")));
    EXPECT_EQ(keysOf(q), (QList<int>{2, 1}));
}

TEST_F(TrendQueryTest, LoadRangesInTableOrderWithBlanksAbsent) {
    addRange(1, 75, 6000, 80.0, 90.0);
    addRange(2, 50, 4000);
    addRange(1, 50, 4000);
    addRange(1, 100, QVariant());

    const QList<qvnw::LoadRange> ranges = qvnw::loadRangesOf(dm().QVNSession, dataAlias(), 1);
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_EQ(ranges[0].condition, 75);
    EXPECT_EQ(ranges[0].power, 6000);
    EXPECT_EQ(ranges[0].fromRpm, 80.0);
    EXPECT_EQ(ranges[0].toRpm, 90.0);
    EXPECT_EQ(ranges[1].condition, 50);
    EXPECT_FALSE(ranges[1].fromRpm.has_value());
    EXPECT_EQ(ranges[2].condition, 100);
    EXPECT_FALSE(ranges[2].power.has_value());
    EXPECT_TRUE(qvnw::rpmRangesOffered(ranges));
    EXPECT_FALSE(qvnw::rpmRangesOffered(qvnw::loadRangesOf(dm().QVNSession, dataAlias(), 2)));
    EXPECT_FALSE(qvnw::rpmRangesOffered({}));
}

TEST_F(TrendQueryTest, PeriodWalksTheDateIndex) {
    // The plan, not a clock: the period's rows come from DateTimeSort, without a sort of their own.
    for (qvnw::TrendSql sql :
         {qvnw::countSql(period(LoadRangeKind::Power, {75, 6000, {}, {}})),
          qvnw::trendSql(period(LoadRangeKind::Rpm, {75, 6000, 80.0, 90.0}), selectList("Pmi"))}) {
        sql.lines.prepend(QStringLiteral("EXPLAIN QUERY PLAN"));
        platform::db::Query q(dm().QVNSession, dataAlias());
        qvnw::openTrendQuery(q, sql);
        QString plan;
        for (q.First(); !q.Eof(); q.Next())
            plan += q.FieldByName("detail").AsString() + u'\n';
        EXPECT_TRUE(plan.contains("DateTimeSort")) << plan.toStdString();
        EXPECT_TRUE(plan.contains("MeasureDate>? AND MeasureDate<?")) << plan.toStdString();
    }
}

} // namespace
