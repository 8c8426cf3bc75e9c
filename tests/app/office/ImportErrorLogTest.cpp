// What the end of an import promises is in the error log the office shows: the files it left out are rows
// of the selected vessel's ErrLog.DB, listed by the error-log viewer, in both office modes (mode 2 runs
// Corvel's data module with 0, mode 4 with 1 or 2), and the office offers that viewer.

#include "app/QVNW_MainRules.h"
#include "app/errlog/ErrLogModel.h"
#include "app/office/OfficeVessels.h"
#include "common/CorvelErrorFallback.h"
#include "common/CorvelInterface.h"
#include "platform/os/Folders.h"
#include "tests/app/office/ImportTestEnv.h"
#include "tests/platform/zip/ZipCraft.h"

#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using platform::zip::test::storedEntry;
using ventrix::test::ScriptedResponder;

class ImportErrorLogTest : public test::ImportEnv, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override {
        CorvelFreeDM();
        ImportEnv::TearDown();
    }
};

TEST_P(ImportErrorLogTest, TheViewerListsEveryFileTheImportLeftOut) {
    officeWithTheShipsTables(GetParam());
    // As the ship selection leaves it: Corvel's data module for the vessel.
    ASSERT_TRUE(dm().dataloggerBinding().CorvelCreateDM(officeCorvelMode(dm())));
    const QString archive = exportDir() + "QVN_Data.zip";
    test::writeAll(archive, platform::zip::test::craftZip({storedEntry("notes.txt", "no file of a vessel"),
                                                           storedEntry("MeasData.DB-journal", "pages")}));

    // The import as the screen runs it: every connection let go and taken up again, Corvel's module too.
    ImportDataModel model(dm(), QStringLiteral("Sea Star"));
    model.setSource(archive);
    ScriptedResponder script;
    script.expectMessage("2 file(s) of \"" + archive + "\" were not taken; the error log names them");
    const ImportOutcome out = model.Import();
    script.verifyAllUsed();
    ASSERT_TRUE(out.imported) << qPrintable(out.failure);
    EXPECT_EQ(out.rejectedEntries, 2);

    const ErrLogModel viewer(dm());
    QStringList listed;
    for (const ErrLogRow& row : viewer.rows())
        if (row.unitName == "QVNW_ImportData" && row.message.startsWith("Not taken from " + archive))
            listed << row.message;
    ASSERT_EQ(listed.size(), 2) << qPrintable(listed.join('\n'));
    EXPECT_TRUE(listed[0].contains("\"notes.txt\"")) << qPrintable(listed[0]);
    EXPECT_TRUE(listed[1].contains("\"MeasData.DB-journal\"")) << qPrintable(listed[1]);
    EXPECT_TRUE(corvel::readFallbackRows().isEmpty()) << "no row waits outside the vessel's log";

    MainWindowFacts facts;
    facts.programMode = dm().ProgramMode;
    facts.officeVessel = MainWindowFacts::OfficeVessel{
        false, platform::os::fileExistsCaseInsensitive(vesselDir() + "ErrLog.db"), false};
    EXPECT_TRUE(stateOf(mainActionStates(facts), MainAction::ErrorLog).visible);
}

INSTANTIATE_TEST_SUITE_P(OfficeModes, ImportErrorLogTest, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int>& mode) {
                             return "Mode" + std::to_string(mode.param);
                         });

} // namespace
} // namespace qvnw::office
