// The datalogger kit on its own: the life from create to free, the refusal without the copy of the main data
// module, the abort flag's rule for each step, the one row writer, and what the sensor tests share.

#include "plugins/dataloggerkit/DataloggerLife.h"
#include "plugins/dataloggerkit/DataloggerRows.h"
#include "plugins/dataloggerkit/DataloggerSensorTest.h"

#include "platform/os/Environment.h"
#include "plugins/fakes/FakeScript.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace ventrix::dataloggerkit::test {
namespace {

// A plug-in that measures without tables (no copy of the main data module), recording what the life does.
class DataloggerKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        setRowSink([this](const Row& row) { rows.push_back(row); });
    }
    // The sink captures this, so it is cleared here before the fixture goes away; life is unloaded
    // first so its module is freed through the lambdas while they are still valid.
    void TearDown() override {
        life.unload();
        setRowSink({});
    }
    QStringList messages() const {
        QStringList out;
        for (const Row& r : rows)
            out << r.message;
        return out;
    }

    std::vector<Row> rows;
    // The abort flag stands for the data module: it exists from create until free, and abortFlag
    // hands out null when there is none.
    std::unique_ptr<platform::os::AbortFlag> module;
    int creates = 0;
    int frees = 0;
    // makesMainCopy false is why create must receive a null copy. free counts only when a module
    // exists, so frees counts real frees and not calls.
    DataloggerLife life{{.unit = QStringLiteral("KitPlugin"),
                         .makesMainCopy = false,
                         .create =
                             [this](qvnw::TDM_QVNW* copy) {
                                 EXPECT_EQ(copy, nullptr);
                                 ++creates;
                                 module = std::make_unique<platform::os::AbortFlag>();
                             },
                         .free =
                             [this] {
                                 if (module)
                                     ++frees;
                                 module.reset();
                             },
                         .abortFlag = [this] { return module.get(); }}};
};

// The second create(true) frees the module the first one made: 2 creates, 1 free. free(true) then
// frees it again, for 2 frees and no rows.
TEST_F(DataloggerKitTest, ACreateFreesTheModuleThatStillExists) {
    life.create(true);
    life.create(true);
    EXPECT_EQ(creates, 2);
    EXPECT_EQ(frees, 1);
    EXPECT_TRUE(life.withMainDataModule());
    life.free(true);
    EXPECT_EQ(frees, 2);
    EXPECT_FALSE(life.exists());
    EXPECT_TRUE(rows.empty());
}

// create(false) with free(true) still frees, and the mismatch is reported as one row.
TEST_F(DataloggerKitTest, AFreeWithAnotherArgumentFreesAsCreatedWithARow) {
    life.create(false);
    life.free(true);
    EXPECT_FALSE(life.exists());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].unit, "KitPlugin");
    EXPECT_EQ(rows[0].routine, "Datalogger_FreeDatamodule");
    EXPECT_EQ(rows[0].message, "The data module was created without the main data module and is freed with "
                               "it; it is freed as created.");
}

// The step is refused both before any create (no data module) and after create(false). The work
// never runs, and each refusal writes one row: the second is errLogOnly, under the step's routine
// name.
TEST_F(DataloggerKitTest, MeasuringIsRefusedWithoutTheMainDataModule) {
    int ran = 0;
    const auto work = [&] { return ++ran > 0; };
    EXPECT_FALSE(life.step("DataLogger_MeasureRPM", AbortRule::StopsStep, work));
    life.create(false);
    EXPECT_FALSE(life.step("DataLogger_MeasureRPM", AbortRule::StopsStep, work));
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(messages()[0].contains("has no data module")) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[1].contains("without the main data module")) << messages()[1].toStdString();
    EXPECT_EQ(rows[1].routine, "DataLogger_MeasureRPM");
    EXPECT_EQ(rows[1].criticality, ventrix::errorlog::errLogOnly);
}

// ClearedFirst clears the flag, runs the work, and sets the flag only on failure. StopsStep skips
// the work while the flag is set and sets it on failure. Ignored runs regardless and leaves the
// flag. A skipped step returns false, hence runs && result.
TEST_F(DataloggerKitTest, TheAbortFlagByRule) {
    const struct {
        const char* name;
        AbortRule rule;
        bool flagBefore;
        bool result; // what the work gives
        bool runs;
        bool flagAfter;
    } cases[] = {
        {"prepare clears the flag", AbortRule::ClearedFirst, true, true, true, false},
        {"a failed prepare sets it", AbortRule::ClearedFirst, false, false, true, true},
        {"a step while aborted", AbortRule::StopsStep, true, true, false, true},
        {"a step that succeeds", AbortRule::StopsStep, false, true, true, false},
        {"a step that fails", AbortRule::StopsStep, false, false, true, true},
        {"the finish runs while aborted", AbortRule::Ignored, true, true, true, true},
    };
    life.create(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *module = c.flagBefore;
        bool ran = false;
        const bool result = life.step("Step", c.rule, [&] {
            ran = true;
            return c.result;
        });
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(result, c.runs && c.result);
        EXPECT_EQ(bool(*module), c.flagAfter);
    }
    EXPECT_TRUE(rows.empty());
}

// The exception still leaves step, yet the flag is set before it does.
TEST_F(DataloggerKitTest, AFaultInsideAStepSetsTheFlagAndGoesOn) {
    life.create(true);
    EXPECT_THROW(life.step("Step", AbortRule::StopsStep, []() -> bool { throw std::runtime_error("lost"); }),
                 std::runtime_error);
    EXPECT_TRUE(*module);
}

// Optional name and value arguments become one-element lists on the row; without them the lists
// are empty.
TEST_F(DataloggerKitTest, TheErrorSinkWritesThroughTheSameWriter) {
    rowWriter().logError("Unit", "Routine", "Message", ventrix::errorlog::errBeep, "PScav", "1.5");
    rowWriter().logError("Unit", "Other", "Plain", ventrix::errorlog::errSimpleBox);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].names, QStringList{"PScav"});
    EXPECT_EQ(rows[0].values, QStringList{"1.5"});
    EXPECT_EQ(rows[0].criticality, ventrix::errorlog::errBeep);
    EXPECT_TRUE(rows[1].names.isEmpty());
    EXPECT_EQ(rows[1].routine, "Other");
}

TEST(DataloggerSensorTest, NoneInAnyLetterCaseOrNothingNamesNoShaftPowerDriver) {
    const struct {
        const char* field;
        const char* driver;
    } cases[] = {{"", ""},
                 {"   ", ""},
                 {"None", ""},
                 {"none", ""},
                 {" NONE ", ""},
                 {"QVNShaft_QXV.dll", "QVNShaft_QXV.dll"},
                 {" QVNShaft_QXV.dll ", "QVNShaft_QXV.dll"},
                 {"Nonesuch.dll", "Nonesuch.dll"}};
    for (const auto& c : cases)
        EXPECT_EQ(shaftPowerDriver(QString::fromLatin1(c.field)), QString::fromLatin1(c.driver)) << c.field;
}

TEST(DataloggerSensorTest, NotEnoughDataCommentNamesTheCountsInThreeLines) {
    EXPECT_EQ(notEnoughDataComment(),
              "Not enough data to analyse\n\n(Both \"High\" and \"Low\" counts\nmust be > 12)");
}

// A driver the program folder holds runs its own test for the engine, then is unloaded; the rest say why
// nothing ran.
TEST(DataloggerSensorTest, ShaftPowerTestRunsTheDriversTestForTheEngine) {
    // The fake driver appends lines to the file the trace variable names; ScopedEnv restores the
    // variable when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath("trace.txt");
    const platform::os::ScopedEnv traced(ventrix::fakes::kTraceVariable, trace);
    {
        ventrix::test::ScriptedResponder responder; // any box fails the test
        // The driver name has spaces around it and another letter case than QVNShaftFake.dll, yet
        // the trace must show the driver's test ran for ME1.
        runShaftPowerTest("ME1", " qvnshaftfake.DLL ");
    }
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).split(u'\n').contains("SP_RunTest(ME1) -> done"));
    const struct {
        const char* engine;
        const char* driver;
        const char* message;
    } refused[] = {{"", "QVNShaftFake.dll", "No engine selected"},
                   {"ME1", "NONE", "The engine \"ME1\" has no shaft power input driver"},
                   {"ME1", "../QVNShaftFake.dll", "Unable to load Shaft Power Input DLL"},
                   {"ME1", "QVNDLogFake.dll", "The shaft power input driver QVNDLogFake.dll has no test."}};
    // Each refusal must show exactly its one message, and verifyAllUsed fails the case if the
    // message never appeared. The ../ path is refused as a driver that cannot be loaded.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.driver);
        ventrix::test::ScriptedResponder responder;
        responder.expectMessage(c.message);
        runShaftPowerTest(c.engine, c.driver);
        responder.verifyAllUsed();
    }
}

} // namespace
} // namespace ventrix::dataloggerkit::test
