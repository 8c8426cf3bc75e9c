// The MRX-table plug-in against the MRX program's tables, changed by another process while it samples:
// which log entries count, the means, the faults of a tick, and a start that cannot use the tables.

#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_CommTest.h"
#include "plugins/QVNShaft_MRXTable/QVNShaft_MRXTable_Setup.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/plugins/mrx/MrxRunFixture.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QDialog>
#include <QSpinBox>

namespace mrx::test {
namespace {

using ventrix::test::ScriptedResponder;

// The writer sets five entries; only the three with NewDataSet and a PrevLogTime not seen before
// are counted: 10 s, 30 s and 40 s. Their means are (8000+8300+8600)/3 = 8300 kW and (95+96+97)/3
// = 96 rpm.
TEST_F(MrxRunTest, EachNewLogEntryCountsOnceAndTheRunGivesTheirMeans) {
    addSettings("Main engine");
    startMeasure("Main engine");
    // The start wrote the settings row's LQT, 2, over the 7 that SetUp put in the options table;
    // the stop later puts 0 there.
    EXPECT_EQ(optionsLqt(), 2);
    // runWriter keeps events running until the writer exits, so the plug-in's timer samples
    // between the writer's steps.
    ASSERT_EQ(runWriter({set(true, 10, "8000", "95"), "wait:700",
                         // The same PrevLogTime again: the entry has been counted.
                         set(true, 10, "9999", "99"), "wait:700",
                         // A new time without NewDataSet: nothing to count.
                         set(false, 20, "9999", "99"), "wait:700", set(true, 30, "8300", "96"), "wait:700",
                         set(true, 40, "8600", "97"), "wait:700"}),
              0);
    EXPECT_EQ(DM_QVNShaft()->averager().count(), 3);
    const auto [power, speed] = stopMeasure();
    EXPECT_DOUBLE_EQ(power, 8300);
    EXPECT_DOUBLE_EQ(speed, 96);
    EXPECT_EQ(optionsLqt(), 0);
    // After the stop the data module is gone, so the stop also ends the plug-in's run state.
    EXPECT_EQ(DM_QVNShaft(), nullptr);
    // A clean run writes no Corvel row; any that came are streamed into the failure message.
    EXPECT_TRUE(pluginRows().isEmpty()) << pluginRows().join('\n').toStdString();
}

// Log entries that add up beyond any number (1e308 kW, three times) have no mean: the run gives 0 and 0,
// and a row says why.
TEST_F(MrxRunTest, EntriesWhoseMeanIsNoNumberGiveNoValuesWithARow) {
    addSettings("Main engine");
    startMeasure("Main engine");
    ASSERT_EQ(runWriter({set(true, 10, "1e308", "95"), "wait:700", set(true, 30, "1e308", "96"), "wait:700",
                         set(true, 40, "1e308", "97"), "wait:700"}),
              0);
    // The entries still count even though their sum overflows; only the mean is refused.
    EXPECT_EQ(DM_QVNShaft()->averager().count(), 3);
    const auto [power, speed] = stopMeasure();
    // The speed mean, 96, is finite, yet both results are 0 once the power mean is not a number.
    EXPECT_EQ(power, 0);
    EXPECT_EQ(speed, 0);
    const QStringList rows = pluginRows();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(
        rows[0].startsWith("The mean shaft power and speed of the 3 log entries of the run are infinite "
                           "kW and 96 rpm"))
        << rows[0].toStdString();
    EXPECT_EQ(optionsLqt(), 0);
}

// The writer runs inside the modal callback, so the comm-test window is open while the entries
// change.
TEST_F(MrxRunTest, TwoReadableEntriesGiveNoMeansAndABlankValueIsAnErrorLine) {
    addSettings("Main engine");
    ScriptedResponder responder;
    responder.expectModal("FRM_CommTest", [this](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "FRM_CommTest");
        EXPECT_EQ(runWriter({set(true, 10, "8000", "95.5"), "wait:700", set(true, 20, "null", "96"),
                             "wait:700", set(true, 30, "8300", "96"), "wait:700"}),
                  0);
        const MrxCommTestModel* model = openCommTest();
        // The entry with the blank power takes no number in the first column, which goes 1, blank,
        // 2.
        EXPECT_EQ(model->lists[0], QStringList({"1", "", "2"}));
        EXPECT_EQ(model->lists[1], QStringList({"2", "", "2"}));
        EXPECT_EQ(model->lists[2], QStringList({"15 Dec 2026  10:00:10", "", "15 Dec 2026  10:00:30"}));
        // The blank entry's line shows "Error" in the value columns and leaves the others empty.
        EXPECT_EQ(model->lists[3], QStringList({"8000", "Error", "8300"}));
        EXPECT_EQ(model->lists[4], QStringList({"95.5", "Error", "96.0"}));
        // Two readable entries are not enough for a mean, so the averager reports 0 and 0.
        EXPECT_EQ(DM_QVNShaft()->averager().means(), std::make_pair(0.0, 0.0));
        return platform::ui::mrOk;
    });
    // runTest returns once the callback's mrOk closes the window; the LQT then goes back to 0.
    runTest("Main engine");
    EXPECT_EQ(optionsLqt(), 0);
    EXPECT_EQ(DM_QVNShaft(), nullptr);
}

TEST_F(MrxRunTest, ALockedOrRemovedInstantTableSkipsTheTickWithARow) {
    // A 50 ms busy time-out makes a read of the locked table fail within the tick instead of
    // waiting; TearDown sets 10000 back.
    platform::db::Connection::setBusyTimeout(50);
    addSettings("Main engine");
    startMeasure("Main engine");
    ASSERT_EQ(runWriter({set(true, 10, "8000", "95"), "wait:700", "lock:900", set(true, 20, "8300", "96"),
                         "wait:700", set(true, 30, "8600", "97"), "wait:700"}),
              0);
    const QStringList rows = pluginRows();
    ASSERT_FALSE(rows.isEmpty());
    // The lock makes a tick fail, and that tick is skipped with a row. The 20 s entry is still
    // counted on a later tick, so the count stays at 3.
    EXPECT_TRUE(rows[0].contains("could not be read; this sample is skipped")) << rows[0].toStdString();
    EXPECT_EQ(DM_QVNShaft()->averager().count(), 3);
    // Busy is false again, so a failed read does not leave a tick marked as running.
    EXPECT_FALSE(DM_QVNShaft()->Busy);

    ASSERT_EQ(runWriter({"remove", "wait:700"}), 0);
    // Removing the instant table adds no count, and the stop still returns the means of the three
    // earlier entries.
    EXPECT_EQ(DM_QVNShaft()->averager().count(), 3);
    EXPECT_TRUE(pluginRows().last().contains("is gone")) << pluginRows().join('\n').toStdString();
    const auto [power, speed] = stopMeasure();
    EXPECT_DOUBLE_EQ(power, 8300);
    EXPECT_DOUBLE_EQ(speed, 96);
    EXPECT_EQ(optionsLqt(), 0);
}

TEST_F(MrxRunTest, AStartThatCannotUseTheTablesIsAFaultAndPutsTheLqtBack) {
    // "Nowhere" is no registered alias, so this engine's start fails at the alias.
    addSettings("No alias", 2, "Nowhere");
    addSettings("Main engine");
    {
        // Deleting the only row leaves the instant table empty, so "Main engine" fails after the
        // alias is found.
        platform::db::Table t;
        t.setDatabaseName(mrxDir());
        t.setTableName(kInstant);
        t.Open();
        t.First();
        platform::db::deleteOrRaise(t);
    }
    ventrix::ShaftPowerEntryPoints plugin;
    ASSERT_TRUE(plugin.load("QVNShaft_MRXTable.dll")) << plugin.errorString().toStdString();
    for (const char* engine : {"No alias", "Main engine"}) {
        const ShortString name = corvel::toShortString(engine);
        ShortString fault{};
        EXPECT_EQ(plugin.SP_StartMeasure(&name, &fault), spFault);
        EXPECT_TRUE(corvel::fromShortString(&fault).contains("cannot be used")) << engine;
    }
    // The alias failed before the options were written; the empty instant table after.
    EXPECT_EQ(optionsLqt(), 0);
    const ShortString name = corvel::toShortString("Main engine");
    // The -1 seeds show that the stop overwrites both outputs even after a failed start.
    double power = -1, speed = -1;
    plugin.SP_StopMeasure(&name, &power, &speed); // not owed, and harmless
    EXPECT_EQ(power, 0);
    EXPECT_EQ(speed, 0);
}

TEST_F(MrxRunTest, AnEngineWithoutSettingsLeavesTheOptionsAlone) {
    startMeasure("Main engine");
    runWriter({set(true, 10, "8000", "95"), "wait:400"});
    // Without a settings row, start and stop give 0 and 0 and touch nothing.
    EXPECT_EQ(stopMeasure(), std::make_pair(0.0, 0.0));
    // 7 is the value SetUp wrote, so the plug-in never edited the options table.
    EXPECT_EQ(optionsLqt(), 7);
}

TEST_F(MrxRunTest, SetUpStoresARowOnlyOnOkWithTheAliasAndTablesChosen) {
    ScriptedResponder responder;
    responder.expectModal("TFRM_ShaftSetup", [](QDialog&) { return platform::ui::mrCancel; });
    runSetup("Main engine");
    EXPECT_TRUE(sql("Shaft_MRXTable.DB", "SELECT EngineName FROM Shaft_MRXTable").isEmpty());

    responder.expectModal("TFRM_ShaftSetup", [](QDialog& form) {
        auto* alias = form.findChild<QComboBox*>("DBCombo_Alias");
        EXPECT_GE(alias->findText("MRX Printout"), 0);
        alias->setCurrentText("MRX Printout");
        auto* data = form.findChild<QComboBox*>("DBCombo_DataTableName");
        // The alias's folder holds two tables, the instant and the options table.
        EXPECT_EQ(data->count(), 2);
        data->setCurrentText(kInstant);
        // As the stored row shows, DBCombo_DataTableName fills MRXInstantTableName and
        // DBCombo_InstantTableName fills MRXOptionsTableName.
        form.findChild<QComboBox*>("DBCombo_InstantTableName")->setCurrentText(kOptions);
        form.findChild<QSpinBox*>("DBEdit_LQTNumber")->setValue(1);
        return platform::ui::mrOk;
    });
    runSetup("Main engine");
    EXPECT_EQ(sql("Shaft_MRXTable.DB",
                  "SELECT EngineName || '|' || MRXAlias || '|' || MRXInstantTableName || "
                  "'|' || MRXOptionsTableName || '|' || LQT FROM Shaft_MRXTable"),
              QStringList{"Main engine|MRX Printout|MRXPrintoutConfigTab_Instant.DB|"
                          "MRXPrintoutConfigTab_Options.DB|1"});

    // A rename moves the row to the new name and keeps its LQT.
    notifyEngineChange("Main engine", "ME1", false);
    EXPECT_EQ(sql("Shaft_MRXTable.DB", "SELECT EngineName || '|' || LQT FROM Shaft_MRXTable"),
              QStringList{"ME1|1"});
    // An empty new name with the flag set deletes the engine's row.
    notifyEngineChange("ME1", "", true);
    EXPECT_TRUE(sql("Shaft_MRXTable.DB", "SELECT EngineName FROM Shaft_MRXTable").isEmpty());
}

TEST(MrxCommTestModel, ListsKeepTheirLastFifteenLines) {
    MrxCommTestModel model;
    for (int i = 1; i <= 20; ++i)
        model.addEntry({QString::number(i), "2", "t", "p", "s"});
    for (const QStringList& list : model.lists)
        EXPECT_EQ(list.size(), 15);
    // Twenty entries into lists of fifteen drop the five oldest, so "6" comes first and "20" last.
    EXPECT_EQ(model.lists[0].first(), "6");
    EXPECT_EQ(model.lists[0].last(), "20");
}

} // namespace
} // namespace mrx::test
