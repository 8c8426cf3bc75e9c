// The one entry guard of every C entry point: what it catches, where the row goes, and what it does when
// writing the row fails too.

#include "common/EntryGuard.h"
#include "platform/rtl/Exception.h"
#include "tests/plugins/PluginTestEnv.h"

#include <stdexcept>

namespace ventrix::plugins::test {
namespace {

using ventrix::guarded;
using ventrix::reportEntryFailure;

// Checks the entry guard that wraps C entry points: guarded and guardedVoid run a callable, pass
// its result through, and turn a thrown value into the given failure value plus one error-log row
// carrying the exception's text. reportEntryFailure writes such a row through a writer function it
// is given. When that writer throws, or reports through the guard again, the row goes to stderr as
// "unit.routine: message" and the guard stays usable for later reports. The plug-in rows are read
// back through the fixture's pluginRows.
class EntryGuardTest : public PluginEnv {};

TEST_F(EntryGuardTest, ResultPassesThroughWithoutARow) {
    // Nothing throws, so the callable's 42 comes back unchanged, the failure value -1 is unused
    // and no row is written.
    EXPECT_EQ(guarded("Unit", "Routine", -1, [] { return 42; }), 42);
    EXPECT_TRUE(pluginRows().isEmpty());
}

struct FaultCase {
    std::function<int()> work;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.message;
}

class EntryGuardFaultTest : public EntryGuardTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(EntryGuardFaultTest, FaultGivesTheFailureValueAndOneRowThroughCorvel) {
    QString told;
    // The fifth argument chooses where the fault is told and the last one receives the message, so
    // both the callback and the row are expected to carry the exception's text.
    const int result = guarded(
        "QVNDLog_X", "DataLogger_Reset", -1, [this] { return GetParam().work(); }, corvel::errLogOnly,
        [&](const QString& message) { told = message; });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(told, GetParam().message);
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unitName, "QVNDLog_X");
    EXPECT_EQ(rows[0].functionName, "DataLogger_Reset");
    EXPECT_EQ(rows[0].message, GetParam().message);
    // The row's criticality is 3 here even though errLogOnly was passed.
    EXPECT_EQ(rows[0].criticality, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EntryGuardFaultTest,
    testing::Values(FaultCase{[]() -> int { throw std::runtime_error("port closed"); }, "port closed"},
                    FaultCase{[]() -> int { throw 7; }, "An unknown error occurred."},
                    FaultCase{[]() -> int { throw platform::Exception("Kein Port"); }, "Kein Port"}));

TEST_F(EntryGuardTest, VoidEntryPointsAreGuardedToo) {
    bool ran = false;
    // guardedVoid has no failure value to return; the test checks only that the body ran and that
    // its fault became one row.
    ventrix::guardedVoid("U", "R", [&] {
        ran = true;
        throw std::logic_error("late");
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(pluginRows().size(), 1);
    EXPECT_EQ(pluginRows()[0].message, "late");
}

// Writers that stand in for WriteToErrSystemDB.
int writerCalls = 0;
void throwingWriter(const ShortString*, const ShortString*, const ShortString*, const TErrVarArray*,
                    const TErrVarArray*, uint8_t) {
    ++writerCalls;
    throw std::runtime_error("log is gone");
}
// A writer whose own guard catches a fault while it writes: it reports that through the guard again.
void reenteringWriter(const ShortString* unit, const ShortString*, const ShortString*, const TErrVarArray*,
                      const TErrVarArray*, uint8_t) {
    ++writerCalls;
    // Passing itself as the writer means each report would call it again; the test below expects a
    // single call.
    reportEntryFailure("CorvelMisc", "WriteToErrSystemDB",
                       "inner fault while writing for " + corvel::fromShortString(unit), 3,
                       &reenteringWriter);
}

TEST_F(EntryGuardTest, WriterThatFailsSendsTheRowToStderr) {
    writerCalls = 0;
    testing::internal::CaptureStderr();
    reportEntryFailure("QVNShaft_X", "SP_StopMeasure", "no samples", 3, &throwingWriter);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writerCalls, 1);
    // A writer that throws is tried exactly once, and the row then appears on stderr in
    // unit.routine: message form.
    EXPECT_NE(err.find("QVNShaft_X.SP_StopMeasure: no samples"), std::string::npos) << err;
}

TEST_F(EntryGuardTest, WriterThatFailsInsideAGuardDoesNotCallItselfAgain) {
    writerCalls = 0;
    testing::internal::CaptureStderr();
    reportEntryFailure("QVNDLog_X", "DataLogger_Reset", "outer", 3, &reenteringWriter);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writerCalls, 1);
    // The report made from inside the writer goes to stderr rather than back into the writer.
    EXPECT_NE(err.find("CorvelMisc.WriteToErrSystemDB: inner fault while writing for QVNDLog_X"),
              std::string::npos)
        << err;
    // The guard is usable again afterwards.
    writerCalls = 0;
    // A later report reaches its writer again, so the state that blocked re-entry does not outlast
    // the first report.
    reportEntryFailure("U", "R", "again", 3, &throwingWriter);
    EXPECT_EQ(writerCalls, 1);
}

TEST_F(EntryGuardTest, CorvelsOwnExportsUseTheGuard) {
    // No data module: the export raises inside and the guard turns it into false and a row.
    EXPECT_FALSE(CorvelLoadDatafilesDM());
    // The single row names Corvel_DM as the unit and the export itself as the routine.
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unitName, "Corvel_DM");
    EXPECT_EQ(rows[0].functionName, "CorvelLoadDatafilesDM");
}

} // namespace
} // namespace ventrix::plugins::test
