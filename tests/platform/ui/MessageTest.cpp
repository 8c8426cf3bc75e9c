/*
 * Checks the message boxes against scripted answers. ShowMessage, MessageDlg and MessageBox each
 * build a recorded Prompt with caption, buttons, dialog type, default button and help context,
 * then return the scripted result; MessageBox returns it as a classic numeric id. MessageBox
 * decodes its flag word into buttons, type and default button, and refuses unknown button bits
 * with UiError before any prompt is made. Beep goes through the same responder, and displayText
 * turns carriage returns into line breaks.
 */
#include "platform/ui/Dialogs.h"
#include "tests/support/ScriptedResponder.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using platform::ui::ModalResult;
using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace platform::ui {
namespace {

using ventrix::test::ScriptedResponder;

class MessageTest : public ::testing::Test {
protected:
    // Sets the application display name, which the checks below expect as the caption of
    // ShowMessage and of Custom dialogs.
    void SetUp() override { QGuiApplication::setApplicationDisplayName(QStringLiteral("Ventrix")); }
    ScriptedResponder script;
    // The most recently recorded prompt; the tests read it right after the call under test.
    const Prompt& last() const { return script.prompts().back(); }
};

TEST_F(MessageTest, ShowMessageHasOkAndTheApplicationTitle) {
    script.expectMessage("Engine name cannot be empty");
    ShowMessage("Engine name cannot be empty");
    ASSERT_EQ(script.prompts().size(), 1u);
    EXPECT_EQ(last().kind, PromptKind::Message);
    EXPECT_EQ(last().caption, "Ventrix");
    // ShowMessage offers only an OK button and uses the Custom type.
    EXPECT_EQ(last().buttons, Buttons::OK);
    EXPECT_EQ(last().type, DialogType::Custom);
}

TEST_F(MessageTest, TextsAreRecordedAsGivenWithCarriageReturns) {
    const QString text = "TDC offsets have changed\r\rSave changes ?";
    script.expectMessage("Save changes", mrYes);
    // withHelp() adds a help button to the set; the scripted mrYes is one of the box's buttons.
    MessageDlg(text, DialogType::Confirmation, Buttons::YesNoCancel.withHelp(), 0);
    EXPECT_EQ(script.texts(), QStringList{text});
}

TEST_F(MessageTest, MessageDlgCaptionComesFromTheDialogType) {
    struct Case {
        DialogType type;
        const char* caption;
    };
    for (const Case& c :
         {Case{DialogType::Warning, "Warning"}, Case{DialogType::Error, "Error"},
          Case{DialogType::Information, "Information"}, Case{DialogType::Confirmation, "Confirmation"},
          Case{DialogType::Custom, "Ventrix"}}) {
        SCOPED_TRACE(c.caption);
        script.expectMessage("x");
        MessageDlg("x", c.type, Buttons::OK, 0);
        // Warning, Error, Information and Confirmation use their own name as caption, while Custom
        // falls back to the display name.
        EXPECT_EQ(last().caption, c.caption);
        EXPECT_EQ(last().type, c.type);
    }
}

TEST_F(MessageTest, MessageDlgReturnsTheChosenButtonAndPassesButtonsAndHelpContext) {
    struct Case {
        Buttons buttons;
        ModalResult answer;
    };
    for (const Case& c :
         {Case{Buttons::YesNo, mrYes}, Case{Buttons::YesNo, mrNo},
          Case{Buttons::YesNoCancel.withHelp(), mrCancel}, Case{Buttons::OK | Button::Abort, mrAbort},
          Case{Buttons::AbortRetryIgnore, mrIgnore}, Case{Buttons::OKCancel, mrOk}}) {
        SCOPED_TRACE(resultName(c.answer).toStdString());
        script.expectMessage("Delete", c.answer);
        // The help context 4711 must reach the prompt unchanged, along with the exact button set.
        EXPECT_EQ(MessageDlg("Delete it?", DialogType::Warning, c.buttons, 4711), c.answer);
        EXPECT_EQ(last().buttons, c.buttons);
        EXPECT_EQ(last().helpContext, 4711);
    }
}

// The default button is OK when the set has one, otherwise Yes; AbortRetryIgnore has neither and
// defaults to Abort.
TEST_F(MessageTest, MessageDlgDefaultsToOkOrYes) {
    script.expectMessage("a").expectMessage("b", mrYes).expectMessage("c", mrAbort);
    MessageDlg("a", DialogType::Information, Buttons::OKCancel, 0);
    EXPECT_EQ(last().defaultButton, Button::OK);
    MessageDlg("b", DialogType::Confirmation, Buttons::YesNo.withHelp(), 0);
    EXPECT_EQ(last().defaultButton, Button::Yes);
    MessageDlg("c", DialogType::Error, Buttons::AbortRetryIgnore, 0);
    EXPECT_EQ(last().defaultButton, Button::Abort);
}

TEST_F(MessageTest, MessageDlgWithoutButtonsShowsOk) {
    script.expectMessage("nothing");
    // An empty button set is shown as OK alone, and the OK answer comes back as mrOk.
    EXPECT_EQ(MessageDlg("nothing", DialogType::Information, Buttons(), 0), mrOk);
    EXPECT_EQ(last().buttons, Buttons::OK);
}

TEST_F(MessageTest, MessageBoxFlagsGiveButtonsTypeAndDefault) {
    struct Case {
        unsigned flags;
        Buttons buttons;
        DialogType type;
        Button defaultButton;
    };
    // The low bits choose the button set, the icon bits the dialog type, and MB_DEFBUTTONn makes
    // the n-th button the default. A help flag adds the help button, and no icon means Custom.
    const Case cases[] = {
        {MB_OK, Buttons::OK, DialogType::Custom, Button::OK},
        {MB_OKCANCEL | MB_ICONQUESTION, Buttons::OKCancel, DialogType::Confirmation, Button::OK},
        {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, Buttons::YesNo, DialogType::Warning, Button::No},
        {MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON3, Buttons::YesNoCancel, DialogType::Error,
         Button::Cancel},
        {MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON2, Buttons::AbortRetryIgnore,
         DialogType::Information, Button::Retry},
        {MB_RETRYCANCEL | MB_DEFBUTTON1, Button::Retry | Button::Cancel, DialogType::Custom, Button::Retry},
        {MB_OKCANCEL | MB_HELP, Buttons::OKCancel.withHelp(), DialogType::Custom, Button::OK},
        {MB_OK | MB_DEFBUTTON3, Buttons::OK, DialogType::Custom, Button::OK}, // out of range: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // dismissResult yields an answer that is one of the box's buttons, since the responder
        // fails on any other answer.
        script.expectMessage("continue?", dismissResult(c.buttons));
        MessageBox("continue?", "Filter Enabled/Disabled", c.flags);
        EXPECT_EQ(last().caption, "Filter Enabled/Disabled");
        EXPECT_EQ(last().buttons, c.buttons);
        EXPECT_EQ(last().type, c.type);
        EXPECT_EQ(last().defaultButton, c.defaultButton);
    }
}

TEST_F(MessageTest, MessageBoxReturnsClassicIds) {
    struct Case {
        unsigned flags;
        ModalResult answer;
        int id;
    };
    // Each ModalResult maps to the classic id of the same button.
    for (const Case& c :
         {Case{MB_OKCANCEL, mrOk, IDOK}, Case{MB_OKCANCEL, mrCancel, IDCANCEL}, Case{MB_YESNO, mrYes, IDYES},
          Case{MB_YESNO, mrNo, IDNO}, Case{MB_ABORTRETRYIGNORE, mrAbort, IDABORT},
          Case{MB_ABORTRETRYIGNORE, mrRetry, IDRETRY}, Case{MB_ABORTRETRYIGNORE, mrIgnore, IDIGNORE}}) {
        SCOPED_TRACE(resultName(c.answer).toStdString());
        script.expectMessage("", c.answer);
        EXPECT_EQ(MessageBox("?", "c", c.flags), c.id);
    }
}

TEST_F(MessageTest, MessageBoxWithoutCaptionSaysError) {
    script.expectMessage("x");
    MessageBox("x", QString(), MB_OK);
    // An empty caption is recorded as "Error", unlike MessageDlg's captions, which depend on the
    // type.
    EXPECT_EQ(last().caption, "Error");
}

TEST_F(MessageTest, MessageBoxRefusesUnknownButtonFlags) {
    try {
        MessageBox("x", "c", 0x7);
        FAIL() << "unknown flags were accepted";
    } catch (const UiError& e) {
        // The message carries the refused flags in hex.
        EXPECT_TRUE(e.message().contains("0x7")) << e.what();
    }
    // The refusal comes before any prompt is built, so nothing is recorded.
    EXPECT_TRUE(script.prompts().empty());
}

TEST_F(MessageTest, BeepsGoThroughTheSeam) {
    Beep();
    Beep();
    // The responder only counts beeps; they make no prompt.
    EXPECT_EQ(script.beeps(), 2);
    EXPECT_TRUE(script.prompts().empty());
}

TEST(DisplayText, CarriageReturnsBecomeLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A lone \r becomes \n, and \r\n collapses to a single \n. An existing \n is kept, and text
    // without returns, or empty text, is unchanged.
    for (const Case& c : {Case{"a\rb", "a\nb"}, Case{"a\r\rb", "a\n\nb"}, Case{"a\r\nb", "a\nb"},
                          Case{"a\nb", "a\nb"}, Case{"plain", "plain"}, Case{"", ""}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(displayText(c.in), c.out);
    }
}

} // namespace
} // namespace platform::ui
