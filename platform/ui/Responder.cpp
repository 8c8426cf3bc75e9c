/*
 * Keeps the process-wide prompt state in function-local statics: the installed responder, the help
 * handler, the unshown log, the ended flag and a left-out depth. currentResponder picks the
 * installed responder. Failing that, on the offscreen or minimal platforms it picks an unattended
 * responder that answers through defaultAnswer and logs through logUnshown. Otherwise it picks the
 * widget responder. ScopedResponder, PromptsLeftOut and Notice are guards that change this state
 * for their lifetime and undo it on destruction. endPrompts sets the ended flag and rejects open
 * modal dialogs, and the text helpers turn "\r" forms into line breaks or blanks.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Ask.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <cstdio>

namespace platform::ui {

namespace {

// Null until a ScopedResponder installs one; function-local statics are built on first call, so no
// other static's construction order matters.
Responder*& installed() {
    static Responder* responder = nullptr;
    return responder;
}

HelpHandler& installedHelp() {
    static HelpHandler handler = nullptr;
    return handler;
}

UnshownLog& installedLog() {
    static UnshownLog log;
    return log;
}

// Set by endPrompts, cleared by resumePrompts, read through promptsEnded.
bool& ended() {
    static bool value = false;
    return value;
}

// Counts live PromptsLeftOut guards, so nesting works: two nested guards give 2, and prompts stay
// left out until both are destroyed.
int& leftOutDepth() {
    static int depth = 0;
    return depth;
}

// Where nobody can answer, a box that waited for an answer would wait for ever: every prompt takes its
// default answer at once and says so.
class UnattendedResponder : public Responder {
public:
    Answer respond(const Prompt& prompt) override {
        return answerUnshown(
            prompt,
            QStringLiteral("Nobody can answer on the \"%1\" platform").arg(QGuiApplication::platformName()));
    }
    void beep() override {}
    void notice(const QString& text) override {
        if (!text.isEmpty())
            logUnshown(oneLineText(text));
    }
};

} // namespace

// Modal prompts log the form's class name and caption; other kinds log their text flattened to one
// line. Example: a message "Delete?" with default Yes logs "why: the message "Delete?" was not
// shown and took its default answer mrYes."
Answer answerUnshown(const Prompt& prompt, const QString& why) {
    const Answer answer = defaultAnswer(prompt);
    const QString what =
        prompt.kind == PromptKind::Modal
            ? QStringLiteral("the %1 \"%2\" (%3)")
                  .arg(promptKindName(prompt.kind), prompt.text, oneLineText(prompt.caption))
            : QStringLiteral("the %1 \"%2\"").arg(promptKindName(prompt.kind), oneLineText(prompt.text));
    logUnshown(QStringLiteral("%1: %2 was not shown and took its default answer %3.")
                   .arg(why, what, resultName(answer.result)));
    return answer;
}

// Only a GUI application has a platform name to compare, so a core-only application answers false
// here.
bool nobodyCanAnswer() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false; // without windows the widget responder says so itself
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Widgets may only be made in the application's own thread, so a worker thread answers false even
// while a QApplication runs.
bool canShowWindows() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Example: a Message with YesNo and no default gives dismissResult's mrNo. A default of Help is
// passed over, since Help gives mrNone and closes nothing. Every other kind gives mrCancel with an
// empty value.
Answer defaultAnswer(const Prompt& prompt) {
    if (prompt.kind != PromptKind::Message)
        return {mrCancel, {}};
    if (prompt.defaultButton && *prompt.defaultButton != Button::Help)
        return {resultOf(*prompt.defaultButton), {}};
    return {dismissResult(prompt.buttons), {}};
}

void setUnshownLog(UnshownLog log) {
    installedLog() = std::move(log);
}

// With no log installed the line goes to stderr with a fixed prefix, flushed at once so it is not
// lost if the process ends right after.
void logUnshown(const QString& line) {
    if (const UnshownLog& log = installedLog()) {
        log(line);
        return;
    }
    std::fprintf(stderr, "Ventrix: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The flag is set before any dialog is rejected, so the code returning from a rejected exec
// already sees promptsEnded() as true. Without a QApplication there are no widgets to close.
void endPrompts() {
    ended() = true;
    // A modal loop ends when its dialog is closed; what called it then goes on with the cancel answer.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

bool promptsEnded() {
    return ended();
}

PromptsLeftOut::PromptsLeftOut() {
    ++leftOutDepth();
}

PromptsLeftOut::~PromptsLeftOut() {
    --leftOutDepth();
}

bool promptsLeftOut() {
    return leftOutDepth() > 0;
}

void resumePrompts() {
    ended() = false;
}

// shown_ records whether text was sent, so the destructor clears the notice only in that case. An
// empty text, or onMainThread() being false, sends nothing either way.
Notice::Notice(const QString& text) : shown_(onMainThread() && !text.isEmpty()) {
    if (shown_)
        currentResponder().notice(text);
}

Notice::~Notice() {
    if (shown_)
        currentResponder().notice(QString());
}

QString promptKindName(PromptKind k) {
    switch (k) {
    case PromptKind::Message:
        return QStringLiteral("message");
    case PromptKind::Input:
        return QStringLiteral("input box");
    case PromptKind::OpenFile:
        return QStringLiteral("open dialog");
    case PromptKind::SaveFile:
        return QStringLiteral("save dialog");
    case PromptKind::Folder:
        return QStringLiteral("folder dialog");
    case PromptKind::Modal:
        return QStringLiteral("modal form");
    }
    return QStringLiteral("prompt");
}

// Both fallbacks live for the whole process; the platform check runs on every call, since nothing
// installed means the choice is made anew.
Responder& currentResponder() {
    static WidgetResponder widgets;
    static UnattendedResponder unattended;
    if (Responder* r = installed())
        return *r;
    return nobodyCanAnswer() ? static_cast<Responder&>(unattended) : widgets;
}

// previous_ keeps whatever was installed before, null included. Guards must be destroyed in
// reverse order, since each restores only the pointer it saved.
ScopedResponder::ScopedResponder(Responder& responder) : previous_(installed()) {
    installed() = &responder;
}
ScopedResponder::ScopedResponder(std::nullptr_t) : previous_(installed()) {
    installed() = nullptr;
}
ScopedResponder::~ScopedResponder() {
    installed() = previous_;
}

// "\r\n" is replaced first so it yields one break, not two: "a\r\nb" and "a\rb" both become
// "a\nb".
QString displayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString oneLineText(const QString& text) {
    return displayText(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void setHelpHandler(HelpHandler handler) {
    installedHelp() = handler;
}
HelpHandler helpHandler() {
    return installedHelp();
}

// F1 returns true even with no handler installed, so the key is consumed either way.
bool helpOnF1(const QKeyEvent& event, int helpContext) {
    if (event.key() != Qt::Key_F1)
        return false;
    if (const HelpHandler help = installedHelp())
        help(helpContext);
    return true;
}

} // namespace platform::ui
