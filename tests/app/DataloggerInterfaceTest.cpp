// The process-wide datalogger binding: loading and freeing the plug-in with its data module, the failed
// load, and the data module's restructuring, which lets the plug-in go and loads it again through it.

#include "shared/datamodule/QVNW_DataloggerInterface.h"
#include "tests/app/MeasureTestEnv.h"
#include "tests/support/ScriptedResponder.h"

namespace qvnw::test {
namespace {

class DataloggerInterfaceTest : public MeasureEnv {
protected:
    void SetUp() override {
        MeasureEnv::SetUp();
        // Only the process's binding holds the plug-in, so its unload hook runs when the binding frees it.
        unloadFake();
        clearTrace();
    }
    void TearDown() override {
        FreeDataloggerDLL(dataloggerInterface().loadedWithMainDataModule().value_or(true));
        MeasureEnv::TearDown();
    }
};

TEST_F(DataloggerInterfaceTest, LoadCreatesTheDataModuleAndFreeFreesItBeforeTheLibraryGoes) {
    for (const bool withMain : {true, false}) {
        clearTrace();
        LoadDataloggerDLL("QVNDLogFake.dll", withMain);
        EXPECT_TRUE(dataloggerInterface().isLoaded());
        EXPECT_EQ(dataloggerInterface().loadedWithMainDataModule(), withMain);
        FreeDataloggerDLL(withMain);
        EXPECT_FALSE(dataloggerInterface().isLoaded());
        const QString flag = withMain ? "true" : "false";
        EXPECT_EQ(traceLines(), (QStringList{"Datalogger_CreateDatamodule(" + flag + ") -> done",
                                             "Datalogger_FreeDatamodule(" + flag + ") -> done",
                                             "VentrixPlugin_Unload() -> done"}));
    }
}

TEST_F(DataloggerInterfaceTest, EmptyNameLoadsNothingAndFreeWithoutALoadDoesNothing) {
    clearTrace();
    LoadDataloggerDLL({}, true);
    FreeDataloggerDLL(true);
    EXPECT_FALSE(dataloggerInterface().isLoaded());
    EXPECT_TRUE(traceLines().isEmpty());
}

TEST_F(DataloggerInterfaceTest, LoadingAgainFreesThePlugInThatIsLoadedFirst) {
    LoadDataloggerDLL("QVNDLogFake.dll", false);
    clearTrace();
    LoadDataloggerDLL("QVNDLogFake.dll", true);
    EXPECT_EQ(traceLines(),
              (QStringList{"Datalogger_FreeDatamodule(false) -> done", "VentrixPlugin_Unload() -> done",
                           "Datalogger_CreateDatamodule(true) -> done"}));
}

TEST_F(DataloggerInterfaceTest, LibraryThatCannotBeLoadedIsToldInABoxAndEveryCallFails) {
    ventrix::test::ScriptedResponder responder;
    responder.expectMessage("Unable to load Datalogger DLL. Windows Error code=");
    LoadDataloggerDLL("QVNDLog_Missing.dll", true);
    responder.verifyAllUsed();
    EXPECT_FALSE(dataloggerInterface().isLoaded());
    EXPECT_FALSE(dataloggerInterface().entryPoints().DataLogger_Reset());
    EXPECT_TRUE(traceLines().isEmpty());
}

TEST_F(DataloggerInterfaceTest, MeasurementThroughTheProcessBindingCallsTheLoadedPlugIn) {
    addEngine({});
    LoadDataloggerDLL("QVNDLogFake.dll", true);
    clearTrace();
    QVNW_Measure m(dm());
    ASSERT_TRUE(m.MeasureCylData(2, 2, false, false));
    EXPECT_EQ(traceOf("DataLogger_MeasureCylinder"),
              QStringList{"DataLogger_MeasureCylinder(1, 1, 2, false) -> true"});
}

// Restructuring MeanData.DB lets the plug-in go before the file changes and loads the one General.DB names
// afterwards, with its main data module.
TEST_F(DataloggerInterfaceTest, RestructureFreesAndLoadsThePlugInNamedInGeneral) {
    setGeneral("DataloggerType", "QVNDLogFake.dll");
    LoadDataloggerDLL("QVNDLogFake.dll", true);
    clearTrace();
    // The first-generation vessel has no variable list open: the restructure says so in a box.
    ventrix::test::ScriptedResponder responder;
    responder.expectModal("TFrm_SimpleError", [](QDialog&) { return platform::ui::mrOk; });
    dm().UpdateMeanMeasTables(dm().TBL_Mean, {}, {});
    EXPECT_EQ(traceLines(),
              (QStringList{"Datalogger_FreeDatamodule(true) -> done", "VentrixPlugin_Unload() -> done",
                           "Datalogger_CreateDatamodule(true) -> done"}));
    EXPECT_TRUE(dataloggerInterface().isLoaded());
    EXPECT_TRUE(dm().TBL_Mean.Active());
}

} // namespace
} // namespace qvnw::test
