// One step of table activation: what a locked, unreadable or damaged table file gets, and how a failure
// is told apart.

#include "base/schema/TableNames.h"
#include "base/tableactivation/TableActivation.h"
#include "common/CorvelMisc.h"
#include "common/CorvelSession.h"
#include "platform/db/Table.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <sqlite3.h>

namespace corvel::test {
namespace {

// One scripted run of activationStep: the error codes thrown in order, the outcome, the number of
// step calls, the pauses, the ErrLog rows and whether a message box is shown.
struct StepCase {
    const char* name;
    std::vector<int> failures; // SQLite codes the step raises on its first calls; then it succeeds
    // True when a rebuild has already happened before this call, so a damaged table cannot be
    // rebuilt again.
    bool rebuiltBefore;
    bool succeeds;
    int calls;
    // Durations in ms of the waits that activationStep requested; the fixture records them and
    // skips them.
    std::vector<qint64> pauses;
    // ErrLog rows written by the report under FunctionName ActivateTable; each case expects 0 or
    // 2.
    int reportRows;
    bool toldAfterRebuild; // a box tells the user the table stays closed although it was rebuilt
};

class ActivationStepTest : public CorvelEnv, public ::testing::WithParamInterface<StepCase> {
protected:
    // The error log and units tables are opened so that the report has an ErrLog to write into.
    // The pauses are cleared after that, so waits made while the module was being created are not
    // counted.
    void SetUp() override {
        CorvelEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
        pauses_.clear();
    }
};

// The step lambda throws the case's codes on its first calls and returns normally afterwards. From
// each code, activationStep decides whether to wait and call again, rebuild, or report. For
// LockedOnceThenDone, call 0 throws SQLITE_BUSY, one 1000 ms pause follows, call 1 returns, ok is
// true and calls is 2.
TEST_P(ActivationStepTest, LockedIsRetriedUnreadableReportedDamagedRebuiltOnce) {
    const StepCase& c = GetParam();
    platform::db::Table table(&defaultSession());
    table.setDatabaseName("QVN");
    table.setTableName(ventrix::schema::kUnitsConfigTable);
    int calls = 0;
    // Starts from the case's flag; with rebuiltBefore true, the first corrupt code is final and no
    // 5000 ms rebuild pause happens.
    bool rebuilt = c.rebuiltBefore;
    ventrix::test::ScriptedResponder responder;
    // The responder expects the box text only in the two cases that tell the user.
    if (c.toldAfterRebuild)
        responder.expectMessage("The table UnitsConfig.DB could not be opened, even after it was rebuilt."
                                "\r\rReason: step failed");
    const bool ok = ventrix::tableactivation::activationStep(
        table, rebuilt,
        [&] {
            // Post-increment gives the first call index 0, so failures[0] is the code of the first
            // attempt.
            const int call = calls++;
            if (call < int(c.failures.size()))
                throw platform::db::EDatabaseError(QStringLiteral("step failed"), c.failures[call]);
        },
        ventrix::tableactivation::notActivatedReport(QStringLiteral("Corvel_DM"), &libraryErrorSink()));
    EXPECT_EQ(ok, c.succeeds);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(pauses_.durations(), c.pauses);
    // ORDER BY rowid keeps the report rows in the order they were written.
    const QStringList rows =
        sql(ventrix::schema::kErrLogTable,
            "SELECT MessageStr FROM ErrLog WHERE FunctionName = 'ActivateTable' ORDER BY rowid");
    ASSERT_EQ(rows.size(), c.reportRows);
    // With a report, the exception text comes first and the fixed warning second.
    if (c.reportRows == 2) {
        EXPECT_EQ(rows[0], "step failed");
        EXPECT_EQ(rows[1], "Warning: \rCould not activate the UnitsConfig.DB database table.");
    }
    // The rebuild result is part of the box only when this call tried a rebuild. In
    // DamagedTwiceIsReported that rebuild finds UnitsConfig.DB open; in
    // DamagedAfterARebuildIsReported none is tried.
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

// A busy or locked table is retried once after 1000 ms, and a second busy code is reported with no
// third call. A damaged table gets one rebuild (5000 ms) and one more call. An unreadable table is
// reported at once, with no pause.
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

// An error code and the OpenFailure kind that classifyOpenFailure must assign to it.
struct FailureCase {
    int code;
    ventrix::tableactivation::OpenFailure kind;
};

class OpenFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Extended codes such as SQLITE_BUSY_SNAPSHOT and SQLITE_IOERR_READ must fall into the same kind
// as their primary codes.
TEST_P(OpenFailureTest, BusyIsRetriedAccessIsReportedTheRestIsRebuilt) {
    const platform::db::EDatabaseError error(QStringLiteral("x"), GetParam().code);
    EXPECT_EQ(ventrix::tableactivation::classifyOpenFailure(error), GetParam().kind) << GetParam().code;
}

// Busy and locked codes retry; cannot-open, read-only, I/O and disk-full codes are reported;
// corruption, not-a-database and code 0 go to a rebuild.
INSTANTIATE_TEST_SUITE_P(
    Codes, OpenFailureTest,
    ::testing::Values(FailureCase{SQLITE_BUSY, ventrix::tableactivation::OpenFailure::Busy},
                      FailureCase{SQLITE_BUSY_SNAPSHOT, ventrix::tableactivation::OpenFailure::Busy},
                      FailureCase{SQLITE_LOCKED, ventrix::tableactivation::OpenFailure::Busy},
                      FailureCase{SQLITE_CANTOPEN, ventrix::tableactivation::OpenFailure::Access},
                      FailureCase{SQLITE_READONLY, ventrix::tableactivation::OpenFailure::Access},
                      FailureCase{SQLITE_IOERR_READ, ventrix::tableactivation::OpenFailure::Access},
                      FailureCase{SQLITE_FULL, ventrix::tableactivation::OpenFailure::Access},
                      FailureCase{SQLITE_CORRUPT, ventrix::tableactivation::OpenFailure::Damaged},
                      FailureCase{SQLITE_NOTADB, ventrix::tableactivation::OpenFailure::Damaged},
                      FailureCase{0, ventrix::tableactivation::OpenFailure::Damaged}));

// An exception of any other type is treated like damage, so it leads to the rebuild path rather
// than to a retry.
TEST(OpenFailureKindTest, AnExceptionOutsideTheEngineCountsAsDamage) {
    EXPECT_EQ(ventrix::tableactivation::classifyOpenFailure(std::runtime_error("x")),
              ventrix::tableactivation::OpenFailure::Damaged);
}

// What the callers of activateTable set their own way: whether a missing file is reported, and whether a
// column that cannot be added raises or counts as a failure of the file.
struct OptionCase {
    const char* name;
    const char* table;
    // When false, a table without a file is left closed and nothing is logged.
    bool reportMissingFile;
    // When true, an error from addColumns is logged as a failure of the file instead of leaving
    // activateTable.
    bool columnsInStructureStep;
    bool raises;
    QStringList rows; // "unit|message" in order; a message ending in "..." is a start
};

class ActivationOptionsTest : public CorvelEnv, public ::testing::WithParamInterface<OptionCase> {
protected:
    // Keeps only the unit and message of each logError call, as "unit|message" in call order. The
    // test therefore reads the log without going through ErrLog.DB.
    struct RecordingSink : ventrix::errorlog::ErrorSink {
        void logError(const QString& unit, const QString&, const QString& message, uint8_t, const QString&,
                      const QString&) override {
            rows << unit + u'|' + message;
        }
        QStringList rows;
    };
};

// addColumns always throws a cannot-open error. The options alone decide whether that error leaves
// activateTable or becomes a logged failure. In every case the table ends closed.
TEST_P(ActivationOptionsTest, EachCallerKeepsItsOwnWay) {
    const OptionCase& c = GetParam();
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    platform::db::Table table(&defaultSession());
    table.setDatabaseName("QVN");
    table.setTableName(QString::fromLatin1(c.table));
    RecordingSink sink;
    ventrix::tableactivation::ActivationOptions options;
    options.unit = QStringLiteral("Caller");
    options.log = &sink;
    options.reportMissingFile = c.reportMissingFile;
    options.columnsInStructureStep = c.columnsInStructureStep;
    options.addColumns = [](platform::db::Table&) {
        throw platform::db::EDatabaseError(QStringLiteral("no column"), SQLITE_CANTOPEN);
    };
    // Starts as true, so a non-raising case passes only if activateTable actually returns false.
    bool open = true;
    if (c.raises) {
        EXPECT_THROW(open = ventrix::tableactivation::activateTable(table, {}, std::nullopt, false, options),
                     platform::db::EDatabaseError);
    } else {
        EXPECT_NO_THROW(open =
                            ventrix::tableactivation::activateTable(table, {}, std::nullopt, false, options));
    }
    EXPECT_FALSE(table.Active());
    if (!c.raises) {
        EXPECT_FALSE(open);
    }
    ASSERT_EQ(sink.rows.size(), c.rows.size()) << sink.rows.join('\n').toStdString();
    for (qsizetype i = 0; i < c.rows.size(); ++i) {
        // A row ending in "..." is compared by prefix, with the three dots cut off; the rest of
        // the logged message is not fixed by the case.
        if (c.rows[i].endsWith("...")) {
            EXPECT_TRUE(sink.rows[i].startsWith(c.rows[i].chopped(3))) << sink.rows[i].toStdString();
        } else {
            EXPECT_EQ(sink.rows[i], c.rows[i]);
        }
    }
}

// With columnsInStructureStep false, the column error propagates and nothing is logged. With it
// true, the same error is logged, followed by the warning. reportMissingFile decides between the
// two rows and silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivationOptionsTest,
    ::testing::Values(
        OptionCase{"MissingFileReported",
                   "Nothing.DB",
                   true,
                   false,
                   false,
                   {"Caller|The table Nothing.DB does not exist in ...",
                    "Caller|Warning: \rCould not activate the Nothing.DB database table."}},
        OptionCase{"MissingFileLeftClosedSilently", "Nothing.DB", false, false, false, {}},
        OptionCase{"ColumnFailureRaises", ventrix::schema::kUnitsConfigTable, true, false, true, {}},
        OptionCase{
            "ColumnFailureIsAFailureOfTheFile",
            ventrix::schema::kUnitsConfigTable,
            true,
            true,
            false,
            {"Caller|no column", "Caller|Warning: \rCould not activate the UnitsConfig.DB database table."}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvel::test
