// The QXV set-up dialog, the keeping of settings rows through renames and deletes, the communication test
// window, and the library through the host's loader.

#include "platform/ui/Types.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_CommTest.h"
#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Setup.h"
#include "shared/pluginhost/PluginEntryPoints.h"
#include "tests/plugins/qxv/QxvRunFixture.h"
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>

namespace qxv::test {
namespace {

using platform::ui::ModalResult;
using ventrix::test::ScriptedResponder;

// The first form is cancelled and must store nothing. The second is confirmed untouched and must
// store the defaults. Neither call may leave the data module alive afterwards.
TEST_F(QxvRunTest, SetUpCancelLeavesNoRowAndOkStoresTheDefaults) {
    ScriptedResponder responder;
    // The lambda's return value becomes the modal result of the dialog registered as
    // TFRM_ShaftSetup; here it cancels without touching the form.
    responder.expectModal("TFRM_ShaftSetup", [](QDialog&) { return platform::ui::mrCancel; });
    runSetup("Main engine");
    EXPECT_TRUE(settingsRows().isEmpty());

    responder.expectModal("TFRM_ShaftSetup", [](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Setup for QXV Shaft Power Sensor");
        return platform::ui::mrOk;
    });
    runSetup("Main engine");
    // Read through settingsRows' "name|lqt|port|baud|auto" format, the untouched form stores LQT
    // 1, COM1, 9600 baud and request mode (AutoMode 0).
    EXPECT_EQ(settingsRows(), QStringList{"Main engine|1|1|9600|0"});
    EXPECT_EQ(DM_QVNShaft(), nullptr);
}

TEST_F(QxvRunTest, SetUpShowsAndStoresTheEngineRow) {
    // The stored row has LQT 0, COM2 and 4800 baud. The form must show those values, and only the
    // two edited fields may change: the port becomes 4 and the mode becomes AutoNMEA, so LQT 0 and
    // 4800 baud survive into the stored row.
    addRow("Main engine", false, 0, 2, 4800);
    ScriptedResponder responder;
    responder.expectModal("TFRM_ShaftSetup", [](QDialog& form) {
        auto* port = form.findChild<QSpinBox*>("DBEdit_ComPort");
        EXPECT_EQ(port->value(), 2);
        EXPECT_EQ(form.findChild<QSpinBox*>("DBEdit_LQTNumber")->value(), 0);
        port->setValue(4);
        form.findChild<QRadioButton*>("RB_AutoNMEA")->setChecked(true);
        return platform::ui::mrOk;
    });
    runSetup("Main engine");
    EXPECT_EQ(settingsRows(), QStringList{"Main engine|0|4|4800|1"});
}

// Renames and deletes of an engine without a row change nothing. A rename onto an existing name is
// refused with an error row under the unit "QVNShaft_QXV". A rename carries all values to the new
// name, and a delete removes only its own row.
TEST_F(QxvRunTest, RenameKeepsTheValuesDeleteRemovesTheRowAndAClashIsRefused) {
    addRow("ME1", true, 0, 2, 4800);
    addRow("ME2", false, 1, 3, 9600);
    notifyEngineChange("Unknown", "ME9", false);
    notifyEngineChange("Unknown", "", true);
    EXPECT_EQ(settingsRows(), QStringList({"ME1|0|2|4800|1", "ME2|1|3|9600|0"}));

    // ME2 already has a row, so this rename would leave two rows with one name; both rows stay
    // exactly as they were.
    notifyEngineChange("ME1", "ME2", false);
    EXPECT_EQ(settingsRows(), QStringList({"ME1|0|2|4800|1", "ME2|1|3|9600|0"}));
    const QStringList rows = errRows("QVNShaft_QXV");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].contains("not renamed to \"ME2\"")) << rows[0].toStdString();

    notifyEngineChange("ME1", "Main engine", false);
    // settingsRows sorts by EngineName, so "ME2" comes before "Main engine": 'E' (0x45) sorts
    // below 'a' (0x61).
    EXPECT_EQ(settingsRows(), QStringList({"ME2|1|3|9600|0", "Main engine|0|2|4800|1"}));
    notifyEngineChange("ME2", "", true);
    EXPECT_EQ(settingsRows(), QStringList({"Main engine|0|2|4800|1"}));
}

TEST_F(QxvRunTest, TestWindowShowsTheTrafficAndTheValuesOfARequestRun) {
    ventrix::sim::QxvScenario s;
    s.powers = {8012.4};
    s.speeds = {96.25};
    startSimulator(s);
    addRow("Main engine", false);
    ScriptedResponder responder;
    responder.expectModal("FRM_QXVCommTest", [](QDialog&) {
        // openCommTest gives the open window's model; once runTest returns it must be null.
        const QXVCommTestModel* model = openCommTest();
        EXPECT_EQ(model->mode, "Request");
        EXPECT_EQ(model->sampleTime, "10 seconds");
        EXPECT_EQ(model->shaftPower, "N/A ");
        // The first reply comes only after the 10 s request interval, which kTimeScale shortens to
        // half a second.
        EXPECT_TRUE(platform::time::waitUntil([&] { return model->shaftPower != "N/A "; }, 30000));
        EXPECT_EQ(model->shaftPower, "8012 ");
        EXPECT_EQ(model->shaftRpm, "96.3 ");
        EXPECT_EQ(model->traffic.value(0), "$MRX,LQT1*45");
        EXPECT_TRUE(model->traffic.value(1).startsWith("$MRX,LQT1,A,"))
            << model->traffic.join('|').toStdString();
        return platform::ui::mrOk;
    });
    runTest("Main engine");
    EXPECT_EQ(DM_QVNShaft(), nullptr);
    EXPECT_EQ(openCommTest(), nullptr);
}

// Only the second runTest has no matching row. The first window must name its row's mode even
// though that row has no COM port, and the second must still say "Request" with empty traffic.
TEST_F(QxvRunTest, TestWindowNamesTheModeEvenWithoutAPortAndShowsNothingWithoutARow) {
    addRow("Nmea engine", true, 1, 0);
    ScriptedResponder responder;
    // The two expectations are queued in the order of the two runTest calls. mode is captured by
    // value because each lambda runs later, inside runTest.
    for (const QString mode : {"AutoNMEA", "Request"})
        responder.expectModal("FRM_QXVCommTest", [mode](QDialog&) {
            const QXVCommTestModel* model = openCommTest();
            EXPECT_EQ(model->mode, mode);
            EXPECT_EQ(model->sampleTime, "10 seconds");
            EXPECT_EQ(model->shaftPower, "N/A ");
            EXPECT_TRUE(model->traffic.isEmpty());
            return platform::ui::mrOk;
        });
    runTest("Nmea engine");
    runTest("No such engine");
}

// The run goes through the library's exported SP_StartMeasure and SP_StopMeasure rather than the
// data module. The second run is ended only by unload, and afterwards the log must stop growing.
TEST_F(QxvRunTest, TheLibraryMeasuresThroughItsEntryPointsAndItsUnloadHookStopsARun) {
    ventrix::sim::QxvScenario s;
    s.nmea = true;
    s.speeds = {95.3};
    s.powers = {8150};
    // The plug-in keeps the newest sentence for its next tick; sentences slower than the ticks are each
    // read, even when the machine is busy.
    s.sentenceIntervalMs = 3000;
    startSimulator(s);
    addRow("Main engine", true);
    const ShortString engine = corvel::toShortString("Main engine");
    {
        ventrix::ShaftPowerEntryPoints plugin;
        ASSERT_TRUE(plugin.load("QVNShaft_QXV.dll")) << plugin.errorString().toStdString();
        ShortString fault{};
        ASSERT_EQ(plugin.SP_StartMeasure(&engine, &fault), spOk);
        // A loaded machine may start the line late: sample until both kinds have gone out, then a tick
        // longer so the last of them is read.
        EXPECT_TRUE(platform::time::waitUntil([this] { return sim_->sent().size() >= 4; }, 60000));
        platform::time::pause(1500);
        double power = -1, speed = -1;
        // The -1 starting values show that SP_StopMeasure really wrote both outputs.
        plugin.SP_StopMeasure(&engine, &power, &speed);
        EXPECT_DOUBLE_EQ(power, 8150);
        EXPECT_DOUBLE_EQ(speed, 95.3);

        ASSERT_EQ(plugin.SP_StartMeasure(&engine, &fault), spOk);
        platform::time::pause(1500);
        plugin.unload(); // no SP_StopMeasure: the hook must stop the timers and close the port
    }
    // The row count is taken after the unload; a further 3000 ms pause must add no row, which
    // shows that no timer of the plug-in still fires.
    const qsizetype rows = errRows("QXVCom").size();
    platform::time::pause(3000);
    EXPECT_EQ(errRows("QXVCom").size(), rows);
}

} // namespace
} // namespace qxv::test
