// Prompts where nobody can answer them (the offscreen platform with no responder installed), prompts after
// the program was told to end, and notices: none of them waits, each says what it answered.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Responder.h"
#include "tests/support/ScriptedResponder.h"

#include "tests/support/QtPrinters.h"
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Collects what the unshown-prompt log receives for the test's lifetime.
class LogCapture {
public:
    LogCapture() {
        // The hook lives as long as the object; the destructor installs an empty hook, so lines
        // from one case never reach the next.
        setUnshownLog([this](const QString& line) { lines << line; });
    }
    ~LogCapture() { setUnshownLog({}); }
    QStringList lines;
};

TEST(Unattended, TheOffscreenPlatformHasNobodyToAnswer) {
    // These tests expect the offscreen Qt platform, where no one sees a window.
    EXPECT_TRUE(nobodyCanAnswer());
}

TEST(Unattended, WindowsCanBeMadeOnlyOnTheApplicationsThread) {
    // Offscreen, nobody sees a window, yet one can be made: the two questions differ.
    EXPECT_TRUE(canShowWindows());
    bool onWorker = true;
    // `onWorker` starts as true, so a false value proves the worker really wrote it.
    std::thread worker([&onWorker] { onWorker = canShowWindows(); });
    worker.join();
    EXPECT_FALSE(onWorker);
}

TEST(Unattended, EveryPromptTakesItsDefaultAnswerAtOnceAndIsLogged) {
    struct Case {
        const char* name;
        // `ask` runs one prompt and returns its answer as an int, so every kind of prompt fits in
        // one table.
        std::function<int()> ask;
        int expected;
        QString logged; // the start of the log line's "what"
    };
    QString value = "Old";
    // The expected defaults are Yes for the confirmation, No for `MB_DEFBUTTON2` (the second
    // button), OK beside Help, false for the input, `mrCancel` for the form, and an empty name
    // from the open dialog (`isEmpty` gives 1).
    const Case cases[] = {
        {"confirmation",
         [] {
             // In the log each "\r" becomes a space, so "\r\r" shows as the two spaces in the
             // expected text.
             return int(MessageDlg("TDC offsets have changed\r\rSave changes ?", DialogType::Confirmation,
                                   Buttons::YesNoCancel));
         },
         mrYes, "the message \"TDC offsets have changed  Save changes ?\""},
        {"second default button", [] { return MessageBox("continue?", "Caption", MB_YESNO | MB_DEFBUTTON2); },
         IDNO, "the message \"continue?\""},
        {"help beside OK",
         [] {
             return int(MessageDlg("Read the manual", DialogType::Information, Buttons::OK.withHelp(), 7));
         },
         mrOk, "the message \"Read the manual\""},
        {"input", [&value] { return int(InputQuery("Rename", "New name:", value)); }, 0,
         "the input box \"New name:\""},
        {"modal form",
         [] {
             // The log names a form by its class name, then its window title in brackets.
             QDialog form;
             form.setWindowTitle("Engine setup");
             return int(execModal(form));
         },
         mrCancel, "the modal form \"QDialog\" (Engine setup)"},
        {"open dialog", [] { return int(GetOpenFileName("Import", "/tmp", "ZIP Files|*.ZIP").isEmpty()); }, 1,
         "the open dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the check for exactly one line counts only this
        // prompt.
        LogCapture log;
        // Clears the responder for this scope, so the prompt has nobody to ask and has to fall
        // back to its default answer.
        ScopedResponder none(nullptr);
        EXPECT_EQ(c.ask(), c.expected);
        // No modal widget is left up, which shows the prompt returned without leaving a window
        // open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_TRUE(log.lines[0].startsWith("Nobody can answer on the \"offscreen\" platform: " + c.logged))
            << log.lines[0].toStdString();
        EXPECT_TRUE(log.lines[0].contains("took its default answer")) << log.lines[0].toStdString();
    }
    // `value` is captured by reference, and the unanswered input left it unchanged.
    EXPECT_EQ(value, "Old") << "an input nobody answered changes nothing";
}

TEST(Unattended, AnInstalledResponderStillAnswers) {
    ventrix::test::ScriptedResponder script;
    script.expectMessage("Save changes", mrNo);
    LogCapture log;
    EXPECT_EQ(MessageDlg("Save changes ?", DialogType::Confirmation, Buttons::YesNo), mrNo);
    EXPECT_TRUE(log.lines.isEmpty());
}

// Acts once a modal window is up.
class WhenModal {
public:
    // Polls every 10 ms; the action fires once, on the first tick that finds a visible modal
    // widget. The timer only ticks while an event loop runs, and the prompt under test supplies
    // that loop.
    explicit WhenModal(std::function<void(QWidget*)> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible() && action_) {
                // The action is moved out and cleared before it runs, because a moved-from
                // `std::function` has an unspecified state, and because a nested tick during the
                // action must not fire it again.
                auto action = std::move(action_);
                action_ = nullptr;
                action(w);
            }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
    std::function<void(QWidget*)> action_;
};

class EndedPrompts : public ::testing::Test {
protected:
    // Ending prompts is process-wide state, so `TearDown` resumes them; otherwise a failing test
    // would leave later tests with prompts ended.
    void TearDown() override { resumePrompts(); }
    WidgetResponder widgets; // someone could answer: the boxes are real
    // Declared after `widgets`, so the responder exists before it is installed and is uninstalled
    // before it is destroyed.
    ScopedResponder use{widgets};
    LogCapture log;
};

TEST_F(EndedPrompts, AnOpenBoxClosesWithItsCancelAnswer) {
    struct Case {
        std::function<int()> ask;
        int expected;
    };
    const Case cases[] = {
        {[] { return int(MessageDlg("Save changes ?", DialogType::Confirmation, Buttons::YesNoCancel)); },
         mrCancel},
        {[] { return int(MessageDlg("Delete ?", DialogType::Confirmation, Buttons::YesNo.withHelp())); },
         mrNo},
        {[] {
             QString value = "x";
             return int(InputQuery("Rename", "New name:", value));
         },
         0},
        {[] {
             QDialog form;
             return int(execModal(form));
         },
         mrCancel},
    };
    for (const Case& c : cases) {
        // Each case starts with prompts allowed again, because the previous case ended them.
        resumePrompts();
        bool ended = false;
        // Prompts are ended from inside the open box, which must then close with its cancel-like
        // answer: Cancel, No when there is no Cancel, false for the input, and `mrCancel` for the
        // form.
        WhenModal end([&ended](QWidget*) {
            endPrompts();
            ended = true;
        });
        EXPECT_EQ(c.ask(), c.expected);
        // `ended` proves the box was really shown, not answered without being seen.
        EXPECT_TRUE(ended) << "the box was never shown";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(EndedPrompts, LaterPromptsAreNotShownAndAreLogged) {
    // Once prompts are ended, a prompt is not shown: it returns its default at once and logs one
    // line that names the answer.
    endPrompts();
    EXPECT_TRUE(promptsEnded());
    EXPECT_EQ(MessageDlg("Could not find the directory\r   /data/\rCreating new, empty directory",
                         DialogType::Error, Buttons::OK),
              mrOk);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(log.lines.size(), 1);
    // Each "\r" becomes one space, and the three spaces after the first break remain, so four
    // spaces come before "/data/".
    EXPECT_EQ(log.lines[0],
              "The program is ending: the message \"Could not find the directory    /data/ Creating "
              "new, empty directory\" was not shown and took its default answer mrOk.");
    resumePrompts();
    EXPECT_FALSE(promptsEnded());
}

// A box the program leaves out takes its default answer at once, reaches no responder and no log, also
// while the program ends; when the last scope goes, prompts go where they went before.
TEST(PromptsLeftOut, TakeTheirDefaultAnswerUnshownAndUnlogged) {
    LogCapture log;
    ventrix::test::ScriptedResponder script;
    {
        // The inner scope ends first, yet prompts stay left out while the outer scope lives; only
        // the last scope to go restores them.
        const PromptsLeftOut outer;
        { const PromptsLeftOut inner; }
        EXPECT_TRUE(promptsLeftOut());
        EXPECT_EQ(MessageDlg("Unable to measure cylinder.", DialogType::Error, Buttons::OK), mrOk);
        // A left-out box with no Cancel takes Yes, whereas the same box closed after prompts end
        // gives `mrNo`.
        EXPECT_EQ(MessageDlg("Delete ?", DialogType::Confirmation, Buttons::YesNo.withHelp()), mrYes);
        QDialog form;
        EXPECT_EQ(execModal(form), mrCancel);
        // Prompts are left out and ended at once: the box is still not logged.
        endPrompts();
        EXPECT_EQ(MessageDlg("Unable to measure cylinder.", DialogType::Error, Buttons::OK), mrOk);
        resumePrompts();
    }
    EXPECT_FALSE(promptsLeftOut());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(script.prompts().empty());
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    // After both scopes are gone, prompts reach the scripted responder again; `verifyAllUsed`
    // fails if the expected message never arrived.
    script.expectMessage("Measurement has been aborted");
    ShowMessage("Measurement has been aborted.");
    script.verifyAllUsed();
}

TEST(Notice, ScriptedResponderRecordsIt) {
    ventrix::test::ScriptedResponder script;
    {
        const Notice notice("General.DB is in use by another program.");
        // The notice reaches the responder as soon as it is constructed.
        EXPECT_EQ(script.notices(), QStringList{"General.DB is in use by another program."});
    }
    EXPECT_EQ(script.notices().size(), 1) << "taking it away is no new notice";
}

TEST(Notice, WhereNobodyCanSeeItItIsLogged) {
    LogCapture log;
    ScopedResponder none(nullptr);
    { const Notice notice("General.DB is in use\rby another program."); }
    // With no responder, the notice is logged once, with "\r" shown as a space.
    EXPECT_EQ(log.lines, QStringList{"General.DB is in use by another program."});
}

TEST(Notice, TheWidgetResponderShowsItWhileItLives) {
    WidgetResponder widgets;
    ScopedResponder use(widgets);
    // Returns the text of the visible top-level label that the widget responder shows, or an empty
    // string if there is none.
    auto shownNotice = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible())
                return label->text();
        return QString();
    };
    {
        const Notice notice("General.DB is in use\rby another program.");
        // In the shown label each "\r" becomes "\n".
        EXPECT_EQ(shownNotice(), "General.DB is in use\nby another program.");
    }
    // Pending events run before the check, so a removal that was queued when the notice was
    // destroyed counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNotice(), QString());
}

} // namespace
} // namespace platform::ui
