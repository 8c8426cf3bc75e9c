// MeanData.DB gained the index DataSetKeys (an engine's sets counted by "Open data set") after vessels were
// already at sea: a backup the program exports now carries it, one written before lacks it. Both are sound
// table files to the import, which takes them in whole, and the office's MeanData.DB has the index once its
// tables are open.

#include "platform/db/Restructure.h"
#include "platform/db/Schema.h"
#include "platform/db/TableRepair.h"
#include "platform/zip/Zip.h"
#include "tests/app/office/ImportTestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace qvnw::office {
namespace {

using test::rowsOf;
using ventrix::test::ScriptedResponder;

bool hasDataSetKeys(const QString& folder) {
    return platform::db::readTableDef(folder, QStringLiteral("MeanData.DB")).index("DataSetKeys") != nullptr;
}

class ImportDataSetIndexTest : public test::ImportEnv {
protected:
    // The ship's tables as a backup of a program from before the index: the same files with MeanData.DB
    // as it was then.
    QString backupFromBefore() {
        const QString folder = root_.filePath("before") + u'/';
        EXPECT_TRUE(QDir().mkpath(folder));
        platform::zip::ZipArchive zip;
        zip.BasePath = folder;
        zip.ZipFilename = exportDir() + "QVN_Data_before.zip";
        for (const QString& table : QDir(shipDataDir()).entryList({"*.DB"}, QDir::Files)) {
            EXPECT_TRUE(QFile::copy(shipDataDir() + table, folder + table));
            zip.AddFilesToProcess(table);
        }
        platform::db::dropIndex(folder, QStringLiteral("MeanData.DB"), QStringLiteral("DataSetKeys"));
        EXPECT_FALSE(hasDataSetKeys(folder));
        EXPECT_EQ(platform::db::verifyTable(folder + "MeanData.DB").level, 0);
        EXPECT_EQ(zip.Zip(), platform::zip::kResultSuccess) << zip.lastDetail().toStdString();
        return zip.ZipFilename;
    }
};

TEST_F(ImportDataSetIndexTest, BackupsWithAndWithoutTheIndexAreTakenInAndTheOfficeHasIt) {
    makeShip();
    addSet(101, QDate(2024, 1, 10), 2);
    addSet(102, QDate(2024, 2, 11), 2);
    ASSERT_TRUE(hasDataSetKeys(shipDataDir())) << "the ship's own MeanData.DB";
    backup();
    const QString before = backupFromBefore();
    const QStringList shipSets = rowsOf(shipDataDir() + "MeanData.DB", "MeasureKey");
    ASSERT_EQ(shipSets.size(), 3); // the column names and two sets
    switchToOffice();

    // Into the empty office vessel, then over it with "replace all".
    struct Case {
        const char* name;
        QString archive;
        bool replacing;
    };
    for (const Case& c : {Case{"QVN_Data.zip", exportDir() + "QVN_Data.zip", false},
                          Case{"QVN_Data_before.zip", before, true}}) {
        SCOPED_TRACE(c.name);
        ScriptedResponder script;
        if (c.replacing)
            script.expectMessage("Do you want to replace all existing data?", platform::ui::mrYes);
        script.expectMessage(QStringLiteral("have been imported from \"%1\"").arg(c.name));
        const ImportOutcome out = import(c.archive, script);
        ASSERT_TRUE(out.imported) << qPrintable(out.failure);
        EXPECT_EQ(out.replacedAll, c.replacing);
        EXPECT_EQ(rowsOf(vesselDir() + "MeanData.DB", "MeasureKey"), shipSets);
        // The vessel's tables open again: MeanData.DB has the index and stays a sound file.
        platform::db::Table& mean = dm().TBL_Mean;
        if (!mean.Active())
            mean.Open();
        EXPECT_TRUE(hasDataSetKeys(vesselDir()));
        const platform::db::VerifyResult check = platform::db::verifyTable(vesselDir() + "MeanData.DB");
        EXPECT_EQ(check.level, 0) << check.problems.join(u'\n').toStdString();
        EXPECT_TRUE(check.foreignObjects.isEmpty());
        mean.setFilter("EngineNo = 1 and MeasureKey > 0");
        mean.setFiltered(true);
        EXPECT_EQ(mean.RecordCount(), 2);
        mean.setFiltered(false);
    }
}

} // namespace
} // namespace qvnw::office
