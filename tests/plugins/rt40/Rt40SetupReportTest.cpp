// The set-up report of the chain Transducers.db stands on, as Datalogger_PrintSetupReport prints it after
// the system set-up report.

#include "platform/report/PrintJob.h"
#include "platform/report/ReportLayout.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_SetupReport.h"
#include "tests/plugins/rt40/Rt40RunFixture.h"

#include <gtest/gtest.h>

namespace rt40::test {
namespace {

class Rt40SetupReportTest : public RunFixture {
protected:
    // The base fixture's set-up must run first; then configure() and start() bring up the plug-in,
    // so each test here begins with it running and its chain table open.
    void SetUp() override {
        RunFixture::SetUp();
        configure();
        start();
    }
};

TEST_F(Rt40SetupReportTest, PrintsTheCurrentChainNumberedOn) {
    platform::db::Table& chains = DM_Datalogger()->TBL_Datalogging;
    platform::db::appendAndPost(chains, [&] {
        chains.FieldByName("Name").setAsString("Chain2");
        chains.FieldByName("DataloggerCOMPort").setAsInteger(3);
        chains.FieldByName("FuelSensorType").setAsString("Omega PX605-20K");
        chains.FieldByName("FuelSensorMult").setAsFloat(86.18);
        chains.FieldByName("FuelSensorMultUnit").setAsString("bar/mA");
    });
    // Appending leaves the table on Chain2; moving back to Chain1 makes Chain1 the chain the
    // report prints, and the last check shows printing leaves the table there.
    ASSERT_TRUE(chains.FindKey({"Chain1"}));

    platform::report::PageCapture capture;
    PrintSetupReport(0, 4); // the system report printed three pages
    ASSERT_EQ(capture.pages().pages.size(), 1u);
    const QStringList text = capture.pages().pages[0].text();
    // The page number carries on from the second argument, so 4 gives "Page 4".
    for (const char* line : {"Ventrix - QVN40 datalogger setup", "Vessel: MV Tester", "QA-QVN-13.01-Form3",
                             "Page 4", "Chain1", "IPT-01 1000 bar", "62.5", "9600", "None"})
        EXPECT_TRUE(text.contains(line)) << line << " in " << text.join(u'|').toStdString();
    EXPECT_FALSE(text.contains("Chain2")) << "only the chain the table stands on";
    EXPECT_EQ(chains.FieldByName("Name").AsString(), "Chain1");
}

TEST_F(Rt40SetupReportTest, NoChainPrintsNothingAndSaysWhy) {
    platform::db::Table& chains = DM_Datalogger()->TBL_Datalogging;
    chains.First();
    // Chain1 is the only chain the fixture sets up, so deleting the first row leaves the table
    // with no chain at all.
    ASSERT_TRUE(chains.Delete());
    platform::report::PageCapture capture;
    PrintSetupReport(0, 1);
    EXPECT_TRUE(capture.pages().pages.empty());
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.back().message.contains("No datalogger chain")) << rows.back().message.toStdString();
}

} // namespace
} // namespace rt40::test
