// Manual inputs of a second-generation vessel: asked for on Corvel's screen after the shaft-power plug-in
// has stopped and before the engine means, and stored into every cylinder row of the new data set.

#include "base/schema/TableNames.h"
#include "tests/app/MeasureTestEnv.h"

#include "common/CorvelConstants.h"
#include "platform/os/Folders.h"

using platform::db::Table;

namespace qvnw::test {
namespace {

// Corvel's module comes back after a restructure; no plug-in is freed or loaded.
class CorvelOnlyBinding : public CorvelDataloggerBinding {
public:
    void FreeDataloggerDLL(bool) override {}
    void LoadDataloggerDLL(const QString&, bool) override {}
};

class ManualInputsTest : public MeasureEnv {
protected:
    void SetUp() override {
        MeasureEnv::SetUp();
        dm().FirstGenDatalogger = false;
        dm().setDataloggerBinding(&binding_);
        dm().ActivateChannelTables(true);
    }

    void addVariable(const QString& name, double value) {
        Table& vars = dm().TBL_VarConfig;
        platform::db::appendAndPost(vars, [&] {
            vars.FieldByName("VarName").setAsString(name);
            vars.FieldByName("VarType").setAsString("Manual input");
            vars.FieldByName("ConstantValue").setAsFloat(value);
            vars.FieldByName("InstDecimals").setAsInteger(1);
        });
    }
    void addManualChannel(const QString& engine, const QString& variable) {
        Table& channels = dm().TBL_EngineChannels;
        platform::db::appendAndPost(channels, [&] {
            channels.FieldByName("Description").setAsString(variable);
            channels.FieldByName("Variable").setAsString(variable);
            channels.FieldByName("EngineName").setAsString(engine);
            channels.FieldByName("VarType").setAsString("Manual input");
        });
    }
    // Gives both data tables the variables' columns; Corvel's module is open (mode 2) afterwards.
    void addColumns() {
        dm().UpdateMeanMeasTables(dm().TBL_Mean, {}, {});
        dm().UpdateMeanMeasTables(dm().TBL_Measure, {}, {});
    }
    void setScreenTab(const QString& tab) {
        platform::db::editAndPost(
            dm().TBL_Engines, [&] { dm().TBL_Engines.FieldByName("ScreenSystemTabName").setAsString(tab); });
    }

    QVNW_Measure measureWithScreen() {
        QVNW_Measure m = measure();
        m.setManualInputScreen(
            [](const QString& tab) { ventrix::fakes::trace("manual input screen(" + tab + ")"); });
        return m;
    }

    CorvelOnlyBinding binding_;
};

TEST_F(ManualInputsTest, AskedAfterTheShaftStopAndStoredIntoEveryCylinderRow) {
    addEngine({.driver = kShaftFake});
    setScreenTab("Manual");
    addVariable("TCoolOut", 75.5);
    addManualChannel("Main engine", "TCoolOut");
    addColumns();
    clearTrace();

    QVNW_Measure m = measureWithScreen();
    ASSERT_TRUE(m.MeasureCylData(1, 3, false, false));

    const QStringList trace = traceLines();
    const qsizetype stop = trace.indexOf(ventrix::fakes::callLine("SP_StopMeasure", {"Main engine"}, "0 0"));
    const qsizetype screen = trace.indexOf("manual input screen(Manual)");
    const qsizetype means = trace.indexOf(ventrix::fakes::callLine(
        "Datalogger_ShowStatus", {"Calculating mean values", "Calculating mean values"}, "done"));
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, screen);
    EXPECT_LT(screen, means);
    EXPECT_EQ(trace.filter("manual input screen").size(), 1);
    EXPECT_EQ(sql(ventrix::schema::kMeasDataTable, "SELECT TCoolOut FROM MeasData ORDER BY CylinderNo"),
              (QStringList{"75.5", "75.5", "75.5"}));
    // The engine means carry the channel's mean as well.
    EXPECT_EQ(sql(ventrix::schema::kMeanDataTable, "SELECT TCoolOut FROM MeanData"), QStringList{"75.5"});
}

TEST_F(ManualInputsTest, WithoutManualChannelsNothingIsAskedAndTheRunGoesOn) {
    addEngine({});
    addVariable("TCoolOut", 75.5);
    addManualChannel("Other engine", "TCoolOut");
    dm().TBL_EngineChannels.setFilter("EngineName = 'Other engine'");
    dm().TBL_EngineChannels.setFiltered(true);
    clearTrace();
    QVNW_Measure m = measureWithScreen();
    EXPECT_TRUE(m.ManualInputs("Main engine"));
    EXPECT_TRUE(traceLines().isEmpty());
    // A filter the table had comes back.
    EXPECT_EQ(dm().TBL_EngineChannels.Filter(), "EngineName = 'Other engine'");
    EXPECT_TRUE(dm().TBL_EngineChannels.Filtered());
}

// A value that cannot be stored (the data table lacks the variable's column) fails, and the channel table
// gets its own filter back all the same.
TEST_F(ManualInputsTest, StoreFailureGivesTheChannelFilterBack) {
    addEngine({});
    addVariable("TCoolOut", 75.5);
    addManualChannel("Main engine", "TCoolOut");
    addCylinderRow(7, 1);
    Table& channels = dm().TBL_EngineChannels;
    channels.setFilter("EngineName = 'Main engine'");
    channels.setFiltered(true);
    QVNW_Measure m = measureWithScreen();
    EXPECT_FALSE(m.ManualInputs("Main engine"));
    EXPECT_EQ(channels.Filter(), "EngineName = 'Main engine'");
    EXPECT_TRUE(channels.Filtered());
}

// A manual channel whose variable is not configured gives nothing to store: the run fails and its set goes.
TEST_F(ManualInputsTest, ChannelWithoutItsVariableFailsTheRun) {
    addEngine({});
    addManualChannel("Main engine", "Unknown");
    clearTrace();
    QVNW_Measure m = measureWithScreen();
    EXPECT_FALSE(m.MeasureCylData(1, 3, false, false));
    EXPECT_EQ(traceLines().filter("manual input screen").size(), 1);
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(keys(ventrix::schema::kMeasDataTable).isEmpty());
}

// A shaft-power plug-in without SP_StopMeasure fails the run; manual inputs stored afterwards do not turn
// that into a success. (The datalogger fake, copied under another name, is such a library.)
TEST_F(ManualInputsTest, StopMeasureMissingStaysAFailureThoughTheManualInputsAreStored) {
    const QString program = platform::os::ProgramFolder();
    const QString folder = root_.filePath("program") + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(program + "QVNDLogFake.so", folder + "QVNShaftNoStop.so"));
    addEngine({.driver = "QVNShaftNoStop.dll"});
    addVariable("TCoolOut", 75.5);
    addManualChannel("Main engine", "TCoolOut");
    addColumns();
    clearTrace();

    platform::os::setProgramFolder(folder);
    QVNW_Measure m = measureWithScreen();
    const bool measured = m.MeasureCylData(1, 3, false, false);
    platform::os::setProgramFolder(program);

    EXPECT_FALSE(measured);
    EXPECT_EQ(traceLines().filter("manual input screen").size(), 1) << "the inputs were still asked for";
    // Corvel's module is open: the rows are in ErrLog.DB.
    const QStringList messages =
        sql(ventrix::schema::kErrLogTable,
            "SELECT MessageStr FROM ErrLog WHERE UnitName = 'QVNW_Measure' ORDER BY rowid");
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Error when calling GetProcAddress for \"SP_StartMeasure\""));
    EXPECT_TRUE(messages[1].startsWith("Error when calling GetProcAddress for \"SP_StopMeasure\""));
    EXPECT_TRUE(keys(ventrix::schema::kMeanDataTable).isEmpty());
    EXPECT_TRUE(keys(ventrix::schema::kMeasDataTable).isEmpty());
}

} // namespace
} // namespace qvnw::test
