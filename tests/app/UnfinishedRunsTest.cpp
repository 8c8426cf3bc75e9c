// Runs that never end (the program killed, the power lost): a run is marked before its data set is
// appended and unmarked when it has ended; the next start deletes the data set of a marked run and names it;
// pruning never counts such a set.

#include "app/measure/QVNW_UnfinishedRuns.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/support/ScriptedResponder.h"

namespace qvnw::test {
namespace {

using platform::db::Table;

const QDateTime kDay(QDate(2026, 3, 1), QTime(8, 0));

class UnfinishedRunsTest : public MeasureEnv {
protected:
    UnfinishedRuns runs() const { return UnfinishedRuns(dm_->DataFolder); }
    QList<int> markedKeys() const {
        QList<int> keys = runs().keys().values();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The data set's rows as text: its mean row, then its cylinder rows.
    QStringList setRows(int32_t key) const {
        return sql(ventrix::schema::kMeanDataTable,
                   "SELECT quote(EngineNo) || '|' || quote(Cylinders) || '|' || quote(MeasureTime) || '|' || "
                   "quote(Reference) FROM MeanData WHERE MeasureKey = ?",
                   {key}) +
               sql(ventrix::schema::kMeasDataTable,
                   "SELECT quote(CylinderNo) || '|' || quote(CylinderRAW) FROM MeasData WHERE MeasureKey = ? "
                   "ORDER BY CylinderNo",
                   {key});
    }
};

// The mark is durable before the data set's row is posted, and gone when the run has ended, stored or not.
TEST_F(UnfinishedRunsTest, RunIsMarkedBeforeItsRowIsAppendedAndUnmarkedWhenItEnds) {
    addEngine({});
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "stored" : "failed");
        writeScript(succeeds ? ""
                             : "DataLogger_MeasureCylinder = true\nDataLogger_MeasureCylinder = false\n");
        QList<int> markedAtAppend;
        QList<int> markedAtCylinder2;
        Table& mean = dm().TBL_Mean;
        Table& meas = dm().TBL_Measure;
        const Table::Event meanBefore = mean.BeforePost(), measBefore = meas.BeforePost();
        mean.setBeforePost([&](Table& t) {
            if (t.State() == platform::db::DataSetState::Insert)
                markedAtAppend = markedKeys();
            if (meanBefore)
                meanBefore(t);
        });
        meas.setBeforePost([&](Table& t) {
            if (t.State() == platform::db::DataSetState::Insert &&
                t.FieldByName("CylinderNo").AsInteger() == 2)
                markedAtCylinder2 = markedKeys();
            if (measBefore)
                measBefore(t);
        });
        QVNW_Measure m = measure();
        const int32_t key = m.NewMeasureKey(false);
        EXPECT_EQ(m.MeasureCylData(1, 3, false, false), succeeds);
        mean.setBeforePost(meanBefore);
        meas.setBeforePost(measBefore);
        EXPECT_EQ(markedAtAppend, QList<int>{key});
        EXPECT_EQ(markedAtCylinder2, QList<int>{key});
        EXPECT_EQ(markedKeys(), QList<int>{});
        EXPECT_EQ(keys(ventrix::schema::kMeanDataTable).contains(key), succeeds);
    }
}

// Sets 1 and 2 were measured, set 3 is what a killed run left (two of three cylinder rows), a marked run 4
// died before it appended anything, and set 5 of the other engine is complete. The start deletes set 3 with
// a row that names it; nothing else changes.
TEST_F(UnfinishedRunsTest, StartDeletesTheSetOfARunThatNeverEndedAndNamesIt) {
    addEngine({});
    addEngine({.engineNo = 2, .name = "Aux engine"});
    addDataSet(1, 1, kDay, false, {1, 2, 3});
    addDataSet(2, 1, kDay.addDays(1), true, {1, 2, 3});
    const QDateTime killedAt(QDate(2026, 3, 4), QTime(14, 25, 31));
    runs().mark({3, 1, QStringLiteral("1..3"), killedAt});
    addDataSet(3, 1, killedAt, false, {1, 2});
    runs().mark({4, 1, QStringLiteral("1..3"), killedAt.addSecs(600)});
    addDataSet(5, 2, kDay.addDays(2), false, {1, 2, 3});
    const QStringList before1 = setRows(1), before2 = setRows(2), before5 = setRows(5);

    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    EXPECT_EQ(RemoveUnfinishedDataSets(dm()), QList<int32_t>{3});
    responder.verifyAllUsed();

    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2, 5}));
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), (QList<int>{1, 1, 1, 2, 2, 2, 5, 5, 5}));
    EXPECT_EQ(markedKeys(), QList<int>{});
    EXPECT_EQ(setRows(1), before1);
    EXPECT_EQ(setRows(2), before2);
    EXPECT_EQ(setRows(5), before5);
    const QStringList rows = errorMessages();
    ASSERT_EQ(rows.size(), 1) << rows.join("\n").toStdString();
    for (const char* part :
         {"data set 3 ", "\"Main engine\" (no. 1)", "cylinders 1..3", "2026-03-04 14:25:31"})
        EXPECT_TRUE(rows[0].contains(QLatin1String(part))) << part << ": " << rows[0].toStdString();
    // Nothing is left for a second start.
    EXPECT_EQ(RemoveUnfinishedDataSets(dm()), QList<int32_t>{});
}

// Pruning to two sets: the complete sets 1 and 2 and the new one count; set 3, unfinished, neither counts
// nor goes, so only set 1 goes.
TEST_F(UnfinishedRunsTest, PruningNeverCountsAnUnfinishedSet) {
    addEngine({});
    addDataSet(1, 1, kDay);
    addDataSet(2, 1, kDay.addDays(1));
    runs().mark({3, 1, QStringLiteral("1..3"), kDay.addDays(2)});
    addDataSet(3, 1, kDay.addDays(2));
    setGeneral("NoOfDatasets", 2);
    ASSERT_TRUE(measure().MeasureCylData(1, 3, false, false));
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{2, 3, 4}));
    EXPECT_EQ(markedKeys(), QList<int>{3});
}

} // namespace
} // namespace qvnw::test
