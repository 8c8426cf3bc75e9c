// The pressure-curve overlays of trend and analysis without tables: the six entries and their colours, the
// record combos as they are filled, choices matched by MeasureKey, and the chart list of one cylinder, whose
// series are found by their numbers whatever else the drawing added (compression curves, sets without fuel
// or without a cylinder).

#include "app/trend/TrendOverlays.h"
#include "tests/app/views/PressureDiagramFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qvnw::PressureKind;
using qvnw::TMeasureKeyData;
using qvnw::TrendOverlays;

const QColor kRed(255, 0, 0), kLime(0, 255, 0), kBlue(0, 0, 255), kGreen(0, 128, 0), kYellow(255, 255, 0),
    kFuchsia(255, 0, 255), kBlack(0, 0, 0);

// Sets 1 .. count on the days of March 2026 at 10:00; key 10 times the set's number.
QList<TMeasureKeyData> sets(int count) {
    QList<TMeasureKeyData> out;
    for (int i = 1; i <= count; ++i)
        out << TMeasureKeyData{10 * i, QDate(2026, 3, i), QTime(10, 0), false, QColor()};
    return out;
}

QList<int> keysShown(const TrendOverlays& o) {
    QList<int> keys;
    for (const TMeasureKeyData& e : o.entries())
        if (e.selected)
            keys << e.measureKey;
    return keys;
}

TEST(TrendOverlays, SixEntriesTakeTheSixColours) {
    TrendOverlays o;
    o.load(sets(8));
    ASSERT_EQ(o.entries().size(), 8);
    const QColor colours[] = {kRed, kLime, kBlue, kGreen, kYellow, kFuchsia};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(o.entries()[i].selected) << i;
        EXPECT_EQ(o.entries()[i].colour, colours[i]) << i;
        EXPECT_EQ(o.combos()[std::size_t(i)].colour, colours[i]) << i;
        // Its own entry first, then entries 7 and 8; showing its own.
        EXPECT_EQ(o.combos()[std::size_t(i)].entries, (QList<int>{i, 6, 7})) << i;
        EXPECT_EQ(o.combos()[std::size_t(i)].current, 0) << i;
    }
    EXPECT_FALSE(o.entries()[6].selected);
    EXPECT_FALSE(o.entries()[7].selected);
    EXPECT_EQ(o.entryText(0), "01/03/2026 10:00:00");
}

TEST(TrendOverlays, FewerSetsLeaveTheLaterCombosEmptyAndBlack) {
    struct Case {
        int count;
        QList<QColor> colours;
        QList<int> filled;
    };
    const Case cases[] = {
        {3, {kRed, kLime, kBlue, kBlack, kBlack, kBlack}, {1, 1, 1, 0, 0, 0}},
        {5, {kRed, kLime, kBlue, kGreen, kYellow, kBlack}, {1, 1, 1, 1, 1, 0}},
        {2, {kRed, kLime, kBlack, kBlack, kBlack, kBlack}, {1, 1, 0, 0, 0, 0}},
        // One set: the second combo has no entry to read.
        {1, {kRed, kBlack, kBlack, kBlack, kBlack, kBlack}, {1, 0, 0, 0, 0, 0}},
        {0, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TrendOverlays o;
        o.load(sets(c.count));
        for (int i = 0; i < 6; ++i) {
            const qvnw::RecordCombo& box = o.combos()[std::size_t(i)];
            EXPECT_EQ(box.colour, c.colours[i]) << c.count << " box " << i + 1;
            EXPECT_EQ(box.entries.size(), c.filled[i]) << c.count << " box " << i + 1;
            EXPECT_EQ(box.current, c.filled[i] ? 0 : -1) << c.count << " box " << i + 1;
        }
        EXPECT_EQ(keysShown(o).size(), c.count);
        o.choose(1, 0); // nothing to choose in an empty combo
        EXPECT_EQ(keysShown(o).size(), c.count);
    }
}

// Eight sets: the third combo lists set 3, then sets 7 and 8; choosing set 7 there takes set 3 off and
// shows set 7 in blue.
TEST(TrendOverlays, AChoiceMovesTheSelectionBetweenSetsByKey) {
    TrendOverlays o;
    o.load(sets(8));
    o.choose(2, 1);
    EXPECT_EQ(keysShown(o), (QList<int>{10, 20, 40, 50, 60, 70}));
    EXPECT_EQ(o.entries()[6].colour, kBlue);
    EXPECT_EQ(o.combos()[2].current, 1);

    // Set 7 chosen in the first combo as well: the newer colour; set 1 is off.
    o.choose(0, 1);
    EXPECT_EQ(keysShown(o), (QList<int>{20, 40, 50, 60, 70}));
    EXPECT_EQ(o.entries()[6].colour, kRed);
    // The first combo moves on to set 8: set 7 stays, the third combo still shows it, in its colour.
    o.choose(0, 2);
    EXPECT_EQ(keysShown(o), (QList<int>{20, 40, 50, 60, 70, 80}));
    EXPECT_EQ(o.entries()[6].colour, kBlue);
    EXPECT_EQ(o.entries()[7].colour, kRed);
}

// Two sets measured in the same minute (their combo texts equal): a choice takes only the set of its key.
TEST(TrendOverlays, SetsOfEqualTextAreToldApartByKey) {
    QList<TMeasureKeyData> twins = sets(8);
    twins[6].measureDate = twins[2].measureDate;
    twins[6].measureTime = twins[2].measureTime;
    TrendOverlays o;
    o.load(twins);
    ASSERT_EQ(o.entryText(2), o.entryText(6));
    o.choose(2, 1);
    EXPECT_EQ(keysShown(o), (QList<int>{10, 20, 40, 50, 60, 70}));
}

// ---- the drawing and its chart list ----

// Samples a cycle from -180 degrees; a cylinder of crank c peaks at 100 + 10 c, set d adds d.
QString cylinderCurve(int crank, int set) {
    std::vector<double> v;
    for (int i = 0; i < 16; ++i)
        v.push_back(i == 8 ? 100 + 10 * crank + set : 10 + i);
    return qvnw::test::memo(v);
}

// Three sets of a three-cylinder engine drawn in the order 1, 3, 2: set 0 whole with fuel, set 1 without
// fuel, set 2 without cylinder 3; the engine draws compression curves.
struct OverlayFixture {
    qvnw::PressureDiagramInput input = qvnw::test::twoStrokeInput(2000, 5000, true);
    QList<int> order{1, 3, 2};
    std::vector<qvnw::OverlaySet> sets;
    QList<TMeasureKeyData> entries;

    OverlayFixture() {
        input.context.drawCompression = true;
        for (int crank : order)
            input.context.displayIds[crank] = QString::number(crank);
        for (int d = 0; d < 3; ++d) {
            qvnw::OverlaySet set{d, 10 * (d + 1), QStringLiteral("0%1/03/2026").arg(d + 1), {}};
            for (int crank : order) {
                if (d == 2 && crank == 3) {
                    set.cylinders.push_back(std::nullopt);
                    continue;
                }
                const QString fuel = d == 1 ? QString() : cylinderCurve(crank, 50);
                set.cylinders.push_back(
                    qvnw::test::oneToOneRow(crank, cylinderCurve(crank, d), fuel, 100 + 10 * crank + d));
            }
            sets.push_back(set);
            entries << TMeasureKeyData{10 * (d + 1), QDate(2026, 3, d + 1), QTime(10, 0), true,
                                       qvnw::overlayColours()[std::size_t(d)]};
        }
    }
    class NoLog : public qvnw::calc::ErrorSink {
    public:
        void logError(const QString& unit, const QString& routine, const QString& message, uint8_t,
                      const QString&, const QString&) override {
            ADD_FAILURE() << (unit + "/" + routine + ": " + message).toStdString();
        }
        void beep() override {}
    };
    platform::chart::Chart draw(PressureKind kind) {
        platform::chart::Chart chart;
        NoLog log;
        qvnw::drawOverlayCurves(kind, input, order, sets, chart, log);
        return chart;
    }
};

QStringList texts(const QList<qvnw::ChartListItem>& items) {
    QStringList out;
    for (const auto& item : items)
        out << item.text;
    return out;
}

TEST(TrendOverlayChart, TheCompressionCurvesDoNotShiftTheSeries) {
    OverlayFixture f;
    platform::chart::Chart chart = f.draw(PressureKind::Angle);
    // Every set has a series per cylinder, numbered 3 d + crank, besides the compression curves.
    int compression = 0;
    QList<int> tags;
    for (const auto& s : chart.series()) {
        if (s.name.startsWith("Compression"))
            ++compression;
        else
            tags << s.tag;
    }
    EXPECT_GT(compression, 0);
    EXPECT_EQ(tags, (QList<int>{1, 3, 2, 4, 6, 5, 7, 9, 8}));
    // Position 2 of the drawing order is crank 3: the sets' "#2_" series in their colours.
    const QList<qvnw::ChartListItem> items = qvnw::overlayChartItems(chart, f.entries, f.order, 2);
    EXPECT_EQ(texts(items), (QStringList{"#2_01/03/2026", "#2_02/03/2026", "#2_03/03/2026"}));
    for (int d = 0; d < 3; ++d) {
        const auto& s = chart.series()[std::size_t(items[d].series.front())];
        EXPECT_EQ(s.tag, 3 * d + 3);
        EXPECT_EQ(s.colour, qvnw::overlayColours()[std::size_t(d)]);
        EXPECT_TRUE(s.visible);
        EXPECT_EQ(s.penWidth, 1);
    }
    // The peak of the shown curve is its cylinder's: crank 3 of set 1 peaks at 131.
    const auto& set1 = chart.series()[std::size_t(items[1].series.front())];
    double peak = 0;
    for (const auto& p : set1.points)
        peak = std::max(peak, p.y);
    EXPECT_DOUBLE_EQ(peak, 131);
    // The set lacking crank 3 keeps an empty series of its number.
    EXPECT_TRUE(chart.series()[std::size_t(items[2].series.front())].points.empty());
    // Everything else is hidden, compression curves included.
    int visible = 0;
    for (const auto& s : chart.series())
        visible += s.visible ? 1 : 0;
    EXPECT_EQ(visible, 3);
    // Left axis from 0 to the largest Pmax drawn (131, crank 3 of set 1; set 2 lacks it) + 3 %: 134.93.
    EXPECT_NEAR(chart.left().maximum, 134.93, 1e-9);
    EXPECT_EQ(chart.left().minimum, 0);
    EXPECT_FALSE(chart.bottom().dateTime);
    EXPECT_EQ(chart.bottom().maximum, 180);
}

TEST(TrendOverlayChart, ASetWithoutFuelKeepsItsNumbers) {
    OverlayFixture f;
    platform::chart::Chart chart = f.draw(PressureKind::Fuel);
    ASSERT_EQ(chart.series().size(), 9u);
    const QList<qvnw::ChartListItem> items = qvnw::overlayChartItems(chart, f.entries, f.order, 1);
    EXPECT_EQ(texts(items), (QStringList{"#1_01/03/2026", "#1_02/03/2026", "#1_03/03/2026"}));
    EXPECT_FALSE(chart.series()[std::size_t(items[0].series.front())].points.empty());
    EXPECT_TRUE(chart.series()[std::size_t(items[1].series.front())].points.empty()) << "set 1 has no fuel";
    EXPECT_FALSE(chart.series()[std::size_t(items[2].series.front())].points.empty());
    EXPECT_TRUE(chart.right().visible);
    // The third set shown no longer: its series hidden, not listed.
    f.entries[2].selected = false;
    EXPECT_EQ(qvnw::overlayChartItems(chart, f.entries, f.order, 1).size(), 2);
}

} // namespace
