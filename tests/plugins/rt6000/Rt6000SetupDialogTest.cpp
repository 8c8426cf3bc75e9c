// The set-up window as the entry points show it: which body and page each form opens with, what the grids
// show, and OK saving what the fields changed.

#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_SetupDialog.h"
#include "tests/plugins/rt6000/Rt6000SetupFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

using ventrix::test::ScriptedResponder;

// Runs on SetupFixture's configured and started plant, but shows the window through the plug-in's
// entry points instead of the fixture's open().
class SetupDialogTest : public SetupFixture {};

TEST_F(SetupDialogTest, EachEntryPointOpensItsForm) {
    // Each case has an entry point and how its window must look: panel tells whether the
    // user-configuration panel shows in place of the page control, and page is the tab that must
    // be current.
    const struct {
        const char* name;
        std::function<void()> entry;
        bool panel;
        int page;
    } cases[] = {
        {"full", [] { RunSetup(false); }, false, PageCommunication},
        {"serial port only", [] { RunSetup(true); }, true, PageCommunication},
        {"engine page", [] { RunEngineSpecificSetup(); }, false, PageEngineSetup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        // Each flag starts at the opposite of the expected value and page at -1, so the checks
        // fail if the modal callback never runs.
        bool panel = !c.panel;
        bool pages = c.panel;
        int page = -1;
        QString caption;
        // The callback gets the window while it is modal, reads what it shows, then closes it with
        // the window's own Cancel button.
        responder.expectModal("FRM_DataloggerSetup", [&](QDialog& dialog) {
            auto* tabs = dialog.findChild<QTabWidget*>("PageControl_DataloggerSetup");
            panel = dialog.findChild<QWidget*>("Panel_UserConfig")->isVisible();
            pages = tabs->isVisible();
            page = tabs->currentIndex();
            caption = dialog.windowTitle();
            dialog.findChild<QPushButton*>("BTN_Cancel")->click();
            return platform::ui::mrNone;
        });
        // Shows the window, which runs the callback above.
        c.entry();
        // Fails the case if no window named FRM_DataloggerSetup was shown.
        responder.verifyAllUsed();
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(pages, !c.panel);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(caption, "QVN-6000 Datalogger Setup");
    }
    // Checked only after all three windows have come and gone, so a handler left by any one of
    // them would show here.
    EXPECT_FALSE(dl().TBL_ABoxes.AfterScroll()) << "the set-up's handler is gone with it";
}

TEST_F(SetupDialogTest, OkSavesWhatTheFieldsChanged) {
    ScriptedResponder responder;
    int boxesShown = 0;
    responder.expectModal("FRM_DataloggerSetup", [&](QDialog& dialog) {
        // The engine-box grid is on the Engine dataloggers page; with the fixture's single box
        // 1234 it shows one row.
        dialog.findChild<QTabWidget*>("PageControl_DataloggerSetup")->setCurrentIndex(PageEngineDataloggers);
        boxesShown = dialog.findChild<QTableView*>("DBGrid_EngineDataloggers")->model()->rowCount();
        auto* location = dialog.findChild<QLineEdit*>("EDT_Location");
        location->setText("Engine room");
        // setText does not emit editingFinished, so the test emits it as leaving the field would.
        emit location->editingFinished();
        dialog.findChild<QPushButton*>("BTN_OK")->click();
        return platform::ui::mrNone;
    });
    RunSetup(false);
    responder.verifyAllUsed();
    EXPECT_EQ(boxesShown, 1);
    // The new location in box 1234's BBoxes row shows that OK posted the field's change.
    EXPECT_EQ(rowsOf(dl().TBL_BBoxes, {"SerialNo", "Location"}), QStringList{"1234|Engine room"});
}

TEST_F(SetupDialogTest, ArrowKeyToTheNextEngineBoxShowsItsChannels) {
    // Box 1234 gets one analog row (channel 0) and box 2200 gets three (channels 0 to 2), so the
    // analog grid's row count tells which box is current.
    for (int serial : {1234, 2200})
        for (int channel = 0; channel < (serial == 1234 ? 1 : 3); ++channel)
            platform::db::appendAndPost(dl().TBL_Analog, [&] {
                set(dl().TBL_Analog, "SerialNo", serial);
                set(dl().TBL_Analog, "Channel", channel);
            });
    // A second engine box, so the box grid has a row to move down to.
    platform::db::appendAndPost(dl().TBL_BBoxes, [&] { set(dl().TBL_BBoxes, "SerialNo", 2200); });
    ScriptedResponder responder;
    int before = -1, after = -1;
    responder.expectModal("FRM_DataloggerSetup", [&](QDialog& dialog) {
        dialog.findChild<QTabWidget*>("PageControl_DataloggerSetup")->setCurrentIndex(PageEngineDataloggers);
        auto* boxes = dialog.findChild<QTableView*>("DBGrid_EngineDataloggers");
        auto* analog = dialog.findChild<QTableView*>("DBGrid_Analog");
        // With focus on the box grid and its first row (1234) current, the Down key makes 2200
        // current.
        boxes->setFocus();
        boxes->setCurrentIndex(boxes->model()->index(0, 0));
        // The analog grid shows only the current box's rows: 1 for 1234, then 3 for 2200 after
        // Down.
        before = analog->model()->rowCount();
        QTest::keyClick(boxes, Qt::Key_Down);
        after = analog->model()->rowCount();
        dialog.findChild<QPushButton*>("BTN_Cancel")->click();
        return platform::ui::mrNone;
    });
    RunSetup(false);
    responder.verifyAllUsed();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 3);
}

// Closing the window while the pulse count runs cancels the count and keeps the window, whose buttons are
// locked meanwhile.
TEST_F(SetupDialogTest, ClosingWhileCountingCancelsTheCountOnly) {
    // The simulator stays silent on PLS, so the pulse count started by the Auto button never
    // finishes by itself.
    ventrix::sim::Fault silence;
    silence.command = "PLS";
    silence.kind = ventrix::sim::FaultKind::Silence;
    sim->addFault(silence);
    ScriptedResponder responder; // neither the two-pulse question nor the success message
    bool okLocked = false, stayedOpen = false, okBack = false;
    QString captionAfter;
    responder.expectModal("FRM_DataloggerSetup", [&](QDialog& dialog) {
        auto* ok = dialog.findChild<QPushButton*>("BTN_OK");
        auto* autoCount = dialog.findChild<QPushButton*>("BTN_BBoxAutoPulseCount");
        // Polls until the simulator has received PLS, that is until the count is under way, then
        // stops itself so the close is tried once.
        platform::time::Timer close([&] {
            if (sim->received("PLS").empty())
                return;
            close.stop();
            // Read while the count runs: OK must be disabled then.
            okLocked = !ok->isEnabled();
            // The test expects this close to cancel the count and leave the window shown.
            dialog.reject();
            stayedOpen = dialog.isVisible();
        });
        close.start(2);
        // The click returns when the count ends, here because the close cancelled it; the timer
        // fires while it waits.
        autoCount->click();
        // Stopped again for the case where PLS never arrived, so the callback cannot fire after
        // the window is gone.
        close.stop();
        okBack = ok->isEnabled();
        captionAfter = autoCount->text();
        dialog.findChild<QPushButton*>("BTN_Cancel")->click();
        return platform::ui::mrNone;
    });
    RunEngineSpecificSetup();
    responder.verifyAllUsed();
    EXPECT_TRUE(okLocked);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(okBack);
    EXPECT_EQ(captionAfter, "Auto");
    // No RPM command follows the cancelled count.
    EXPECT_TRUE(sim->received("RPM").empty());
    EXPECT_EQ(rowsOf(dm().TBL_Engines, {"RpmPulsesPerRev"}), QStringList{"60"}) << "the engine as it was";
}

} // namespace
} // namespace rt6000::test
