#pragma once
// Answers the system's prompts from a script, in order, and fails the running test on any prompt it was not
// told to expect (answering it the way closing the box would, so the code under test returns).

#include "platform/ui/Responder.h"
#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace ventrix::test {

class ScriptedResponder : public platform::ui::Responder {
public:
    using Handler = std::function<platform::ui::Answer(const platform::ui::Prompt&)>;
    // Fills the form's controls as a user would and returns its result; mrNone takes the form's own result
    // (after, say, clicking its OK button).
    using FormHandler = std::function<platform::ui::ModalResult(QDialog&)>;

    // Installs itself; the previous responder comes back on destruction.
    ScriptedResponder();
    // Fails the test for every scripted step left unused.
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    // "contains" is looked for in the prompt's text and caption (for forms also the object name); empty
    // matches any prompt of the kind.
    //
    // A message box (ShowMessage, MessageDlg, MessageBox); the answer must be one of its buttons.
    ScriptedResponder& expectMessage(const QString& contains,
                                     platform::ui::ModalResult answer = platform::ui::mrOk);
    // An input box, answered with OK and text, or cancelled when text is nullopt.
    ScriptedResponder& expectInput(const QString& contains, std::optional<QString> text);
    // An open, save or folder dialog; an empty path cancels it.
    ScriptedResponder& expectFile(platform::ui::PromptKind kind, const QString& contains,
                                  const QString& path);
    // One of our forms through execModal; the form is shown while the handler runs.
    ScriptedResponder& expectModal(const QString& contains, FormHandler handler);
    // Any prompt of the kind, answered by the handler.
    ScriptedResponder& expect(platform::ui::PromptKind kind, const QString& contains, Handler handler);

    // Every prompt seen, expected or not, in order (form pointers cleared: the forms may be gone).
    const std::vector<platform::ui::Prompt>& prompts() const { return prompts_; }
    QStringList texts() const;
    int beeps() const { return beeps_; }
    // Every notice shown (Notice), in order.
    const QStringList& notices() const { return notices_; }
    int pendingSteps() const { return int(steps_.size()); }
    // Fails the test for every step still unused and drops them.
    void verifyAllUsed();

    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override;
    void beep() override { ++beeps_; }
    void notice(const QString& text) override {
        if (!text.isEmpty())
            notices_ << text;
    }

private:
    struct Step {
        platform::ui::PromptKind kind;
        QString contains;
        Handler handler;
    };
    static bool matches(const Step& step, const platform::ui::Prompt& prompt);
    static QString describe(const platform::ui::Prompt& prompt);
    static QString describe(const Step& step);

    std::deque<Step> steps_;
    std::vector<platform::ui::Prompt> prompts_;
    int beeps_ = 0;
    QStringList notices_;
    platform::ui::ScopedResponder installed_;
};

} // namespace ventrix::test
