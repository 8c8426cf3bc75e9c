#pragma once
// The program's test seam: when VENTRIX_QVN_SCRIPT names a JSON file, QVN runs it instead of waiting for a
// user. The file lists main-window actions to trigger and the answers to the prompts they raise, in order:
//
//   {"actions": ["ACT_MeasureEngine"],
//    "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer":
//    "ok"},
//                {"kind": "message", "contains": "Measurement is aborted", "answer": "ok"},
//                {"kind": "input", "contains": "Password", "value": "secret", "answer": "ok"}]}
//
// "kind" is message, input, open, save, folder or modal; "contains" is looked for in the prompt's text,
// caption and (forms) object name; "answer" is the button or result (ok, cancel, yes, no, abort, retry,
// ignore, all, close; default ok); "click" names buttons of a form to click first; "value" is the text of
// an input or file prompt. After the last action the program ends: exit code 0 when every prompt came as
// scripted, else 3 with the reasons on stderr (an unexpected prompt is answered as closing it would be).
// Unset, the seam does nothing.

#include "platform/ui/Responder.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class QMainWindow;

namespace qvnw {

inline constexpr char kScriptVariable[] = "VENTRIX_QVN_SCRIPT";
inline constexpr int kScriptFailedExitCode = 3;

class ScriptedRun : public platform::ui::Responder {
public:
    // Reads the file the variable names; inactive when it is unset or empty. A file that cannot be read or
    // is not a script raises std::runtime_error saying why.
    static std::unique_ptr<ScriptedRun> fromEnvironment();

    // Installs itself as the responder, triggers every action of the window in order, then ends the
    // application with the script's exit code.
    void run(QMainWindow& window);

    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override;
    void beep() override {}

    // The failures so far, one line each.
    const QStringList& failures() const { return failures_; }

private:
    struct Step {
        platform::ui::PromptKind kind;
        QString contains;
        platform::ui::ModalResult answer;
        QString value;
        QStringList click;
    };
    ScriptedRun(QStringList actions, std::deque<Step> steps);

    QStringList actions_;
    std::deque<Step> steps_;
    QStringList failures_;
};

} // namespace qvnw
