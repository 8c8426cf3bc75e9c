// The balance and RPM-angle views as drawn, against reference images in tests/app/views/golden (rewrite with
// VENTRIX_UPDATE_GOLDEN=1 build/bin/app_views_tests --gtest_filter='ViewsGolden*' and look at them).

#include "app/views/QVNW_Diagrams.h"
#include "tests/platform/chart/ChartTestFont.h"
#include "tests/platform/chart/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

const QString kGoldenDir = QStringLiteral(VIEWS_GOLDEN_DIR);

TEST(ViewsGolden, RelativePmiBalanceOfSixCylinders) {
    ASSERT_CHART_FONT();
    platform::chart::Chart chart = qvnw::makeBalanceChart();
    chart.setFonts(platform::chart::test::chartFont(8));
    qvnw::BalanceData data;
    data.mean = 15.0;
    data.limit = 0.5;
    data.format = "0.0";
    data.unitText = "bar";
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
    for (double v : {30.0, 30.4, 29.2, 30.0, 31.5, 30.1, 29.9, 30.0, 28.4, 30.2, 30.0, 30.3})
        lines << QString::number(v, 'f', 1);
    const qvnw::TRpmTestData data = qvnw::buildRpmTestData(12, lines, 1.0);
    qvnw::RPMAnglesUpdateGraphics(data, chart, int(data.size()), 1.0, true);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "rpm_view");
}

} // namespace
