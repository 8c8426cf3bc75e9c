// The pressure, light-spring, p-V and load diagrams against series, points and axes worked out by hand.
// The fixture curves convert one to one (multipliers 1, no zero level), so a plotted pressure is the raw
// sample times the display unit's factor, and eight samples a cycle put the angles 45 degrees apart.

#include "app/views/PressureDiagram.h"
#include "app/views/LoadDiagram.h"
#include "app/views/PressureSeriesLists.h"
#include "tests/app/calculation/RecordingSink.h"
#include "tests/app/views/PressureDiagramFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::chart::AxisId;
using platform::chart::Chart;
using platform::chart::Series;
using qvnw::PressureKind;
using qvnw::calc::Curve;
using qvnw::test::RecordingSink;

// Tests the pressure-diagram drawing against values worked out by hand. drawPressureDiagram turns
// a PressureDiagramInput into named series and axis ranges for each PressureKind and reports
// problems to a RecordingSink. AddPressureCurveSeries is tested on its own for the compression
// fit, pen widths and four-stroke smoothing, and drawLoadDiagram and sortPressureSeries cover the
// load chart and the tool window lists. Series tags used here are the cylinder number, 100 for the
// engine mean, 200 for the reference and 300 and 400 for the valve gates. names flattens each
// series to name:title:tag. row builds a one-to-one converted row from plain sample lists.
qvnw::PressureRow row(int cyl, const std::vector<double>& pressure, const std::vector<double>& fuel = {},
                      double pcylmax = 0, double fuelmax = 0) {
    return qvnw::test::oneToOneRow(cyl, qvnw::test::memo(pressure), qvnw::test::memo(fuel), pcylmax, fuelmax);
}

// Eight samples peaking at index 4. The fixture's -180 offset and 45-degree spacing put them at
// -180 + 45 × index, so 2 is at -180, 120 at 0 and 6 at 135.
const std::vector<double> kCurve = {2, 4, 10, 40, 120, 60, 20, 6};

// Two-stroke, six cylinders; cylinder k peaks at 120 + k.
qvnw::PressureDiagramInput sixCylinders(bool withFuel) {
    // The stroke is 200, so the crank radius is 100, and the rod is 500. These feed the p-V piston
    // positions.
    qvnw::PressureDiagramInput in = qvnw::test::twoStrokeInput(200, 500, withFuel);
    for (int k = 1; k <= 6; ++k) {
        std::vector<double> p = kCurve;
        // Raising sample 4 makes cylinder k's curve peak at 120 + k, matching the PCylMax it is
        // given.
        p[4] += k;
        in.cylinders.push_back(
            row(k, p, withFuel ? std::vector<double>{0, 0, 300, 600, 100, 0, 0, 0} : std::vector<double>{},
                120 + k, withFuel ? 600 : 0));
        // displayIds gives each crank its display name, which the series titles use, for example
        // "Cyl. 3".
        in.context.displayIds[k] = QString::number(k);
    }
    in.mean =
        row(0, kCurve, withFuel ? std::vector<double>{0, 0, 310, 590, 90, 0, 0, 0} : std::vector<double>{});
    return in;
}

QStringList names(const Chart& c) {
    QStringList out;
    for (const Series& s : c.series())
        out << QStringLiteral("%1:%2:%3").arg(s.name, s.title).arg(s.tag);
    return out;
}

// Throws with the missing name, so the failing test says which series was absent.
const Series& named(const Chart& c, const QString& name) {
    for (const Series& s : c.series())
        if (s.name == name)
            return s;
    throw std::runtime_error(name.toStdString());
}

struct Pt {
    double x, y;
};
// An ASSERT in a void helper returns only from the helper, so a short series skips its two point
// checks without reading past the end.
void expectPoint(const Series& s, std::size_t i, Pt p) {
    ASSERT_LT(i, s.points.size()) << s.name.toStdString();
    EXPECT_NEAR(s.points[i].x, p.x, 1e-9) << s.name.toStdString() << " point " << i;
    EXPECT_NEAR(s.points[i].y, p.y, 1e-9) << s.name.toStdString() << " point " << i;
}

TEST(PressureDiagram, CylinderAndFuelSeriesOfSixCylinders) {
    Chart chart;
    RecordingSink log;
    const qvnw::PressureDiagramInput in = sixCylinders(true);
    qvnw::drawPressureDiagram(PressureKind::AngleAndFuel, in, true, false, chart, log);
    QStringList expected;
    for (int k = 1; k <= 6; ++k)
        expected << QStringLiteral("Cyl_Angle_%1:Cyl. %1:%1").arg(k)
                 << QStringLiteral("Fuel_Angle_%1:Fuel %1:%1").arg(k);
    // The mean's two curves in one diagram say which is which.
    expected << "Cyl_Angle_100:Eng.mean (cyl.):100"
             << "Fuel_Angle_100:Eng.mean (fuel):100";
    // Series are added cylinder by cylinder, each cylinder's pressure before its fuel, and then
    // the mean's pair. No event is logged for valid input.
    EXPECT_EQ(names(chart), expected);
    EXPECT_TRUE(log.events.isEmpty()) << log.events.join('\n').toStdString();

    const Series& cyl3 = named(chart, "Cyl_Angle_3");
    ASSERT_EQ(cyl3.points.size(), 8u);
    expectPoint(cyl3, 0, {-180, 2});
    // Sample 4 of cylinder 3 is 120 + 3, at -180 + 4 × 45 = 0 degrees.
    expectPoint(cyl3, 4, {0, 123});
    expectPoint(cyl3, 7, {135, 6});
    EXPECT_EQ(cyl3.penWidth, 1);
    EXPECT_EQ(cyl3.verticalAxis, AxisId::Left);
    const Series& fuel = named(chart, "Fuel_Angle_6");
    EXPECT_EQ(fuel.verticalAxis, AxisId::Right);
    ASSERT_EQ(fuel.points.size(), 8u);
    // Fuel sample 3 (600) is at -180 + 3 × 45 = -45 degrees, and the fuel series use the right
    // axis.
    expectPoint(fuel, 3, {-45, 600});
    const Series& mean = named(chart, "Cyl_Angle_100");
    // The engine mean is drawn twice as thick as a cylinder.
    EXPECT_EQ(mean.penWidth, 2);
    expectPoint(mean, 4, {0, 120});
    expectPoint(named(chart, "Fuel_Angle_100"), 2, {-90, 310});
    // Colours by series index, from the start of the palette.
    EXPECT_EQ(chart.series()[0].colour, platform::chart::paletteColour(0));
    EXPECT_EQ(chart.series()[5].colour, platform::chart::paletteColour(5));
}

TEST(PressureDiagram, KindsDrawTheirOwnSeries) {
    struct Case {
        PressureKind kind;
        QStringList names;
    };
    // Only AngleAndFuel adds the (cyl.) and (fuel) suffix to the mean's titles. The volume kind
    // names series without the underscore before the tag, and only the light-spring kind adds the
    // two valve gates.
    const Case cases[] = {
        {PressureKind::Angle, {"Cyl_Angle_1:Cyl. 1:1", "Cyl_Angle_2:Cyl. 2:2", "Cyl_Angle_100:Eng.mean:100"}},
        {PressureKind::Fuel,
         {"Fuel_Angle_1:Fuel 1:1", "Fuel_Angle_2:Fuel 2:2", "Fuel_Angle_100:Eng.mean:100"}},
        {PressureKind::Volume, {"Cyl_Vol1:Cyl 1:1", "Cyl_Vol2:Cyl 2:2", "Cyl_Vol100:Eng.mean:100"}},
        {PressureKind::LightSpring,
         {"Cyl_LSAngle_1:Cyl. 1:1", "Cyl_LSAngle_2:Cyl. 2:2", "Cyl_LSAngle_100:Eng.mean:100",
          "Cyl_LSAngle_300:Exh. valve open:300", "Cyl_LSAngle_400:Inl. valve open:400"}},
    };
    qvnw::PressureDiagramInput in = sixCylinders(true);
    // Two cylinders keep the expected lists short, and the valve times feed the light-spring
    // gates.
    in.cylinders.resize(2);
    in.context.exhaustValveOpen = 110;
    in.context.exhaustValveClose = 250;
    in.context.inletValveOpen = 120;
    in.context.inletValveClose = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Chart chart;
        RecordingSink log;
        qvnw::drawPressureDiagram(c.kind, in, true, false, chart, log);
        EXPECT_EQ(names(chart), c.names);
    }
}

TEST(PressureDiagram, KindThreeWithoutFuelSamplesDrawsOnlyCylinders) {
    Chart chart;
    RecordingSink log;
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.cylinders.resize(1);
    // AngleAndFuel on rows without fuel samples adds no fuel series at all, not even empty ones.
    qvnw::drawPressureDiagram(PressureKind::AngleAndFuel, in, true, false, chart, log);
    EXPECT_EQ(names(chart), (QStringList{"Cyl_Angle_1:Cyl. 1:1", "Cyl_Angle_100:Eng.mean:100"}));
    // The fuel axis still gets its range.
    EXPECT_EQ(chart.right().maximum, 5 * chart.left().maximum);
    // The right axis range is set explicitly, not left for the chart to work out.
    EXPECT_FALSE(chart.right().automatic);
}

TEST(PressureDiagram, PressureAgainstVolumeIsAClosedLoop) {
    Chart chart;
    RecordingSink log;
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.cylinders.resize(1);
    qvnw::drawPressureDiagram(PressureKind::Volume, in, true, false, chart, log);
    const Series& pv = named(chart, "Cyl_Vol1");
    // Nine points: the eight samples and then the first again, which closes the loop.
    ASSERT_EQ(pv.points.size(), 9u);
    // Piston at -180 degrees: the whole stroke; at 0: none; at -90: r + l - sqrt(l^2 - r^2) = 110.10 mm.
    expectPoint(pv, 0, {100, 2});
    // 110.10 mm of the 200 mm stroke is 55.05 % of the volume, the x of sample 2 at -90 degrees.
    expectPoint(pv, 2, {55.05, 10});
    // At TDC (0 %) the point holds cylinder 1's peak of 121.
    expectPoint(pv, 4, {0, 121});
    expectPoint(pv, 8, {100, 2});
    // The points are not sorted by x, because x falls to 0 and climbs back to 100 around the
    // cycle.
    EXPECT_FALSE(pv.sortedX);
    EXPECT_EQ(chart.bottom().minimum, -5);
    EXPECT_EQ(chart.bottom().maximum, 100);
    EXPECT_EQ(chart.bottom().increment, 10);
    EXPECT_EQ(chart.bottom().title, "Cylinder volume (% max)");
}

TEST(PressureDiagram, NoStrokeDrawsNoVolumeDiagramAndSaysWhy) {
    Chart chart;
    // A series left over from an earlier drawing. The call still clears it, although it draws
    // nothing new.
    chart.addSeries(platform::chart::SeriesKind::FastLine, "Cyl_Angle_1");
    RecordingSink log;
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.context.type.CylStroke = 0.4; // a whole number of 0
    const qvnw::PressureDrawing drawing =
        qvnw::drawPressureDiagram(PressureKind::Volume, in, true, false, chart, log);
    EXPECT_TRUE(drawing.noStroke);
    EXPECT_TRUE(chart.series().empty());
    // Exactly one event is logged, naming the diagram routine and the reason.
    ASSERT_EQ(log.events.size(), 1);
    EXPECT_TRUE(log.events[0].startsWith("QVNW_Diagrams|PressureCurvesUpdateGraphics|"))
        << log.events[0].toStdString();
    EXPECT_TRUE(log.events[0].contains("cylinder stroke is 0")) << log.events[0].toStdString();
    EXPECT_TRUE(log.events[0].endsWith("|1||"));
}

TEST(PressureDiagram, LightSpringShiftsHalfACycleAndDrawsTheValveGates) {
    Chart chart;
    RecordingSink log;
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.cylinders.resize(1);
    in.context.pressureFactor = 100; // kPa
    in.context.exhaustValveOpen = 110;
    in.context.exhaustValveClose = 250;
    in.context.inletValveOpen = 120;
    in.context.inletValveClose = 240;
    in.MeanPexp = 4.7; // 470 kPa → 47 tens → 470
    qvnw::drawPressureDiagram(PressureKind::LightSpring, in, true, false, chart, log);
    const Series& ls = named(chart, "Cyl_LSAngle_1");
    ASSERT_EQ(ls.points.size(), 8u);
    // Sample 0 (-180 degrees) is plotted at 0.
    expectPoint(ls, 0, {0, 200});
    // Sample 4 (0 degrees) moves half a cycle to -180, and its 121 bar becomes 12100 with the
    // factor 100.
    expectPoint(ls, 4, {-180, 12100});
    const Series& exh = named(chart, "Cyl_LSAngle_300");
    ASSERT_EQ(exh.points.size(), 4u);
    // Gate heights stay 20 and 25 in any unit.
    expectPoint(exh, 0, {110, 0});
    expectPoint(exh, 1, {110, 20});
    expectPoint(exh, 2, {250, 20});
    expectPoint(exh, 3, {250, 0});
    const Series& inl = named(chart, "Cyl_LSAngle_400");
    ASSERT_EQ(inl.points.size(), 4u);
    expectPoint(inl, 1, {120, 25});
    expectPoint(inl, 2, {240, 25});
    // The light-spring left maximum comes from MeanPexp, not from the cylinder's peak.
    EXPECT_EQ(chart.left().maximum, 470);
    // A two-stroke light-spring axis runs ±135 degrees.
    EXPECT_EQ(chart.bottom().minimum, -135);
    EXPECT_EQ(chart.bottom().maximum, 135);

    in.context.type.Stroke = 4;
    qvnw::drawPressureDiagram(PressureKind::LightSpring, in, true, false, chart, log);
    // A four-stroke widens it to ±315, 180 more each way.
    EXPECT_EQ(chart.bottom().minimum, -315);
    EXPECT_EQ(chart.bottom().maximum, 315);
}

TEST(PressureDiagram, AxisRulesWithAndWithoutFuel) {
    struct Case {
        bool withFuel;
        double pcylmax, fuelmax, factor;
        double left, increment, right;
    };
    const Case cases[] = {
        // 135 + 10 = 145 is not below 140; 695 + 10 below 800.
        {true, 135, 695, 1, 160, 5, 800},
        {true, 125, 685, 1, 140, 5, 700},
        {true, 125, 795, 1, 180, 10, 900},
        {true, 175, 600, 1, 220, 10, 1100},
        // In kPa every number is 100 times the bar value.
        {true, 135, 695, 100, 16000, 500, 80000},
        // Without fuel: (124.9 + 10) / 10 rounds to 13; (156 + 10) / 10 to 17.
        {false, 124.9, 0, 1, 130, 5, 650},
        {false, 156, 0, 1, 170, 10, 850},
    };
    // With fuel, the axes move up together through left/right pairs; these cases show 140/700,
    // 160/800, 180/900 and 220/1100. Each case takes the pair where both peaks plus 10 fall below,
    // when the pairs before it do not hold them. The right axis is five times the left, and its
    // step is five times the left step: 5 up to 160 and 10 from 180 on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcylmax);
        qvnw::PressureDiagramInput in = sixCylinders(c.withFuel);
        in.cylinders.resize(1);
        in.cylinders[0].PCylMax = c.pcylmax;
        // Pcomp 90 is below every case's PCylMax, so it never sets the axis here.
        in.cylinders[0].Pcomp = 90;
        in.cylinders[0].FuelMax = c.fuelmax;
        // The factor scales every axis number, while the titles keep the unit text "bar" because
        // pressureUnit is unchanged.
        in.context.pressureFactor = c.factor;
        Chart chart;
        RecordingSink log;
        qvnw::drawPressureDiagram(PressureKind::AngleAndFuel, in, true, false, chart, log);
        EXPECT_EQ(chart.left().minimum, 0);
        EXPECT_DOUBLE_EQ(chart.left().maximum, c.left);
        EXPECT_EQ(chart.left().increment, c.increment);
        EXPECT_EQ(chart.left().minorTickCount, 4);
        EXPECT_EQ(chart.left().title, "Cylinder pressure (bar)");
        EXPECT_DOUBLE_EQ(chart.right().maximum, c.right);
        EXPECT_EQ(chart.right().increment, 5 * c.increment);
        EXPECT_EQ(chart.right().title, "Fuel pressure (bar)");
        EXPECT_EQ(chart.bottom().minimum, -180);
        EXPECT_EQ(chart.bottom().maximum, 180);
        EXPECT_EQ(chart.bottom().increment, 45);
        EXPECT_EQ(chart.bottom().title, "Crank angle (deg)");
    }
}

TEST(PressureDiagram, PcompStandsForAMissingPmaxAndTheReferenceRaisesTheAxis) {
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.cylinders.resize(1);
    in.cylinders[0].PCylMax = 0;
    in.cylinders[0].Pcomp = 96; // 106 → 110
    Chart chart;
    RecordingSink log;
    qvnw::drawPressureDiagram(PressureKind::Angle, in, true, false, chart, log);
    // Pcomp 96 plus 10 is 106, which rounds up to the next ten, 110.
    EXPECT_EQ(chart.left().maximum, 110);

    qvnw::PressureReference ref;
    ref.mean = row(0, {1, 2, 3, 50, 150, 50, 3, 2});
    ref.mean.PCylMax = 150; // 160
    in.reference = ref;
    qvnw::drawPressureDiagram(PressureKind::Angle, in, true, false, chart, log);
    EXPECT_EQ(chart.left().maximum, 160);
    // The reference set is drawn with tag 200 at its own peak of 150, and it alone lifts the left
    // axis to 160.
    const Series& r = named(chart, "Cyl_Angle_200");
    EXPECT_EQ(r.title, "Ref.data");
    EXPECT_EQ(r.tag, 200);
    expectPoint(r, 4, {0, 150});

    // Listed without a curve in the light-spring diagram.
    qvnw::drawPressureDiagram(PressureKind::LightSpring, in, true, false, chart, log);
    // In the light-spring diagram the reference is still listed, but with no points.
    EXPECT_TRUE(named(chart, "Cyl_LSAngle_200").points.empty());
}

// Every fuel curve drawn fits its axis. A reference set with fuel (its fuel peak 800 bar) beside a set
// measured without fuel: the cylinder pressures alone give a left maximum of 150 (Pmax 140 + 10) and a fuel
// axis of 5 x 150 = 750, which would cut the reference's fuel curve. The fuel axis takes it in with the same
// 10 bar margin: 810 / 5 = 162, in tens 170, so 850 (step 50, as the left axis' step 10). The legend tells
// the reference's two curves apart, as the engine mean's.
TEST(PressureDiagram, TheAxesTakeInEveryCurveDrawnAndTheLegendTellsTheCurvesApart) {
    struct Case {
        const char* what;
        bool withFuel;  // the open set
        double refFuel; // the reference's fuel peak (0: none)
        double left, right, increment;
    };
    const Case cases[] = {
        {"a reference with fuel beside a set without", false, 800, 170, 850, 10},
        {"a fuel curve within the axis", false, 700, 150, 750, 5},
        {"with fuel: the ladder's axis holds it", true, 800, 180, 900, 10},
        {"with fuel beyond the ladder's last step", true, 1300, 270, 1350, 10},
    };
    // Above the last pair the fuel axis uses the same margin rule: (1300 + 10) / 5 = 262, which is
    // 270 in tens, so 1350.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvnw::PressureDiagramInput in = sixCylinders(c.withFuel);
        in.cylinders.resize(1);
        in.cylinders[0].PCylMax = 140;
        qvnw::PressureReference ref;
        // The reference's fuel curve peaks at refFuel on sample 3 (-45 degrees), and its PCylMax
        // of 138 stays below the set's 140.
        ref.mean = row(0, {1, 2, 3, 50, 138, 50, 3, 2}, {0, 0, 300, c.refFuel, 100, 0, 0, 0}, 138, c.refFuel);
        ref.WithFuel = true;
        in.reference = ref;
        Chart chart;
        RecordingSink log;
        qvnw::drawPressureDiagram(PressureKind::AngleAndFuel, in, true, false, chart, log);
        // The reference's fuel peak is drawn as given, so the asserted right maximum above it
        // proves the curve is not cut.
        expectPoint(named(chart, "Fuel_Angle_200"), 3, {-45, c.refFuel});
        EXPECT_DOUBLE_EQ(chart.left().maximum, c.left);
        EXPECT_DOUBLE_EQ(chart.right().maximum, c.right);
        EXPECT_EQ(chart.left().increment, c.increment);
        EXPECT_EQ(chart.right().increment, 5 * c.increment);
        EXPECT_EQ(named(chart, "Cyl_Angle_200").title, "Ref.data (cyl.)");
        EXPECT_EQ(named(chart, "Fuel_Angle_200").title, "Ref.data (fuel)");
        if (c.withFuel) {
            EXPECT_EQ(named(chart, "Cyl_Angle_100").title, "Eng.mean (cyl.)");
            EXPECT_EQ(named(chart, "Fuel_Angle_100").title, "Eng.mean (fuel)");
        }
    }
    // One curve each in the other diagrams: the titles as they were.
    qvnw::PressureDiagramInput in = sixCylinders(true);
    qvnw::PressureReference ref;
    ref.mean = row(0, kCurve, {0, 0, 300, 800, 100, 0, 0, 0}, 120, 800);
    ref.WithFuel = true;
    in.reference = ref;
    for (PressureKind kind : {PressureKind::Angle, PressureKind::Fuel}) {
        Chart chart;
        RecordingSink log;
        qvnw::drawPressureDiagram(kind, in, true, false, chart, log);
        // Counts the tag-200 series. In the Angle and Fuel diagrams the reference gives one curve,
        // titled plainly.
        int references = 0;
        for (const Series& s : chart.series()) {
            if (s.tag != 200)
                continue;
            ++references;
            EXPECT_EQ(s.title, "Ref.data") << s.name.toStdString();
        }
        EXPECT_EQ(references, 1) << int(kind);
    }
}

TEST(PressureDiagram, WithoutSetAxesTheAxesStay) {
    qvnw::PressureDiagramInput in = sixCylinders(false);
    Chart chart;
    chart.left().setRange(0, 42);
    chart.bottom().setRange(-30, 30);
    RecordingSink log;
    // With setAxes false, the ranges set before drawing stay, while all seven series (six
    // cylinders and the mean) are still drawn.
    qvnw::drawPressureDiagram(PressureKind::Angle, in, false, false, chart, log);
    EXPECT_EQ(chart.left().maximum, 42);
    EXPECT_EQ(chart.bottom().minimum, -30);
    EXPECT_EQ(chart.series().size(), 7u);
}

TEST(PressureDiagram, EmptyFilteredCurveIsReportedAndNotDrawn) {
    qvnw::PressureDiagramInput in = sixCylinders(false);
    in.cylinders.resize(3);
    in.FilterActivated = true;
    for (qvnw::PressureRow& r : in.cylinders)
        r.row.Curves.CylinderFilter = r.row.Curves.Cylinder;
    in.cylinders[0].row.Curves.CylinderFilter.clear();
    in.cylinders[2].row.Curves.CylinderFilter.clear();
    Chart chart;
    RecordingSink log;
    const qvnw::PressureDrawing drawing =
        qvnw::drawPressureDiagram(PressureKind::Angle, in, true, false, chart, log);
    // A missing filtered curve is reported through the drawing's flag, and the cylinder is still
    // listed with no points.
    EXPECT_TRUE(drawing.missingFilteredData);
    EXPECT_TRUE(named(chart, "Cyl_Angle_1").points.empty());
    EXPECT_EQ(named(chart, "Cyl_Angle_2").points.size(), 8u);
    // The mean has no filtered curve of its own.
    EXPECT_EQ(named(chart, "Cyl_Angle_100").points.size(), 8u);
}

// 360 samples a degree apart, sample 0 at -8 degrees, so the fit window -10.5 .. 10.5 runs across the end
// of the list. The pressure is 100 - 0.1 x^2 near TDC, which the fit reproduces exactly.
qvnw::PressureCurveLists compressionFixture(qvnw::PressureCurveContext& context) {
    // Only the stroke is set on the caller's context, and everything else is left at its defaults.
    context.type.Stroke = 2;
    qvnw::PressureCurveLists c;
    for (int i = 0; i < 360; ++i) {
        // Angles wrap past 180. Index 188 is 180 and index 189 is -179, so indices 357 to 359 are
        // -11 to -9 and index 0 is -8.
        double a = i - 8;
        if (a > 180)
            a -= 360;
        c.angles.append(a, 2);
        c.pistonPos.append(0, 2);
        // The floor of 1 keeps the far pressures positive. The parabola holds only within about 31
        // degrees of TDC, where 100 - 0.1 a² stays above 1.
        c.pressure.append(std::max(1.0, 100 - 0.1 * a * a), 2);
    }
    return c;
}

TEST(PressureCurveSeries, CompressionCurveWindowRunsAcrossTheEndOfTheList) {
    qvnw::PressureCurveContext context;
    qvnw::PressureCurveLists curve = compressionFixture(context);
    context.displayIds[2] = "2";
    Chart chart;
    // Cylinder 2, with no title given and the compression curve forced on. The compression series
    // is added after the cylinder curve.
    qvnw::AddPressureCurveSeries(PressureKind::Angle, chart, 2, std::nullopt, true, curve, false, context);
    ASSERT_EQ(chart.series().size(), 2u);
    const Series& comp = chart.series()[1];
    EXPECT_EQ(comp.name, "Compression2");
    EXPECT_EQ(comp.title, "Compression2");
    // From the first sample at or below -10.5 (-11, index 357) up to, not including, the last below 10.5.
    ASSERT_EQ(comp.points.size(), 21u);
    // At -11, 100 - 0.1 × 121 = 87.9. The 21 points run from -11 to 9 across the wrap, so point 3
    // is index 0 (-8).
    expectPoint(comp, 0, {-11, 87.9});
    expectPoint(comp, 3, {-8, 93.6});
    expectPoint(comp, 20, {9, 91.9});
    // The pressure list became the fitted curve: zero outside the window.
    EXPECT_EQ(curve.pressure.at(100), 0);
    EXPECT_NEAR(curve.pressure.at(8), 100, 1e-9);
    // The cylinder curve itself is drawn from the measured pressures.
    EXPECT_EQ(chart.series()[0].points.size(), 360u);
}

TEST(PressureCurveSeries, CompressionOnlyWhenAskedForOrSetUp) {
    for (bool always : {false, true})
        for (bool setUp : {false, true}) {
            qvnw::PressureCurveContext context;
            qvnw::PressureCurveLists curve = compressionFixture(context);
            context.drawCompression = setUp;
            Chart chart;
            qvnw::AddPressureCurveSeries(PressureKind::Angle, chart, 1, QString("x"), always, curve, false,
                                         context);
            // The compression curve is added when the argument forces it or when the context's
            // drawCompression is set, and otherwise only the cylinder curve is drawn.
            EXPECT_EQ(chart.series().size(), always || setUp ? 2u : 1u) << always << setUp;
        }
}

TEST(PressureCurveSeries, PenWidths) {
    qvnw::PressureCurveContext context;
    // Tag 105 draws at width 2 unless thin is asked for, and tag 5 draws at width 1.
    for (auto [n, thin, width] : {std::tuple{5, false, 1.0}, {105, false, 2.0}, {105, true, 1.0}}) {
        Chart chart;
        // An empty curve list is enough here, because only the pen width is checked.
        qvnw::PressureCurveLists none;
        qvnw::AddPressureCurveSeries(PressureKind::Angle, chart, n, QString("t"), false, none, thin, context);
        EXPECT_EQ(chart.series()[0].penWidth, width) << n << thin;
    }
}

// Four-stroke smoothing reshapes the curve around ignition and the maximum; never a light spring, a TDC
// set or a two-stroke curve.
TEST(PressureCurveSeries, FourStrokeCurvesAreSmoothedOnlyWhereSetUp) {
    struct Case {
        int stroke;
        bool smoothing;
        int key;
        PressureKind kind;
        bool smoothed;
    };
    const Case cases[] = {
        {4, true, 5, PressureKind::Angle, true},   {4, true, 5, PressureKind::LightSpring, false},
        {4, true, -5, PressureKind::Angle, false}, {4, false, 5, PressureKind::Angle, false},
        {2, true, 5, PressureKind::Angle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stroke * 100 + c.smoothing * 10 + int(c.kind));
        qvnw::PressureCurveContext context;
        context.type.Stroke = c.stroke;
        context.type.CurveSmoothing = c.smoothing;
        context.measureKey = c.key;
        qvnw::PressureCurveLists curve;
        // 720 samples, a degree apart, with an irregular ripple on the combustion part.
        std::vector<double> raw;
        for (int i = 0; i < 720; ++i) {
            const double a = i - 360;
            // The ripple 3 sin(2.1 i) is too irregular for a parabola to follow. Outside -30 to 60
            // degrees the pressure is a flat 5.
            raw.push_back(a > -30 && a < 60 ? 80 + 40 * std::cos(a / 60) + 3 * std::sin(i * 2.1) : 5);
            curve.angles.append(a, 2);
            curve.pistonPos.append(0, 2);
            curve.pressure.append(raw.back(), 2);
        }
        curve.ignPoint = 2;
        // A pCylPos of 10 degrees is index 370, so Pmax - 4 to Pmax + 4 covers indices 366 to 374.
        curve.pCylPos = 10;
        Chart chart;
        qvnw::AddPressureCurveSeries(c.kind, chart, 1, QString("t"), false, curve, false, context);
        const Series& s = chart.series()[0];
        // Between Pmax - 4 and Pmax + 4 degrees (inside the piece from Pmax - 5 to Pmax + 5) the fitted
        // parabola does not follow the ripple.
        double largest = 0;
        for (int i = 366; i <= 374; ++i)
            largest = std::max(largest, std::abs(s.points[std::size_t(i)].y - raw[std::size_t(i)]));
        // Only the four-stroke Angle case with smoothing and a positive key is reshaped. Every
        // other case keeps the stored samples, which carry two decimals.
        if (c.smoothed)
            EXPECT_GT(largest, 0.5);
        else
            EXPECT_LT(largest, 0.006); // the curve's two decimals
    }
}

TEST(PressureDiagram, TDCModeDrawsTheCylinderWithItsAdjustedOffsetAndCompression) {
    qvnw::PressureDiagramInput in = sixCylinders(false);
    // A negative key makes this a TDC set, as in the smoothing cases.
    in.context.measureKey = -3;
    in.cylinders.resize(1);
    std::vector<double> p;
    for (int i = 0; i < 360; ++i) {
        const double a = i - 170;
        p.push_back(std::max(1.0, 100 - 0.1 * a * a));
    }
    in.cylinders[0] = row(1, p);
    // The first entry, -170, replaces the row's offset of -180 for this cylinder, so sample 170
    // lands at 0 degrees.
    in.TDCOffsetList = QStringList{"-170", "0"};
    Chart chart;
    RecordingSink log;
    // The last flag turns on TDC mode, and with it the compression series for the cylinder.
    qvnw::drawPressureDiagram(PressureKind::Angle, in, true, true, chart, log);
    EXPECT_EQ(names(chart), (QStringList{"Cyl_Angle_1:Cyl. 1:1", "Compression1:Compression1:1"}));
    // At sample 0, 100 - 0.1 × 170² is far below 1, so the floor gives 1. Sample 170 is 100 at 0
    // degrees.
    expectPoint(chart.series()[0], 0, {-170, 1});
    expectPoint(chart.series()[0], 170, {0, 100});
}

TEST(LoadDiagram, LimitsMeasuredPointAndMcrOnLogarithmicAxes) {
    qvnw::LoadDiagramInput in;
    // Each limit pair appears in the series with its two values swapped, as (x, y). The two pairs
    // that hold a 0 do not appear.
    in.limits = {{{100, 100}, {90, 0}, {105, 103}, {0, 0}, {60, 75}}};
    in.MCRPower = 8000;
    in.MCRRpm = 100;
    in.MeanPindACC = 7220; // 90.25 %
    in.MeanRPM = 92.5;     // halves to even: 92
    Chart chart;
    // A leftover series that drawing replaces, so afterwards there are exactly three.
    chart.addSeries(platform::chart::SeriesKind::Line, "old");
    qvnw::drawLoadDiagram(in, chart);
    ASSERT_EQ(chart.series().size(), 3u);
    const Series& limits = chart.series()[0];
    EXPECT_EQ(limits.name, "Engine limits");
    ASSERT_EQ(limits.points.size(), 3u);
    expectPoint(limits, 0, {100, 100});
    expectPoint(limits, 1, {103, 105});
    expectPoint(limits, 2, {75, 60});
    const Series& measured = chart.series()[1];
    EXPECT_EQ(measured.name, "Measured point");
    EXPECT_EQ(measured.pointStyle, platform::chart::PointStyle::DiagonalCross);
    ASSERT_EQ(measured.points.size(), 1u);
    // 92 of 100 rpm is 92 %, and the 90.25 % power is plotted as 90.
    expectPoint(measured, 0, {92, 90});
    const Series& mcr = chart.series()[2];
    EXPECT_EQ(mcr.name, "MCR");
    EXPECT_EQ(mcr.pointStyle, platform::chart::PointStyle::Circle);
    // The MCR point sits at 100 % speed and 100 % power.
    expectPoint(mcr, 0, {100, 100});

    EXPECT_TRUE(chart.bottom().logarithmic);
    EXPECT_EQ(chart.bottom().minimum, 60);
    EXPECT_EQ(chart.bottom().maximum, 120);
    EXPECT_EQ(chart.bottom().increment, 10);
    EXPECT_EQ(chart.bottom().title, "Engine speed [%MCR]");
    EXPECT_TRUE(chart.left().logarithmic);
    EXPECT_EQ(chart.left().minimum, 40);
    EXPECT_EQ(chart.left().maximum, 120);
    EXPECT_EQ(chart.left().title, "Indicated engine power [%MCR]");
    EXPECT_TRUE(chart.left().grid);
    EXPECT_FALSE(chart.right().grid);
}

TEST(LoadDiagram, NoMcrPowerNoMeasuredPoint) {
    qvnw::LoadDiagramInput in;
    in.MCRRpm = 100;
    in.MeanRPM = 90;
    in.MeanPindACC = 5000;
    Chart chart;
    qvnw::drawLoadDiagram(in, chart);
    // With an MCRPower of 0 the measured-point series stays at index 1, but empty, and MCR is
    // still drawn.
    EXPECT_TRUE(chart.series()[1].points.empty());
    expectPoint(chart.series()[2], 0, {100, 100});
}

TEST(PressureSeriesLists, CurvesSortIntoTheToolWindowsLists) {
    Chart chart;
    const auto add = [&chart](const char* name, int tag) {
        chart.addSeries(platform::chart::SeriesKind::FastLine, name).tag = tag;
    };
    add("Cyl_Angle_1", 1);
    add("Compression1", 1);
    add("Fuel_Angle_1", 1);
    add("Cyl_Angle_7", 7);
    add("Fuel_Angle_7", 7);
    add("Cyl_Angle_100", 100);
    add("Fuel_Angle_100", 100);
    add("Cyl_Angle_200", 200);
    add("Cyl_LSAngle_300", 300);
    // Crank 7 is shown as B1, so its list items are named CB1 and FB1.
    const auto id = [](int crank) { return crank == 7 ? QString("B1") : QString::number(crank); };
    const qvnw::PressureSeriesLists angle = qvnw::sortPressureSeries(chart, false, id);
    // Cylinder items gather series indices by tag under a C prefix, so Compression1 joins cylinder
    // 1. Index 8, the valve gate, is in none of the four lists checked.
    EXPECT_EQ(angle.cylinders, (QList<qvnw::ChartListItem>{{"C1", {0, 1}}, {"CB1", {3}}}));
    EXPECT_EQ(angle.fuel, (QList<qvnw::ChartListItem>{{"F1", {2}}, {"FB1", {4}}}));
    EXPECT_EQ(angle.engineMean, (std::vector<int>{5, 6}));
    EXPECT_EQ(angle.reference, (std::vector<int>{7}));
    // In the volume view every curve but the mean and the reference is a cylinder's.
    const qvnw::PressureSeriesLists volume = qvnw::sortPressureSeries(chart, true, id);
    EXPECT_EQ(volume.cylinders.size(), 4);
    EXPECT_TRUE(volume.fuel.isEmpty());

    // With -1 every item is checked. A non-negative index checks only that item.
    EXPECT_EQ(qvnw::itemChecks(3, -1), (QList<bool>{true, true, true}));
    EXPECT_EQ(qvnw::itemChecks(3, 1), (QList<bool>{false, true, false}));
}

} // namespace
