// The sensor test's run against the simulated datalogger: loggings on the timer, pause, stop and closing,
// and a logging the datalogger fails.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTest.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SensorTestWindow.h"
#include "tests/plugins/rt40/Rt40RunFixture.h"

#include "platform/desktop/Printers.h"
#include "platform/time/Wait.h"
#include "plugins/dataloggerkit/DataloggerReport.h"
#include "tests/support/PdfText.h"
#include "tests/support/ScriptedResponder.h"

#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace rt40::test {
namespace {

using ventrix::sim::Rt40FaultKind;

class Rt40SensorTestTest : public RunFixture {
protected:
    bool waitForLoggings(const TRt40SensorTest& t, int n) {
        return platform::time::waitUntil([&] { return t.data().LogCount >= n; }, 60000);
    }
    void TearDown() override {
        ventrix::dataloggerkit::setReportPrinterSetup({});
        RunFixture::TearDown();
    }
};

TEST_F(Rt40SensorTestTest, LoggingsShowTheWordsAndPrintComesAfterTheThird) {
    configure();
    start();
    TRt40SensorTest t;
    EXPECT_TRUE(t.startEnabled());
    t.setDelay(250);
    t.Start();
    EXPECT_EQ(t.state(), TRt40SensorTest::Running);
    EXPECT_EQ(t.data().LogCount, 1) << "a logging runs at once";
    EXPECT_FALSE(t.startEnabled());
    EXPECT_FALSE(t.engineListEnabled());
    EXPECT_NEAR(t.data().LastRpm, 240.0 / (2949128 * 8.138e-7), 1e-9);
    EXPECT_FLOAT_EQ(t.data().channels[2].Physical, 2.5f); // (1400 / 100 - 4 mA) x 0.25 bar/mA
    EXPECT_NEAR(t.data().rpm[0].Actual, 3.0, 0.01);
    EXPECT_NEAR(t.data().rpm[1].Actual, 9.0, 0.01);
    EXPECT_TRUE(t.communication().contains("   Checksum OK!"));
    ASSERT_TRUE(waitForLoggings(t, 2));
    t.Pause();
    EXPECT_FALSE(t.printEnabled()) << "two loggings are not enough for a report";
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 3));
    t.Pause();
    EXPECT_TRUE(t.printEnabled());
    EXPECT_EQ(t.statusText(), "Paused");
    EXPECT_EQ(sim->commandTexts().mid(0, 2), (QStringList{"ACK00", "ACK01"}));
    t.Stop();
    EXPECT_EQ(t.state(), TRt40SensorTest::Stopped);
    EXPECT_FALSE(DM_Datalogger()->Link.isOpen()) << "stopping closes the port";
    for (const RunRow& r : rows)
        EXPECT_GE(r.criticality, 3) << r.message.toStdString();
}

TEST_F(Rt40SensorTestTest, ClosingThePausedWindowClosesThePort) {
    configure();
    start();
    TFRM_DataloggerSensorTest window;
    window.test().Start();
    window.test().Pause();
    EXPECT_TRUE(DM_Datalogger()->Link.isOpen());
    window.close();
    EXPECT_EQ(window.test().state(), TRt40SensorTest::Stopped);
    EXPECT_FALSE(DM_Datalogger()->Link.isOpen());
}

TEST_F(Rt40SensorTestTest, FailedLoggingStopsTheTestWithoutAnalysingOldWords) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.faults.push_back({QStringLiteral("S4"), 2, Rt40FaultKind::HangUp, 0, {}});
    start(s);
    TRt40SensorTest t;
    t.Start();
    ASSERT_EQ(t.data().LogCount, 1);
    ASSERT_TRUE(platform::time::waitUntil([&] { return t.state() == TRt40SensorTest::Stopped; }, 60000));
    EXPECT_EQ(t.data().LogCount, 1) << "the first logging's words are not counted again";
    EXPECT_TRUE(t.startEnabled());
    EXPECT_EQ(rowMessages().filter("The serial line to the datalogger failed").size(), 1);
}

// "None" in any letter case, blanks or nothing name no driver; a name that is no bare plug-in name in the
// program folder does not load.
TEST_F(Rt40SensorTestTest, ShaftPowerTestOnlyWithADriver) {
    configure();
    start();
    const struct {
        const char* driver;
        const char* message; // what the test of the shaft power says
    } cases[] = {{"", "has no shaft power input driver"},
                 {"None", "has no shaft power input driver"},
                 {"  ", "has no shaft power input driver"},
                 {"none", "has no shaft power input driver"},
                 {" NONE ", "has no shaft power input driver"},
                 {"../QVNShaft_QXV.dll", "Unable to load Shaft Power Input DLL"},
                 {"QVNShaft_Missing.dll", "Unable to load Shaft Power Input DLL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        platform::db::Table& e = mainDataModule()->TBL_Engines;
        ASSERT_TRUE(e.FindKey({1}));
        platform::db::editAndPost(e, [&] { e.FieldByName("ShaftPowerInputDriver").setAsString(c.driver); });
        TRt40SensorTest t;
        EXPECT_EQ(t.shaftPowerEnabled(), QByteArray(c.message).startsWith("Unable"));
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage(c.message);
        t.TestShaftPower();
        responder.verifyAllUsed();
    }
}

// The window reads the engines from the copy of the main data module and the datalogger chains from the
// plug-in's table: with one of them closed it does not open and one row says why; with both open it opens.
TEST_F(Rt40SensorTestTest, WindowOpensOnlyWithTheTablesItReads) {
    configure();
    start();
    expectWindowNeedsTables("Datalogger_RunSensorTest", "QVNDLog_RT40", RunSensorTest,
                            {{"Engines.DB", &mainDataModule()->TBL_Engines},
                             {"Transducers.db", &DM_Datalogger()->TBL_Datalogging}},
                            "FRM_DataloggerSensorTest");
}

TEST_F(Rt40SensorTestTest, ReportPrintsTheValuesOfTheRun) {
    configure();
    ventrix::sim::Rt40Scenario s = quickScenario();
    s.rpm = 120;
    s.baseCounts = 30;
    s.scavRaw[0] = 1400;
    s.scavRaw[1] = 1200;
    // The 3-degree gap at word 5, the 9-degree gap after it; the gap that follows them (row 3) is 14 degrees
    // wide: 2 degrees beyond the tolerance of 1 in every logging.
    for (int j = 0; j < 31; ++j)
        s.gaps << (j == 5 ? 3.0 : j == 6 ? 9.0 : j == 7 ? 14.0 : 12.0);
    start(s);
    platform::os::Printers::Override one{{"Office"}};
    const QString pdf = root_.filePath("sensortest.pdf");
    ventrix::dataloggerkit::setReportPrinterSetup([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    });
    TFRM_DataloggerSensorTest window;
    TRt40SensorTest& t = window.test();
    t.setDelay(250);
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 3));
    t.Pause();
    ASSERT_TRUE(window.BTN_Print()->isEnabled());
    const int loggings = t.data().LogCount;
    window.BTN_Print()->click();
    window.close();

    const QStringList pages = ventrix::test::pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    SCOPED_TRACE(pages[0].toStdString());
    // Each printed line as its words, so the columns' spacing does not matter.
    QList<QStringList> lines;
    for (const QString& line : pages[0].split(u'\n'))
        lines << line.split(u' ', Qt::SkipEmptyParts);
    auto has = [&](const QStringList& words) { return lines.contains(words); };
    EXPECT_TRUE(has({"Ventrix", "-", "Sensor", "test"}));
    EXPECT_TRUE(has({"Vessel:", "MV", "Tester"}));
    EXPECT_TRUE(has({"Engine:", "ME1"}));
    EXPECT_TRUE(has({"Number", "of", "loggings:", QString::number(loggings), "Average", "Rpm:", "120.0"}));
    // The simulator's words: 30 counts on channels 1 and 2, 1400 and 1200 on the scavenging air, steady.
    EXPECT_TRUE(has({"Mean", "30.0", "30.0", "1400.0", "1200.0"}));
    EXPECT_TRUE(has({"St.", "dev.", "0.0", "0.0", "0.0", "0.0"}));
    for (const char* channel : {"(1)", "(2)"})
        EXPECT_TRUE(has({"Comment", channel, "No", "oscillating", "simulator", "connected", "during", "this",
                         "sensor", "test"}));
    EXPECT_TRUE(has({"Rpm", "sensor", "Deviation", "limit:", "1.00", "degrees"}));
    EXPECT_TRUE(has({"1", "3.00", "3.00", "0.00", "0", "0"}));
    EXPECT_TRUE(has({"2", "9.00", "9.00", "0.00", "0", "0"}));
    EXPECT_TRUE(has({"3", "12.00", "14.00", "2.00", QString::number(loggings), "0"}));
    EXPECT_TRUE(has({"31", "12.00", "12.00", "0.00", "0", "0"}));
}

TEST_F(Rt40SensorTestTest, PrintWithoutPrinterSaysSo) {
    configure();
    start();
    platform::os::Printers::Override none{{}};
    TRt40SensorTest t;
    t.setDelay(250);
    t.Start();
    ASSERT_TRUE(waitForLoggings(t, 3));
    t.Stop();
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage(QStringLiteral("No printers installed in Windows"));
    t.Print();
}

} // namespace
} // namespace rt40::test
