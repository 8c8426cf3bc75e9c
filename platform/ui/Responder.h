#pragma once
// The dialog seam: every prompt the system shows reaches the installed Responder, which shows it (the
// widget responder) or answers it from a script (tests). Only the main thread may prompt.

#include "platform/rtl/Exception.h"
#include "platform/ui/Types.h"

#include <QString>

class QKeyEvent;
#include <optional>

class QDialog;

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
    QString text; // message, input prompt; for a form its class name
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
};

// The responder prompts go to now: the last one installed, else the widget responder.
Responder& currentResponder();

// Installs a responder for its lifetime (nestable); the previous one comes back on destruction.
class ScopedResponder {
public:
    explicit ScopedResponder(Responder& responder);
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
};

// The text as shown: "\r\n" and "\r" become line breaks. Also for text written to a terminal, where a lone
// "\r" would send the cursor back over what was written.
QString displayText(const QString& text);

// Help buttons call this with the box's help context; the help layer installs it. None: Help does nothing.
using HelpHandler = void (*)(int helpContext);
void setHelpHandler(HelpHandler handler);
HelpHandler helpHandler();
// A form's F1: opens the form's help topic (nothing when no handler is installed) and tells whether the
// key was F1, so the form passes every other key on.
bool helpOnF1(const QKeyEvent& event, int helpContext);

} // namespace platform::ui
