// What the sensor test's reports print, on values alone, and the two charts drawn against their reference
// images (rewrite with VENTRIX_UPDATE_GOLDEN=1 build/bin/rt6000_tests --gtest_filter='SensorTestGolden*' and
// look at them). The charts draw their texts in the chart tests' one font file, so the images do not depend
// on the fonts a machine has.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestCharts.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestReport.h"
#include "tests/platform/chart/ChartTestFont.h"
#include "tests/platform/chart/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rt6000::test {
namespace {

// Folder of the reference images, fixed when the tests are built; both golden tests below compare
// their charts with files in it by name.
const QString kGoldenDir = QStringLiteral(RT6000_GOLDEN_DIR);

// With 60 pulses and no speed logging the report still lays out one line per gap, 61 lines
// numbered 1 to 61, each with five dashes, and the speed prints "N/A" both with and without the
// third argument "0.0".
TEST(SensorTestReportModel, SixtyPulsesWithoutASpeedLoggingPrintDashesAndNotAvailable) {
    SensorTestReportData d;
    d.pulses = 60;
    const QList<QStringList> lines = detailLines(d);
    ASSERT_EQ(lines.size(), 61);
    EXPECT_EQ(lines.first(), (QStringList{"1", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(lines.last(), (QStringList{"61", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(reportSpeed(d, 0), "N/A");
    EXPECT_EQ(reportSpeed(d, 0, "0.0"), "N/A");
}

TEST(SensorTestReportModel, DetailLinesFromTheSpeedTest) {
    SensorTestReportData d;
    d.pulses = 6;
    // Seven gap angles for six pulses fill all seven lines; the third, 61.5 against a nominal 60,
    // prints a deviation of 1.50 with 1 in the next column, and the speed 99.94 prints to one
    // decimal as "99.9".
    addSpeedLogging(d.speed, 6, 50, 1.0, 99.94, {"30", "30", "61.5", "60", "60", "60", "60"});
    const QList<QStringList> lines = detailLines(d);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[2], (QStringList{"3", "60.00", "61.50", "1.50", "1", "0"}));
    EXPECT_EQ(reportSpeed(d, d.speed.FirstRpm), "99.9");
    // Fewer entries than pulse positions: the rest print "-".
    d.pulses = 8;
    EXPECT_EQ(detailLines(d).last(), (QStringList{"9", "-", "-", "-", "-", "-"}));
}

TEST(SensorTestReportModel, CommentsSplitAtLineFeeds) {
    // The double line feed yields no blank line: two lines come out, not three.
    EXPECT_EQ(
        commentLines("Simulator not connected, not stable or malfunctioning\n\n(Too high \"Outside\" count)"),
        (QStringList{"Simulator not connected, not stable or malfunctioning",
                     "(Too high \"Outside\" count)"}));
    EXPECT_EQ(commentLines(""), QStringList{"No oscillating simulator connected during this sensor test"});
    EXPECT_EQ(commentLines(notEnoughDataComment()).size(), 3);
}

TEST(SensorTestReportModel, TimesAndAnalogColumns) {
    EXPECT_EQ(reportTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "05-Mar-2024   14:07:09");
    SensorTestReportData d;
    const float means[] = {1.0f, 2.0f, 3.0f, 24.0f, 5.0f, -5.0f};
    for (size_t c = 0; c < 6; ++c) {
        d.portable[c].Mean = means[c];
        d.portable[c].Count = 6;
    }
    d.portable[5].StdDev = 0.26f;
    // Six channels give five columns: channel 2, whose mean 3.0 appears in no column, is left out,
    // and each remaining caption stays over its own channel's mean.
    const QList<AnalogColumn> columns = analogColumns(d);
    ASSERT_EQ(columns.size(), 5);
    const char* captions[] = {"(0) Cyl", "(0) Fuel", "(3) 24V", "(5) 5V", "(5) -5V"};
    const char* values[] = {"1.0", "2.0", "24.0", "5.0", "-5.0"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(columns[c].caption, captions[c]);
        EXPECT_EQ(columns[c].mean, values[c]) << "each caption over its own channel";
    }
    // A standard deviation of 0.26 prints rounded to one decimal as "0.3".
    EXPECT_EQ(columns[4].stdDev, "0.3");
}

TEST(SensorTestReportModel, AChannelWithoutItsStatisticsPrintsNoMean) {
    // Five values give no mean yet; a mean of 0.0 would read as a dead supply.
    SensorTestReportData d;
    // Five readings leave C3 without statistics, while six give C4 a mean, so 2.2727 prints "2.3"
    // and its spread "0.0".
    for (int v = 0; v < 5; ++v)
        addReading(d.portable[3], 2.2f);
    for (int v = 0; v < 6; ++v)
        addReading(d.portable[4], 2.2727f);
    const QList<AnalogColumn> columns = analogColumns(d);
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns[0].mean, "-") << "C0 never read";
    EXPECT_EQ(columns[0].stdDev, "-");
    EXPECT_EQ(columns[2].mean, "-") << "C3 read five times";
    EXPECT_EQ(columns[3].mean, "2.3");
    EXPECT_EQ(columns[3].stdDev, "0.0");
}

TEST(SensorTestReportModel, ChartReportIsLandscapeLetter) {
    ChartReportData d;
    // The copy's title is checked below to hold only the caption given here, as a single line.
    d.chart = reportCopy(makeOscilloscopeChart(), "RPM Pulses");
    const platform::report::ReportDefinition r = chartReport(d);
    EXPECT_EQ(r.page.size, QPageSize::Letter);
    EXPECT_EQ(r.page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(d.chart.title.lines, QStringList{"RPM Pulses"});
}

TEST(SensorTestGolden, PulseDeviationBars) {
    ASSERT_CHART_FONT();
    platform::chart::Chart chart = makePulseChart();
    chart.setFonts(platform::chart::test::chartFont(8));
    std::vector<float> bars;
    for (int i = 1; i <= 60; ++i)
        bars.push_back(i == 10 ? 1.5f : i == 30 ? -1.2f : float(0.6 * std::sin(i * 0.7)));
    drawPulseDeviations(chart, bars, 1.0);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "sensortest_pulses");
}

TEST(SensorTestGolden, OscilloscopeOfTheSpeedPickUp) {
    ASSERT_CHART_FONT();
    platform::chart::Chart chart = makeOscilloscopeChart();
    chart.setFonts(platform::chart::test::chartFont(8));
    // 4096 samples of one revolution: 12 pulses of 1 V above the 1.25 V level.
    QStringList samples;
    for (int k = 0; k < 4096; ++k)
        samples << QString::number(std::fmod(k * 12.0 / 4096, 1.0) < 0.4 ? 2.25 : 1.25);
    PlotSignal(chart, true, samples, {}, -1.25, false);
    addOscilloscopeLevels(chart);
    platform::chart::test::expectMatchesGolden(chart, kGoldenDir, "sensortest_oscilloscope");
}

} // namespace
} // namespace rt6000::test

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetManuallyRPM.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <QTest>

namespace rt6000::test {
namespace {

TEST(SensorTestManualSpeedDialog, TakesDigitsOnlyAndBeepsAtTheRest) {
    ventrix::test::ScriptedResponder responder;
    TFrm_SetManuallyRPM dialog;
    // Of the five keys and the Backspace only the two digits are kept: "a", ".", "-" and Backspace
    // each beep, four in all, and Backspace removes nothing, so the field stays "95".
    QTest::keyClicks(dialog.Txt_RPM(), "9a5.-");
    QTest::keyClick(dialog.Txt_RPM(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.Txt_RPM()->text(), "95");
    EXPECT_EQ(responder.beeps(), 4);
    EXPECT_EQ(dialog.windowTitle(), "ERROR: Unable to read RPM.");
}

TEST(SensorTestManualSpeedDialog, OkGivesTheSpeedCancelAndNothingTypedGiveNone) {
    const auto answer = [](const QString& typed, bool ok) {
        ventrix::test::ScriptedResponder responder;
        // Each call gets its own responder, so every answer meets one scripted dialog, which types
        // the text and closes with OK or Cancel.
        responder.expectModal("TFrm_SetManuallyRPM", [&](QDialog& d) {
            d.findChild<QLineEdit*>("Txt_RPM")->setText(typed);
            return ok ? platform::ui::mrOk : platform::ui::mrCancel;
        });
        return askForManualRpm();
    };
    EXPECT_EQ(answer("120", true), 120);
    EXPECT_EQ(answer("120", false), std::nullopt);
    // OK on an empty field gives no speed, the same as Cancel.
    EXPECT_EQ(answer("", true), std::nullopt);
}

} // namespace
} // namespace rt6000::test
