/*
 * Implements a test responder that keeps a queue of scripted steps. Each step holds a prompt kind,
 * a text to look for and a handler that builds the answer. The expect methods add steps to the
 * back and return the responder for chaining. respond records every prompt, then takes the front
 * step only when it matches, so steps are used strictly in the order they were added. A mismatch
 * or an empty queue adds a test failure and returns the dismissal answer instead, and the
 * destructor reports every step still queued.
 */
#include "tests/support/ScriptedResponder.h"

#include <QDialog>
#include <gtest/gtest.h>

using platform::ui::Answer;
using platform::ui::ModalResult;
using platform::ui::Prompt;
using platform::ui::PromptKind;

namespace ventrix::test {

using namespace platform::ui;

namespace {

// Test output shows the system's "\r" line breaks as "\\r" so one failure stays on one line.
QString printable(QString s) {
    return s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

// Message boxes get whatever dismissResult picks from their buttons; every other kind gets
// mrCancel with an empty value, so the code under test takes its cancel path.
Answer dismissed(const Prompt& p) {
    return {p.kind == PromptKind::Message ? dismissResult(p.buttons) : mrCancel, {}};
}

} // namespace

// installed_ is built from *this, so this object answers prompts for its lifetime; as the last
// member it is destroyed first among members, after the destructor body has run verifyAllUsed.
ScriptedResponder::ScriptedResponder() : installed_(*this) {}

ScriptedResponder::~ScriptedResponder() {
    verifyAllUsed();
}

// Steps are taken from the front by respond, so the order of expect calls is the order in which
// prompts must arrive.
ScriptedResponder& ScriptedResponder::expect(PromptKind kind, const QString& contains, Handler handler) {
    steps_.push_back({kind, contains, std::move(handler)});
    return *this;
}

ScriptedResponder& ScriptedResponder::expectMessage(const QString& contains, ModalResult answer) {
    // The answer is checked only when the prompt arrives: a result with no matching button, or a
    // button the box does not offer, fails the test and dismisses the box instead.
    return expect(PromptKind::Message, contains, [answer](const Prompt& p) -> Answer {
        Button b;
        if (!buttonOf(answer, b) || !p.buttons.contains(b)) {
            ADD_FAILURE() << "The script answers " << resultName(answer).toStdString()
                          << ", which is not a button of " << describe(p).toStdString();
            return dismissed(p);
        }
        return {answer, {}};
    });
}

ScriptedResponder& ScriptedResponder::expectInput(const QString& contains, std::optional<QString> text) {
    return expect(PromptKind::Input, contains, [text](const Prompt&) -> Answer {
        // A present text, even an empty one, answers OK with that text; only nullopt cancels.
        return text ? Answer{mrOk, *text} : Answer{mrCancel, {}};
    });
}

ScriptedResponder& ScriptedResponder::expectFile(PromptKind kind, const QString& contains,
                                                 const QString& path) {
    return expect(kind, contains, [path](const Prompt&) -> Answer {
        return path.isEmpty() ? Answer{mrCancel, {}} : Answer{mrOk, path};
    });
}

ScriptedResponder& ScriptedResponder::expectModal(const QString& contains, FormHandler handler) {
    return expect(PromptKind::Modal, contains, [handler](const Prompt& p) -> Answer {
        // The result is reset to 0 first, so a result left from an earlier show does not leak into
        // this answer when the handler leaves the form alone.
        QDialog& dialog = *p.dialog;
        dialog.setResult(0);
        dialog.show(); // forms that set themselves up when shown do so, as under exec()
        ModalResult r = handler(dialog);
        // mrNone lets the form decide, so its own result is translated; any other value is written
        // back so code reading dialog.result() afterwards sees what exec() would have left.
        if (r == mrNone)
            r = modalResultOf(dialog.result());
        else // as done(r) would leave it; a cancelled form reads Rejected, as after reject()
            dialog.setResult(r == mrCancel ? int(QDialog::Rejected) : int(r));
        // Hidden again so the form ends invisible, as it would after exec() returns.
        dialog.hide();
        return {r, {}};
    });
}

QStringList ScriptedResponder::texts() const {
    QStringList out;
    for (const Prompt& p : prompts_)
        out << p.text;
    return out;
}

// A step matches only a prompt of its own kind; a non-empty contains must be a substring of the
// text or the caption, or for forms of value.
bool ScriptedResponder::matches(const Step& step, const Prompt& p) {
    if (step.kind != p.kind)
        return false;
    if (step.contains.isEmpty())
        return true;
    return p.text.contains(step.contains) || p.caption.contains(step.contains) ||
           (p.kind == PromptKind::Modal && p.value.contains(step.contains));
}

// Buttons are listed comma-joined in AllButtons order, and only for message boxes.
QString ScriptedResponder::describe(const Prompt& p) {
    QStringList buttons;
    for (Button b : AllButtons)
        if (p.buttons.contains(b))
            buttons << buttonName(b);
    QString s =
        QStringLiteral("%1 \"%2\" (caption \"%3\"").arg(promptKindName(p.kind), printable(p.text), p.caption);
    if (p.kind == PromptKind::Message)
        s += QStringLiteral(", buttons %1").arg(buttons.join(QLatin1Char(',')));
    return s + QLatin1Char(')');
}

QString ScriptedResponder::describe(const Step& step) {
    return QStringLiteral("%1 containing \"%2\"").arg(promptKindName(step.kind), step.contains);
}

Answer ScriptedResponder::respond(const Prompt& prompt) {
    // The stored copy drops the dialog pointer because the form may be destroyed before prompts()
    // is read; every prompt is stored, matched or not.
    Prompt recorded = prompt;
    recorded.dialog = nullptr;
    prompts_.push_back(recorded);
    if (steps_.empty()) {
        ADD_FAILURE() << "Unexpected " << describe(prompt).toStdString() << "; nothing more was scripted";
        return dismissed(prompt);
    }
    // A mismatch leaves the step queued, so the next prompt is checked against it again and
    // verifyAllUsed reports it if nothing ever matches.
    if (!matches(steps_.front(), prompt)) {
        ADD_FAILURE() << "Unexpected " << describe(prompt).toStdString()
                      << "; next in the script: " << describe(steps_.front()).toStdString();
        return dismissed(prompt);
    }
    // The step leaves the queue before its handler runs, so a handler that raises another prompt
    // meets the next step rather than this one.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    return step.handler(prompt);
}

void ScriptedResponder::verifyAllUsed() {
    // The queue is cleared afterwards, so a later call, including the destructor's, reports each
    // step only once.
    for (const Step& step : steps_)
        ADD_FAILURE() << "A scripted answer was left unused: " << describe(step).toStdString();
    steps_.clear();
}

} // namespace ventrix::test
