// The measurement sequence driven against the fake datalogger and shaft-power plug-ins: the order of the
// calls, the cylinders' check modes, the keys of new data sets, the pruning of old ones and what a failed
// run leaves behind.

#include "base/schema/TableNames.h"
#include "tests/app/MeasureTestEnv.h"

#include "app/measure/QVNW_TDCCalibrate.h"
#include "platform/os/Environment.h"
#include "tests/support/ScriptedResponder.h"

using platform::db::Table;
using platform::os::ScopedEnv;

namespace qvnw::test {
namespace {

// Base time of the data sets; tests date sets with addDays from it, which fixes which sets count
// as oldest when pruning.
const QDateTime kDay(QDate(2026, 3, 1), QTime(8, 0));

// Uses the fake's own call-line format, so expected strings match the trace text exactly.
QString line(const QString& entry, const QStringList& arguments, const QString& result) {
    return ventrix::fakes::callLine(entry, arguments, result);
}
// Datalogger entries default to the result "true", as a successful call appears in the trace.
QString dl(const char* entry, const QStringList& arguments = {}, const QString& result = "true") {
    return line(QString::fromLatin1(entry), arguments, result);
}
QString showStatus(const QString& caption, const QString& message) {
    return line("Datalogger_ShowStatus", {caption, message}, "done");
}
// The status line shown after each cylinder is measured.
QString calculating() {
    return showStatus("Calculating", "Calculating values for this cylinder");
}
// Sensor check line: a fixed first argument "1", the cylinder, the check mode, and the fuel flag
// as "true"/"false".
QString check(int cylinder, int mode, bool fuel = false) {
    return dl("DataLogger_CheckSensorConnection",
              {"1", QString::number(cylinder), QString::number(mode), fuel ? "true" : "false"});
}

using MeasureSequenceTest = MeasureEnv;

// In-line, three cylinders, a shaft-power driver, no fuel: every call in its place, then the stored set.
TEST_F(MeasureSequenceTest, RunOverAllCylindersCallsEveryStepInOrder) {
    // NoOfDatasets 2 with sets 1 and 2 present means new key 3 makes three sets. So the oldest,
    // set 1, is pruned ("delete MeanData(1)"), leaving keys {2, 3}. The scripted stop reply "4200
    // 101" becomes ShaftPower 4200.0 and ShaftSpeed 101.0.
    addEngine({.driver = kShaftFake});
    setGeneral("NoOfDatasets", 2);
    addDataSet(1, kEngineNo, kDay);
    addDataSet(2, kEngineNo, kDay.addDays(1));
    writeScript("SP_StopMeasure = 4200 101\n");
    clearTrace();

    QVNW_Measure m = measure();
    ASSERT_TRUE(m.MeasureCylData(1, 3, false, false));

    // The mean row of the new set (key 3) is appended right after preparation, before any
    // measuring. The shaft plug-in is started after the RPM measurement.
    QStringList expected{dl("DataLogger_PrepareMeasurement", {"1", "0", "false", "false", "0", "3"}),
                         "append MeanData(3)",
                         dl("DataLogger_Reset"),
                         dl("DataLogger_MeasureRPM", {"1", "3"}),
                         showStatus("Starting shaft rpm/power measurement",
                                    "Starting shaft rpm/power measurement from QVNShaftFake.dll"),
                         line("SP_StartMeasure", {"Main engine"}, "ok")};
    // Each cylinder runs reset, a pre-check, its row append, the measurement, a mode-3 check and
    // the status line. The pre-check uses mode 0 for the first cylinder and mode 2 after it:
    // cylinder 1 gives check(1,0), cylinder 2 gives check(2,2).
    for (int c = 1; c <= 3; ++c)
        expected << dl("DataLogger_Reset") << check(c, c == 1 ? 0 : 2)
                 << QStringLiteral("append MeasData(3, %1)").arg(c)
                 << dl("DataLogger_MeasureCylinder", {"1", "3", QString::number(c), "false"}) << check(c, 3)
                 << calculating();
    // After the last cylinder: the shaft stop and its reply, the means, pruning of set 1, then
    // datalogger finish and plug-in unload, in that order.
    expected << showStatus("Ending shaft rpm/power measurement",
                           "Ending shaft rpm/power measurement from QVNShaftFake.dll")
             << line("SP_StopMeasure", {"Main engine"}, "4200 101")
             << showStatus("Calculating mean values", "Calculating mean values") << "delete MeanData(1)"
             << dl("DataLogger_FinishMeasurement") << line("VentrixPlugin_Unload", {}, "done");
    EXPECT_EQ(traceLines(), expected);
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join('\n').toStdString();

    // The stored set: its mean row and one calculated row per cylinder; the set is open.
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{2, 3}));
    // The new key is reported as the last key and becomes the open set, with both tables filtered
    // to it.
    EXPECT_EQ(m.lastKey(), 3);
    EXPECT_EQ(dm().OpenMeasureKey, 3);
    EXPECT_EQ(dm().TBL_Mean.Filter(), "MeasureKey = 3");
    EXPECT_TRUE(dm().TBL_Mean.Filtered());
    EXPECT_EQ(dm().TBL_Measure.Filter(), "MeasureKey = 3");
    EXPECT_TRUE(dm().TBL_Measure.Filtered());
    // Cylinders is stored as the text "1..3"; WithFuel, Reference and Approved are all 0 for this
    // run.
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT EngineNo || '|' || Cylinders || '|' || WithFuel || '|' || Reference || "
                  "'|' || Approved || '|' || ShaftPower || '|' || ShaftSpeed FROM MeanData "
                  "WHERE MeasureKey = 3"),
              QStringList{"1|1..3|0|0|0|4200.0|101.0"});
    // The stored TDC offsets differ by 120 from one cylinder to the next: 47.8, 167.8, 287.8.
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable,
                  "SELECT CylinderNo || '|' || TDCOffset FROM MeasData WHERE MeasureKey = 3 "
                  "ORDER BY CylinderNo"),
              (QStringList{"1|47.8", "2|167.8", "3|287.8"}));
    // The calculation ran on the curves the datalogger stored.
    expectCaseResults(3);
    // A non-empty MeanCylinderRAW shows that the engine means were built from the stored curves.
    EXPECT_FALSE(
        sql(ventrix::schema::kMeanDataTable, "SELECT MeanCylinderRAW FROM MeanData WHERE MeasureKey = 3")[0]
            .isEmpty());
}

// Shaft values no engine of the type gives (MCR 9960 kW at 108 rpm: at most 11952 kW and 129.6 rpm) are not
// stored: the data set keeps 0 and 0, and a row names what the plug-in gave. The rest of the run stands.
TEST_F(MeasureSequenceTest, ShaftValuesNoEngineGivesAreNotStored) {
    // answer is the plug-in's "power speed" reply; says is text the last error row must contain.
    // Both limits are 1.2 times the rating: 9960 × 1.2 = 11952 kW and 108 × 1.2 = 129.6 rpm.
    const struct {
        const char* answer;
        const char* says;
    } cases[] = {
        {"inf 101", "a shaft power of infinite kW, where the engine delivers 0 to 11952 kW"},
        {"nan 101", "a shaft power of not a number kW"},
        {"1e300 101", "a shaft power of 1e+300 kW"},
        {"-5 101", "a shaft power of -5 kW"},
        {"4200 130", "a shaft speed of 130 rpm, where the engine turns 0 to 129.6 rpm"},
        {"4200 -inf", "a shaft speed of minus infinite rpm"},
    };
    addEngine({.driver = kShaftFake});
    int key = 0;
    // Each reply gets its own full run on the same engine. The run still succeeds, and only the
    // shaft values fall back to 0.0|0.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        writeScript(QByteArray("SP_StopMeasure = ") + c.answer + "\n");
        QVNW_Measure m = measure();
        ASSERT_TRUE(m.MeasureCylData(1, 3, false, false));
        key = m.lastKey();
        EXPECT_EQ(
            sql(ventrix::schema::kMeanDataTable,
                QStringLiteral("SELECT ShaftPower || '|' || ShaftSpeed FROM MeanData WHERE MeasureKey = %1")
                    .arg(key)),
            QStringList{"0.0|0.0"});
        // Earlier cases leave their rows, so only the newest row is checked.
        const QStringList rows = errorMessages();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.last().contains(QLatin1String(c.says))) << rows.last().toStdString();
        expectCaseResults(key);
    }
    // Values within the rating are kept.
    writeScript("SP_StopMeasure = 11952 129.6\n");
    QVNW_Measure m = measure();
    ASSERT_TRUE(m.MeasureCylData(1, 3, false, false));
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  QStringLiteral("SELECT ShaftPower || '|' || ShaftSpeed FROM MeanData WHERE MeasureKey = %1")
                      .arg(m.lastKey())),
              QStringList{"11952.0|129.6"});
}

// calls lists the expected (cylinder, mode) pair of every sensor check in the order made.
struct ModesCase {
    const char* name;
    EngineSetup engine;
    QList<std::pair<int, int>> calls; // (cylinder, mode) of every sensor check, in order
};

class CheckModes : public MeasureEnv, public ::testing::WithParamInterface<ModesCase> {};

// Only the sensor checks are compared, in order; there must also be exactly one measurement per
// cylinder.
TEST_P(CheckModes, EveryCylinderIsCheckedInMeasuringOrder) {
    addEngine(GetParam().engine);
    clearTrace();
    ASSERT_TRUE(measure().MeasureCylData(1, GetParam().engine.cylinders, false, false));
    QStringList expected;
    for (const auto& [cylinder, mode] : GetParam().calls)
        expected << check(cylinder, mode);
    EXPECT_EQ(traceOf("DataLogger_CheckSensorConnection"), expected);
    EXPECT_EQ(traceOf("DataLogger_MeasureCylinder").size(), GetParam().engine.cylinders);
}

// InLine3 goes 1, 2, 3. Vee8ContCrank measures the odd cylinders first, then the even ones. Mode 0
// opens the run, mode 1 opens the second group (cylinder 2), mode 2 starts every other cylinder,
// and mode 3 follows each measurement.
INSTANTIATE_TEST_SUITE_P(Engines, CheckModes,
                         ::testing::Values(ModesCase{"InLine3",
                                                     {.cylinders = 3},
                                                     {{1, 0}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
                                           ModesCase{"Vee8ContCrank",
                                                     {.layout = "Vee", .cylinders = 8, .scheme = "ContCrank"},
                                                     {{1, 0},
                                                      {1, 3},
                                                      {3, 2},
                                                      {3, 3},
                                                      {5, 2},
                                                      {5, 3},
                                                      {7, 2},
                                                      {7, 3},
                                                      {2, 1},
                                                      {2, 3},
                                                      {4, 2},
                                                      {4, 3},
                                                      {6, 2},
                                                      {6, 3},
                                                      {8, 2},
                                                      {8, 3}}}),
                         [](const ::testing::TestParamInfo<ModesCase>& info) {
                             return std::string(info.param.name);
                         });

// checks is the exact list of sensor-check lines expected for cylinder 4.
struct SingleCase {
    const char* name;
    bool disableDisConCheck;
    QStringList checks;
};

class SingleCylinder : public MeasureEnv, public ::testing::WithParamInterface<SingleCase> {};

// Measuring only cylinder 4 of 6 does the mode-0 check, plus the mode-3 check only when
// DisableDisConCheck is false. SP_StartMeasure and SP_StopMeasure are never called, and the set
// stores Cylinders "4" with shaft values 0.0.
TEST_P(SingleCylinder, NeverStartsTheShaftPlugInAndChecksDisconnectUnlessDisabled) {
    addEngine({.cylinders = 6, .driver = kShaftFake});
    setGeneral("DisableDisConCheck", GetParam().disableDisConCheck);
    clearTrace();
    ASSERT_TRUE(measure().MeasureCylData(4, 4, false, false));
    EXPECT_EQ(traceOf("DataLogger_CheckSensorConnection"), GetParam().checks);
    EXPECT_TRUE(traceOf("SP_StartMeasure").isEmpty());
    EXPECT_TRUE(traceOf("SP_StopMeasure").isEmpty());
    // The shaft plug-in was never loaded, so its unload hook never ran.
    EXPECT_TRUE(traceOf("VentrixPlugin_Unload").isEmpty());
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT Cylinders || '|' || ShaftPower || '|' || ShaftSpeed FROM MeanData"),
              QStringList{"4|0.0|0.0"});
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable, "SELECT CylinderNo FROM MeasData"), QStringList{"4"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleCylinder,
    ::testing::Values(SingleCase{"DisconnectCheckDisabled", true, {check(4, 0)}},
                      SingleCase{"DisconnectChecked", false, {check(4, 0), check(4, 3)}}),
    [](const ::testing::TestParamInfo<SingleCase>& info) { return std::string(info.param.name); });

// The script lets the first cylinder measurement succeed and fails the second. NoOfDatasets 1
// would normally prune, but a failed run must delete only its own new set (4).
TEST_F(MeasureSequenceTest, FailureOnCylinder2LeavesNoTraceAndStopsTheShaftPlugInBeforeItGoes) {
    addEngine({.driver = kShaftFake});
    setGeneral("NoOfDatasets", 1);
    addDataSet(1, kEngineNo, kDay);
    addDataSet(2, kEngineNo, kDay.addDays(1));
    addDataSet(3, kEngineNo, kDay.addDays(2), false, {1, 2, 3});
    writeScript("DataLogger_MeasureCylinder = true\nDataLogger_MeasureCylinder = false\n");
    clearTrace();

    QVNW_Measure m = measure();
    EXPECT_FALSE(m.MeasureCylData(1, 3, false, false));

    EXPECT_EQ(errorMessages(), QStringList{"Cannot measure cylinder"});
    EXPECT_EQ(traceOf("DataLogger_FinishMeasurement").size(), 1);
    EXPECT_EQ(traceOf("DataLogger_MeasureCylinder").size(), 2);
    // Sampling is stopped (its values thrown away) before the plug-in is unloaded.
    const QStringList trace = traceLines();
    // indexOf gives -1 for a missing line; asserting on stop first keeps the order comparisons
    // meaningful.
    const qsizetype finish = trace.indexOf(dl("DataLogger_FinishMeasurement"));
    const qsizetype stop = trace.indexOf(line("SP_StopMeasure", {"Main engine"}, "0 0"));
    const qsizetype unload = trace.indexOf(line("VentrixPlugin_Unload", {}, "done"));
    ASSERT_GE(stop, 0) << trace.join('\n').toStdString();
    EXPECT_LT(finish, stop);
    EXPECT_LT(stop, unload);
    // Then the new set goes.
    EXPECT_EQ(trace.last(), "delete MeanData(4)");
    // The new set (4) is gone, the older ones are all there, although one set was to be kept.
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{1, 2, 3}));
    // One cylinder row each for sets 1 and 2 and three for set 3, exactly as before the run.
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), (QList<int>{1, 2, 3, 3, 3}));
    // Exactly one delete (the new set) shows that no pruning ran.
    EXPECT_EQ(trace.filter("delete MeanData(").size(), 1);
    // Nothing is left open after a failed run with no set open before it: no last key, no open
    // key, and both tables unfiltered.
    EXPECT_EQ(m.lastKey(), 0);
    EXPECT_EQ(dm().OpenMeasureKey, 0);
    EXPECT_FALSE(dm().TBL_Mean.Filtered());
    EXPECT_FALSE(dm().TBL_Measure.Filtered());
}

// A failure at each step: the row that says which, and no row of the new set left.
struct FailureCase {
    // An empty message means the step fails without writing an error row, as in the Prepare case.
    const char* name;
    const char* script;
    const char* message;
};

class FailingStep : public MeasureEnv, public ::testing::WithParamInterface<FailureCase> {};

// Old set 7 must survive a failure at any step. The datalogger is finished once each time, and the
// new set's rows are gone from both tables.
TEST_P(FailingStep, EndsTheRunWithItsRowAndDeletesTheNewSet) {
    addEngine({});
    addDataSet(7, kEngineNo, kDay);
    writeScript(GetParam().script);
    clearTrace();
    EXPECT_FALSE(measure().MeasureCylData(1, 3, false, false));
    const QString message = QString::fromLatin1(GetParam().message);
    EXPECT_EQ(errorMessages(), message.isEmpty() ? QStringList{} : QStringList{message});
    EXPECT_EQ(traceOf("DataLogger_FinishMeasurement").size(), 1);
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), QList<int>{7});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), QList<int>{7});
}

// A two-line script lets the first call succeed and fails the second. CylinderReset therefore
// passes the reset before RPM and fails the first cylinder's reset, which gives a different
// message than the Reset case.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStep,
    ::testing::Values(
        FailureCase{"Prepare", "DataLogger_PrepareMeasurement = false\n", ""},
        FailureCase{"Reset", "DataLogger_Reset = false\n", "Unable to reset datalogger"},
        FailureCase{"RPM", "DataLogger_MeasureRPM = false\n", "Cannot measure RPM!"},
        FailureCase{"CylinderReset", "DataLogger_Reset = true\nDataLogger_Reset = false\n",
                    "Cannot reset datalogger"},
        FailureCase{"Connection", "DataLogger_CheckSensorConnection = false\n",
                    "Cannot check connection of sensor(s)"},
        FailureCase{"Disconnect",
                    "DataLogger_CheckSensorConnection = true\nDataLogger_CheckSensorConnection = false\n",
                    "Cannot check disconnect of sensor(s)"},
        FailureCase{"MeasureThrows", "DataLogger_MeasureCylinder = throw\n", "Cannot measure cylinder"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The curve value "1,5" uses a comma decimal, so the calculation cannot parse it. The run fails
// with the calculation's message and leaves no rows.
TEST_F(MeasureSequenceTest, CurvesThatCannotBeCalculatedFailTheRunWithTheCalculationsMessage) {
    addEngine({});
    const QString curves = root_.filePath("bad.json");
    QFile file(curves);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"cylinders": [{"CylinderRAW": ["1,5", "2"], "RPM": 100, "NumRevsMeasured": 1}]})");
    file.close();
    // Points the variable the fake datalogger reads its curves from at this file for the test's
    // scope.
    const ScopedEnv env(ventrix::fakes::kCurvesVariable, curves);
    // The calculation shows its own error box.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    EXPECT_FALSE(measure().MeasureCylData(1, 3, false, false));
    responder.verifyAllUsed();
    const QStringList messages = errorMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Cannot calculate data ")) << messages[0].toStdString();
    EXPECT_TRUE(
        messages[0].endsWith("Check system setup and regional settings (use . as desimal seperator)"));
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(keys(ventrix::schema::kMeasDataTable).isEmpty());
}

// A driver file that does not exist makes loading throw EDLLLoadError. The exception reaches the
// caller only after the datalogger is finished and the new set is gone.
TEST_F(MeasureSequenceTest, ShaftPlugInThatCannotBeLoadedReachesTheCallerAfterTheRunIsCleanedUp) {
    addEngine({.driver = "QVNShaftMissing.dll"});
    clearTrace();
    QVNW_Measure m = measure();
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
    // type.
    EXPECT_THROW(
        {
            try {
                m.MeasureCylData(1, 3, false, false);
            } catch (const EDLLLoadError& e) {
                EXPECT_EQ(e.message(), "Unable to load Shaft Power Input DLL");
                throw;
            }
        },
        EDLLLoadError);
    EXPECT_EQ(traceOf("DataLogger_FinishMeasurement").size(), 1);
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
}

// RPM failure ends the run before anything is stored. Set 5 stays open, with its filters and its
// two cylinder rows visible.
TEST_F(MeasureSequenceTest, FailedRunLeavesTheSetThatWasOpenOpen) {
    addEngine({});
    addDataSet(5, kEngineNo, kDay, false, {1, 2});
    for (Table* t : {&dm().TBL_Mean, &dm().TBL_Measure}) {
        t->setFilter("MeasureKey = 5");
        t->setFiltered(true);
    }
    dm().OpenMeasureKey = 5;
    writeScript("DataLogger_MeasureRPM = false\n");
    EXPECT_FALSE(measure().MeasureCylData(1, 3, false, false));
    EXPECT_EQ(dm().OpenMeasureKey, 5);
    EXPECT_EQ(dm().TBL_Mean.Filter(), "MeasureKey = 5");
    EXPECT_TRUE(dm().TBL_Mean.Filtered());
    EXPECT_EQ(dm().TBL_Measure.Filter(), "MeasureKey = 5");
    EXPECT_TRUE(dm().TBL_Measure.Filtered());
    EXPECT_EQ(dm().TBL_Measure.RecordCount(), 2);
}

// ---- keys ----

TEST_F(MeasureSequenceTest, NewKeyPassesOverOrphanCylinderRowsWhateverFilterIsLeft) {
    // The highest key in either table is 6 (an orphan cylinder row), so the next key is 6 + 1 = 7.
    // Keys -1, 1, 2 and 5 are lower, and the run then stores its set at 7.
    addEngine({});
    addDataSet(-1, kEngineNo, kDay);
    addDataSet(1, kEngineNo, kDay);
    addDataSet(2, kEngineNo, kDay);
    addDataSet(5, kEngineNo, kDay);
    addCylinderRow(6, 1); // a cylinder row whose mean row is gone
    QVNW_Measure m = measure();
    EXPECT_EQ(m.NewMeasureKey(false), 7);
    // A filter left on MeanData.DB hides the highest key from the cursor, not from the key.
    dm().TBL_Mean.setFilter("MeasureKey = 1");
    dm().TBL_Mean.setFiltered(true);
    EXPECT_EQ(m.NewMeasureKey(false), 7);
    ASSERT_TRUE(m.MeasureCylData(1, 3, false, false));
    EXPECT_EQ(m.lastKey(), 7);
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{-1, 1, 2, 5, 7}));
}

// The only row has a negative key, so the first positive key is 1.
TEST_F(MeasureSequenceTest, FirstKeyOfAnEmptyVesselIsOne) {
    addEngine({});
    addCylinderRow(-4, 1);
    EXPECT_EQ(measure().NewMeasureKey(false), 1);
}

// Calibration takes the first negative key not used in either table. -1 is used in MeanData and -3
// in MeasData, so -2 is chosen, even though the set belongs to engine 2.
TEST_F(MeasureSequenceTest, CalibrationKeyIsTheFirstNegativeKeyFreeInBothTables) {
    addEngine({.engineNo = 1, .name = "ME Port"});
    addEngine({.engineNo = 2, .name = "ME Stbd"});
    addDataSet(-1, 1, kDay);
    addCylinderRow(-3, 1);
    selectEngine(2);
    // Gives the calibration run an offset list for three cylinders before it starts.
    dm().TDCOffsetList = qvnw::initialTDCOffsets(3, false);
    QVNW_Measure m = measure();
    EXPECT_EQ(m.NewMeasureKey(true), -2);
    ASSERT_TRUE(m.MeasureCylData(1, 3, true, false));
    EXPECT_EQ(m.lastKey(), -2);
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable, "SELECT EngineNo FROM MeanData WHERE MeasureKey = -2"),
              QStringList{"2"});
}

// script drives the fakes; succeeds is what the calibration run must return.
struct CalibrationCase {
    const char* name;
    const char* script;
    bool succeeds;
};

class Calibration : public MeasureEnv, public ::testing::WithParamInterface<CalibrationCase> {};

// The engine's old calibration set (-3) goes only when the new one has succeeded, and then the new one
// takes its key.
TEST_P(Calibration, ReplacesTheOldSetOnlyWhenTheNewOneSucceeds) {
    // Engine 2's old calibration set (-3) has three cylinder rows without curves. Either way the
    // keys end up as {-3, -1, 4}. On success the new set has taken -3 with three curves and is
    // open; on abort the old rows are unchanged.
    addEngine({.engineNo = 1, .name = "ME Port"});
    addEngine({.engineNo = 2, .name = "ME Stbd"});
    addDataSet(-1, 1, kDay);
    addDataSet(-3, 2, kDay, false, {1, 2, 3});
    addDataSet(4, 2, kDay);
    selectEngine(2);
    dm().TDCOffsetList = qvnw::initialTDCOffsets(3, false);
    writeScript(GetParam().script);
    QVNW_Measure m = measure();
    EXPECT_EQ(m.MeasureCylData(1, 3, true, false), GetParam().succeeds);
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{-3, -1, 4}));
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable, "WHERE MeasureKey = -3"), (QList<int>{-3, -3, -3}));
    const QStringList calibrationRows =
        sql(ventrix::schema::kMeanDataTable,
            "SELECT COALESCE(Cylinders, '') || '|' || EngineNo FROM MeanData WHERE MeasureKey = -3");
    const QStringList curves =
        sql(ventrix::schema::kMeasDataTable,
            "SELECT COUNT(*) FROM MeasData WHERE MeasureKey = -3 AND CylinderRAW IS NOT NULL");
    if (GetParam().succeeds) {
        EXPECT_EQ(calibrationRows, QStringList{"1..3|2"});
        EXPECT_EQ(curves, QStringList{"3"});
        EXPECT_EQ(m.lastKey(), -3);
        EXPECT_EQ(dm().OpenMeasureKey, -3);
    } else {
        // The old set, untouched: no curves, no cylinder text.
        EXPECT_EQ(calibrationRows, QStringList{"|2"});
        EXPECT_EQ(curves, QStringList{"0"});
        EXPECT_EQ(dm().OpenMeasureKey, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Calibration,
                         ::testing::Values(CalibrationCase{"Succeeds", "", true},
                                           CalibrationCase{"Aborted",
                                                           "DataLogger_MeasureCylinder = true\n"
                                                           "DataLogger_MeasureCylinder = false\n",
                                                           false}),
                         [](const ::testing::TestParamInfo<CalibrationCase>& info) {
                             return std::string(info.param.name);
                         });

// A database error while the new calibration set replaces the old one, or while old sets are pruned after
// it: the engine keeps a calibration set either way (the old one when the move failed, the new one after).
struct ReplaceFaultCase {
    // table names the database file the trigger is created in; trigger is its SQL; the last two
    // fields are the expected state of set -3.
    const char* name;
    const char* table;
    const char* trigger;
    QString calibrationRow; // Cylinders|EngineNo of set -3 afterwards
    QString curves;         // cylinder rows of set -3 with a curve
};

class CalibrationReplaceFault : public MeasureEnv, public ::testing::WithParamInterface<ReplaceFaultCase> {};

// MoveFails aborts the MeasureKey update, so the old -3 remains ("|2", no curves). PruningFails
// lets the move happen but refuses to delete set 4, which NoOfDatasets 1 would prune. The new -3
// ("1..3|2", three curves) and set 4 then both remain. One error row and one error box appear
// either way.
TEST_P(CalibrationReplaceFault, EngineKeepsACalibrationSet) {
    addEngine({.engineNo = 2, .name = "ME Stbd"});
    addDataSet(-3, 2, kDay, false, {1, 2, 3});
    addDataSet(4, 2, kDay.addDays(1));
    setGeneral("NoOfDatasets", 1);
    selectEngine(2);
    dm().TDCOffsetList = qvnw::initialTDCOffsets(3, false);
    // Runs the trigger's SQL on the chosen database file.
    sql(QString::fromLatin1(GetParam().table), QString::fromLatin1(GetParam().trigger));
    // The failed finalisation shows its error box.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    EXPECT_FALSE(measure().MeasureCylData(1, 3, true, false));
    responder.verifyAllUsed();
    const QStringList messages = errorMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Unable to finalize measurement and calculate measured data"))
        << messages[0].toStdString();
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable,
                  "SELECT COALESCE(Cylinders, '') || '|' || EngineNo FROM MeanData WHERE MeasureKey = -3"),
              QStringList{GetParam().calibrationRow});
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable, "WHERE MeasureKey = -3"), (QList<int>{-3, -3, -3}));
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable,
                  "SELECT COUNT(*) FROM MeasData WHERE MeasureKey = -3 AND CylinderRAW IS NOT NULL"),
              QStringList{GetParam().curves});
    // Nothing of the run is left under another key.
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), (QList<int>{-3, 4}));
    EXPECT_EQ(keys(ventrix::schema::kMeasDataTable), (QList<int>{-3, -3, -3, 4}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CalibrationReplaceFault,
    ::testing::Values(ReplaceFaultCase{"MoveFails", "MeasData.DB",
                                       "CREATE TRIGGER refuse BEFORE UPDATE OF MeasureKey ON MeasData "
                                       "BEGIN SELECT RAISE(ABORT, 'disk refused the move'); END",
                                       "|2", "0"},
                      ReplaceFaultCase{
                          "PruningFails", "MeanData.DB",
                          "CREATE TRIGGER refuse BEFORE DELETE ON MeanData WHEN old.MeasureKey = 4 "
                          "BEGIN SELECT RAISE(ABORT, 'disk refused the pruning'); END",
                          "1..3|2", "3"}),
    [](const ::testing::TestParamInfo<ReplaceFaultCase>& info) { return std::string(info.param.name); });

// ---- pruning ----

struct PruneCase {
    // noOfDatasets is the general limit; 0 keeps every set. kept is the expected MeanData keys
    // after the run.
    const char* name;
    int noOfDatasets;
    QList<int> kept;
};

class Pruning : public MeasureEnv, public ::testing::WithParamInterface<PruneCase> {};

// Sets A (reference, 1), B (2), C (calibration, -1), D (3), oldest first, and the new set E (10); another
// engine's old set (9) is never counted.
TEST_P(Pruning, DeletesTheOldestSetsButReferenceSets) {
    // The new key is 9 + 1 = 10, because engine 2's set counts for the key but not for the limit.
    // With 3 kept, engine 1 has four non-reference sets (2, -1, 3, 10), so the oldest, 2, goes.
    // With 1 kept, 2, -1 and 3 go, so a calibration set is counted too. Reference set 1 is kept in
    // every case.
    addEngine({.engineNo = 1});
    addEngine({.engineNo = 2, .name = "Aux"});
    addDataSet(9, 2, kDay.addDays(-10));
    addDataSet(1, 1, kDay, true);
    addDataSet(2, 1, kDay.addDays(1), false, {1, 2});
    addDataSet(-1, 1, kDay.addDays(2));
    addDataSet(3, 1, kDay.addDays(3));
    selectEngine(1);
    setGeneral("NoOfDatasets", GetParam().noOfDatasets);
    ASSERT_TRUE(measure().MeasureCylData(1, 3, false, false));
    EXPECT_EQ(keys(ventrix::schema::kMeanDataTable), GetParam().kept);
    // A pruned set also loses its cylinder rows.
    if (!GetParam().kept.contains(2)) {
        EXPECT_TRUE(keys(ventrix::schema::kMeasDataTable, "WHERE MeasureKey = 2").isEmpty());
    }
    // TBL_Mean must be left without an index name after the run.
    EXPECT_TRUE(dm().TBL_Mean.IndexName().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Limits, Pruning,
                         ::testing::Values(PruneCase{"KeepThree", 3, {-1, 1, 3, 9, 10}},
                                           PruneCase{"KeepAll", 0, {-1, 1, 2, 3, 9, 10}},
                                           PruneCase{"KeepOne", 1, {1, 9, 10}}),
                         [](const ::testing::TestParamInfo<PruneCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qvnw::test

namespace qvnw::test {
namespace {

// stroke is written to the engine type; files are created in the data folder; loaded is the
// expected file name.
struct TemplateCase {
    const char* name;
    int stroke;
    QStringList files; // comment templates in the data folder
    QString loaded;    // the one loaded, empty for none
};

class CommentTemplate : public MeasureEnv, public ::testing::WithParamInterface<TemplateCase> {};

// A two-stroke engine loads QVNCommentsfile.rtf and a four-stroke one loads QVNCommentsfile4.rtf.
// With the four-stroke file missing, nothing is loaded, not the two-stroke file. A name in
// capitals is still found and passed as spelled on disk.
TEST_P(CommentTemplate, TheTemplateOfTheEnginesStrokeIsLoadedAfterASuccessfulRun) {
    addEngine({});
    platform::db::editAndPost(dm().TBL_EngineTypes, [&] {
        dm().TBL_EngineTypes.FieldByName("Stroke").setAsInteger(GetParam().stroke);
    });
    // Only the file's existence matters; the content is a minimal RTF body.
    for (const QString& file : GetParam().files) {
        QFile rtf(dm().DataFolder + file);
        ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
        rtf.write("{\\rtf1 template}");
    }
    QStringList loaded;
    QVNW_Measure m = measure();
    // The loader is replaced by a recorder, so the test checks only the paths it is given.
    m.setCommentTemplateLoader([&](const QString& file) { loaded << file; });
    ASSERT_TRUE(m.MeasureCylData(1, 1, false, false));
    EXPECT_EQ(loaded,
              GetParam().loaded.isEmpty() ? QStringList{} : QStringList{dm().DataFolder + GetParam().loaded});
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, CommentTemplate,
    ::testing::Values(
        TemplateCase{"TwoStroke", 2, {"QVNCommentsfile.rtf", "QVNCommentsfile4.rtf"}, "QVNCommentsfile.rtf"},
        TemplateCase{
            "FourStroke", 4, {"QVNCommentsfile.rtf", "QVNCommentsfile4.rtf"}, "QVNCommentsfile4.rtf"},
        TemplateCase{"FourStrokeWithoutItsFile", 4, {"QVNCommentsfile.rtf"}, ""},
        TemplateCase{"SpelledInCapitals", 2, {"QVNCOMMENTSFILE.RTF"}, "QVNCOMMENTSFILE.RTF"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvnw::test
