// The scripted responder itself: what a test sees when code prompts without a script, or a script is wrong.
#include "tests/support/ScriptedResponder.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/ModalWatchdog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using platform::ui::Answer;
using platform::ui::ModalResult;
using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace platform::ui {
namespace {

using ventrix::test::ModalWatchdog;
using ventrix::test::ScriptedResponder;

// No ScriptedResponder is set up here, so the default responder fails the test with the message
// text. It then answers as if the box were closed, mrNo for Yes/No, instead of waiting for a user.
TEST(StrictDefault, AnUnscriptedMessageFailsAtOnceInsteadOfHanging) {
    QElapsedTimer real;
    real.start();
    ModalResult r = mrNone;
    EXPECT_NONFATAL_FAILURE(r = MessageDlg("Are you sure you want to delete the Error-log?",
                                           DialogType::Confirmation, Buttons::YesNo, 0),
                            "Unexpected message \"Are you sure you want to delete the Error-log?\"");
    EXPECT_EQ(r, mrNo);
    // The time bound shows that no real dialog was left waiting.
    EXPECT_LT(real.elapsed(), 2000);
}

TEST(ScriptedResponder, UnexpectedMessagesAreAnsweredAsIfClosed) {
    struct Case {
        Buttons buttons;
        ModalResult expected;
    };
    // The cases show the closed answer for each set: Cancel over No, No for Yes/No, Abort over OK,
    // and OK alone.
    for (const Case& c : {Case{Buttons::YesNoCancel.withHelp(), mrCancel}, Case{Buttons::YesNo, mrNo},
                          Case{Buttons::OK | Button::Abort, mrAbort}, Case{Buttons::OK, mrOk}}) {
        SCOPED_TRACE(c.buttons.bits());
        ScriptedResponder script;
        ModalResult r = mrNone;
        EXPECT_NONFATAL_FAILURE(r = MessageDlg("Save changes ?", DialogType::Confirmation, c.buttons, 0),
                                "nothing more was scripted");
        EXPECT_EQ(r, c.expected);
        // Even a prompt that fails the test is recorded.
        EXPECT_EQ(script.texts(), QStringList{"Save changes ?"}); // recorded all the same
    }
}

TEST(ScriptedResponder, UnexpectedInputsFilesAndFormsAreCancelled) {
    ScriptedResponder script;
    QString value = "old";
    bool ok = true;
    EXPECT_NONFATAL_FAILURE(
        ok = InputQuery("Scavenging Air", "Please enter scavenging air pressure (bar)", value),
        "Unexpected input box");
    // A cancelled input returns false and leaves the value as it was.
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, "old");
    QString file = "x";
    EXPECT_NONFATAL_FAILURE(file = GetOpenFileName("Import", "/tmp", "ZIP Files|*.ZIP"),
                            "Unexpected open dialog");
    // A cancelled open dialog returns an empty name.
    EXPECT_EQ(file, "");
    QDialog form;
    ModalResult r = mrOk;
    EXPECT_NONFATAL_FAILURE(r = execModal(form), "Unexpected modal form");
    // An unscripted modal form ends as mrCancel.
    EXPECT_EQ(r, mrCancel);
}

TEST(ScriptedResponder, CarriageReturnsAreShownEscapedInFailures) {
    ScriptedResponder script;
    // The expected text holds a backslash followed by r, so the carriage return appears escaped in
    // the failure.
    EXPECT_NONFATAL_FAILURE(ShowMessage("line one\rline two"), "\"line one\\rline two\"");
}

TEST(ScriptedResponder, APromptOtherThanTheNextStepFailsAndLeavesTheStep) {
    ScriptedResponder script;
    script.expectMessage("Delete", mrYes);
    // The step does not match this text, so the prompt fails and the step stays pending for the
    // next prompt.
    EXPECT_NONFATAL_FAILURE(ShowMessage("Something else"),
                            "next in the script: message containing \"Delete\"");
    EXPECT_EQ(script.pendingSteps(), 1);
    // Matching is by substring: "Delete" within "Delete it?" consumes the step.
    EXPECT_EQ(MessageDlg("Delete it?", DialogType::Warning, Buttons::YesNo, 0), mrYes);
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST(ScriptedResponder, APromptOfAnotherKindDoesNotMatch) {
    ScriptedResponder script;
    script.expectInput("name", QStringLiteral("x"));
    // The step is for an input box, so a message with the same text does not match it.
    EXPECT_NONFATAL_FAILURE(ShowMessage("name"), "next in the script: input box containing \"name\"");
    QString v;
    EXPECT_TRUE(InputQuery("c", "name", v));
}

TEST(ScriptedResponder, AnUnusedStepFailsTheTest) {
    // The responder's destructor reports every step still pending.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedResponder script;
            script.expectMessage("never shown", mrYes);
        },
        "left unused: message containing \"never shown\"");
}

TEST(ScriptedResponder, VerifyReportsAnUnusedStepOnce) {
    ScriptedResponder script;
    script.expectMessage("a").expectInput("b", std::nullopt);
    EXPECT_EQ(script.pendingSteps(), 2);
    ShowMessage("a");
    // verifyAllUsed reports the leftover step and drops it, so a second call finds nothing to
    // report.
    EXPECT_NONFATAL_FAILURE(script.verifyAllUsed(), "input box containing \"b\"");
    EXPECT_EQ(script.pendingSteps(), 0);
    script.verifyAllUsed(); // nothing left: no second report
}

TEST(ScriptedResponder, AnAnswerThatIsNoButtonOfTheBoxFails) {
    ScriptedResponder script;
    script.expectMessage("Engine name", mrYes);
    ModalResult r = mrNone;
    // mrYes is not a button of an OK box, so the step fails and the answer falls back to the
    // closed one, mrOk.
    EXPECT_NONFATAL_FAILURE(r = MessageDlg("Engine name cannot be empty", DialogType::Error, Buttons::OK, 0),
                            "mrYes, which is not a button");
    EXPECT_EQ(r, mrOk);
}

TEST(ScriptedResponder, AnEmptyMatchTakesAnyPromptOfTheKind) {
    ScriptedResponder script;
    // An empty match string takes the next message prompt, whatever its text.
    script.expectMessage(QString(), mrNo);
    EXPECT_EQ(MessageDlg("whatever", DialogType::Warning, Buttons::YesNo, 0), mrNo);
}

TEST(ScriptedResponder, MatchesTheCaptionToo) {
    ScriptedResponder script;
    // "continue?" does not contain the match, so this step matches through the caption.
    script.expectMessage("Filter Enabled/Disabled", mrOk);
    EXPECT_EQ(MessageBox("continue?", "Filter Enabled/Disabled", MB_OKCANCEL), IDOK);
}

TEST(ScriptedResponder, AHandlerSeesThePrompt) {
    ScriptedResponder script;
    int seenContext = 0;
    // A handler step receives the full Prompt and builds the Answer itself; here it captures the
    // help context.
    script.expect(PromptKind::Message, "Reset", [&](const Prompt& p) {
        seenContext = p.helpContext;
        return Answer{mrYes, {}};
    });
    EXPECT_EQ(MessageDlg("Reset date/time ?", DialogType::Confirmation, Buttons::YesNo.withHelp(), 1234),
              mrYes);
    EXPECT_EQ(seenContext, 1234);
}

TEST(ScriptedResponder, NestedScriptsRestoreTheOuterOne) {
    ScriptedResponder outer;
    outer.expectMessage("outer");
    {
        ScriptedResponder inner;
        inner.expectMessage("inner");
        // Constructing a responder makes it current, and destroying it restores the one before.
        EXPECT_EQ(&currentResponder(), &inner);
        ShowMessage("inner");
    }
    EXPECT_EQ(&currentResponder(), &outer);
    ShowMessage("outer");
    EXPECT_EQ(outer.texts(), QStringList{"outer"});
}

TEST(ModalWatchdog, ClosesARealModalBoxAndFailsTheTestWithinSeconds) {
    // The box is a real QMessageBox run past the responder; the watchdog closes it and fails the
    // test with its text.
    ModalWatchdog watchdog(200, 20);
    QMessageBox box(QMessageBox::Warning, "Bypass", "Shown past the seam", QMessageBox::Ok);
    QElapsedTimer real;
    real.start();
    EXPECT_NONFATAL_FAILURE(box.exec(), "Shown past the seam");
    EXPECT_LT(real.elapsed(), 5000);
    EXPECT_EQ(watchdog.closedCount(), 1);
    EXPECT_FALSE(box.isVisible());
}

TEST(ModalWatchdog, LeavesShortModalSessionsAlone) {
    ModalWatchdog watchdog(2000, 10);
    QDialog dialog;
    // The dialog accepts itself after 50 ms, a session short enough that the watchdog closes
    // nothing.
    QTimer::singleShot(50, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(watchdog.closedCount(), 0);
}

} // namespace
} // namespace platform::ui
