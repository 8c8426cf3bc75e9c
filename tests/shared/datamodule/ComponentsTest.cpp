// The module's components: declared fields, session, databases, the query and the batch move.

#include "tests/shared/datamodule/DataModuleTestEnv.h"

#include "platform/db/TableFile.h"

using platform::db::Table;

namespace qvnw::test {
namespace {

// Every table must hang on the one session. A table with an entry in the schema registry must open
// with exactly the declared field list, in declared order. TBL_ScreenSystem, and any table the
// registry does not know, opens with whatever columns its file has, so its declaredFields() stays
// empty.
TEST_F(DataModuleEnv, DeclaredComponentsCarryTheRegistryFieldsInTheMainSession) {
    EXPECT_EQ(dm_->QVNSession.SessionName(), "MainSession");
    for (Table* table : dm_->tables()) {
        SCOPED_TRACE(table->TableName().toStdString());
        EXPECT_EQ(table->session(), &dm_->QVNSession);
        const platform::db::TableDef* declared = ventrix::schema::declaredTable(table->TableName());
        if (table == &dm_->TBL_ScreenSystem || !declared) {
            EXPECT_FALSE(table->declaredFields().has_value()) << "opened with the file's columns";
            continue;
        }
        ASSERT_TRUE(table->declaredFields().has_value());
        // The count is checked on its own because the loop below walks only the declared fields,
        // so an extra column in the table would pass it unnoticed.
        EXPECT_EQ(table->fieldNames().size(), declared->fields.size());
        for (int i = 0; i < declared->fields.size(); ++i)
            EXPECT_EQ(table->fieldNames()[i], declared->fields[i].name);
    }
}

// Data tables resolve to the "QVN" alias and the ship list to "QVNMaster", which SetUp points at
// the office folder. The temporary reference data lies in the private folder set in SetUp. The
// incremental component's file is named MeanDataIncremental, and the query shares the module's
// session.
TEST_F(DataModuleEnv, EachTableLiesInItsDatabase) {
    EXPECT_EQ(dm_->TBL_Mean.DatabaseName(), "QVN");
    EXPECT_EQ(dm_->TBL_ErrLog.DatabaseName(), "QVN");
    EXPECT_EQ(dm_->TBL_OfficeShipList.DatabaseName(), "QVNMaster");
    EXPECT_EQ(dm_->TBL_OfficeShipList.databaseFolder(), officeDir());
    EXPECT_EQ(dm_->TBL_TempRefData.databaseFolder(), privateFolder());
    EXPECT_EQ(dm_->QVNSession.PrivateDir(), privateFolder());
    EXPECT_EQ(dm_->TBL_MeanIncremental.TableName(), "MeanDataIncremental");
    EXPECT_EQ(dm_->QRY_TrendandAnalyze.DatabaseName(), "QVN");
    EXPECT_EQ(&dm_->QRY_TrendandAnalyze.session(), &dm_->QVNSession);
}

// The private folder depends on the variant: a DataloggerCopy uses a "Datalogger/" subfolder of
// the main one.
TEST_F(DataModuleEnv, TheVariantsKeepTheirOwnPrivateFolders) {
    EXPECT_EQ(dm_->defaultPrivateFolder(), privateFolder());
    TDM_QVNWTables copy(DataModuleVariant::DataloggerCopy);
    EXPECT_EQ(copy.variant(), DataModuleVariant::DataloggerCopy);
    EXPECT_EQ(copy.defaultPrivateFolder(), privateFolder() + "Datalogger/");
}

TEST_F(DataModuleEnv, TheQueryReadsTheDataTables) {
    // Both tables must be open before addDataSet, which appends through them.
    dm_->activateDeclared(dm_->TBL_Mean, true);
    dm_->activateDeclared(dm_->TBL_Measure, true);
    // Key 5 with cylinders 1 and 2 joins to two rows; ordered by cylinder, Last lands on cylinder
    // 2.
    addDataSet(5, "2024-01-01", "08:00:00.000", {1, 2});
    dm_->QRY_TrendandAnalyze.setSQL(
        "SELECT m.MeasureKey, c.CylinderNo FROM MeanData m JOIN MeasData c ON c.MeasureKey = m.MeasureKey "
        "ORDER BY c.CylinderNo");
    dm_->QRY_TrendandAnalyze.Open();
    EXPECT_EQ(dm_->QRY_TrendandAnalyze.RecordCount(), 2);
    dm_->QRY_TrendandAnalyze.Last();
    EXPECT_EQ(dm_->QRY_TrendandAnalyze.FieldByName("CylinderNo").AsInteger(), 2);
}

// With keys 5 and 6 in MeanData, a Copy move reports two rows, and both keys are read back from
// the destination file.
TEST_F(DataModuleEnv, TheBatchMoveCopiesTheDataSetsIntoTheIncrementalTable) {
    dm_->activateDeclared(dm_->TBL_Mean, true);
    dm_->activateDeclared(dm_->TBL_Measure, true);
    addDataSet(5, "2024-01-01", "08:00:00.000", {1});
    addDataSet(6, "2024-01-02", "08:00:00.000", {1});
    // Source and destination are both set here; the next test shows that Execute refuses when one
    // of them is unset.
    dm_->BatchMove.Source = &dm_->TBL_Mean;
    dm_->BatchMove.Destination = &dm_->TBL_MeanIncremental;
    dm_->BatchMove.Mode = platform::db::BatchMoveMode::Copy;
    EXPECT_EQ(dm_->BatchMove.Execute().rowsMoved, 2);
    EXPECT_EQ(sql("MeanDataIncremental", "SELECT MeasureKey FROM MeanDataIncremental ORDER BY 1"),
              (QStringList{"5", "6"}));
}

// Only a source is set, so Execute must throw an EDatabaseError whose message names the
// destination; the FAIL is reached only if nothing is thrown.
TEST_F(DataModuleEnv, ABatchMoveWithoutItsTablesSaysWhichIsMissing) {
    dm_->BatchMove.Source = &dm_->TBL_Mean;
    try {
        dm_->BatchMove.Execute();
        FAIL() << "no destination";
    } catch (const platform::db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("destination")) << e.message().toStdString();
    }
}

} // namespace
} // namespace qvnw::test

namespace qvnw::test {
namespace {

// The main module and a datalogger copy have different private folders but open the same data
// files. A row posted through one becomes visible to the other after a Refresh.
TEST_F(DataModuleEnv, TheDataloggerCopyWorksOnTheSameFilesBesideTheMainModule) {
    TDM_QVNWTables copy(DataModuleVariant::DataloggerCopy);
    copy.setPrivateFolder(copy.defaultPrivateFolder());
    EXPECT_NE(copy.QVNSession.PrivateDir(), dm_->QVNSession.PrivateDir());

    dm_->activateDeclared(dm_->TBL_Mean, true);
    dm_->activateDeclared(dm_->TBL_Measure, true);
    copy.activateDeclared(copy.TBL_Mean, false);
    copy.activateDeclared(copy.TBL_Measure, false);
    // The copy activates with false; the assert requires the table to be open anyway, which it can
    // be because the main module has already activated the file.
    ASSERT_TRUE(copy.TBL_Measure.Active());

    // The plug-in writes a cylinder row; the main program sees it after Refresh.
    addDataSet(8, "2024-06-01", "12:00:00.000", {});
    copy.TBL_Measure.Append();
    copy.TBL_Measure.FieldByName("MeasureKey").setAsInteger(8);
    copy.TBL_Measure.FieldByName("CylinderNo").setAsInteger(1);
    ASSERT_TRUE(copy.TBL_Measure.Post());
    dm_->TBL_Measure.Refresh();
    EXPECT_EQ(dm_->TBL_Measure.RecordCount(), 1);

    // Deleting the set through the copy takes the row out for both.
    copy.TBL_Mean.Refresh();
    // The copy's MeanData was opened before key 8 was written through the main module, so it is
    // refreshed before Locate searches for that key.
    ASSERT_TRUE(copy.TBL_Mean.Locate("MeasureKey", 8));
    // Deleting only the mean row must also take away its cylinder row: the main table's count
    // drops to 0, and the file holds no cylinder keys.
    EXPECT_TRUE(copy.TBL_Mean.Delete());
    dm_->TBL_Measure.Refresh();
    EXPECT_EQ(dm_->TBL_Measure.RecordCount(), 0);
    EXPECT_TRUE(cylinderKeys().isEmpty());
}

} // namespace
} // namespace qvnw::test
