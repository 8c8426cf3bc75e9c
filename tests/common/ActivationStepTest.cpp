// One step of table activation: what a locked, unreadable or damaged table file gets, and how a failure
// is told apart.

#include "common/CorvelSession.h"
#include "common/CorvelTables.h"
#include "platform/db/Table.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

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
    bool toldAfterRebuild; // a box tells the user the table stays closed although it was rebuilt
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
    ventrix::test::ScriptedResponder responder;
    if (c.toldAfterRebuild)
        responder.expectMessage("The table UnitsConfig.DB could not be opened, even after it was rebuilt."
                                "\r\rReason: step failed");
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
    if (c.toldAfterRebuild) {
        ASSERT_EQ(responder.prompts().size(), 1u);
        const QString told = responder.prompts()[0].text;
        // What this call's rebuild did (here it finds the table open); in the other case none ran here.
        EXPECT_EQ(
            told.contains("\r\rThe rebuild was not successful: Cannot rebuild table \"UnitsConfig.DB\": it "
                          "is open."),
            !c.rebuiltBefore)
            << told.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActivationStepTest,
    ::testing::Values(
        StepCase{"SucceedsAtOnce", {}, false, true, 1, {}, 0, false},
        StepCase{"LockedOnceThenDone", {SQLITE_BUSY}, false, true, 2, {1000}, 0, false},
        StepCase{"LockedTwiceIsReported", {SQLITE_BUSY, SQLITE_LOCKED}, false, false, 2, {1000}, 2, false},
        StepCase{"UnreadableIsReportedWithoutRebuild", {SQLITE_CANTOPEN}, false, false, 1, {}, 2, false},
        StepCase{"DamagedIsRebuiltThenDone", {SQLITE_CORRUPT}, false, true, 2, {5000}, 0, false},
        StepCase{"DamagedTwiceIsReported", {SQLITE_NOTADB, SQLITE_CORRUPT}, false, false, 2, {5000}, 2, true},
        StepCase{"DamagedAfterARebuildIsReported", {SQLITE_CORRUPT}, true, false, 1, {}, 2, true}),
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
