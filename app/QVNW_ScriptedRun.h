#pragma once
// The program's test seam: when VENTRIX_QVN_SCRIPT names a JSON file, QVN runs it instead of waiting for a
// user. The file lists main-window actions to trigger and the answers to the prompts they raise, in order:
//
//   {"actions": ["ACT_MeasureEngine"],
//    "prompts": [{"kind": "modal", "contains": "FRM_MeasureSelect", "click": ["RB_WithFuel"], "answer":
//    "ok"},
//                {"kind": "message", "contains": "Measurement is aborted", "answer": "ok"},
//                {"kind": "input", "contains": "Password", "value": "secret", "answer": "ok"},
//                {"kind": "window", "contains": "FRM_Datalogger", "after": "Transferring", "click":
//                ["BTN_Abort"]}]}
//
// An action is the object name of a main-window action, or of a button of the main window or its tool window
// ("BTN_PDF"), which is clicked, or {"keys": "Shift+Alt+F9"}: that key chord pressed and released in the main
// window, as a user's keyboard would.
//
// "kind" is message, input, open, save, folder, modal or window; "contains" is looked for in the prompt's
// text, caption and (forms) object name; "answer" is the button or result (ok, cancel, yes, no, abort, retry,
// ignore, all, close; default ok); "click" names buttons of a form to click first (a disabled one fails the
// script, as no user could click it), after "fill" ({"Edit_Password": "text"}) has typed into the form's text
// boxes and "select" has made the page whose tab shows that text, else the row whose first column shows it,
// the current one in the form's list or grid (or, when none has it, chosen the item of that text in a combo
// box of the form); "value" is the text of an input or file prompt. A "window" step acts on a non-modal
// window while an action runs: once a visible top-level window whose object name or caption holds "contains"
// shows the text "after" once more than it did when the step's turn came (in its text boxes, labels or status
// bar; without "after" the window showing is enough) and then "delayMs" (on the time scale; optional) has
// passed, its buttons "click" (none: the step only waits) are clicked in order, and with "close": true the
// window is closed as its title bar's close button would; the prompts a click or the close raises are the
// steps that follow. The prompts of the start, before the first action, are answered from the same list.
// After the last action the program ends: exit code 0 when every prompt came as scripted, else 3 with the
// reasons on stderr (an unexpected prompt is answered as closing it would be). Unset, the seam does nothing.

#include "platform/ui/Responder.h"

#include <QJsonArray>
#include <QKeyCombination>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

class QMainWindow;
class QTimer;
class QWidget;

namespace qvnw {

inline constexpr char kScriptVariable[] = "VENTRIX_QVN_SCRIPT";
inline constexpr int kScriptFailedExitCode = 3;

// The second seam: VENTRIX_TIME_SCALE, a number in (0, 1000], shrinks (below 1) every pause, wait, time-out
// and timer of the program, as a device simulator at the same scale expects. Unset or empty: 1.
inline constexpr char kTimeScaleVariable[] = "VENTRIX_TIME_SCALE";
// Applies the variable to platform::time; a value that is not such a number raises std::runtime_error
// saying what to give instead.
void applyTimeScaleFromEnvironment();

class ScriptedRun : public platform::ui::Responder {
public:
    // Reads the file the variable names; inactive when it is unset or empty. A file that cannot be read or
    // is not a script raises std::runtime_error saying why.
    static std::unique_ptr<ScriptedRun> fromEnvironment();
    ~ScriptedRun() override;

    // Installs itself as the responder, triggers every action of the window in order, then ends the
    // application with the script's exit code.
    void run(QMainWindow& window);

    platform::ui::Answer respond(const platform::ui::Prompt& prompt) override;
    void beep() override {}

    // The failures so far, one line each.
    const QStringList& failures() const { return failures_; }

private:
    struct Action {
        QString name;                        // an action's object name, or
        std::optional<QKeyCombination> keys; // a key chord
    };
    struct Step {
        platform::ui::PromptKind kind = platform::ui::PromptKind::Message;
        QString contains;
        platform::ui::ModalResult answer = platform::ui::mrOk;
        QString value;
        QList<std::pair<QString, QString>> fill; // text box by object name, its text
        QStringList click;
        QString select;
        bool window = false;
        QString after;
        int delayMs = 0;
        bool close = false;
    };
    ScriptedRun(QList<Action> actions, std::deque<Step> steps);
    static Action actionOf(const QString& path, const QJsonValue& value);

    static void pressKeys(QMainWindow& window, QKeyCombination keys);
    // Fills, selects and clicks what the step names; false (and a failure) when the form lacks one of them.
    bool actOnForm(const Step& step, const platform::ui::Prompt& prompt);

    // Acts on the front step when it is a window step whose window is ready.
    void pollWindowStep();
    QWidget* findWindow(const Step& step) const;

    QList<Action> actions_;
    std::deque<Step> steps_;
    QStringList failures_;
    std::unique_ptr<QTimer> windowPoll_;
    // The front window step: started, how often its text was shown then, and since when it is met.
    bool stepStarted_ = false;
    int shownAtStart_ = 0;
    std::optional<qint64> metAtMs_;
    bool polling_ = false;
};

} // namespace qvnw
