#include "platform/ui/Ask.h"

#include <QCoreApplication>
#include <QThread>

namespace platform::ui {

Answer ask(const Prompt& p) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        throw UiError(
            QStringLiteral("The %1 \"%2\" was asked for outside the main thread; only the main thread "
                           "may show dialogs.")
                .arg(promptKindName(p.kind), p.text));
    return currentResponder().respond(p);
}

} // namespace platform::ui
