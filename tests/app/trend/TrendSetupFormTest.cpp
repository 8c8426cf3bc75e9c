// The two set-up forms of trend and analysis on a vessel of their own: the question before the automatic
// fill answered through the dialog seam, the tabs that switch the engine, and Ctrl+Del in the variables'
// grid asking before it deletes.

#include "app/trend/QVNW_PerformanceVariablesConfig.h"
#include "app/trend/QVNW_TrendandAnalyzeSetup.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "tests/app/trend/TrendTestEnv.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using ventrix::test::ScriptedResponder;

// Each test starts with a type "Big" at 12000 kW MCR and two engines of that type, 1 "ME" and 2
// "AE", neither with any range rows; TearDown frees the Corvel DM before the base environment is
// torn down, which reverses the order of SetUp.
class TrendSetupFormTest : public qvnw::apptest::TrendEnv {
protected:
    void SetUp() override {
        TrendEnv::SetUp();
        // The grid shows powers in kW, SI itself, converted through Corvel's units.
        ASSERT_TRUE(CorvelCreateDM(corvel::dmErrorLogAndUnits));
        sql(ventrix::schema::kUnitsConfigTable,
            "INSERT INTO UnitsConfig (UnitName, FactorPos, FactorNeg, \"Offset\") VALUES ('kW', 1, 0, 0)");
        addType("Big", 6);
        platform::db::Table& types = dm().TBL_EngineTypes;
        ASSERT_TRUE(types.Locate("Name", "Big"));
        // With 12000 kW the fill's seven shares come to 6000 up to 12000, as the Close test
        // checks.
        platform::db::editAndPost(types, [&] { types.FieldByName("MCRPower").setAsFloat(12000.0); });
        addEngine(1, "ME", "Big");
        addEngine(2, "AE", "Big");
    }
    void TearDown() override {
        CorvelFreeDM();
        TrendEnv::TearDown();
    }
    // Counts through SQL rather than through the form's table, so the result is the same whichever
    // engine the form shows.
    int rangeRows(int engineNo) {
        return sql(ventrix::schema::kAnalyzeRangeSetupTable,
                   "SELECT COUNT(*) FROM AnalyzeRangeSetup WHERE EngineNo = ?", {engineNo})
            .value(0)
            .toInt();
    }
};

// The form opens on engine 1, and OK stays disabled while the shown engine has no range rows.
// Engine 2 starts with one row, so only its fill asks before replacing anything.
TEST_F(TrendSetupFormTest, AutoFillAsksBeforeItOverwritesTheShownEngine) {
    addRange(2, 85, 1);
    qvnw::TFRM_TrendandAnalyzeSetup form(dm());
    auto* tabs = form.findChild<QTabBar*>("TabControl_TrendandAnalyzeSetup");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(form.findChild<QLabel*>("DBText_EngineType")->text(), "Big");
    auto* fill = form.findChild<QPushButton*>("BTN_AutoGenerate");
    auto* ok = form.findChild<QPushButton*>("Cmd_OK");
    EXPECT_FALSE(ok->isEnabled());

    fill->click(); // engine 1 has no rows: filled without a question
    EXPECT_EQ(rangeRows(1), 7);
    EXPECT_TRUE(ok->isEnabled());

    // Tab 1 is engine 2, and the grid then holds only that engine's single row.
    tabs->setCurrentIndex(1);
    auto* grid = form.findChild<QTableView*>("DBGrid_AnalyzeRangeSetup");
    EXPECT_EQ(grid->model()->rowCount(), 1);
    {
        // The responder answers the expected message box while it is in scope; leaving the block
        // ends the scripted answers, so each click gets its own answer.
        ScriptedResponder responder;
        responder.expectMessage("overwrite your current settings", platform::ui::mrNo);
        fill->click();
    }
    // "No" leaves engine 2's one row untouched.
    EXPECT_EQ(rangeRows(2), 1);
    {
        ScriptedResponder responder;
        responder.expectMessage("overwrite your current settings", platform::ui::mrYes);
        fill->click();
    }
    EXPECT_EQ(rangeRows(2), 7);
    EXPECT_EQ(grid->model()->rowCount(), 7);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Power [kW]");
}

// "&Close" closes the screen without taking back what a fill stored: the fill is committed when it ends.
TEST_F(TrendSetupFormTest, CloseKeepsWhatTheFillStored) {
    addRange(1, 85, 1);
    {
        ScriptedResponder responder;
        responder.expectMessage("overwrite your current settings", platform::ui::mrYes);
        // The form is built inside the responder's scope, so the question that its fill asks is
        // answered by the script; verifyAllUsed proves the question was really asked.
        qvnw::TFRM_TrendandAnalyzeSetup form(dm());
        form.findChild<QPushButton*>("BTN_AutoGenerate")->click();
        responder.verifyAllUsed();
        form.findChild<QPushButton*>("Cmd_Cancel")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    // The seven rows are still there after the dialog was rejected, and engine 1's earlier row at
    // 85 % is gone.
    EXPECT_EQ(rangeRows(1), 7);
    EXPECT_EQ(sql(ventrix::schema::kAnalyzeRangeSetupTable,
                  "SELECT group_concat(Power, ',') FROM AnalyzeRangeSetup WHERE EngineNo = 1"),
              QStringList{"6000,7200,8400,9000,9600,10800,12000"});
}

// The test calls deleteCurrentRow directly instead of sending the key. Cancel keeps the row count,
// and OK removes exactly the selected row.
TEST_F(TrendSetupFormTest, CtrlDelAsksBeforeItDeletes) {
    qvnw::TFRM_PerformanceVariablesConfig form(dm());
    auto* grid = form.findChild<QTableView*>("DB_PerfVars");
    const int rows = grid->model()->rowCount();
    ASSERT_GT(rows, 0);
    grid->selectRow(0);
    {
        ScriptedResponder responder;
        responder.expectMessage("Delete record?", platform::ui::mrCancel);
        form.deleteCurrentRow();
    }
    EXPECT_EQ(grid->model()->rowCount(), rows);
    {
        ScriptedResponder responder;
        responder.expectMessage("Delete record?", platform::ui::mrOk);
        form.deleteCurrentRow();
    }
    EXPECT_EQ(grid->model()->rowCount(), rows - 1);
}

} // namespace
