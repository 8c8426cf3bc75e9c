/*
 * Routes every prompt through one gate: calls off the main thread throw, left-out or ended prompts
 * get their default answer, and only the rest reach the current responder.
 */
#include "platform/ui/Ask.h"

#include <QCoreApplication>
#include <QThread>

namespace platform::ui {

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application, every thread counts as the main thread.
    return !app || QThread::currentThread() == app->thread();
}

Answer ask(const Prompt& p) {
    if (!onMainThread())
        throw UiError(
            QStringLiteral("The %1 \"%2\" was asked for outside the main thread; only the main thread "
                           "may show dialogs.")
                .arg(promptKindName(p.kind), p.text));
    if (promptsLeftOut())
        return defaultAnswer(p);
    if (promptsEnded())
        return answerUnshown(p, QStringLiteral("The program is ending"));
    return currentResponder().respond(p);
}

} // namespace platform::ui
