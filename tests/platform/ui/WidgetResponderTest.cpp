// The real widgets behind the seam, driven by a timer that acts on the modal window once it is up.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ZOrder.h"

#include "tests/support/QtPrinters.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Performs one action each time a modal window is up, in order.
class ModalDriver {
public:
    // Polls every 10 ms. Each tick that finds a visible modal widget takes the front action and
    // runs it, so each box that is shown gets the next action. A box that stays open after its
    // action gets the following action on a later tick.
    explicit ModalDriver(std::deque<std::function<void(QWidget*)>> actions) : actions_(std::move(actions)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    // Tests check this to catch a box that never appeared and left its action unused.
    bool finished() const { return actions_.empty(); }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        // Ticks that come before a modal window is visible, or after the actions run out, do
        // nothing.
        if (!w || !w->isVisible() || actions_.empty())
            return;
        // The action is popped before it runs, so a nested event loop started inside it sees the
        // next action, not this one.
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(w);
    }
    QTimer timer_;
    std::deque<std::function<void(QWidget*)>> actions_;
};

// Returns null when no button has that text; texts include their "&" mnemonic, as in "&No".
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

QStringList buttonTexts(QMessageBox* box) {
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    // Sorted, so the comparison does not depend on the order of the buttons in the box.
    out.sort();
    return out;
}

// `recordHelp` is passed by address to `setHelpHandler`, so it records into globals rather than
// into captured state.
int helpCalls = 0;
int lastHelpContext = 0;
void recordHelp(int context) {
    ++helpCalls;
    lastHelpContext = context;
}

class WidgetResponderTest : public ::testing::Test {
protected:
    WidgetResponder widgets;
    ScopedResponder use{widgets};
};

TEST_F(WidgetResponderTest, MessageDlgShowsTheBoxAndReturnsTheClickedButton) {
    QString shownText, caption;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalDriver driver({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        caption = box->windowTitle();
        buttons = buttonTexts(box);
        icon = box->icon();
        // Clicking No closes the box, and `MessageDlg` is expected to return `mrNo`.
        buttonWithText(box, "&No")->click();
    }});
    EXPECT_EQ(MessageDlg("TDC offsets have changed\r\rSave changes ?", DialogType::Confirmation,
                         Buttons::YesNoCancel, 0),
              mrNo);
    EXPECT_TRUE(driver.finished());
    // Each "\r" in the message is shown as "\n".
    EXPECT_EQ(shownText, "TDC offsets have changed\n\nSave changes ?");
    EXPECT_EQ(caption, "Confirmation");
    // Yes and No carry "&" mnemonics while Cancel does not, as the sorted texts show.
    EXPECT_EQ(buttons, (QStringList{"&No", "&Yes", "Cancel"}));
    // A confirmation shows the Question icon and has "Confirmation" as its caption.
    EXPECT_EQ(icon, QMessageBox::Question);
}

// A "<" in a message must not turn it into rich text, where the "\r" line breaks would be lost.
TEST_F(WidgetResponderTest, MessageTextIsPlainTextWithItsLineBreaks) {
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    ModalDriver driver({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        // Under `AutoText`, Qt would read "<b>" as markup, so the box must use `PlainText`.
        format = box->textFormat();
        box->close();
    }});
    MessageDlg("Value <b>3</b> is too high\r\nCheck the sensor", DialogType::Warning, Buttons::OK, 0);
    EXPECT_TRUE(driver.finished());
    // "\r\n" becomes a single "\n", not two breaks.
    EXPECT_EQ(shownText, "Value <b>3</b> is too high\nCheck the sensor");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(WidgetResponderTest, HelpCallsTheHelpHandlerAndKeepsAsking) {
    helpCalls = 0;
    setHelpHandler(&recordHelp);
    // Clicking Help calls the handler and leaves the box open; the second action then clicks Yes.
    ModalDriver driver({[](QWidget* w) { buttonWithText(qobject_cast<QMessageBox*>(w), "&Help")->click(); },
                        [](QWidget* w) { buttonWithText(qobject_cast<QMessageBox*>(w), "&Yes")->click(); }});
    const ModalResult r = MessageDlg("Recalculate?", DialogType::Confirmation, Buttons::YesNo.withHelp(), 77);
    // The handler is reset before the checks, so a failed expectation cannot leave it installed
    // for later tests.
    setHelpHandler(nullptr);
    EXPECT_EQ(r, mrYes);
    EXPECT_EQ(helpCalls, 1);
    // The help context given to `MessageDlg` reaches the handler unchanged.
    EXPECT_EQ(lastHelpContext, 77);
}

TEST_F(WidgetResponderTest, ClosingTheBoxGivesTheDismissResult) {
    struct Case {
        Buttons buttons;
        ModalResult expected;
    };
    for (const Case& c : {Case{Buttons::YesNo, mrNo}, Case{Buttons::OKCancel, mrCancel},
                          Case{Buttons::OK | Button::Abort, mrAbort}}) {
        SCOPED_TRACE(c.buttons.bits());
        // `close()` acts like the window's close button; the result follows the dismiss rule: No,
        // then Cancel, then Abort.
        ModalDriver driver({[](QWidget* w) { w->close(); }});
        EXPECT_EQ(MessageDlg("close me", DialogType::Warning, c.buttons, 0), c.expected);
    }
}

TEST_F(WidgetResponderTest, MessageBoxHonoursTheDefaultButton) {
    QString defaultText;
    ModalDriver driver({[&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        box->defaultButton()->click();
    }});
    // `MB_DEFBUTTON2` makes the second button, No, the default; clicking it gives `IDNO`.
    EXPECT_EQ(MessageBox("continue?", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(defaultText, "&No");
}

TEST_F(WidgetResponderTest, InputQueryShowsThePromptAndTakesTheText) {
    QString label, initial;
    ModalDriver driver({[&](QWidget* w) {
        auto* dlg = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        label = dlg->labelText();
        initial = dlg->textValue();
        dlg->setTextValue("NewName");
        dlg->accept();
    }});
    QString value = "Old";
    // The initial text is `value`, each "\r" in the label becomes "\n", and the accepted text is
    // written back into `value`.
    EXPECT_TRUE(InputQuery("Change variable.", "from Old to: \rEnter new Variable Name:", value));
    EXPECT_EQ(value, "NewName");
    EXPECT_EQ(label, "from Old to: \nEnter new Variable Name:");
    EXPECT_EQ(initial, "Old");
}

TEST_F(WidgetResponderTest, InputBoxCancelledGivesTheDefault) {
    ModalDriver driver({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
    // A rejected input box returns the default text it was given.
    EXPECT_EQ(InputBox("New engine", "New engine name", "Engine 2"), "Engine 2");
}

TEST_F(WidgetResponderTest, ExecModalRunsTheFormAndMapsItsResult) {
    struct Case {
        std::function<void(QDialog*)> end;
        ModalResult expected;
    };
    for (const Case& c :
         {Case{[](QDialog* d) { d->accept(); }, mrOk}, Case{[](QDialog* d) { d->reject(); }, mrCancel},
          Case{[](QDialog* d) { d->done(mrYes); }, mrYes}}) {
        // A fresh form and driver for each case.
        QDialog form;
        ModalDriver driver({[&](QWidget* w) { c.end(qobject_cast<QDialog*>(w)); }});
        EXPECT_EQ(execModal(form), c.expected);
    }
}

TEST_F(WidgetResponderTest, SaveDialogUsesTheFilterAndAddsTheExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList filters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    ModalDriver driver({[&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        filters = fd->nameFilters();
        mode = fd->acceptMode();
        // The chosen name has no extension; `GetSaveFileName` is expected to add ".pdf".
        fd->selectFile(dir.filePath("export"));
        QMetaObject::invokeMethod(fd, "accept"); // protected in QFileDialog; a slot all the same
    }});
    const QString chosen = GetSaveFileName("Save PDF document", dir.path(), "Adobe PDF (.pdf)|*.pdf", "pdf");
    EXPECT_EQ(chosen, dir.filePath("export.pdf"));
    // The "label|pattern" filter becomes Qt's "label (pattern)" form.
    EXPECT_EQ(filters, QStringList{"Adobe PDF (.pdf) (*.pdf)"});
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
}

TEST_F(WidgetResponderTest, CancelledFileDialogGivesNothing) {
    ModalDriver driver({[](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
    EXPECT_EQ(GetOpenFileName("Import", QDir::tempPath(), "ZIP Files|*.ZIP"), "");
}

// A box raised while a stay-on-top window (a measurement's status window) is shown must open above it, or it
// waits unseen behind that window; without such a window boxes keep the ordinary stacking.
TEST_F(WidgetResponderTest, BoxesOpenAboveAStayOnTopWindow) {
    // Runs four prompts, with the stay-on-top window either shown or not, and records whether each
    // box carries the stay-on-top flag.
    const auto flagsOfBoxes = [](bool statusWindowShown) {
        QWidget status;
        status.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (statusWindowShown)
            status.show();
        std::vector<bool> onTop;
        const auto record = [&](QWidget* w) {
            onTop.push_back(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // `reject` works for all four prompts because each one's window is a `QDialog`.
            qobject_cast<QDialog*>(w)->reject();
        };
        // Four actions, one for each prompt, in the order the prompts run.
        ModalDriver driver({record, record, record, record});
        MessageDlg("Question", DialogType::Confirmation, Buttons::YesNo);
        QString value;
        InputQuery("Caption", "Prompt", value);
        GetOpenFileName("Import", QDir::tempPath(), "ZIP Files|*.ZIP");
        QDialog form;
        execModal(form);
        EXPECT_TRUE(driver.finished());
        return onTop;
    };
    EXPECT_EQ(flagsOfBoxes(true), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(flagsOfBoxes(false), (std::vector<bool>{false, false, false, false}));
}

TEST(ZOrderTest, OnlyAShownStayOnTopWindowCounts) {
    QWidget plain, onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    plain.show();
    // A shown window without the stay-on-top flag does not count.
    EXPECT_FALSE(stayOnTopWindowShown());
    onTop.show();
    EXPECT_TRUE(stayOnTopWindowShown());
    // The window passed in is left out, so it can ask whether any other stay-on-top window is up.
    EXPECT_FALSE(stayOnTopWindowShown(&onTop)); // the window itself does not count
    onTop.hide();
    // A hidden window does not count.
    EXPECT_FALSE(stayOnTopWindowShown());
}

} // namespace
} // namespace platform::ui
