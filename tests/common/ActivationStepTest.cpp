// One step of table activation: what a locked, unreadable or damaged table file gets, and how a failure
// is told apart.

#include "common/CorvelSession.h"
#include "common/CorvelTables.h"
#include "platform/db/Table.h"
#include "tests/common/CorvelTestEnv.h"

#include <sqlite3.h>

namespace corvel::test {
namespace {

struct StepCase {
    const char* name;
    std::vector<int> failures; // SQLite codes the step raises on its first calls; then it succeeds
    bool rebuiltBefore;
    bool succeeds;
    int calls;
    std::vector<qint64> pauses;
    int reportRows;
};

class ActivationStepTest : public CorvelEnv, public ::testing::WithParamInterface<StepCase> {
protected:
    void SetUp() override {
        CorvelEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
        pauses_.clear();
    }
};

TEST_P(ActivationStepTest, LockedIsRetriedUnreadableReportedDamagedRebuiltOnce) {
    const StepCase& c = GetParam();
    platform::db::Table table(&defaultSession());
    table.setDatabaseName("QVN");
    table.setTableName(kUnitsConfigTable);
    int calls = 0;
    bool rebuilt = c.rebuiltBefore;
    const bool ok = activationStep(table, rebuilt, [&] {
        const int call = calls++;
        if (call < int(c.failures.size()))
            throw platform::db::EDatabaseError(QStringLiteral("step failed"), c.failures[call]);
    });
    EXPECT_EQ(ok, c.succeeds);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(pauses_.durations(), c.pauses);
    const QStringList rows = sql(
        kErrLogTable, "SELECT MessageStr FROM ErrLog WHERE FunctionName = 'ActivateTable' ORDER BY rowid");
    ASSERT_EQ(rows.size(), c.reportRows);
    if (c.reportRows == 2) {
        EXPECT_EQ(rows[0], "step failed");
        EXPECT_EQ(rows[1], "Warning: \rCould not activate the UnitsConfig.DB database table.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActivationStepTest,
    ::testing::Values(
        StepCase{"SucceedsAtOnce", {}, false, true, 1, {}, 0},
        StepCase{"LockedOnceThenDone", {SQLITE_BUSY}, false, true, 2, {1000}, 0},
        StepCase{"LockedTwiceIsReported", {SQLITE_BUSY, SQLITE_LOCKED}, false, false, 2, {1000}, 2},
        StepCase{"UnreadableIsReportedWithoutRebuild", {SQLITE_CANTOPEN}, false, false, 1, {}, 2},
        StepCase{"DamagedIsRebuiltThenDone", {SQLITE_CORRUPT}, false, true, 2, {5000}, 0},
        StepCase{"DamagedTwiceIsReported", {SQLITE_NOTADB, SQLITE_CORRUPT}, false, false, 2, {5000}, 2},
        StepCase{"DamagedAfterARebuildIsReported", {SQLITE_CORRUPT}, true, false, 1, {}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    int code;
    OpenFailure kind;
};

class OpenFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailureTest, BusyIsRetriedAccessIsReportedTheRestIsRebuilt) {
    const platform::db::EDatabaseError error(QStringLiteral("x"), GetParam().code);
    EXPECT_EQ(classifyOpenFailure(error), GetParam().kind) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Codes, OpenFailureTest,
                         ::testing::Values(FailureCase{SQLITE_BUSY, OpenFailure::Busy},
                                           FailureCase{SQLITE_BUSY_SNAPSHOT, OpenFailure::Busy},
                                           FailureCase{SQLITE_LOCKED, OpenFailure::Busy},
                                           FailureCase{SQLITE_CANTOPEN, OpenFailure::Access},
                                           FailureCase{SQLITE_READONLY, OpenFailure::Access},
                                           FailureCase{SQLITE_IOERR_READ, OpenFailure::Access},
                                           FailureCase{SQLITE_FULL, OpenFailure::Access},
                                           FailureCase{SQLITE_CORRUPT, OpenFailure::Damaged},
                                           FailureCase{SQLITE_NOTADB, OpenFailure::Damaged},
                                           FailureCase{0, OpenFailure::Damaged}));

TEST(OpenFailureKindTest, AnExceptionOutsideTheEngineCountsAsDamage) {
    EXPECT_EQ(classifyOpenFailure(std::runtime_error("x")), OpenFailure::Damaged);
}

} // namespace
} // namespace corvel::test
