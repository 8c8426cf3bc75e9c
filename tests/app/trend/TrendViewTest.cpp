// The trend-and-analysis view without widgets, against hand-computed values: three ticked sets of a
// six-cylinder engine in the grid and the chart, the variable list's switching, true and relative curves,
// the chart list, and the shop-test reference of the ISO-corrected compression pressure.

#include "platform/chart/ChartLayout.h"
#include "platform/os/Folders.h"
#include "tests/app/trend/TrendViewTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::chart::Series;
using qvnw::TrendAnalysisModel;
using qvnw::TrendGrid;
using Curves = qvnw::TrendAnalysisModel::Curves;

class TrendViewTest : public qvnw::apptest::TrendViewEnv {
protected:
    static QList<double> yOf(const Series& s) {
        QList<double> ys;
        for (const auto& p : s.points)
            ys << p.y;
        return ys;
    }
    static const Series& series(const TrendAnalysisModel& m, const QString& name) {
        for (const Series& s : m.chart().series())
            if (s.name == name)
                return s;
        throw std::runtime_error("no series " + name.toStdString());
    }
    static QStringList names(const TrendAnalysisModel& m) {
        QStringList out;
        for (const Series& s : m.chart().series())
            out << s.name;
        return out;
    }
    static QStringList itemTexts(const TrendAnalysisModel& m) {
        QStringList out;
        for (const qvnw::ChartListItem& item : m.chartItems())
            out << item.text;
        return out;
    }
    QString currentVarName() { return dm().TBL_PerformanceVariables.FieldByName("VarName").AsString(); }
    // Every cylinder row gets a curve of eight samples a cycle, peaking at 100 + 10 x the cylinder + the
    // set's last digit, and the geometry and conversion to draw it.
    void storeCurves() {
        platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
            setAll(dm().TBL_EngineTypes, {{"CylStroke", 200.0}, {"ConnectingRod", 500.0}});
        });
        const Values conversion{{"CylinderMult1", 1.0},   {"CylinderMult2", 1.0}, {"CylFloatingZero", false},
                                {"CylismASensor", false}, {"NumRevsMeasured", 1}, {"TDCOffset", -180.0}};
        platform::db::Table& r = dm().TBL_Measure;
        for (r.First(); !r.Eof(); r.Next())
            platform::db::editAndPost(r, [&] {
                setAll(r, conversion);
                const double peak = 100 + 10 * r.FieldByName("CylinderNo").AsInteger() +
                                    r.FieldByName("MeasureKey").AsInteger() % 10;
                r.FieldByName("CylinderRAW")
                    .setAsString(
                        QStringList{"1", "2", "4", "30", QString::number(peak), "40", "8", "2"}.join("\r\n"));
                r.FieldByName("PCylMax").setAsFloat(peak);
            });
    }
    // Set key on date at time, cylinder i with Pmi 10 x base + i.
    void addSetAt(int32_t key, const QDate& date, const QTime& time, double base) {
        QMap<int, Values> rows;
        for (int i = 1; i <= 6; ++i)
            rows[i] = {{"Pmi", 10.0 * base + i}};
        add({key, 1, date, time, "1..6", {{"MeanPmi", 10.0 * base + 3.5}, {"IncludeAnalyze", true}}, rows});
    }
    // The bottom axis as a chart of that size lays it out.
    static platform::chart::AxisLayout bottomAxis(const TrendAnalysisModel& m) {
        return platform::chart::layoutChart(m.chart(), QRectF(0, 0, 900, 400), nullptr)
            .axis(platform::chart::AxisId::Bottom);
    }
    void isoEngine() {
        platform::db::Table& engines = dm().TBL_Engines;
        ASSERT_TRUE(engines.Locate("Name", "ME"));
        platform::db::editAndPost(engines,
                                  [&] { engines.FieldByName("ISOCorrectionActivated").setAsBoolean(true); });
    }
};

TEST_F(TrendViewTest, ThreeSetsOfSixCylindersShowPmi) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const TrendGrid& g = model.grid();
    ASSERT_EQ(g.rows(), 11);
    ASSERT_EQ(g.columns(), 4);
    EXPECT_EQ(model.dataSets(), 3);
    const QStringList captions = {"Date",         "Time",         "Rev/min (rpm)", "Power (kW)",
                                  "Cyl #1 (bar)", "Cyl #2 (bar)", "Cyl #3 (bar)",  "Cyl #4 (bar)",
                                  "Cyl #5 (bar)", "Cyl #6 (bar)", "Mean (bar)"};
    for (int r = 0; r < 11; ++r)
        EXPECT_EQ(g.cell(0, r), captions[r]) << r;
    const QStringList times = {"08:00:00", "12:30:15", "16:45:00"};
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(g.cell(s, 0), QStringLiteral("0%1/03/2026").arg(s));
        EXPECT_EQ(g.cell(s, 1), times[s - 1]);
        EXPECT_EQ(g.cell(s, 2), QStringLiteral("8%1.0").arg(s));
        EXPECT_EQ(g.cell(s, 3), QStringLiteral("600%1").arg(s));
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(g.cell(s, 3 + i), QStringLiteral("%1.0").arg(10 * s + i)) << s << " " << i;
        EXPECT_EQ(g.cell(s, 10), QStringLiteral("%1.5").arg(10 * s + 3));
        EXPECT_EQ(g.isReference(s), s == 2);
    }

    // A line per cylinder and the mean, at the sets' dates and times.
    EXPECT_EQ(names(model), (QStringList{"Cyl_1", "Cyl_2", "Cyl_3", "Cyl_4", "Cyl_5", "Cyl_6", "Mean"}));
    const Series& cyl2 = series(model, "Cyl_2");
    EXPECT_EQ(cyl2.title, "Cyl. 2");
    EXPECT_EQ(cyl2.penWidth, 1);
    EXPECT_EQ(yOf(cyl2), (QList<double>{12, 22, 32}));
    ASSERT_EQ(cyl2.points.size(), 3u);
    EXPECT_DOUBLE_EQ(cyl2.points[1].x,
                     platform::chart::toChartDate(QDateTime(QDate(2026, 3, 2), QTime(12, 30, 15))));
    EXPECT_EQ(cyl2.points[1].label, "02/03/2026");
    EXPECT_EQ(series(model, "Mean").penWidth, 2);
    EXPECT_EQ(yOf(series(model, "Mean")), (QList<double>{13.5, 23.5, 33.5}));
    // 11 .. 36 bar moved out by 4 %: 11 - 0.44 and 36 + 1.44.
    platform::chart::Chart& c = model.chart();
    EXPECT_FALSE(c.left().automatic);
    EXPECT_NEAR(c.left().minimum, 10.56, 1e-9);
    EXPECT_NEAR(c.left().maximum, 37.44, 1e-9);
    EXPECT_EQ(c.left().title, "(bar)");
    EXPECT_TRUE(c.bottom().dateTime);
    EXPECT_EQ(c.bottom().labelFormat, "dd.mm.yy");
    EXPECT_EQ(c.bottom().labelFont.pointSizeF(), 7);
    EXPECT_FALSE(c.title.visible);
    EXPECT_EQ(model.lastDrawingKind(), 6);

    // The tool window's lists: the included variables of an engine without ISO correction, "Pmi" current.
    QStringList offered;
    for (const qvnw::PerformanceVariable& v : model.variables())
        offered << v.displayedName;
    EXPECT_EQ(offered, (QStringList{"Pmi", "Pexp"}));
    EXPECT_EQ(model.currentItem(), 0);
    EXPECT_EQ(model.variableLabel(), "Pmi");
    EXPECT_EQ(model.statusText(), "Mean indicated pressure");
    EXPECT_EQ(currentVarName(), "Pmi");
    EXPECT_EQ(itemTexts(model),
              (QStringList{"Cyl. #1", "Cyl. #2", "Cyl. #3", "Cyl. #4", "Cyl. #5", "Cyl. #6", "Mean"}));
    EXPECT_EQ(model.chartChecks(), QList<bool>(7, true));
}

TEST_F(TrendViewTest, CheckingPexpSwitchesGridChartAndStatusAndTheCurrentOneStays) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.checkVariable(itemOf(model, "Pexp"), true);
    EXPECT_EQ(model.currentItem(), 1);
    EXPECT_EQ(model.variableLabel(), "Pexp");
    EXPECT_EQ(model.statusText(), "Expansion pressure");
    EXPECT_EQ(currentVarName(), "Pexp");
    const TrendGrid& g = model.grid();
    EXPECT_EQ(g.cell(1, 4), "5.1");
    EXPECT_EQ(g.cell(3, 9), "15.6");
    EXPECT_EQ(g.cell(2, 10), "10.4"); // 10.35: the half away from zero
    EXPECT_EQ(yOf(series(model, "Cyl_1")), (QList<double>{5.1, 10.1, 15.1}));
    // 5.1 .. 15.6: 5.1 - 5 % and 15.6 + 4 %.
    EXPECT_NEAR(model.chart().left().minimum, 4.845, 1e-9);
    EXPECT_NEAR(model.chart().left().maximum, 16.224, 1e-9);

    // Clicking the checked variable, or unchecking another, changes nothing.
    const QList<QStringList> before = model.gridColumns();
    for (const auto& [item, checked] : {std::pair{1, false}, std::pair{1, true}, std::pair{0, false}}) {
        model.checkVariable(item, checked);
        EXPECT_EQ(model.currentItem(), 1);
        EXPECT_EQ(model.gridColumns(), before);
        EXPECT_EQ(model.statusText(), "Expansion pressure");
    }
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join('\n').toStdString();
}

TEST_F(TrendViewTest, AVariableWhoseRowIsGoneIsLoggedAndTheViewStays) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    offer("Pexp", "Pexp renamed", "Expansion pressure");
    model.checkVariable(itemOf(model, "Pexp"), true);
    EXPECT_EQ(model.currentItem(), 0);
    EXPECT_EQ(model.grid().cell(1, 4), "11.0");
    // The log keeps the routine's first 25 characters.
    EXPECT_EQ(logRows(), QStringList{"FRM_ToolBox|CheckListBox_TandA_VarsNu|An error has occured while "
                                     "changing to variable: Pexp\rPlease check varname."});
}

TEST_F(TrendViewTest, RelativeCurvesAreTheDistanceFromTheMean) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.chooseCurves(Curves::Relative);
    EXPECT_EQ(names(model), (QStringList{"Cyl_1", "Cyl_2", "Cyl_3", "Cyl_4", "Cyl_5", "Cyl_6"}));
    EXPECT_EQ(yOf(series(model, "Cyl_1")), (QList<double>{-2.5, -2.5, -2.5}));
    EXPECT_EQ(yOf(series(model, "Cyl_6")), (QList<double>{2.5, 2.5, 2.5}));
    EXPECT_NEAR(model.chart().left().minimum, -2.625, 1e-9);
    EXPECT_NEAR(model.chart().left().maximum, 2.625, 1e-9);
    EXPECT_EQ(itemTexts(model).size(), 6);
    model.chooseCurves(Curves::True);
    EXPECT_EQ(itemTexts(model).last(), "Mean");
}

TEST_F(TrendViewTest, CylindersEqualToTheMeanLieOnZeroAndTheAxisScalesItself) {
    for (int s = 1; s <= 2; ++s) {
        QMap<int, Values> rows;
        for (int i = 1; i <= 6; ++i)
            rows[i] = {{"Pmi", 17.0 + s}};
        add({s,
             1,
             QDate(2026, 3, s),
             QTime(9, 0),
             "1..6",
             {{"MeanPmi", 17.0 + s}, {"IncludeAnalyze", true}},
             rows});
    }
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.chooseCurves(Curves::Relative);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(yOf(series(model, QStringLiteral("Cyl_%1").arg(i))), (QList<double>{0, 0})) << i;
    EXPECT_TRUE(model.chart().left().automatic);
}

TEST_F(TrendViewTest, TheChartListShowsAndHidesSingleLines) {
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.setChartItemChecked(1, false);
    model.setChartItemChecked(6, false);
    EXPECT_FALSE(series(model, "Cyl_2").visible);
    EXPECT_FALSE(series(model, "Mean").visible);
    EXPECT_TRUE(series(model, "Cyl_3").visible);
    EXPECT_EQ(model.chartChecks(), (QList<bool>{true, false, true, true, true, true, false}));
    model.checkAllChartItems();
    EXPECT_TRUE(series(model, "Cyl_2").visible);
    EXPECT_EQ(model.chartChecks(), QList<bool>(7, true));
}

// A set that lacks cylinder 3: its cell stays empty and its line has a gap there, never a point at 0.
TEST_F(TrendViewTest, ASetLackingACylinderIsAGapInItsLine) {
    addThreeSets();
    ASSERT_TRUE(dm().TBL_Measure.FindKey({102, 3}));
    ASSERT_TRUE(dm().TBL_Measure.Delete());
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    EXPECT_EQ(model.grid().cell(2, 6), "");
    const QList<double> y = yOf(series(model, "Cyl_3"));
    ASSERT_EQ(y.size(), 3);
    EXPECT_EQ(y[0], 13);
    EXPECT_TRUE(std::isnan(y[1]));
    EXPECT_EQ(y[2], 33);
    EXPECT_NEAR(model.chart().left().minimum, 10.56, 1e-9);
}

TEST_F(TrendViewTest, PcompCorrDrawsTheYellowShopTestLine) {
    isoEngine();
    addThreeSets();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    EXPECT_TRUE(shopTest_.asked.isEmpty()) << "Pmi has no shop-test line";
    model.checkVariable(itemOf(model, "Pcomp*"), true);
    EXPECT_EQ(shopTest_.asked,
              (QStringList{"Ref_Pcomp_power@6001", "Ref_Pcomp_power@6002", "Ref_Pcomp_power@6003"}));
    const Series& ref = series(model, "ShopTestRef");
    EXPECT_EQ(ref.title, "ShopTestRef");
    EXPECT_EQ(ref.colour, QColor(255, 255, 0));
    EXPECT_EQ(ref.penWidth, 2);
    EXPECT_EQ(yOf(ref), (QList<double>{135, 135, 135}));
    // The cylinders' 103 .. 112 widened to 135, then moved out by 3 %: 103 - 3.09 and 135 + 4.05.
    EXPECT_NEAR(model.chart().left().minimum, 99.91, 1e-9);
    EXPECT_NEAR(model.chart().left().maximum, 139.05, 1e-9);
    // The reference has no item of the chart list and stays shown.
    EXPECT_FALSE(itemTexts(model).contains("ShopTestRef"));
    EXPECT_EQ(itemTexts(model).size(), 7);
}

// The -1.0 the question starts from is no answer: a gap in the line that does not widen the axis.
TEST_F(TrendViewTest, AShopTestQuestionWithoutAnswerIsAGap) {
    isoEngine();
    addThreeSets();
    shopTest_.answer = [](const QString&, double power) { return power == 6002 ? -1.0 : 104.0; };
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.checkVariable(itemOf(model, "Pcomp*"), true);
    const QList<double> y = yOf(series(model, "ShopTestRef"));
    ASSERT_EQ(y.size(), 3);
    EXPECT_EQ(y[0], 104);
    EXPECT_TRUE(std::isnan(y[1]));
    EXPECT_EQ(y[2], 104);
    EXPECT_NEAR(model.chart().left().minimum, 99.91, 1e-9);
    EXPECT_NEAR(model.chart().left().maximum, 115.36, 1e-9); // 112 + 3 %
}

// Without the library in the program folder the switch logs the load message once and draws no
// reference; a library in the vessel's data folder is never loaded.
TEST_F(TrendViewTest, WithoutTheLibraryTheLoadMessageIsLoggedOncePerSwitch) {
    isoEngine();
    addThreeSets();
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    platform::os::setProgramFolder(program.path());
    for (const char* name : {"navbase.so", "navbase.dll", "NAVBASE.DLL"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(NAVBASE_STUB_PATH), dataDir() + name));
    qvnw::NavbaseReference navbase;
    TrendAnalysisModel model(dm(), navbase);
    openTrend(model);
    model.checkVariable(itemOf(model, "Pcomp*"), true);
    platform::os::setProgramFolder({});
    EXPECT_FALSE(names(model).contains("ShopTestRef"));
    EXPECT_EQ(names(model).size(), 7);
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith(
        "FRM_ToolBox|CheckListBox_TandA_VarsNu|Unable to load DLL navbase.dll!\r\nReason: "))
        << rows[0].toStdString();
    // The trend itself is whole: the cylinders' 103 .. 112 moved out by 3 %.
    EXPECT_NEAR(model.chart().left().maximum, 115.36, 1e-9);
}

TEST_F(TrendViewTest, TheCorrectedVariablesNeedAnEngineThatCorrects) {
    addThreeSets();
    for (const char* name : {"PCylMaxCorr", "ScavPressCorr"})
        offer(name, QString(name) + "*", "corrected");
    TrendAnalysisModel plain(dm(), shopTest_);
    openTrend(plain);
    EXPECT_EQ(itemOf(plain, "Pcomp*"), -1);
    EXPECT_EQ(plain.variables().size(), 2);
    isoEngine();
    TrendAnalysisModel iso(dm(), shopTest_);
    openTrend(iso);
    EXPECT_EQ(iso.variables().size(), 5);
}

// The overlays read each shown set's curves by its key and the cylinder's crank number: set 102 lacks
// cylinder 3, whose series stays empty; the others peak where their stored samples do.
TEST_F(TrendViewTest, OverlaysDrawEachShownSetsStoredCurves) {
    addThreeSets();
    storeCurves();
    platform::db::Table& r = dm().TBL_Measure;
    ASSERT_TRUE(r.FindKey({102, 3}));
    ASSERT_TRUE(r.Delete());
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.chooseCurves(Curves::CylAngle);
    EXPECT_EQ(model.lastDrawingKind(), 1);
    EXPECT_EQ(model.overlays().entries().size(), 3);
    for (int step = 1; step < 3; ++step)
        model.cylinderUp();
    ASSERT_EQ(model.overlayCylinder(), 3);
    ASSERT_EQ(model.chartItems().size(), 3);
    const QList<QColor> colours = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    for (int d = 0; d < 3; ++d) {
        const Series& s = model.chart().series()[std::size_t(model.chartItems()[d].series.front())];
        EXPECT_EQ(s.title, QStringLiteral("#3_0%1/03/2026").arg(d + 1));
        EXPECT_EQ(s.colour, colours[d]);
        double peak = 0;
        for (const auto& p : s.points)
            peak = std::max(peak, p.y);
        EXPECT_DOUBLE_EQ(peak, d == 1 ? 0.0 : 130 + d + 1) << d;
        EXPECT_EQ(s.points.empty(), d == 1) << d;
    }
    // The left axis from 0 to the largest Pmax drawn (163, cylinder 6 of set 103) + 3 %: 167.89.
    EXPECT_NEAR(model.chart().left().maximum, 167.89, 1e-9);
    model.cylinderUp();
    model.cylinderUp();
    model.cylinderUp();
    EXPECT_EQ(model.overlayCylinder(), 6) << "no cylinder beyond the last";
}

// Two sets measured at the same date and time are a column each, with their own cylinders.
TEST_F(TrendViewTest, SetsOfOneDateAndTimeAreAColumnEach) {
    addSetAt(41, QDate(2026, 3, 4), QTime(9, 0), 1);
    addSetAt(42, QDate(2026, 3, 4), QTime(9, 0), 2);
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const TrendGrid& g = model.grid();
    ASSERT_EQ(g.columns(), 3);
    EXPECT_EQ(model.dataSets(), 2);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(g.cell(s, 0), "04/03/2026");
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(g.cell(s, 3 + i), QStringLiteral("%1.0").arg(10 * s + i)) << s << " " << i;
        EXPECT_EQ(g.cell(s, 10), QStringLiteral("%1.5").arg(10 * s + 3));
    }
    EXPECT_EQ(yOf(series(model, "Cyl_4")), (QList<double>{14, 24}));
    // Both at one instant: the date axis still names it.
    EXPECT_EQ(bottomAxis(model).ticks.size(), 1u);
    EXPECT_EQ(bottomAxis(model).ticks.front().label, "04.03.26 09:00");
}

// A value no one can read ("abc" written into the table by another program) or one no engine gives
// (infinity) is a gap in its cell and its line: no box, no log row, everything else shown.
TEST_F(TrendViewTest, UnreadableAndInfiniteValuesAreGaps) {
    addThreeSets();
    sql("MeasData.DB", "UPDATE MeasData SET Pmi = 'abc' WHERE MeasureKey = 101 AND CylinderNo = 2");
    sql("MeasData.DB", "UPDATE MeasData SET Pmi = 9e999 WHERE MeasureKey = 102 AND CylinderNo = 3");
    sql("MeanData.DB", "UPDATE MeanData SET MeanPmi = -9e999, MeanRPM = 'fast' WHERE MeasureKey = 103");
    ventrix::test::ScriptedResponder noBox;
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const TrendGrid& g = model.grid();
    ASSERT_EQ(g.columns(), 4);
    EXPECT_EQ(g.cell(1, 5), "");
    EXPECT_EQ(g.cell(2, 6), "");
    EXPECT_EQ(g.cell(3, 10), "");
    EXPECT_EQ(g.cell(3, 2), "");
    EXPECT_EQ(g.cell(1, 4), "11.0");
    EXPECT_EQ(g.cell(2, 5), "22.0");
    EXPECT_EQ(g.cell(3, 3), "6003");
    const QList<double> cyl2 = yOf(series(model, "Cyl_2"));
    ASSERT_EQ(cyl2.size(), 3);
    EXPECT_TRUE(std::isnan(cyl2[0]));
    EXPECT_EQ(cyl2[1], 22);
    EXPECT_TRUE(std::isnan(yOf(series(model, "Cyl_3"))[1]));
    // The axis from the numbers there are: 11 .. 36 moved out by 4 %.
    EXPECT_NEAR(model.chart().left().minimum, 10.56, 1e-9);
    EXPECT_NEAR(model.chart().left().maximum, 37.44, 1e-9);
    // Another variable and back: the same, still without a box.
    model.checkVariable(itemOf(model, "Pexp"), true);
    model.checkVariable(itemOf(model, "Pmi"), true);
    EXPECT_EQ(model.grid().cell(2, 6), "");
    EXPECT_TRUE(logRows().isEmpty()) << logRows().join('\n').toStdString();
}

// A set stored without a date has no place on the date axis: its points are left out of the chart (never
// at 1899) with one log row for the view; the grid shows its values.
TEST_F(TrendViewTest, ASetWithoutADateIsLeftOutOfTheChart) {
    addThreeSets();
    sql("MeanData.DB", "UPDATE MeanData SET MeasureDate = NULL WHERE MeasureKey = 102");
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    const TrendGrid& g = model.grid();
    ASSERT_EQ(g.columns(), 4);
    // A blank date sorts first.
    EXPECT_EQ(g.cell(1, 0), "");
    EXPECT_EQ(g.cell(1, 1), "12:30:15");
    EXPECT_EQ(g.cell(1, 4), "21.0");
    const Series& cyl1 = series(model, "Cyl_1");
    ASSERT_EQ(cyl1.points.size(), 2u);
    EXPECT_EQ(yOf(cyl1), (QList<double>{11, 31}));
    EXPECT_DOUBLE_EQ(cyl1.points[0].x,
                     platform::chart::toChartDate(QDateTime(QDate(2026, 3, 1), QTime(8, 0))));
    EXPECT_EQ(series(model, "Mean").points.size(), 2u);
    const platform::chart::AxisLayout axis = bottomAxis(model);
    ASSERT_FALSE(axis.ticks.empty());
    EXPECT_GE(axis.minimum, platform::chart::toChartDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
    const QStringList rows = logRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("MeasureKey 102")) << rows[0].toStdString();
    // Another variable: no further row.
    model.checkVariable(itemOf(model, "Pexp"), true);
    EXPECT_EQ(logRows().size(), 1);
}

// The date axis always has labels: dates for sets days apart, dates with the time of day for sets of one
// day, and one label for sets at one instant.
TEST_F(TrendViewTest, TheDateAxisAlwaysHasLabels) {
    addSetAt(51, QDate(2026, 12, 16), QTime(10, 0), 1);
    addSetAt(52, QDate(2026, 12, 16), QTime(10, 7), 2);
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    EXPECT_EQ(model.chart().bottom().labelFormat, "dd.mm.yy hh:nn");
    const platform::chart::AxisLayout minutes = bottomAxis(model);
    ASSERT_GE(minutes.ticks.size(), 2u);
    for (const auto& t : minutes.ticks)
        EXPECT_TRUE(t.label.startsWith("16.12.26 10:0")) << t.label.toStdString();

    addThreeSets();
    TrendAnalysisModel days(dm(), shopTest_);
    openTrend(days);
    EXPECT_EQ(days.chart().bottom().labelFormat, "dd.mm.yy");
    const platform::chart::AxisLayout dates = bottomAxis(days);
    ASSERT_GE(dates.ticks.size(), 2u);
    for (const auto& t : dates.ticks)
        EXPECT_EQ(t.value, std::floor(t.value)) << t.label.toStdString();
}

// Overlays of two sets of one day: the legend adds their times, so the two are told apart.
TEST_F(TrendViewTest, TheOverlayLegendTellsSetsOfOneDayApart) {
    addSetAt(61, QDate(2026, 12, 16), QTime(10, 0), 1);
    addSetAt(62, QDate(2026, 12, 16), QTime(10, 7), 2);
    addSetAt(63, QDate(2026, 12, 17), QTime(9, 0), 3);
    storeCurves();
    TrendAnalysisModel model(dm(), shopTest_);
    openTrend(model);
    model.chooseCurves(Curves::CylAngle);
    EXPECT_EQ(itemTexts(model),
              (QStringList{"#1_16/12/2026 10:00:00", "#1_16/12/2026 10:07:00", "#1_17/12/2026"}));
}

} // namespace
