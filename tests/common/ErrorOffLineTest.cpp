// "Variables &Off-Line" of the sensor/system error box.

#include "base/schema/TableNames.h"
#include "common/CorvelError.h"
#include "common/CorvelScreens.h"
#include "common/Corvel_DM.h"
#include "platform/db/Table.h"
#include "tests/common/CorvelTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QPushButton>

namespace corvel::test {
namespace {

using ventrix::test::ScriptedResponder;

// Records every system-screen request and prepares VarConfig.DB with four on-line variables. Each
// test then creates the module in the mode it needs before clicking.
class ErrorOffLineTest : public CorvelEnv {
protected:
    void SetUp() override {
        CorvelEnv::SetUp();
        // The handler stores each request as "screen:tab". The handler it replaces is kept so
        // TearDown can put it back.
        previous_ = setSystemScreenHandler([this](uint8_t screen, const QString& tab) {
            screens_ << QStringLiteral("%1:%2").arg(screen).arg(tab);
        });
        // A data folder with VarConfig.DB (created by the module) holding four on-line variables.
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        // The module is freed so that the inserts below go straight into the VarConfig.DB that
        // dmAllTables created.
        CorvelFreeDM();
        for (const char* name : {"Pscav", "Texh", "Tcool", "Speed"})
            sql(ventrix::schema::kVarConfigTable,
                "INSERT INTO VarConfig (VarName, VarType) VALUES (?, 'On-Line')", {name});
    }
    void TearDown() override {
        // Restores the earlier handler before the base teardown, so later tests do not write into
        // this fixture's list.
        setSystemScreenHandler(previous_);
        CorvelEnv::TearDown();
    }

    QString typeOf(const QString& name) const {
        return sql(ventrix::schema::kVarConfigTable, "SELECT VarType FROM VarConfig WHERE VarName = ?",
                   {name})
            .value(0);
    }

    // Reports a criticality-2 row and clicks "Variables &Off-Line" in its box.
    void reportAndClickOffLine(const QStringList& names) {
        ScriptedResponder responder;
        // Clicking inside the modal callback runs the off-line action. result() then shows whether
        // that action closed the form as Accepted.
        responder.expectModal("TFrm_Error", [&](QDialog& form) {
            form.findChild<QPushButton*>("Cmd_OffLine")->click();
            // Read right after the click, because the form's result is set by the button's own
            // handling.
            closedByScreen_ = form.result() == QDialog::Accepted;
            return platform::ui::mrNone;
        });
        // The names are passed as the error's variable names, and these are the variables the
        // off-line button changes.
        writeError("QVNW_Measure", "CheckSensor", "Sensor lost", errSensorBox, names);
    }

    QStringList screens_;
    bool closedByScreen_ = false;
    SystemScreenHandler previous_;
};

TEST_F(ErrorOffLineTest, SetsTheNamedVariablesOffLineAndOpensTheVariableStatusScreen) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    reportAndClickOffLine({"Pscav", "Texh"});
    EXPECT_EQ(typeOf("Pscav"), "Off-Line");
    EXPECT_EQ(typeOf("Texh"), "Off-Line");
    EXPECT_EQ(typeOf("Tcool"), "On-Line");
    // Only the named variables change. Screen 1 with an empty tab is requested once, and the form
    // ends as Accepted.
    EXPECT_EQ(screens_, QStringList{"1:"});
    EXPECT_TRUE(closedByScreen_);
}

TEST_F(ErrorOffLineTest, AnUnknownNameIsSkippedAndTheScreenStillOpens) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    // A name that is not in VarConfig is skipped, and names after it are still set off-line.
    reportAndClickOffLine({"Pscav", "NoSuchVar", "Speed"});
    EXPECT_EQ(typeOf("Pscav"), "Off-Line");
    EXPECT_EQ(typeOf("Speed"), "Off-Line");
    EXPECT_EQ(typeOf("Texh"), "On-Line");
    EXPECT_EQ(screens_, QStringList{"1:"});
}

TEST_F(ErrorOffLineTest, NamesAfterTheFirstEmptyOneAreLeftAlone) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    // The first empty name ends the list, so Texh after it keeps its type.
    reportAndClickOffLine({"Pscav", "", "Texh"});
    EXPECT_EQ(typeOf("Pscav"), "Off-Line");
    EXPECT_EQ(typeOf("Texh"), "On-Line");
}

TEST_F(ErrorOffLineTest, WorksOnTheDataFolderWhenTheModuleHasNotOpenedVarConfig) {
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    // VarConfig is not open in the module, yet the button still changes the table file.
    ASSERT_FALSE(DM_Corvel()->Tab_VarConfig.Active());
    reportAndClickOffLine({"Tcool"});
    EXPECT_EQ(typeOf("Tcool"), "Off-Line");
    EXPECT_EQ(screens_, QStringList{"1:"});
}

TEST_F(ErrorOffLineTest, WithoutVarConfigTheFailureIsLoggedAndTheScreenStillOpens) {
    ASSERT_TRUE(CorvelCreateDM(dmErrorLogAndUnits));
    // With VarConfig.DB deleted the change cannot be made, but the screen request still goes out.
    platform::db::deleteTable(dataDir(), ventrix::schema::kVarConfigTable);
    reportAndClickOffLine({"Tcool"});
    EXPECT_EQ(screens_, QStringList{"1:"});
    const QStringList routines =
        sql(ventrix::schema::kErrLogTable, "SELECT FunctionName FROM ErrLog ORDER BY rowid");
    // First comes the report's own CheckSensor row, then a second row logged by Cmd_OffLineClick
    // for the failed change.
    EXPECT_EQ(routines, (QStringList{"CheckSensor", "Cmd_OffLineClick"}));
}

TEST_F(ErrorOffLineTest, ARefusedPostIsLoggedAndLeavesNoEditOpen) {
    ASSERT_TRUE(CorvelCreateDM(dmAllTables));
    platform::db::Table& varConfig = DM_Corvel()->Tab_VarConfig;
    // Every post to VarConfig is refused for the click. The handler is removed again right after.
    varConfig.setBeforePost([](platform::db::Table&) { throw platform::db::EAbort(); });
    reportAndClickOffLine({"Pscav"});
    varConfig.setBeforePost(nullptr);
    // Browse state shows that the refused edit was cancelled and not left pending. The stored type
    // stays On-Line.
    EXPECT_EQ(varConfig.State(), platform::db::DataSetState::Browse);
    EXPECT_EQ(typeOf("Pscav"), "On-Line");
    EXPECT_EQ(screens_, QStringList{"1:"});
    const QStringList rows = sql(ventrix::schema::kErrLogTable,
                                 "SELECT FunctionName || '|' || MessageStr FROM ErrLog ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith("Cmd_OffLineClick|The change to VarConfig.DB was not saved"))
        << rows[1].toStdString();
}

} // namespace
} // namespace corvel::test
