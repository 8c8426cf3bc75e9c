// The balance, RPM-angle, pressure, p-V and load-diagram views as drawn, against reference images in
// tests/app/views/golden (rewrite with VENTRIX_UPDATE_GOLDEN=1 build/bin/app_views_tests
// --gtest_filter='ViewsGolden*' and look at them).

#include "app/views/LoadDiagram.h"
#include "app/views/PressureDiagram.h"
#include "app/views/QVNW_Diagrams.h"
#include "tests/app/calculation/RecordingSink.h"
#include "tests/app/views/PressureDiagramFixture.h"
#include "tests/platform/chart/ChartTestFont.h"
#include "tests/platform/chart/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// VIEWS_GOLDEN_DIR comes from the build. Each expectMatchesGolden call below compares the drawn
// chart with the reference image of the given name in that directory.
const QString kGoldenDir = QStringLiteral(VIEWS_GOLDEN_DIR);

TEST(ViewsGolden, RelativePmiBalanceOfSixCylinders) {
    // The fixed test font set before drawing keeps text sizes stable, so the rendered chart can
    // match its reference pixel for pixel.
    ASSERT_CHART_FONT();
    platform::chart::Chart chart = qvnw::makeBalanceChart();
    chart.setFonts(platform::chart::test::chartFont(8));
    qvnw::BalanceData data;
    data.mean = 15.0;
    data.limit = 0.5;
    data.format = "0.0";
    data.unitText = "bar";
    // Against mean 15 and limit 0.5 the deviations are 0.3, -0.45, 0.8, -0.2, 0.1 and -0.6.
    // Cylinders 3 and 6 lie beyond the limit, so their bars should be red.
    const double values[] = {15.3, 14.55, 15.8, 14.8, 15.1, 14.4};
    for (int i = 0; i < 6; ++i)
        data.cylinders.push_back({QString::number(i + 1), values[i]});
    qvnw::drawBalance(1, data, chart);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "balance_view");
}

TEST(ViewsGolden, RpmAnglesOfTwelvePulsesWithValues) {
    ASSERT_CHART_FONT();
    platform::chart::Chart chart = qvnw::makeRpmAnglesChart();
    chart.setFonts(platform::chart::test::chartFont(8));
    QStringList lines;
    // Twelve pulses give a nominal 360 / 12 = 30 degrees. With tolerance 1.0, 31.5 (+1.5) and 28.4
    // (-1.6) fall outside and the rest stay inside.
    for (double v : {30.0, 30.4, 29.2, 30.0, 31.5, 30.1, 29.9, 30.0, 28.4, 30.2, 30.0, 30.3})
        lines << QString::number(v, 'f', 1);
    const qvnw::TRpmTestData data = qvnw::buildRpmTestData(12, lines, 1.0);
    // The count passed is every pulse, and true asks for value marks on the bars.
    qvnw::RPMAnglesUpdateGraphics(data, chart, int(data.size()), 1.0, true);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "rpm_view");
}

} // namespace

namespace {

// Four cylinders of a two-stroke engine, 360 samples a degree apart from -180, with fuel.
qvnw::PressureDiagramInput goldenPressureSet() {
    qvnw::PressureDiagramInput in = qvnw::test::twoStrokeInput(2400, 2700, true);
    in.context.measureKey = 12;
    const auto row = [](int cyl, double peak, double shift) {
        std::vector<double> p, f;
        for (int i = 0; i < 360; ++i) {
            const double a = i - 180;
            // The compression curve is bell-shaped around a = 0: 3 + 90 = 93 at the centre, and
            // half the rise (48) at a = ±40.
            const double compression = 3 + 90 / (1 + std::pow(a / 40, 2));
            // The firing bump starts only after shift and adds peak - 90 at shift + 10. On top of
            // the compression curve, that puts the top of the trace near peak.
            const double firing = a > shift ? (peak - 90) * std::exp(-std::pow((a - shift - 10) / 14, 2)) : 0;
            p.push_back(compression + firing);
            // Fuel reads 550 + 5 * cyl only in the window shift - 12 < a < shift + 8, and 20
            // elsewhere.
            f.push_back(a > shift - 12 && a < shift + 8 ? 550 + 5 * cyl : 20);
        }
        return qvnw::test::oneToOneRow(cyl, qvnw::test::memo(p), qvnw::test::memo(f, 1), peak, 550 + 5 * cyl);
    };
    for (int k = 1; k <= 4; ++k) {
        // Cylinder k peaks at 125 + 3k (128 to 137) and fires after -4 + k degrees (-3 to 0), so
        // the four traces stay apart in the image.
        in.cylinders.push_back(row(k, 125 + 3 * k, -4 + k));
        in.context.displayIds[k] = QString::number(k);
    }
    // The mean row uses cylinder number 0, with its own peak of 132 and a shift of -1.5.
    in.mean = row(0, 132, -1.5);
    return in;
}

void expectPressureGolden(qvnw::PressureKind kind, const char* name) {
    platform::chart::Chart chart;
    chart.title.visible = false;
    chart.setFonts(platform::chart::test::chartFont(8));
    qvnw::test::RecordingSink log;
    qvnw::drawPressureDiagram(kind, goldenPressureSet(), true, false, chart, log);
    // Drawing must report nothing. The joined events become the failure message so the cause shows
    // in the test output.
    EXPECT_TRUE(log.events.isEmpty()) << log.events.join('\n').toStdString();
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, name);
}

TEST(ViewsGolden, PressureAndFuelAgainstCrankAngle) {
    ASSERT_CHART_FONT();
    expectPressureGolden(qvnw::PressureKind::AngleAndFuel, "pressure_view");
}

TEST(ViewsGolden, PressureAgainstCylinderVolume) {
    ASSERT_CHART_FONT();
    expectPressureGolden(qvnw::PressureKind::Volume, "pv_view");
}

TEST(ViewsGolden, LoadDiagramWithLimitsAndMeasuredPoint) {
    ASSERT_CHART_FONT();
    platform::chart::Chart chart;
    chart.title.visible = false;
    chart.setFonts(platform::chart::test::chartFont(8));
    qvnw::LoadDiagramInput in;
    // Five limit points are given. The measured point is 7800 at 98 rpm, to be placed against an
    // MCR of 10000 at 110 rpm.
    in.limits = {{{65, 70}, {85, 88}, {100, 100}, {105, 103}, {110, 110}}};
    in.MCRPower = 10000;
    in.MCRRpm = 110;
    in.MeanPindACC = 7800;
    in.MeanRPM = 98;
    qvnw::drawLoadDiagram(in, chart);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "load_view");
}

} // namespace
