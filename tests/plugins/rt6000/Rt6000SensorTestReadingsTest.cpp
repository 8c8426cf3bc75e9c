// What the sensor test does with replies a box may send damaged, against the simulated boxes: a reading no
// sensor can give counts as no value with one row a run, the other channels and the later loggings go on and
// the report prints only what was read; a status reply's program version is stored only when the preparation
// would take it; a standing engine is no speed reading; the speed grid colours each cell by what it shows.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Checks.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTestWindow.h"
#include "tests/plugins/rt6000/Rt6000SensorTestFixture.h"

#include <QTableWidget>

namespace rt6000::test {
namespace {

using ventrix::sim::FaultKind;

// The gaps a 60-pulse flywheel gives with its index pulse in the middle: 3, 3 and 59 x 6 degrees.
QStringList flywheelGaps() {
    QStringList gaps{"3", "3"};
    for (int j = 2; j <= 60; ++j)
        gaps << "6";
    return gaps;
}

QStringList rowsWith(const QStringList& messages, const QString& text) {
    return messages.filter(text);
}

TEST_F(SensorTestReports, ReadingsNoSensorGivesCountAsNoValueAndTheReportPrintsWhatWasRead) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.analog = {portableRead(1.0, 0.5)};
    // The preparation reads ANA first. Logging 2 reads 1e20 V on C0 (the others as ever); logging 4 gets a
    // reply that is no reading at all.
    s.faults.push_back({"ANA", 3, FaultKind::Fields, 0, "1e20,0.5,0.4,2.1818,0,2.2727,0.4545,0"});
    s.faults.push_back({"ANA", 5, FaultKind::NonNumeric, 0, {}});
    // The first speed-pulse reply holds a gap of 1e39 degrees at position 4.
    QStringList absurd = flywheelGaps();
    absurd[3] = "1e39";
    s.faults.push_back({"RPM", 1, FaultKind::Fields, 0, ("100.0," + absurd.join(',')).toLatin1()});
    start(s);
    const QString pdf = root_.filePath("sensortest.pdf");
    printTo(pdf);
    ST t;
    ASSERT_TRUE(runOn(t, ST::PortableDatalogger, 9)) << rowMessages().join('\n').toStdString();
    const int portableLoggings = t.logCount();
    // Every logging read but the fourth; C0 lost the second's value as well, the other channels kept it.
    for (size_t c = 0; c < 6; ++c)
        EXPECT_EQ(t.portableChannels()[c].Count, portableLoggings - (c == 0 ? 2 : 1)) << c;
    const SensorChannel& c0 = t.portableChannels()[0];
    EXPECT_EQ(analogCell(c0, 6), "1.00") << "the mean of the readings taken";
    EXPECT_EQ(analogCell(c0, 7), "0.00");
    EXPECT_EQ(analogCell(t.portableChannels()[5], 8), "-5.00") << "the -5 V supply went on";

    t.showPage(ST::RpmSensor);
    ASSERT_TRUE(waitFor([&] { return t.speedTest().loggings >= 2 && t.state() == ST::Running; }));
    t.Pause();
    const int rpmLoggings = t.logCount() - portableLoggings;
    EXPECT_EQ(t.speedTest().loggings, rpmLoggings - 1) << "the damaged reply counts for nothing";
    EXPECT_FLOAT_EQ(t.speedTest().entries[3].Mean, 6.0f);
    EXPECT_EQ(t.speedTest().entries[3].TimesHigh, 0);
    EXPECT_EQ(t.readLoggings(), t.logCount() - 2);

    // The report: the loggings that read, the means of what was read, the speed pulses that were measured.
    ASSERT_TRUE(t.printEnabled());
    t.Print();
    const QList<QStringList> lines = words(pdf);
    auto has = [&](const QStringList& w) { return lines.contains(w); };
    EXPECT_TRUE(
        has({"Number", "of", "loggings:", QString::number(t.logCount() - 2), "Average", "Rpm:", "100.0"}));
    EXPECT_TRUE(has({"Mean", "1.0", "0.5", "2.2", "2.3", "0.5"})) << "C0, C1, C3, C5, C6";
    EXPECT_TRUE(has({"St.", "dev.", "0.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_TRUE(has({"4", "6.00", "6.00", "0.00", "0", "0"}));

    // One row for each channel and cause, none for the loggings after it.
    const QStringList messages = rowMessages();
    EXPECT_EQ(rowsWith(messages, "Input C0 (cylinder pressure) of the portable datalogger read 1e+20").size(),
              1)
        << messages.join('\n').toStdString();
    EXPECT_EQ(rowsWith(messages, "outside 0 to 360 degrees").size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(rowsWith(messages, "overflow"), QStringList{});
    EXPECT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    stopAndSettle(t);
}

TEST_F(SensorTestRun, EngineBoxReadingsNoSensorGivesCountAsNoValue) {
    configure();
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().analog = {{1.5, 2.5, 3.5, 4.5, 0.25, 1200}};
    // The second logging: 1e20 V on Ana1 and a pulse count beyond 32 bits.
    s.faults.push_back({"ANA", 2, FaultKind::Fields, 0, "1234,1.5,1e20,3.5,4.5,0.25,3e9"});
    start(s);
    ST t;
    ASSERT_EQ(t.engineBox(), "1234");
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 8)) << rowMessages().join('\n').toStdString();
    t.Pause();
    const SensorChannels& box = t.engineBoxChannels();
    for (size_t c = 0; c < 6; ++c)
        EXPECT_EQ(box[c].Count, t.logCount() - (c == 1 || c == 5 ? 1 : 0)) << c;
    EXPECT_EQ(analogCell(box[1], 6), "2.50");
    EXPECT_EQ(analogCell(box[5], 6), "1200.00");
    EXPECT_EQ(analogCell(box[4], 7), "0.00");
    const QStringList noValue = rowsWith(rowMessages(), "counts as no value");
    ASSERT_EQ(noValue.size(), 1) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(noValue[0].startsWith("Input Ana1 of engine box 1234 read 1e+20"))
        << noValue[0].toStdString();
    EXPECT_EQ(rowsWith(rowMessages(), "The pulse count of engine box 1234 is beyond what its counter holds"),
              QStringList{counterBeyondMessage("1234")});
    stopAndSettle(t);
}

TEST_F(SensorTestRun, StatusRepliesStoreOnlyVersionsThePreparationTakes) {
    configure();
    {
        TDM_Datalogger boxes;
        ASSERT_TRUE(boxes.TBL_CBoxes.FindKey({1001}));
        platform::db::editAndPost(boxes.TBL_CBoxes, [&] { set(boxes.TBL_CBoxes, "ProgramVersion", "0.99"); });
    }
    ventrix::sim::Scenario s = scenario();
    // The preparation's status is the first. Loggings 1 to 3 get a version that is no number, one that the
    // five characters of the table would cut to another, and none; logging 4 the box's own.
    s.faults.push_back({"STS", 2, FaultKind::Fields, 0, "1001,abc,0"});
    s.faults.push_back({"STS", 3, FaultKind::Fields, 0, "1001,1.0345,0"});
    s.faults.push_back({"STS", 4, FaultKind::Fields, 0, "1001,,0"});
    start(s);
    ST t;
    platform::db::Table& boxes = DM_Datalogger()->TBL_CBoxes;
    const auto stored = [&] {
        boxes.Refresh();
        return boxes.FindKey({1001}) ? boxes.FieldByName("ProgramVersion").AsString() : QString("<none>");
    };
    t.showPage(ST::PortableDatalogger);
    t.Start();
    EXPECT_EQ(stored(), "0.99");
    for (int n = 2; n <= 3; ++n) {
        ASSERT_TRUE(waitForLoggings(t, n));
        EXPECT_EQ(stored(), "0.99") << "after logging " << n;
    }
    ASSERT_TRUE(waitForLoggings(t, 4));
    EXPECT_EQ(stored(), "1.02");
    stopAndSettle(t);
    const QStringList versions = rowsWith(rowMessages(), "The status reply of portable datalogger 1001");
    ASSERT_EQ(versions.size(), 3) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(versions[0].contains("\"abc\", which is not a number")) << versions[0].toStdString();
    EXPECT_TRUE(versions[1].contains("\"1.0345\", which is longer than the 5 characters"))
        << versions[1].toStdString();
    EXPECT_TRUE(versions[2].contains("carries no program version")) << versions[2].toStdString();
}

struct SpeedCase {
    const char* name;
    double rpm;
    const char* said;
};

class SensorTestSpeeds : public SensorTestRun, public ::testing::WithParamInterface<SpeedCase> {};

// A standing engine (0 rpm and no pulses) or a speed beyond any engine's (the plant's type has no rated
// speed) is no reading on the "Rpm sensor" page: no pulse is counted, one row says why.
TEST_P(SensorTestSpeeds, RpmPageTakesASpeedNoRunningEngineTurnsAsNoReading) {
    const SpeedCase c = GetParam();
    configure();
    ventrix::sim::Scenario s = scenario();
    s.portable.rpm = c.rpm;
    if (c.rpm == 0)
        s.portable.angles = QStringList{};
    start(s);
    ST t;
    ASSERT_TRUE(runOn(t, ST::RpmSensor, 3));
    t.Pause();
    EXPECT_GE(countOf("AC,RPM"), 3);
    EXPECT_EQ(t.speedTest().loggings, 0);
    EXPECT_TRUE(t.speedTest().entries.empty()) << "no pulse counted";
    EXPECT_EQ(t.rpmText(), "- - -");
    EXPECT_EQ(t.readLoggings(), 0);
    ASSERT_EQ(rowMessages().size(), 1) << rowMessages().join('\n').toStdString();
    EXPECT_TRUE(rowMessages()[0].contains(c.said)) << rowMessages()[0].toStdString();
    stopAndSettle(t);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SensorTestSpeeds,
                         ::testing::Values(SpeedCase{"Standing", 0, "an engine speed of 0 rpm"},
                                           SpeedCase{"BeyondAnyEngine", 20000,
                                                     "an engine speed of 20000 rpm, above 10000 rpm"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
