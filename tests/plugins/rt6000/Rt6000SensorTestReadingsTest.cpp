// What the sensor test makes of the boxes' replies, against the simulated boxes: the speed grid colours each
// cell by what it shows.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestWindow.h"
#include "tests/plugins/rt6000/Rt6000SensorTestFixture.h"

#include <QTableWidget>

namespace rt6000::test {
namespace {

// The gaps a 60-pulse flywheel gives with its index pulse in the middle: 3, 3 and 59 x 6 degrees.
QStringList flywheelGaps() {
    QStringList gaps{"3", "3"};
    for (int j = 2; j <= 60; ++j)
        gaps << "6";
    return gaps;
}

TEST_F(SensorTestRun, SpeedGridColoursEachCellByTheValueItShows) {
    Plant plant;
    plant.flywheelTolerance = 0.8;
    configure(plant);
    ventrix::sim::Scenario s = scenario();
    // The index gap's halves 3.7 and 1.8: +0.70 and -1.20 against 0.8, together -0.50.
    QStringList gaps = flywheelGaps();
    gaps[0] = "3.7";
    gaps[1] = "1.8";
    s.portable.angles = gaps;
    start(s);
    TFRM_DataloggerSensorTest window;
    ST& t = window.test();
    ASSERT_TRUE(runOn(t, ST::RpmSensor, 2));
    t.Pause();
    const auto* grid = window.findChild<QTableWidget*>("StringGrid1");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 61);
    const auto red = [&](int row, int column) {
        return grid->item(row, column)->foreground().color() == QColor(Qt::red);
    };
    EXPECT_EQ(grid->item(1, 3)->text(), "-1.20");
    EXPECT_TRUE(red(1, 2) && red(1, 3)) << "Actual and Deviation of -1.20";
    EXPECT_TRUE(red(1, 4) && red(1, 5)) << "Mean and Mean dev. of -1.20";
    EXPECT_TRUE(red(1, 7)) << "Times low";
    EXPECT_EQ(grid->item(0, 3)->text(), "0.70");
    EXPECT_FALSE(red(0, 2) || red(0, 3) || red(0, 6)) << "+0.70 lies within 0.8";
    EXPECT_FALSE(red(2, 3));
    // The chart shows the whole index gap: -0.50, within the tolerance.
    for (const auto& series : t.pulseChart().series())
        if (series.name == "Series_Rpm_PulseDev_OK") {
            ASSERT_FALSE(series.points.empty());
            EXPECT_FLOAT_EQ(float(series.points[0].y), -0.5f);
            EXPECT_NE(series.points[0].colour, QColor(Qt::red));
        }
    stopAndSettle(t);
}

} // namespace
} // namespace rt6000::test
