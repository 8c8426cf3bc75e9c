// What a rebuild that could not read rows leaves behind in the other data tables, for the row that tells
// the loss: a reference set whose every cylinder row was lost stayed in the list without a word.

#include "shared/datamodule/RebuildLossNote.h"
#include "tests/shared/datamodule/DataModuleTestEnv.h"

namespace qvnw::test {
namespace {

class RebuildLossNoteTest : public DataModuleEnv {
protected:
    void SetUp() override {
        DataModuleEnv::SetUp();
        dm_->activateDeclared(dm_->TBL_Mean, true);
        dm_->activateDeclared(dm_->TBL_Measure, true);
        addDataSet(1, "2024-03-01", "10:00:00.000", {1, 2});
        addDataSet(2, "2024-03-02", "11:30:00.000", {1, 2});
        addDataSet(3, "2024-03-03", "12:00:00.000", {1});
    }
};

TEST_F(RebuildLossNoteTest, NamesTheDataSetsLeftWithoutCylinderRows) {
    EXPECT_EQ(rebuildLossNote(tablePath("MeasData.DB")), QString()) << "every set still has its rows";
    // The rows the rebuild could not read: every cylinder of sets 1 and 3, then of 2 as well. The error
    // log's message column is short: runs of keys are ranges.
    sql("MeasData.DB", "DELETE FROM MeasData WHERE MeasureKey IN (1, 3)");
    EXPECT_EQ(rebuildLossNote(tablePath("MeasData.DB")),
              " Data sets left without their cylinder rows: 1, 3.");
    sql("MeasData.DB", "DELETE FROM MeasData WHERE MeasureKey = 2");
    EXPECT_EQ(rebuildLossNote(tablePath("MeasData.DB")),
              " Data sets left without their cylinder rows: 1..3.");
}

TEST_F(RebuildLossNoteTest, NamesTheCylinderRowsLeftWithoutTheirDataSet) {
    sql("MeanData.DB", "DELETE FROM MeanData WHERE MeasureKey = 2");
    EXPECT_EQ(rebuildLossNote(tablePath("MeanData.DB")),
              " Cylinder rows left without their data set: data sets 2.");
}

TEST_F(RebuildLossNoteTest, OtherTablesGetNoNote) {
    sql("MeasData.DB", "DELETE FROM MeasData");
    EXPECT_EQ(rebuildLossNote(dataDir() + "Engines.DB"), QString());
}

} // namespace
} // namespace qvnw::test
