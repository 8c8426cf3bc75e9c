// The fake datalogger plug-in through the host's binding: the contract's rules that every datalogger
// plug-in keeps (no measurement without the main data module, the abort flag, the chain array, the
// caller's list) and its script and trace.

#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"
#include "platform/db/Schema.h"
#include "plugins/fakes/QVNDLogFake/FakeMeasurementData.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/plugins/PluginTestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using platform::os::ScopedEnv;

namespace ventrix::plugins::test {
namespace {

using ventrix::DataloggerEntryPoints;

// Drives the fake datalogger plug-in QVNDLogFake through DataloggerEntryPoints, which forwards
// each call into the loaded library and sends its own binding faults to the fixture's recorder.
// SetUp loads the library and creates MeasData holding the row for data set 7, cylinder 1 that the
// measuring steps store into. A test may script answers with writeScript before its calls, then
// checks the results, the trace line the fake writes per call, and the rows the plug-in logs
// through pluginRows. Measuring succeeds only after Datalogger_CreateDatamodule(true); after
// false, or without that call, every measuring step fails with a row.
class FakeDataloggerTest : public PluginEnv {
protected:
    void SetUp() override {
        PluginEnv::SetUp();
        // A failed load would turn every later call into a logged binding failure, so the test
        // stops here.
        ASSERT_TRUE(b.load("QVNDLogFake.dll")) << b.errorString().toStdString();
        // The row the host appends before it measures cylinder 1 of data set 7.
        platform::db::createTable(dataDir(), ventrix::schema::measDataTable());
        sql(ventrix::schema::kMeasDataTable, "INSERT INTO MeasData (MeasureKey, CylinderNo) VALUES (7, 1)");
    }
    // The six measurement entry points, in the order of a run.
    std::vector<bool> measureOnce() {
        // Results come back in call order, so comparing the whole vector shows which step failed.
        return {b.DataLogger_PrepareMeasurement(2, pmMeasurement, true, false, 0, 3),
                b.DataLogger_Reset(),
                b.DataLogger_MeasureRPM(2, 3),
                b.DataLogger_CheckSensorConnection(2, 1, cmFirstCylinder, true),
                b.DataLogger_MeasureCylinder(2, 7, 1, true),
                b.DataLogger_FinishMeasurement()};
    }

    // The table's own faults go to the recorder's sink; rows written by the plug-in are read
    // separately with pluginRows.
    DataloggerEntryPoints b{recorder.sink()};
};

TEST_F(FakeDataloggerTest, MeasurementRunIsTracedCallByCall) {
    b.Datalogger_CreateDatamodule(true);
    EXPECT_EQ(measureOnce(), std::vector<bool>(6, true));
    // Each trace line shows the arguments as passed, with pmMeasurement and cmFirstCylinder
    // written as 0.
    EXPECT_EQ(traceLines(), (QStringList{"Datalogger_CreateDatamodule(true) -> done",
                                         "DataLogger_PrepareMeasurement(2, 0, true, false, 0, 3) -> true",
                                         "DataLogger_Reset() -> true", "DataLogger_MeasureRPM(2, 3) -> true",
                                         "DataLogger_CheckSensorConnection(2, 1, 0, true) -> true",
                                         "DataLogger_MeasureCylinder(2, 7, 1, true) -> true",
                                         "DataLogger_FinishMeasurement() -> true"}));
    // A clean run logs no row.
    EXPECT_TRUE(pluginRows().isEmpty());
}

TEST_F(FakeDataloggerTest, CreatedWithoutTheMainDataModuleEveryMeasurementStepFails) {
    // false creates the module without the main data module, as the data export does.
    b.Datalogger_CreateDatamodule(false);
    EXPECT_EQ(measureOnce(), std::vector<bool>(6, false));
    const QList<corvel::ErrLogRow> rows = pluginRows();
    // One row per step, each naming the fake's unit and that step.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].unitName, "QVNDLogFake");
    EXPECT_EQ(rows[0].functionName, "DataLogger_PrepareMeasurement");
    EXPECT_TRUE(rows[0].message.contains("without the main data module")) << rows[0].message.toStdString();
    // What the data export needs still works.
    QStringList files;
    const TStringListRef list = ventrix::stringListRef(files);
    // Reading the configuration files is expected to work in this mode.
    b.Datalogger_GetConfigFiles(&list);
    EXPECT_EQ(files, QStringList{"FakeDatalogger"});
}

TEST_F(FakeDataloggerTest, WithoutAnyDataModuleEveryMeasurementStepFails) {
    // Without any Datalogger_CreateDatamodule call the message differs from the false case and
    // says "no data module".
    EXPECT_EQ(measureOnce(), std::vector<bool>(6, false));
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[5].message.contains("no data module")) << rows[5].message.toStdString();
}

TEST_F(FakeDataloggerTest, FailedStepAbortsTheRunUntilTheNextPreparation) {
    // Two answers for MeasureRPM: false on the first call, then true, which repeats for every
    // later call.
    writeScript("DataLogger_MeasureRPM = false\nDataLogger_MeasureRPM = true\n");
    b.Datalogger_CreateDatamodule(true);
    // The RPM failure aborts the run, so CheckSensorConnection and MeasureCylinder return false
    // though unscripted, while FinishMeasurement still gives true; the second run's
    // PrepareMeasurement clears the abort and all six pass.
    EXPECT_EQ(measureOnce(), (std::vector<bool>{true, true, false, false, false, true}));
    EXPECT_TRUE(traceOf("DataLogger_MeasureCylinder").value(0).endsWith("-> false"));
    EXPECT_EQ(measureOnce(), std::vector<bool>(6, true));
}

TEST_F(FakeDataloggerTest, UnknownCheckModeIsRefusedWithARow) {
    b.Datalogger_CreateDatamodule(true);
    ASSERT_TRUE(b.DataLogger_PrepareMeasurement(2, pmMeasurement, false, false, 0, 3));
    EXPECT_TRUE(b.DataLogger_CheckSensorConnection(2, 1, cmDisconnected, false));
    // Mode 4 is refused with false and a row naming the mode, while cmDisconnected on the line
    // before is accepted.
    EXPECT_FALSE(b.DataLogger_CheckSensorConnection(2, 1, 4, false));
    ASSERT_EQ(pluginRows().size(), 1);
    EXPECT_TRUE(pluginRows()[0].message.contains("mode 4")) << pluginRows()[0].message.toStdString();
}

TEST_F(FakeDataloggerTest, FaultInsideIsCaughtLoggedAndAFailure) {
    // throw makes each scripted entry raise a ScriptedFault inside the plug-in, where its entry
    // guard catches it.
    writeScript("DataLogger_Reset = throw\nDatalogger_RunSetup = throw\n");
    b.Datalogger_CreateDatamodule(true);
    EXPECT_FALSE(b.DataLogger_Reset());
    // A void entry point has no failure value, so its fault shows only as a row.
    b.Datalogger_RunSetup(false); // returns normally
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].functionName, "DataLogger_Reset");
    EXPECT_EQ(rows[0].message, "Scripted fault in DataLogger_Reset.");
    EXPECT_EQ(rows[0].criticality, 3);
    EXPECT_EQ(rows[1].functionName, "Datalogger_RunSetup");
    // The call that threw is traced with fault as its result.
    EXPECT_EQ(traceOf("DataLogger_Reset"), QStringList{"DataLogger_Reset() -> fault"});
}

TEST_F(FakeDataloggerTest, ChainsFillAtMostTheTenEntriesOfTheCallersArray) {
    // Twelve chains, odd numbers with FuelPossible 1, so the first answer holds two more chains
    // than the caller's array.
    QByteArray chains = "Datalogger_GetDataloggerChainsData = ";
    for (int i = 1; i <= 12; ++i)
        chains += QByteArray("Chain") + QByteArray::number(i) + (i % 2 ? "=1; " : "=0; ");
    writeScript(chains + "\nDatalogger_GetDataloggerChainsData = First=1; X=1; Third=0\n");
    // The extra entry placed right after the ten-element array shows any write past its end.
    struct {
        TDataloggerChainArray chains;
        TDataloggerChain beyond;
    } buffer{};
    b.Datalogger_GetDataloggerChainsData(&buffer.chains);
    // Only ten chains are written, ending at Chain10; Chain1 is odd so its fuel flag is set and
    // Chain2 is even so it is clear.
    EXPECT_EQ(ventrix::usedDataloggerChains(buffer.chains), 10);
    EXPECT_EQ(corvel::fromShortString(buffer.chains[9].Name), "Chain10");
    EXPECT_TRUE(buffer.chains[0].FuelPossible);
    EXPECT_FALSE(buffer.chains[1].FuelPossible);
    // An empty name in beyond shows nothing spilled past the caller's array.
    EXPECT_EQ(buffer.beyond.Name.length, 0);

    // A one-character name ends the list early.
    TDataloggerChainArray second{};
    b.Datalogger_GetDataloggerChainsData(&second);
    // This call takes the script's second answer; usedDataloggerChains stops at the name X,
    // counting only First although Third still sits at index 2.
    EXPECT_EQ(ventrix::usedDataloggerChains(second), 1);
    EXPECT_EQ(corvel::fromShortString(second[2].Name), "Third");
}

TEST_F(FakeDataloggerTest, ConfigFilesReplaceTheCallersList) {
    writeScript("Datalogger_GetConfigFiles = A-Boxes; Sensors\n");
    // The pre-filled entry shows that the list is replaced rather than appended to.
    QStringList files{"stale"};
    const TStringListRef list = ventrix::stringListRef(files);
    b.Datalogger_GetConfigFiles(&list);
    EXPECT_EQ(files, (QStringList{"A-Boxes", "Sensors"}));
}

// Like a datalogger, the fake stores the cylinder's samples into the row the host appended: the curve case's
// cylinder, its values and curves, the fuel curve only when fuel is measured.
TEST_F(FakeDataloggerTest, MeasuredCylinderIsStoredIntoItsRowFromTheCurveCase) {
    // The curve case is a JSON file whose path reaches the fake through the variable named by
    // kCurvesVariable, set for the scope of env.
    const QString curves = root_.filePath("case.json");
    platform::os::test::writeFile(
        curves, R"({"cylinders": [{"CylinderNo": 1, "RPM": 104.5, "TDCOffset": 12.5, "CylFloatingZero": true,
                                    "CylinderRAW": ["0.5", "1.25"], "FuelRAW": ["2", "3"]},
                                   {"CylinderNo": 2, "RPM": 99, "CylinderRAW": ["7"]}]})");
    const ScopedEnv env(ventrix::fakes::kCurvesVariable, curves);
    // Rows for cylinders 2 and 3 join the one SetUp added, so each measured cylinder has a row to
    // store into.
    sql(ventrix::schema::kMeasDataTable,
        "INSERT INTO MeasData (MeasureKey, CylinderNo) VALUES (7, 2), (7, 3)");
    b.Datalogger_CreateDatamodule(true);
    ASSERT_TRUE(b.DataLogger_PrepareMeasurement(2, pmMeasurement, true, false, 0, 3));
    // Only this call passes true as the last argument, and only cylinder 1 ends with FuelRAW,
    // although cylinder 3 reuses a case that has fuel samples.
    EXPECT_TRUE(b.DataLogger_MeasureCylinder(2, 7, 1, true));
    EXPECT_TRUE(b.DataLogger_MeasureCylinder(2, 7, 2, false));
    // The case's cylinders are used in turn: cylinder 3 measures the case's first.
    EXPECT_TRUE(b.DataLogger_MeasureCylinder(2, 7, 3, false));
    // Cylinder 1 stores RPM 104.5, offset 12.5, floating zero 1, samples 0.5 and 1.25 each
    // followed by CR LF, and fuel 2 and 3; cylinder 2's case lacks offset, floating zero and fuel,
    // so COALESCE gives empty fields and its RPM 99 reads back as 99.0; cylinder 3 repeats the
    // first case without fuel.
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable,
                  "SELECT CylinderNo || '|' || RPM || '|' || COALESCE(TDCOffset, '') || '|' || "
                  "COALESCE(CylFloatingZero, '') || '|' || CylinderRAW || '|' || "
                  "COALESCE(FuelRAW, '') FROM MeasData ORDER BY CylinderNo"),
              (QStringList{"1|104.5|12.5|1|0.5\r\n1.25\r\n|2\r\n3\r\n", "2|99.0|||7\r\n|",
                           "3|104.5|12.5|1|0.5\r\n1.25\r\n|"}));
    EXPECT_TRUE(pluginRows().isEmpty());
}

TEST_F(FakeDataloggerTest, CylinderWithoutItsRowFailsWithARowAndAbortsTheRun) {
    b.Datalogger_CreateDatamodule(true);
    ASSERT_TRUE(b.DataLogger_PrepareMeasurement(2, pmMeasurement, false, false, 0, 3));
    // Data set 8 has no MeasData row, so the step fails and its row names the missing data set and
    // cylinder.
    EXPECT_FALSE(b.DataLogger_MeasureCylinder(2, 8, 1, false));
    // The failure also aborts the run, so Reset returns false without writing a second row.
    EXPECT_FALSE(b.DataLogger_Reset());
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].functionName, "DataLogger_MeasureCylinder");
    EXPECT_TRUE(rows[0].message.contains("MeasData.DB has no row for data set 8, cylinder 1"))
        << rows[0].message.toStdString();
    // The trace gives fault, as for a thrown scripted fault, so the missing row ended the call
    // through the entry guard.
    EXPECT_EQ(traceOf("DataLogger_MeasureCylinder"),
              QStringList{"DataLogger_MeasureCylinder(2, 8, 1, false) -> fault"});
}

TEST_F(FakeDataloggerTest, TextArgumentsCrossAsShortStrings) {
    writeScript("Datalogger_EngineFuelEnabled = true\n");
    const ShortString chain = corvel::toShortString("Chain A");
    // Only 255 of the 300 characters cross as a ShortString, so the trace shows 255 x's.
    const ShortString type = corvel::toShortString(QString(300, u'x'));
    EXPECT_TRUE(b.Datalogger_EngineFuelEnabled(&chain, &type));
    EXPECT_EQ(traceOf("Datalogger_EngineFuelEnabled"),
              QStringList{"Datalogger_EngineFuelEnabled(Chain A, " + QString(255, u'x') + ") -> true"});
}

} // namespace
} // namespace ventrix::plugins::test
