// What the sensor test does not trust: an engine box's pulse count that no counter holds (a damaged reply),
// and tables it reads that are closed.

#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SensorTest.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include "common/CorvelInterface.h"
#include "platform/time/Wait.h"

#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

using ST = TRt6000SensorTest;

constexpr qint64 kWaitMs = 600000; // scaled: 12 s of real time

// The engine box's pulse channel counts "Speed"; its analog channels have no set-up, so each of them fails
// its conversion with Corvel's own row.
class SensorTestDamagedPulses : public RunFixture, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        configureSpeedCounter();
    }
    // The rows of the loggings that are not about the analog channels.
    QStringList pulseRows() const {
        QStringList out;
        for (const RunRow& r : rows)
            if (r.routine == "RunEngineBoxAnalogTest" && !r.message.contains("Tab_Analog_Config"))
                out << r.message;
        return out;
    }
};

// A count beyond 32 bits, or beyond any whole number a count is rounded to, is a damaged reply: as in a
// measurement the conversion fails, the counter never gets a wrapped count, the channel shows no value,
// and the run says so once, whatever the number of loggings.
TEST_P(SensorTestDamagedPulses, GiveNoValueAndOneRowARun) {
    ASSERT_TRUE(CorvelCreateDM(2));
    ventrix::sim::Scenario s = scenario();
    s.engineBoxes.front().analog = {{1.0, 2.0, 3.0, 4.0, 5.0, GetParam()}};
    start(s);
    {
        ST t;
        t.Start();
        ASSERT_TRUE(
            platform::time::waitUntil([&] { return t.logCount() >= 4 && t.state() == ST::Running; }, kWaitMs))
            << rowMessages().join('\n').toStdString();
        t.Stop();
        ASSERT_TRUE(platform::time::waitUntil([&] { return t.startEnabled(); }, kWaitMs));
        EXPECT_EQ(t.engineBoxChannels()[5].Physical, 0.0f);
    }
    platform::db::Table& counters = DM_Datalogger()->TBL_Counters;
    counters.Refresh();
    ASSERT_TRUE(counters.FindKey({1234, 0}));
    EXPECT_TRUE(counters.FieldByName("IncNumber").IsNull())
        << counters.FieldByName("IncNumber").AsString().toStdString();
    EXPECT_TRUE(counters.FieldByName("InstantValue").IsNull());
    const QStringList said = pulseRows();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_EQ(said[0], "The pulse count of engine box 1234 is beyond what its counter holds; the box's reply "
                       "was damaged.");
    CorvelFreeDM();
}

INSTANTIATE_TEST_SUITE_P(Counts, SensorTestDamagedPulses, ::testing::Values(4294967301.0, 1e19),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return std::string(i.param > 1e18 ? "BeyondAWholeNumber" : "Beyond32Bits");
                         });

// The window reads the engines with their types and channels from the copy of the main data module and the
// engine boxes from the plug-in's tables as it opens: with one of them closed it does not open and one row
// says why; with all of them open it opens.
TEST_F(RunFixture, SensorTestWindowOpensOnlyWithTheTablesItReads) {
    configure();
    start(scenario());
    expectWindowNeedsTables("Datalogger_RunSensorTest", "QVNDLog_RT6000", RunSensorTest,
                            {{"Engines.DB", &mainDataModule()->TBL_Engines},
                             {"EngineTypes.DB", &mainDataModule()->TBL_EngineTypes},
                             {"EngineChannels.DB", &mainDataModule()->TBL_EngineChannels},
                             {"B-Boxes.DB", &DM_Datalogger()->TBL_BBoxes}},
                            "FRM_DataloggerSensorTest");
}

} // namespace
} // namespace rt6000::test
