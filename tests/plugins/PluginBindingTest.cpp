// The one plug-in loader and the host's tables of entry points, on the fake plug-ins of the program folder
// and a fixture library that lacks one datalogger export.

#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/plugins/PluginTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QRegularExpression>

#include <cerrno>
#include <iterator>

using platform::os::PluginError;

namespace ventrix::plugins::test {
namespace {

using platform::os::test::ScopedProgramFolder;
using ventrix::DataloggerEntryPoints;
using ventrix::ShaftPowerEntryPoints;

// Checks how the host binds plug-in libraries to its tables of entry points. DataloggerEntryPoints
// and ShaftPowerEntryPoints load a library by bare file name from the program folder, look up each
// export by its exact name, and send binding and call faults as PluginError rows to the recorder's
// sink, while the plug-ins' own rows are read with pluginRows. A missing export leaves one slot
// unbound with a criticality-1 row; calling an unbound slot, a table that never loaded, or one
// whose library was let go fails with a criticality-3 row. Tables that load the same library share
// it, and its VentrixPlugin_Unload hook runs only when the last of them unloads.
class DataloggerBindingTest : public PluginEnv {
protected:
    // Calls all sixteen entry points once, in binding order, and gives the results of those with one.
    std::vector<bool> callEveryEntryPoint() {
        const ShortString caption = corvel::toShortString("Caption");
        const ShortString text = corvel::toShortString("Text");
        TDataloggerChainArray chains{};
        QStringList files{"kept"};
        const TStringListRef list = ventrix::stringListRef(files);
        std::vector<bool> results;
        b.Datalogger_CreateDatamodule(true);
        b.Datalogger_FreeDatamodule(true);
        b.Datalogger_ShowStatus(&caption, &text);
        results.push_back(b.DataLogger_PrepareMeasurement(1, pmMeasurement, false, false, 0, 3));
        results.push_back(b.DataLogger_Reset());
        results.push_back(b.DataLogger_MeasureRPM(1, 3));
        results.push_back(b.DataLogger_CheckSensorConnection(1, 1, cmFirstCylinder, false));
        results.push_back(b.DataLogger_MeasureCylinder(1, 5, 1, false));
        results.push_back(b.DataLogger_FinishMeasurement());
        results.push_back(b.Datalogger_EngineFuelEnabled(&caption, &text));
        b.Datalogger_RunSetup(true);
        b.Datalogger_GetDataloggerChainsData(&chains);
        b.Datalogger_RunSensorTest();
        b.Datalogger_RunEngineSpecificSetup();
        b.Datalogger_PrintSetupReport(0, 1);
        b.Datalogger_GetConfigFiles(&list);
        // When the calls fail, the caller's list and chain array must come back untouched.
        EXPECT_EQ(files, QStringList{"kept"});
        EXPECT_EQ(ventrix::usedDataloggerChains(chains), 0);
        return results;
    }
    // Every entry point is bound under its exact name; the other spelling of the prefix and all lower case
    // are different names.
    void expectEveryExactName() {
        // A table that binds all sixteen names leaves no row in the recorder.
        EXPECT_EQ(boundCount(), 16);
        EXPECT_TRUE(recorder.rows.empty());
        for (const char* name : ventrix::kDataloggerEntryPoints) {
            EXPECT_NE(b.locate(name), nullptr) << name;
            QString other = QString::fromLatin1(name);
            // Both prefixes are eleven characters long, so replacing the first 11 swaps the
            // spelling, e.g. DataLogger_Reset becomes Datalogger_Reset.
            other.replace(0, 11, other.startsWith("DataLogger_") ? "Datalogger_" : "DataLogger_");
            EXPECT_EQ(b.locate(other.toLatin1().constData()), nullptr) << qPrintable(other);
            // The all-lower-case spelling must find nothing either, so lookup is case sensitive.
            EXPECT_EQ(b.locate(QByteArray(name).toLower().constData()), nullptr) << name;
        }
    }
    int boundCount() const {
        int n = 0;
        for (const auto* slot : b.entryPoints())
            n += slot->bound() ? 1 : 0;
        return n;
    }

    DataloggerEntryPoints b{recorder.sink()};
};

TEST_F(DataloggerBindingTest, TableFollowsTheContractsNamesAndOrder) {
    // One slot per name of kDataloggerEntryPoints in the same order, which later tests rely on
    // when they match rows to names by index.
    ASSERT_EQ(b.entryPoints().size(), std::size(ventrix::kDataloggerEntryPoints));
    for (size_t i = 0; i < b.entryPoints().size(); ++i)
        EXPECT_STREQ(b.entryPoints()[i]->name(), ventrix::kDataloggerEntryPoints[i]);
}

TEST_F(DataloggerBindingTest, FakeBindsEveryEntryPointByItsExactName) {
    ASSERT_TRUE(b.load("QVNDLogFake.dll")) << b.errorString().toStdString();
    expectEveryExactName();
}

// What every datalogger plug-in of the program folder must do at its boundary.
class DataloggerConformanceTest : public DataloggerBindingTest,
                                  public testing::WithParamInterface<const char*> {};

TEST_P(DataloggerConformanceTest, PluginKeepsTheContract) {
    // Each library named in the instantiation below must pass every check that follows.
    ASSERT_TRUE(b.load(GetParam())) << b.errorString().toStdString();
    expectEveryExactName();

    // Created without the main data module (the data export): configuration files only.
    b.Datalogger_CreateDatamodule(false);
    QStringList files{"kept"};
    const TStringListRef list = ventrix::stringListRef(files);
    b.Datalogger_GetConfigFiles(&list);
    // The plug-in must clear the caller's list and give at least one bare name, with no extension
    // and no folder.
    EXPECT_FALSE(files.contains("kept"));
    EXPECT_FALSE(files.isEmpty());
    for (const QString& file : files)
        EXPECT_FALSE(file.isEmpty() || file.contains('.') || file.contains('/')) << file.toStdString();

    const qsizetype rowsBefore = pluginRows().size();
    EXPECT_FALSE(b.DataLogger_PrepareMeasurement(1, pmMeasurement, false, false, 0, 3));
    EXPECT_FALSE(b.DataLogger_Reset());
    EXPECT_FALSE(b.DataLogger_MeasureRPM(1, 3));
    EXPECT_FALSE(b.DataLogger_CheckSensorConnection(1, 1, cmFirstCylinder, false));
    EXPECT_FALSE(b.DataLogger_MeasureCylinder(1, 5, 1, false));
    // Five refused steps need at least five new rows; a plug-in may write more.
    EXPECT_GE(pluginRows().size(), rowsBefore + 5) << "every refusal says why";

    TDataloggerChainArray chains{};
    b.Datalogger_GetDataloggerChainsData(&chains);
    // A plug-in may fill fewer entries but must count at most kDataloggerChainCount.
    EXPECT_LE(ventrix::usedDataloggerChains(chains), kDataloggerChainCount);
    b.Datalogger_FreeDatamodule(false);
    b.unload();
    // After unload no slot is bound, and the binding itself reported nothing during the whole run.
    EXPECT_EQ(boundCount(), 0);
    EXPECT_TRUE(recorder.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, DataloggerConformanceTest,
                         testing::Values("QVNDLogFake.dll", "QVNDLog_RT6000.dll", "QVNDLog_RT40.dll"));

TEST_F(DataloggerBindingTest, LibraryLackingOneExportGivesOneRowAndBindsTheOthers) {
    // The fixture folder provides QVNDLogFakeLacking, which lacks the DataLogger_MeasureRPM
    // export.
    ScopedProgramFolder folder(PLUGIN_FIXTURE_DIR);
    ASSERT_TRUE(b.load("QVNDLogFakeLacking.dll")) << b.errorString().toStdString();
    ASSERT_EQ(recorder.rows.size(), 1u);
    const PluginError& row = recorder.rows[0];
    EXPECT_EQ(row.unit, "QVNW_DataloggerInterface");
    EXPECT_EQ(row.routine, "LocateDataloggerProcedure");
    EXPECT_EQ(row.criticality, 1);
    // The message quotes the name, then a CR and the system's error code; criticality 1 marks a
    // binding problem, unlike the 3 of a failed call.
    EXPECT_TRUE(QRegularExpression("^Unable to locate datalogger procedure \"DataLogger_MeasureRPM\rWindows "
                                   "Error code=[0-9]+$")
                    .match(row.message)
                    .hasMatch())
        << row.message.toStdString();
    // Sixteen names minus the one missing export.
    EXPECT_EQ(boundCount(), 15);
    EXPECT_FALSE(b.DataLogger_MeasureRPM.bound());
    EXPECT_TRUE(b.DataLogger_CheckSensorConnection.bound());

    // Calling the missing one is a logged failure; the bound ones work.
    b.Datalogger_CreateDatamodule(true);
    EXPECT_TRUE(b.DataLogger_PrepareMeasurement(1, pmMeasurement, false, false, 0, 3));
    // The unbound slot refuses the call itself, so nothing reaches the library and no trace line
    // appears.
    EXPECT_FALSE(b.DataLogger_MeasureRPM(1, 3));
    ASSERT_EQ(recorder.rows.size(), 2u);
    EXPECT_EQ(recorder.rows[1].routine, "DataLogger_MeasureRPM");
    EXPECT_TRUE(recorder.rows[1].message.contains("does not export it"))
        << recorder.rows[1].message.toStdString();
    EXPECT_TRUE(traceOf("DataLogger_MeasureRPM").isEmpty());
}

TEST_F(DataloggerBindingTest, LocateGivesTheRowOfAMissingName) {
    ASSERT_TRUE(b.load("QVNDLogFake.dll"));
    EXPECT_NE(b.LocateDataloggerProcedure("DataLogger_Reset"), nullptr);
    EXPECT_TRUE(recorder.rows.empty());
    // An unknown name gives null and one row in the same form as a missing export.
    EXPECT_EQ(b.LocateDataloggerProcedure("DataLogger_Missing"), nullptr);
    ASSERT_EQ(recorder.rows.size(), 1u);
    EXPECT_TRUE(
        recorder.rows[0].message.startsWith("Unable to locate datalogger procedure \"DataLogger_Missing\r"
                                            "Windows Error code="));
}

TEST_F(DataloggerBindingTest, MissingFileGivesTheLoadMessageAndBindsNothing) {
    // The failed load leaves the table unloaded; its message names the .so file looked for in the
    // application folder, though a .dll name was given, with ENOENT as the error code.
    EXPECT_FALSE(b.load("QVNDLog_Absent.dll"));
    EXPECT_FALSE(b.isLoaded());
    // The system's text, then which file and why.
    EXPECT_EQ(b.loadFailureMessage(),
              QStringLiteral("Unable to load Datalogger DLL. Windows Error code=%1\rThe library "
                             "\"QVNDLog_Absent.so\" was not found in \"%2/\".")
                  .arg(ENOENT)
                  .arg(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(boundCount(), 0);
    EXPECT_TRUE(recorder.rows.empty()); // the message box tells it, not the log
}

class RefusedNameTest : public DataloggerBindingTest, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedNameTest, NameWithAFolderIsRefusedWithoutLookingForTheFile) {
    // Each name leads to the real fake, so only the name check can refuse it.
    const QString name = QString(GetParam()).replace("<bin>", QCoreApplication::applicationDirPath());
    EXPECT_FALSE(b.load(name));
    EXPECT_FALSE(b.isLoaded());
    // The name check reports EINVAL, where a missing file gives ENOENT.
    EXPECT_EQ(b.errorCode(), EINVAL);
    EXPECT_TRUE(b.loadFailureMessage().startsWith(
        QStringLiteral(
            "Unable to load Datalogger DLL. Windows Error code=%1\r\"%2\" is not a library file name")
            .arg(EINVAL)
            .arg(name)))
        << b.loadFailureMessage().toStdString();
    EXPECT_EQ(boundCount(), 0);
}

// Names with a folder part in either slash style, a trailing slash, or a bare ".." are all
// refused.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         testing::Values("<bin>/QVNDLogFake.so", "../bin/QVNDLogFake.dll",
                                         "./QVNDLogFake.dll", "..\\bin\\QVNDLogFake.dll", "QVNDLogFake.dll/",
                                         ".."));

TEST_F(DataloggerBindingTest, AfterFreeAndAFailedLoadEveryCallIsALoggedFailure) {
    ASSERT_TRUE(b.load("QVNDLogFake.dll"));
    b.Datalogger_CreateDatamodule(true);
    b.Datalogger_FreeDatamodule(true);
    // After unload, the failed load below leaves the table empty, and its rows must then name that
    // failed file.
    b.unload();
    EXPECT_EQ(boundCount(), 0);
    EXPECT_FALSE(b.load("QVNDLog_Absent.dll"));
    // Clearing trace and rows leaves only what the sixteen calls below produce.
    clearTrace();
    recorder.rows.clear();

    for (bool result : callEveryEntryPoint())
        EXPECT_FALSE(result);
    ASSERT_EQ(recorder.rows.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        const PluginError& row = recorder.rows[i];
        EXPECT_EQ(row.routine, ventrix::kDataloggerEntryPoints[i]);
        EXPECT_EQ(row.unit, "QVNW_DataloggerInterface");
        // Each row names the last file asked for, although it never loaded.
        EXPECT_TRUE(row.message.contains("\"QVNDLog_Absent.dll\" is not loaded"))
            << row.message.toStdString();
        EXPECT_EQ(row.criticality, 3);
    }
    EXPECT_TRUE(traceLines().isEmpty()); // nothing reached the library that was let go
}

TEST_F(DataloggerBindingTest, NeverLoadedTableFailsEveryCallWithARow) {
    for (bool result : callEveryEntryPoint())
        EXPECT_FALSE(result);
    ASSERT_EQ(recorder.rows.size(), 16u);
    // A table that never loaded anything gives a different message from one after a failed load.
    EXPECT_TRUE(recorder.rows[0].message.contains("no datalogger plug-in is loaded"))
        << recorder.rows[0].message.toStdString();
}

TEST_F(DataloggerBindingTest, UnloadRunsThePluginsHookAfterTheLastHoldOnly) {
    DataloggerEntryPoints other{recorder.sink()};
    ASSERT_TRUE(b.load("QVNDLogFake.dll"));
    // The same library under a differently cased name loads as well, and the test expects the two
    // tables to share one hold on it.
    ASSERT_TRUE(other.load("qvndlogfake.DLL"));
    b.Datalogger_CreateDatamodule(true);
    b.unload(); // the other table still uses the library
    // The hook has not run yet because other still holds the library.
    EXPECT_TRUE(traceOf("VentrixPlugin_Unload").isEmpty());
    EXPECT_EQ(boundCount(), 0);
    EXPECT_TRUE(other.DataLogger_Reset.bound());
    EXPECT_TRUE(other.DataLogger_Reset()); // the library is still there for the other table
    other.unload();                        // without Datalogger_FreeDatamodule: the hook frees the module
    // Freeing the data module is left to the hook, which reports that it freed the module created
    // through b.
    EXPECT_EQ(traceOf("VentrixPlugin_Unload"), QStringList{"VentrixPlugin_Unload() -> module freed"});
}

TEST_F(DataloggerBindingTest, LoadingAgainLetsGoOfTheFirstLibrary) {
    ASSERT_TRUE(b.load("QVNDLogFake.dll"));
    ASSERT_TRUE(b.load("QVNDLogFake.dll"));
    // The second load releases the first, so the hook runs once and all sixteen slots are bound
    // again.
    EXPECT_EQ(traceOf("VentrixPlugin_Unload").size(), 1);
    EXPECT_EQ(boundCount(), 16);
}

TEST_F(DataloggerBindingTest, RowsGoToTheSharedErrorLogByDefault) {
    DataloggerEntryPoints logged; // Corvel's WriteToErrSystemDB
    ScopedProgramFolder folder(PLUGIN_FIXTURE_DIR);
    ventrix::test::ScriptedResponder responder;
    // The scripted responder is set to answer a TFrm_SimpleError modal with OK during the load
    // below.
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    // The missing export's row reaches the shared log with the same unit, routine and criticality
    // the recorder saw in the test above.
    ASSERT_TRUE(logged.load("QVNDLogFakeLacking.dll"));
    const QList<corvel::ErrLogRow> rows = pluginRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].unitName, "QVNW_DataloggerInterface");
    EXPECT_EQ(rows[0].functionName, "LocateDataloggerProcedure");
    EXPECT_EQ(rows[0].criticality, 1);
    EXPECT_TRUE(
        rows[0].message.startsWith("Unable to locate datalogger procedure \"DataLogger_MeasureRPM\r"));
}

class ShaftPowerBindingTest : public PluginEnv {
protected:
    // Each shaft power call below passes the engine name ME1.
    ShaftPowerEntryPoints sp{recorder.sink()};
    const ShortString engine = corvel::toShortString("ME1");
};

TEST_F(ShaftPowerBindingTest, FakeBindsEveryEntryPointByItsExactName) {
    ASSERT_TRUE(sp.load("QVNShaftFake.DLL")) << sp.errorString().toStdString();
    ASSERT_EQ(sp.entryPoints().size(), std::size(ventrix::kShaftPowerEntryPoints));
    for (size_t i = 0; i < sp.entryPoints().size(); ++i) {
        EXPECT_STREQ(sp.entryPoints()[i]->name(), ventrix::kShaftPowerEntryPoints[i]);
        EXPECT_TRUE(sp.entryPoints()[i]->bound()) << ventrix::kShaftPowerEntryPoints[i];
        // A lower-case spelling must not resolve for these exports either.
        EXPECT_EQ(sp.locate(QByteArray(ventrix::kShaftPowerEntryPoints[i]).toLower().constData()), nullptr);
    }
    EXPECT_TRUE(recorder.rows.empty());
}

TEST_F(ShaftPowerBindingTest, MeasurementGivesTheScriptedMeans) {
    writeScript("SP_StopMeasure = 1200.5 88.25\n");
    ASSERT_TRUE(sp.load("QVNShaftFake.DLL"));
    ShortString fault = corvel::toShortString("untouched");
    // spOk leaves the fault buffer as the caller set it.
    EXPECT_EQ(sp.SP_StartMeasure(&engine, &fault), spOk);
    EXPECT_EQ(corvel::fromShortString(fault), "untouched");
    double power = -1;
    double speed = -1;
    sp.SP_StopMeasure(&engine, &power, &speed);
    // The script's answer "1200.5 88.25" gives power first, then speed.
    EXPECT_EQ(power, 1200.5);
    EXPECT_EQ(speed, 88.25);
    // Stopping without a start gives 0 and 0.
    sp.SP_StopMeasure(&engine, &power, &speed);
    EXPECT_EQ(power, 0.0);
    EXPECT_EQ(speed, 0.0);
    // The trace shows 0 0 for the stop without a start.
    EXPECT_EQ(traceLines(), (QStringList{"SP_StartMeasure(ME1) -> ok", "SP_StopMeasure(ME1) -> 1200.5 88.25",
                                         "SP_StopMeasure(ME1) -> 0 0"}));
}

// One start answer: the script line, the fault text expected back and the guard rows expected.
struct StartCase {
    const char* script;
    const char* fault;
    int guardRows; // rows the plug-in's entry guard wrote
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.fault;
}

class ShaftPowerStartTest : public ShaftPowerBindingTest, public testing::WithParamInterface<StartCase> {};

TEST_P(ShaftPowerStartTest, FaultComesBackAsAStatusWithItsText) {
    writeScript(GetParam().script);
    ASSERT_TRUE(sp.load("QVNShaftFake.DLL"));
    ShortString fault{};
    // Both cases return spFault and copy the fault text into the caller's ShortString.
    EXPECT_EQ(sp.SP_StartMeasure(&engine, &fault), spFault);
    EXPECT_EQ(corvel::fromShortString(fault), GetParam().fault);
    // A scripted fault answer is an ordinary result and logs nothing; a thrown one passes through
    // the plug-in's guard and logs one row.
    EXPECT_EQ(pluginRows().size(), GetParam().guardRows);
    // A null fault buffer is allowed.
    EXPECT_EQ(sp.SP_StartMeasure(&engine, nullptr), spFault);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShaftPowerStartTest,
    testing::Values(StartCase{"SP_StartMeasure = fault MRX alias not found\n", "MRX alias not found", 0},
                    StartCase{"SP_StartMeasure = throw\n", "Scripted fault in SP_StartMeasure.", 1}));

TEST_F(ShaftPowerBindingTest, EmptyStartMeasureGivesAFaultAndARow) {
    EXPECT_FALSE(sp.load("QVNShaft_Absent.DLL"));
    // loadFailureMessage is static here and gives a fixed text without the system's error code,
    // unlike the datalogger table's.
    EXPECT_EQ(ShaftPowerEntryPoints::loadFailureMessage(), "Unable to load Shaft Power Input DLL");
    // With no library, the call fails in the binding with spFault and one recorder row.
    EXPECT_EQ(sp.SP_StartMeasure(&engine, nullptr), spFault);
    ASSERT_EQ(recorder.rows.size(), 1u);
    EXPECT_EQ(recorder.rows[0].routine, "SP_StartMeasure");
    EXPECT_TRUE(recorder.rows[0].message.contains("shaft power input"))
        << recorder.rows[0].message.toStdString();
}

TEST_F(ShaftPowerBindingTest, UnloadHookStopsARunningMeasurement) {
    ASSERT_TRUE(sp.load("QVNShaftFake.DLL"));
    // A running measurement gives the hook something to stop.
    ASSERT_EQ(sp.SP_StartMeasure(&engine, nullptr), spOk);
    sp.unload();
    // Unloading without SP_StopMeasure leaves stopping the measurement to the hook.
    EXPECT_EQ(traceOf("VentrixPlugin_Unload"), QStringList{"VentrixPlugin_Unload() -> measurement stopped"});
}

} // namespace
} // namespace ventrix::plugins::test
