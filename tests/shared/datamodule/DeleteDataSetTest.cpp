// Deleting a data set: its cylinder rows go with its mean row, in one transaction, and TBL_Measure keeps
// the filter it had.

#include "tests/shared/datamodule/DataModuleTestEnv.h"

#include "platform/db/DbErrors.h"

using platform::db::Table;

namespace qvnw::test {
namespace {

// Three sets start on file: set 1 with cylinders 1 to 3, set 2 with 1 and 2, and set 3 with
// cylinder 4 alone. The six cylinder rows therefore carry the keys 1, 1, 1, 2, 2, 3.
class DeleteDataSetTest : public DataModuleEnv {
protected:
    void SetUp() override {
        DataModuleEnv::SetUp();
        dm_->activateDeclared(dm_->TBL_Mean, true);
        dm_->activateDeclared(dm_->TBL_Measure, true);
        addDataSet(1, "2024-03-01", "10:00:00.000", {1, 2, 3});
        addDataSet(2, "2024-03-02", "10:00:00.000", {1, 2});
        addDataSet(3, "2024-03-03", "10:00:00.000", {4});
    }

    // Going to First leaves the cursor on the first visible row under the new filter.
    void setMeasureFilter(const QString& text, bool filtered) {
        dm_->TBL_Measure.setFilter(text);
        dm_->TBL_Measure.setFiltered(filtered);
        dm_->TBL_Measure.First();
    }

    // Deletes through the cursor, so the table's own delete handling runs. If Locate fails, that
    // is only reported, and Delete then acts on whatever row is current.
    bool deleteSet(int key) {
        Table& mean = dm_->TBL_Mean;
        EXPECT_TRUE(mean.Locate("MeasureKey", key));
        return mean.Delete();
    }
};

// With set 1 gone, the rows keyed 2, 2, 3 remain. "MeasureKey = 2" shows 2 of them, "MeasureKey =
// 1" shows none, and an unfiltered table shows all 3.
struct FilterCase {
    const char* name;
    const char* filter;
    bool filtered;
    int visibleAfter; // TBL_Measure's rows after deleting set 1
};

class DeleteKeepsFilter : public DeleteDataSetTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DeleteKeepsFilter, DeletesTheSetsCylinderRowsAndKeepsTheFilter) {
    const FilterCase& c = GetParam();
    setMeasureFilter(c.filter, c.filtered);

    EXPECT_TRUE(deleteSet(1));

    // Read from the files: only set 1's mean row and its three cylinder rows are gone.
    EXPECT_EQ(meanKeys(), (QStringList{"2", "3"}));
    EXPECT_EQ(cylinderKeys(), (QStringList{"2", "2", "3"}));
    EXPECT_EQ(dm_->TBL_Measure.Filter(), c.filter);
    EXPECT_EQ(dm_->TBL_Measure.Filtered(), c.filtered);
    EXPECT_EQ(dm_->TBL_Measure.RecordCount(), c.visibleAfter);
    EXPECT_EQ(dm_->TBL_Mean.RecordCount(), 2);
    EXPECT_NE(dm_->TBL_Mean.FieldByName("MeasureKey").AsInteger(), 1) << "the cursor left the deleted row";
}

// Each instance is named after its case, e.g. SameKey.
INSTANTIATE_TEST_SUITE_P(Filters, DeleteKeepsFilter,
                         ::testing::Values(FilterCase{"OtherKey", "MeasureKey = 2", true, 2},
                                           FilterCase{"SameKey", "MeasureKey = 1", true, 0},
                                           FilterCase{"FilterTextSwitchedOff", "MeasureKey = 3", false, 3},
                                           FilterCase{"NoFilter", "", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// "MeasureKey > 1" shows the rows 2, 2, 3, and the cursor goes to the last of them. After the
// delete it stands on record 1 with key 2, not where it was left.
TEST_F(DeleteDataSetTest, TheMeasureCursorShowsItsFirstRowAfterwards) {
    setMeasureFilter("MeasureKey > 1", true);
    dm_->TBL_Measure.Last();
    EXPECT_TRUE(deleteSet(1));
    EXPECT_EQ(dm_->TBL_Measure.RecNo(), 1);
    EXPECT_EQ(dm_->TBL_Measure.FieldByName("MeasureKey").AsInteger(), 2);
}

// With TBL_Measure closed, set 2's two rows still leave the file, leaving 1, 1, 1, 3, and the
// table stays closed.
TEST_F(DeleteDataSetTest, WithTheCylinderCursorClosedTheRowsStillGo) {
    dm_->TBL_Measure.Close();
    EXPECT_TRUE(deleteSet(2));
    EXPECT_EQ(cylinderKeys(), (QStringList{"1", "1", "1", "3"}));
    EXPECT_FALSE(dm_->TBL_Measure.Active());
}

// The unposted Pmi of 17.5 on set 3's row must reach the file, and the table must return to
// Browse.
TEST_F(DeleteDataSetTest, APendingCylinderEditIsPostedFirst) {
    setMeasureFilter("MeasureKey = 3", true);
    dm_->TBL_Measure.Edit();
    dm_->TBL_Measure.FieldByName("Pmi").setAsFloat(17.5);
    EXPECT_TRUE(deleteSet(1));
    EXPECT_EQ(sql("MeasData.DB", "SELECT Pmi FROM MeasData WHERE MeasureKey = 3"), QStringList{"17.5"});
    EXPECT_EQ(dm_->TBL_Measure.State(), platform::db::DataSetState::Browse);
}

struct FailureCase {
    const char* name;
    const char* table;   // file holding the trigger that refuses the delete
    const char* trigger; // SQL creating it
};

class DeleteFailure : public DeleteDataSetTest, public ::testing::WithParamInterface<FailureCase> {};

// The trigger is put straight on the file. Afterwards all three mean rows and all six cylinder
// rows remain, so the steps already done are undone. The filter on set 2 still shows its 2 rows.
TEST_P(DeleteFailure, AFailurePartWayDeletesNothingAndKeepsTheFilter) {
    sql(GetParam().table, GetParam().trigger);
    setMeasureFilter("MeasureKey = 2", true);
    try {
        deleteSet(1);
        // Reached only if deleteSet returns without raising.
        FAIL() << "the failure must reach the caller";
    } catch (const platform::db::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith("Could not delete the data set 1: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("refused by test"));
        EXPECT_TRUE(e.message().contains("Nothing was deleted"));
    }
    EXPECT_EQ(meanKeys(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(cylinderKeys(), (QStringList{"1", "1", "1", "2", "2", "3"}));
    EXPECT_EQ(dm_->TBL_Measure.Filter(), "MeasureKey = 2");
    EXPECT_TRUE(dm_->TBL_Measure.Filtered());
    EXPECT_EQ(dm_->TBL_Measure.RecordCount(), 2);
    EXPECT_EQ(dm_->TBL_Mean.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DeleteFailure,
    ::testing::Values(
        // The cylinder rows are gone inside the transaction when the mean row is refused.
        FailureCase{"MeanRowRefused", "MeanData.DB",
                    "CREATE TRIGGER refuse BEFORE DELETE ON MeanData "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"},
        // The second cylinder row is refused after the first went.
        FailureCase{"SecondCylinderRefused", "MeasData.DB",
                    "CREATE TRIGGER refuse BEFORE DELETE ON MeasData WHEN old.CylinderNo = 2 "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvnw::test
