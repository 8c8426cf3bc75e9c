// The engine-box identification against the simulator: the serial number of the box whose TEST button is
// pressed, and a wait that every way of leaving the dialog ends.

#include "platform/time/Timer.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_EngineBoxID.h"
#include "tests/plugins/rt6000/Rt6000RunFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace rt6000::test {
namespace {

class EngineBoxIDTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        configure();
        start(scenario());
        DM_Datalogger()->TBL_ABoxes.First();
    }
};

TEST_F(EngineBoxIDTest, TestButtonGivesTheSerialNumber) {
    QVNW_RT6000_Communication& comm = DM_Datalogger()->Comm;
    comm.UserAbort = true; // left over from a failed run: must not end this wait
    EngineBoxIdentification id(comm, DM_Datalogger()->currentABox());
    whenWaiting([this] { sim->pressTestButton("4321"); });
    id.run();
    EXPECT_TRUE(id.received());
    EXPECT_EQ(id.receivedSN(), "4321");
    EXPECT_FALSE(id.waiting());
    EXPECT_FALSE(comm.isOpen());
    EXPECT_TRUE(sim->received().empty()); // the identification only listens
}

TEST_F(EngineBoxIDTest, DialogEnablesOkAndReturnsTheSerial) {
    ventrix::test::ScriptedResponder responder;
    bool okBefore = true, explanationBefore = true;
    responder.expectModal("FRM_EngineBoxID", [&](QDialog& dialog) {
        auto& form = static_cast<TFRM_EngineBoxID&>(dialog);
        okBefore = form.BTN_OK()->isEnabled();
        explanationBefore = form.LBL_FinalExplanation()->isVisible();
        whenWaiting([this] { sim->pressTestButton("4321"); });
        EXPECT_TRUE(platform::time::waitUntil([&] { return form.BTN_OK()->isEnabled(); }, 60000, 50));
        EXPECT_EQ(form.LBL_ReceivedSN()->text(), "4321");
        EXPECT_TRUE(form.LBL_FinalExplanation()->isVisible());
        form.BTN_OK()->click();
        return platform::ui::mrNone;
    });
    EXPECT_EQ(IdentifyEngineBox(), "4321");
    EXPECT_FALSE(okBefore);
    EXPECT_FALSE(explanationBefore);
    responder.verifyAllUsed();
}

// Cancel, Escape and the title bar's close all end the wait; the dialog reports the error and gives nothing.
TEST_F(EngineBoxIDTest, LeavingTheDialogEndsTheWait) {
    struct Case {
        const char* name;
        std::function<void(TFRM_EngineBoxID&)> leave;
    };
    const Case cases[] = {
        {"Cancel", [](TFRM_EngineBoxID& f) { f.BTN_Cancel()->click(); }},
        {"Escape", [](TFRM_EngineBoxID& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close", [](TFRM_EngineBoxID& f) { f.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ventrix::test::ScriptedResponder responder;
        // Should the wait outlive the dialog, it is ended here so the test reports it instead of hanging.
        platform::time::Timer rescue([] {
            ADD_FAILURE() << "the wait for the engine box went on after the dialog was left";
            DM_Datalogger()->Comm.UserAbort = true;
        });
        rescue.setSingleShot(true);
        rescue.start(60000);
        bool closedAfterReport = false;
        responder.expectModal("FRM_EngineBoxID", [&](QDialog& dialog) {
            auto& form = static_cast<TFRM_EngineBoxID&>(dialog);
            whenWaiting([&] { c.leave(form); });
            EXPECT_TRUE(platform::time::waitUntil([&] { return !form.isVisible(); }, 60000, 50));
            closedAfterReport = responder.pendingSteps() == 0;
            return platform::ui::mrNone;
        });
        responder.expectMessage("An error has occured");
        EXPECT_EQ(IdentifyEngineBox(), "");
        EXPECT_TRUE(closedAfterReport);
        EXPECT_FALSE(DM_Datalogger()->Comm.isOpen());
        responder.verifyAllUsed();
    }
}

} // namespace
} // namespace rt6000::test
