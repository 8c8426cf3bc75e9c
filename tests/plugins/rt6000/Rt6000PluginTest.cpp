// The library QVNDLog_RT6000.so through the host's loader: what its entry points already serve, and the
// clear refusal of those it does not carry yet.

#include "platform/os/Folders.h"
#include "platform/os/VersionBlock.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_DataModule.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/platform/os/TestEnv.h"
#include "tests/plugins/PluginTestEnv.h"
#include "tests/support/ScriptedResponder.h"

namespace ventrix::plugins::test {
namespace {

using ventrix::DataloggerEntryPoints;

class Rt6000PluginTest : public PluginEnv {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs against a library that did not
    // load.
    void SetUp() override {
        PluginEnv::SetUp();
        ASSERT_TRUE(b.load("QVNDLog_RT6000.dll")) << b.errorString().toStdString();
    }
    void TearDown() override {
        // The library is unloaded before the base environment is torn down.
        b.unload();
        PluginEnv::TearDown();
    }
    // Messages of the rows the plug-in wrote for routine.
    QStringList rowsOf(const QString& routine) const {
        QStringList out;
        for (const corvel::ErrLogRow& row : pluginRows())
            if (row.functionName == routine)
                out << row.message;
        return out;
    }

    // Every call made through b writes its rows to the recorder's sink.
    DataloggerEntryPoints b{recorder.sink()};
};

// The data module is created without the main data module.
TEST_F(Rt6000PluginTest, ConfigFilesAreTheSixBoxTables) {
    b.Datalogger_CreateDatamodule(false);
    QStringList files{"kept"};
    const TStringListRef list = ventrix::stringListRef(files);
    b.Datalogger_GetConfigFiles(&list);
    // The list arrives holding "kept" and leaves holding only the six table names, so the call
    // replaces its content rather than adding to it.
    EXPECT_EQ(files,
              (QStringList{"A-Boxes", "B-Boxes", "C-Boxes", "Sensors", "CounterConfig", "AnalogConfig"}));
    for (const QString& file : files)
        EXPECT_TRUE(tableExists(file + ".DB")) << file.toStdString();
    b.Datalogger_FreeDatamodule(false);
}

// The answer depends only on whether a C-box carries a fuel sensor type; the chain and engine
// type, even null pointers, do not change it.
TEST_F(Rt6000PluginTest, FuelFollowsThePortableDataloggersWhateverTheArguments) {
    b.Datalogger_CreateDatamodule(false);
    const ShortString chain = corvel::toShortString("Chain");
    const ShortString type = corvel::toShortString("Four-stroke");
    EXPECT_FALSE(b.Datalogger_EngineFuelEnabled(&chain, &type));
    {
        rt6000::TDM_Datalogger other; // another cursor on the same files
        other.TBL_CBoxes.Append();
        other.TBL_CBoxes.FieldByName("SerialNo").setAsInteger(5);
        other.TBL_CBoxes.FieldByName("FuelSensorType").setAsString("6613CA");
        // The post must succeed before the plug-in's cursor is asked again.
        ASSERT_TRUE(other.TBL_CBoxes.Post());
    }
    EXPECT_TRUE(b.Datalogger_EngineFuelEnabled(&chain, &type));
    EXPECT_TRUE(b.Datalogger_EngineFuelEnabled(nullptr, nullptr));
    b.Datalogger_FreeDatamodule(false);
    EXPECT_FALSE(b.Datalogger_EngineFuelEnabled(&chain, &type)); // no module: a row says so
    // Only the call made after the free writes a row; the calls with a module wrote none.
    EXPECT_EQ(rowsOf("Datalogger_EngineFuelEnabled").size(), 1);
}

TEST_F(Rt6000PluginTest, ChainsStayEmpty) {
    b.Datalogger_CreateDatamodule(false);
    // The array starts zeroed, so an untouched array reads as no chains with an empty first name.
    TDataloggerChainArray chains{};
    b.Datalogger_GetDataloggerChainsData(&chains);
    EXPECT_EQ(ventrix::usedDataloggerChains(chains), 0);
    EXPECT_EQ(chains[0].Name.length, 0);
    b.Datalogger_FreeDatamodule(false);
}

// One refusal row for the sensor test, while recorder.rows stays empty.
TEST_F(Rt6000PluginTest, SensorTestRefusesWithoutTheMainDataModule) {
    b.Datalogger_CreateDatamodule(false);
    b.Datalogger_RunSensorTest();
    const QStringList rows = rowsOf(QStringLiteral("Datalogger_RunSensorTest"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("created without the main data module, so it cannot run its sensor test"))
        << rows[0].toStdString();
    EXPECT_TRUE(recorder.rows.empty());
    b.Datalogger_FreeDatamodule(false);
}

// The set-up and its report work on the copy of the main data module: without it they say why.
TEST_F(Rt6000PluginTest, SetupEntryPointsRefuseWithoutTheMainDataModule) {
    // RunSetup is called twice (with false and with true), hence the 2 rows expected for it below.
    b.Datalogger_CreateDatamodule(false);
    b.Datalogger_RunSetup(false);
    b.Datalogger_RunSetup(true);
    b.Datalogger_RunEngineSpecificSetup();
    b.Datalogger_PrintSetupReport(0, 1);
    // One case per entry point: the count of its rows and text that its first row must contain.
    const struct {
        const char* entryPoint;
        int rows;
        const char* says;
    } cases[] = {
        {"Datalogger_RunSetup", 2, "created without the main data module, so it cannot show its setup"},
        {"Datalogger_RunEngineSpecificSetup", 1, "cannot show its setup"},
        {"Datalogger_PrintSetupReport", 1, "cannot print its setup report"},
    };
    for (const auto& c : cases) {
        const QStringList rows = rowsOf(QString::fromLatin1(c.entryPoint));
        ASSERT_EQ(rows.size(), c.rows) << c.entryPoint;
        EXPECT_TRUE(rows[0].contains(c.says)) << rows[0].toStdString();
    }
    EXPECT_TRUE(recorder.rows.empty());
    b.Datalogger_FreeDatamodule(false);
}

// Without its copy of the main data module the plug-in cannot measure: the steps refuse with a row, and a
// status report without a status window does nothing.
TEST_F(Rt6000PluginTest, MeasurementStepsRefuseWithoutTheMainDataModule) {
    // Each of the four steps returns false and writes exactly one refusal row; ShowStatus writes
    // none.
    b.Datalogger_CreateDatamodule(false);
    const ShortString text = corvel::toShortString("Text");
    EXPECT_FALSE(b.DataLogger_PrepareMeasurement(1, pmMeasurement, false, false, 0, 3));
    EXPECT_FALSE(b.DataLogger_MeasureRPM(1, 3));
    EXPECT_FALSE(b.DataLogger_CheckSensorConnection(1, 1, cmFirstCylinder, false));
    EXPECT_FALSE(b.DataLogger_MeasureCylinder(1, 5, 1, false));
    b.Datalogger_ShowStatus(&text, &text);
    for (const char* name : {"DataLogger_PrepareMeasurement", "DataLogger_MeasureRPM",
                             "DataLogger_CheckSensorConnection", "DataLogger_MeasureCylinder"}) {
        const QStringList rows = rowsOf(QString::fromLatin1(name));
        ASSERT_EQ(rows.size(), 1) << name;
        EXPECT_TRUE(rows[0].contains("created without the main data module")) << rows[0].toStdString();
    }
    EXPECT_TRUE(rowsOf("Datalogger_ShowStatus").isEmpty());
    // Nothing was opened: the end of the run has nothing to close and says nothing.
    EXPECT_TRUE(b.DataLogger_FinishMeasurement());
    EXPECT_TRUE(rowsOf("DataLogger_FinishMeasurement").isEmpty());
    b.Datalogger_FreeDatamodule(false);
    // After the free the refusal changes: the newest row says that there is no data module at all.
    EXPECT_FALSE(b.DataLogger_PrepareMeasurement(1, pmMeasurement, false, false, 0, 3));
    EXPECT_TRUE(rowsOf("DataLogger_PrepareMeasurement").last().contains("has no data module"));
}

// The program folder path ends in '/', so the expected help-file path is the folder plus
// "help/QVNG2_RT".
TEST_F(Rt6000PluginTest, WithTheMainDataModuleResetIsReadyAtOnce) {
    // A program folder without help pages: the plug-in says its help file is missing and goes on.
    const QString program = root_.filePath("program") + u'/';
    ASSERT_TRUE(QDir().mkpath(program));
    const platform::os::test::ScopedProgramFolder folder(program);
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("The help file could not be found: " + program + "help/QVNG2_RT");
    b.Datalogger_CreateDatamodule(true);
    // The help-file message must have been shown, and no other.
    responder.verifyAllUsed();
    EXPECT_TRUE(b.DataLogger_Reset());
    EXPECT_TRUE(rowsOf("DataLogger_Reset").isEmpty());
    EXPECT_TRUE(rowsOf("Datalogger_CreateDatamodule").isEmpty())
        << rowsOf("Datalogger_CreateDatamodule").join('|').toStdString();
    b.Datalogger_FreeDatamodule(true);
    // After FreeDatamodule the same call fails, and it writes the first Reset row of this test.
    EXPECT_FALSE(b.DataLogger_Reset()); // no module any more
    EXPECT_EQ(rowsOf("DataLogger_Reset").size(), 1);
}

TEST_F(Rt6000PluginTest, WithTheShippedHelpPageTheMainDataModuleComesWithoutABox) {
    ventrix::test::ScriptedResponder responder; // any box fails the test
    b.Datalogger_CreateDatamodule(true);
    EXPECT_TRUE(responder.prompts().empty());
    EXPECT_TRUE(rowsOf("Datalogger_CreateDatamodule").isEmpty());
    b.Datalogger_FreeDatamodule(true);
}

TEST_F(Rt6000PluginTest, LibraryCarriesItsVersionBlock) {
    const platform::os::VersionInfo info =
        platform::os::GetVersionInfo(platform::os::ProgramFolder() + "QVNDLog_RT6000.so");
    EXPECT_EQ(info.InternalName, "QVNDLog_RT6000");
    EXPECT_EQ(info.OriginalFilename, "QVNDLog_RT6000.so");
    EXPECT_FALSE(info.FileDescription.isEmpty());
}

} // namespace
} // namespace ventrix::plugins::test
