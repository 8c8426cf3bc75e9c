// The run's status window: opened by the preparation, closed by the finish.

#include "plugins/QVNDLog_RT40/QVNDLog_RT40_StatusControl.h"

#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_DataModule.h"
#include "plugins/dataloggerkit/DataloggerStatus.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace rt40 {

using platform::ui::Button;
using platform::ui::Buttons;
using platform::ui::DialogType;

namespace {

constexpr int kStatusWindowHelp = 19;

// status owns the displayed state. form is a QPointer, so it reads null once the widget has been
// destroyed elsewhere.
struct Window {
    std::unique_ptr<TRt40Status> status;
    QPointer<TFRM_Datalogger> form;
};

// A function-local static: one shared window state for the whole plug-in, built on first use.
Window& window() {
    static Window w;
    return w;
}

} // namespace

void WindowBehind::front(bool f) {
    if (TRt40Status* s = statusDisplay())
        s->setInFront(f);
}

TRt40Status* statusDisplay() {
    return window().status.get();
}

TFRM_Datalogger* statusWindow() {
    return window().form.data();
}

void openStatusWindow(const QString& engineName, bool fuel) {
    // Any earlier window is closed first, so at most one exists.
    closeStatusWindow();
    Window& w = window();
    w.status = std::make_unique<TRt40Status>();
    w.status->start(engineName, fuel);
    // The widget is made only under a QApplication. Without one, the status still exists and can
    // be driven and read with no window.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        w.form = new TFRM_Datalogger(*w.status);
        // Closing must not delete the widget; only closeStatusWindow disposes of it.
        w.form->setAttribute(Qt::WA_DeleteOnClose, false);
        w.form->onAbort = [] { UserAbortClick(); };
        // Captures a copy of the QPointer, so a change that arrives after the form is gone
        // triggers no refresh.
        w.status->onChange = [form = w.form] {
            if (form)
                form->refresh();
        };
        w.form->show();
    }
}

void closeStatusWindow() {
    Window& w = window();
    // Cleared before disposal, so no refresh reaches a form that is being disposed.
    if (w.status)
        w.status->onChange = nullptr;
    ventrix::dataloggerkit::disposeStatusWindow(w.form.data());
    w.form.clear();
    // Reset last, because the form holds a reference to this status.
    w.status.reset();
}

void UserAbortClick() {
    platform::ui::ModalResult answer;
    {
        // The scope ends before the flag is set, so the status window is back in front first.
        WindowBehind behind;
        answer = platform::ui::MessageDlg(
            QStringLiteral("Datalogger warning: (0107)\rAre you sure that you want "
                           "to abort the measurement ?\rData measured up to this "
                           "point will be deleted."),
            DialogType::Warning, Buttons{Button::Yes, Button::No, Button::Help}, kStatusWindowHelp);
    }
    // The module is checked again after the box closes. Without it, a Yes changes nothing.
    if (answer == platform::ui::mrYes && DM_Datalogger())
        DM_Datalogger()->Link.UserAbort = true;
}

} // namespace rt40
