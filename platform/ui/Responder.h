#pragma once
// The dialog seam: every prompt the system shows reaches the installed Responder, which shows it (the
// widget responder) or answers it from a script (tests). Only the main thread may prompt.

#include "platform/rtl/Exception.h"
#include "platform/ui/Types.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

class QDialog;
class QKeyEvent;

namespace platform::ui {

class UiError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

enum class PromptKind {
    Message,  // ShowMessage, MessageDlg, MessageBox
    Input,    // InputQuery, InputBox
    OpenFile, // open dialogs
    SaveFile, // save dialogs
    Folder,   // folder dialogs
    Modal,    // execModal: one of our own forms
};

QString promptKindName(PromptKind k);

// One prompt. Texts are as the caller gave them ("\r" kept); the widget responder shows "\r" as a line break.
struct Prompt {
    PromptKind kind = PromptKind::Message;
    QString caption;
    QString text; // message, input prompt; for a form its class name without namespaces
    DialogType type = DialogType::Custom;
    Buttons buttons = Buttons::OK;
    std::optional<Button> defaultButton;
    int helpContext = 0;
    QString value;             // input default, initial file name; a form's object name
    QString filter;            // file dialogs: Qt filter ("ZIP Files (*.ZIP);;All Files (*.*)")
    QString initialDir;        // file and folder dialogs
    QDialog* dialog = nullptr; // Modal only; valid during the call
};

struct Answer {
    ModalResult result = mrCancel; // a message's button; mrOk/mrCancel for inputs and file dialogs
    QString value;                 // the entered text, the chosen file or folder
};

class Responder {
public:
    virtual ~Responder() = default;
    virtual Answer respond(const Prompt& prompt) = 0;
    virtual void beep() = 0;
    // A status text shown while a wait runs, with nothing to answer (see Notice); an empty text takes it
    // away. Responders that have nowhere to show it ignore it.
    virtual void notice(const QString& text) { Q_UNUSED(text); }
};

// The responder prompts go to now: the last one installed; else, where nobody can answer (the offscreen
// and minimal platforms), one that takes every prompt's default answer at once and logs it; else the
// widget responder.
Responder& currentResponder();

// True when the program runs on a platform without a screen anyone looks at (offscreen, minimal).
bool nobodyCanAnswer();

// True where a window can be made: a widget application runs and this is its thread (whether anyone sees
// it is nobodyCanAnswer's question).
bool canShowWindows();

// What a prompt gives when nobody answers it: a message its default button (else what closing it gives),
// every other prompt Cancel.
Answer defaultAnswer(const Prompt& prompt);

// Where a prompt that was answered without being shown, and a notice nobody could see, are reported: the
// program installs its error log; none installed: stderr.
using UnshownLog = std::function<void(const QString& line)>;
void setUnshownLog(UnshownLog log);
// Reports one line there.
void logUnshown(const QString& line);

// The program is ending (a termination signal): every modal dialog that is open is closed as if cancelled,
// and every later prompt takes its default answer at once, without being shown, and is logged. Main
// thread only.
void endPrompts();
bool promptsEnded();
// Prompts are shown again (tests).
void resumePrompts();

// For its lifetime every prompt takes its default answer at once, without being shown and without a line in
// the unshown log: for a box the program chose to leave out (it would tell the user what the user has just
// done, or is told once elsewhere) while the row behind it is still written. Nestable; main thread only.
class PromptsLeftOut {
public:
    PromptsLeftOut();
    ~PromptsLeftOut();
    PromptsLeftOut(const PromptsLeftOut&) = delete;
    PromptsLeftOut& operator=(const PromptsLeftOut&) = delete;
};
bool promptsLeftOut();

// A status text in a small window for the object's lifetime, for a wait the user should know about
// ("General.DB is in use by another program ..."); where nobody can see windows it is logged instead.
// Main thread only; elsewhere it does nothing.
class Notice {
public:
    explicit Notice(const QString& text);
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

private:
    bool shown_;
};

// Installs a responder for its lifetime (nestable); the previous one comes back on destruction.
class ScopedResponder {
public:
    explicit ScopedResponder(Responder& responder);
    // Installs none: prompts go where they go when nothing is installed (tests of just that).
    explicit ScopedResponder(std::nullptr_t);
    ~ScopedResponder();
    ScopedResponder(const ScopedResponder&) = delete;
    ScopedResponder& operator=(const ScopedResponder&) = delete;

private:
    Responder* previous_;
};

// The real thing: Qt widgets on the screen.
class WidgetResponder : public Responder {
public:
    Answer respond(const Prompt& prompt) override;
    void beep() override;
    void notice(const QString& text) override;
};

// The text as shown: "\r\n" and "\r" become line breaks. Also for text written to a terminal, where a lone
// "\r" would send the cursor back over what was written.
QString displayText(const QString& text);
// The text on one line: every line break becomes a blank (log lines).
QString oneLineText(const QString& text);

// Help buttons call this with the box's help context; the help layer installs it. None: Help does nothing.
using HelpHandler = void (*)(int helpContext);
void setHelpHandler(HelpHandler handler);
HelpHandler helpHandler();
// A form's F1: opens the form's help topic (nothing when no handler is installed) and tells whether the
// key was F1, so the form passes every other key on.
bool helpOnF1(const QKeyEvent& event, int helpContext);

} // namespace platform::ui
