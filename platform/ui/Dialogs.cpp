/*
 * Builds a Prompt for each message box, input box and modal form, sends it through ask(), and
 * turns the answer back into what each call style returns: a ModalResult, an ID code or an edited
 * string. MessageBox decodes its flags as bit fields, taking the button set from the low four
 * bits, the icon from the next four and the default-button index from the four after that. Beep,
 * ProcessMessages and WaitCursor follow the same main-thread rule that ask enforces. WaitCursor
 * keeps a nesting count and a flag, so only the outermost instance sets and restores the override
 * cursor.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ask.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>

namespace platform::ui {

namespace {

QString applicationTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to a fixed title.
    return title.isEmpty() ? QStringLiteral("Ventrix") : title;
}

// The first button of the set in box order: the one Enter presses unless the caller says otherwise.
std::optional<Button> firstButton(Buttons buttons) {
    // OK, then Yes, wins whenever present. Otherwise the first button in AllButtons order other
    // than Help is chosen, and a set holding only Help gets no default.
    for (Button b : {Button::OK, Button::Yes})
        if (buttons.contains(b))
            return b;
    for (Button b : AllButtons)
        if (buttons.contains(b) && b != Button::Help)
            return b;
    return std::nullopt;
}

Prompt messagePrompt(const QString& text, const QString& caption, DialogType type, Buttons buttons) {
    Prompt p;
    p.kind = PromptKind::Message;
    p.caption = caption;
    p.text = text;
    p.type = type;
    // An empty set becomes OK, so every message prompt has at least one button.
    p.buttons = buttons.isEmpty() ? Buttons::OK : buttons;
    p.defaultButton = firstButton(p.buttons);
    return p;
}

struct BoxButtons {
    Buttons set;
    // Positions match the default-button index taken from the flags, and count bounds that index.
    Button order[3]; // left to right, for MB_DEFBUTTONn
    int count;
};

BoxButtons boxButtons(unsigned flags) {
    // Only the low four bits select the button set; any value not listed throws.
    switch (flags & 0xFu) {
    case MB_OK:
        return {Buttons::OK, {Button::OK}, 1};
    case MB_OKCANCEL:
        return {Buttons::OKCancel, {Button::OK, Button::Cancel}, 2};
    case MB_ABORTRETRYIGNORE:
        return {Buttons::AbortRetryIgnore, {Button::Abort, Button::Retry, Button::Ignore}, 3};
    case MB_YESNOCANCEL:
        return {Buttons::YesNoCancel, {Button::Yes, Button::No, Button::Cancel}, 3};
    case MB_YESNO:
        return {Buttons::YesNo, {Button::Yes, Button::No}, 2};
    case MB_RETRYCANCEL:
        return {Button::Retry | Button::Cancel, {Button::Retry, Button::Cancel}, 2};
    }
    throw UiError(
        QStringLiteral("MessageBox was given the unknown button flags 0x%1; use MB_OK, MB_OKCANCEL, "
                       "MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO or MB_RETRYCANCEL.")
            .arg(flags & 0xFu, 0, 16));
}

// The icon field; no icon, or any unlisted value, gives Custom.
DialogType boxType(unsigned flags) {
    switch (flags & 0xF0u) {
    case MB_ICONERROR:
        return DialogType::Error;
    case MB_ICONQUESTION:
        return DialogType::Confirmation;
    case MB_ICONWARNING:
        return DialogType::Warning;
    case MB_ICONINFORMATION:
        return DialogType::Information;
    }
    return DialogType::Custom;
}

int boxResult(ModalResult r) {
    switch (r) {
    case mrOk:
        return IDOK;
    case mrAbort:
        return IDABORT;
    case mrRetry:
        return IDRETRY;
    case mrIgnore:
        return IDIGNORE;
    case mrYes:
        return IDYES;
    case mrNo:
        return IDNO;
    // Any result not listed, cancel included, is reported as IDCANCEL.
    default:
        return IDCANCEL;
    }
}

} // namespace

void ShowMessage(const QString& text) {
    ask(messagePrompt(text, applicationTitle(), DialogType::Custom, Buttons::OK));
}

ModalResult MessageDlg(const QString& text, DialogType type, Buttons buttons, int helpContext) {
    const QString caption = type == DialogType::Custom ? applicationTitle() : dialogTypeName(type);
    Prompt p = messagePrompt(text, caption, type, buttons);
    p.helpContext = helpContext;
    return ask(p).result;
}

int MessageBox(const QString& text, const QString& caption, unsigned flags) {
    const BoxButtons b = boxButtons(flags);
    // An empty caption becomes "Error", and the MB_HELP bit adds Help to the chosen set.
    Prompt p = messagePrompt(text, caption.isEmpty() ? QStringLiteral("Error") : caption, boxType(flags),
                             (flags & MB_HELP) ? b.set.withHelp() : b.set);
    // Bits 8 to 11 hold the default index. Yes/No/Cancel with 0x100 gives index 1, which is No. An
    // index beyond the set, such as 2 with only two buttons, falls back to the first button.
    const int defaultIndex = int((flags & 0xF00u) >> 8);
    p.defaultButton = b.order[defaultIndex < b.count ? defaultIndex : 0];
    return boxResult(ask(p).result);
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    Prompt p;
    p.kind = PromptKind::Input;
    p.caption = caption;
    p.text = prompt;
    p.value = value;
    p.buttons = Buttons::OKCancel;
    const Answer a = ask(p);
    // Any answer other than OK leaves value exactly as the caller passed it.
    if (a.result != mrOk)
        return false;
    value = a.value;
    return true;
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    // On cancel InputQuery leaves value untouched, and defaultValue is returned explicitly.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

ModalResult execModal(QDialog& dialog) {
    Prompt p;
    p.kind = PromptKind::Modal;
    p.caption = dialog.windowTitle();
    // A form is named by its class alone: scripts name the form, not the namespace that holds it.
    const QString className = QString::fromLatin1(dialog.metaObject()->className());
    // For "ns::MyForm" the text is "MyForm". Without a colon, lastIndexOf gives -1 and mid(0)
    // keeps the whole name.
    p.text = className.mid(className.lastIndexOf(u':') + 1);
    p.value = dialog.objectName();
    p.buttons = Buttons::OKCancel;
    // The responder receives the form itself, so it can show it or drive it from a script.
    p.dialog = &dialog;
    return ask(p).result;
}

void Beep() {
    if (onMainThread()) {
        currentResponder().beep();
        return;
    }
    // Work on another thread (a device conversation) beeps through the main thread's events.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { currentResponder().beep(); }, Qt::QueuedConnection);
}

void ProcessMessages() {
    if (QCoreApplication::instance() && onMainThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// These counters are touched only by WaitCursors made on the main thread, because active_ is false
// everywhere else.
int& waitDepth() {
    static int depth = 0;
    return depth;
}
bool& cursorSet() {
    static bool set = false;
    return set;
}
} // namespace

// The cursor belongs to the main thread; elsewhere a WaitCursor does nothing.
WaitCursor::WaitCursor() : active_(onMainThread()) {
    // Only the first active instance, and only in a GUI application, sets the override cursor.
    // cursorSet records this so that the destructor restores only a cursor that was actually set.
    if (active_ && waitDepth()++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet() = true;
    }
}

WaitCursor::~WaitCursor() {
    // The matching decrement; the last active instance restores the cursor, but only if one was
    // set.
    if (active_ && --waitDepth() == 0 && cursorSet()) {
        QGuiApplication::restoreOverrideCursor();
        cursorSet() = false;
    }
}

int WaitCursor::depth() {
    return waitDepth();
}

} // namespace platform::ui
