/*
 * Controls how long tool tips stay visible. setHintHidePause stores the time and, on the first
 * call made while an application exists, installs a single HintFilter on that application. The
 * filter takes over tool-tip events only while the stored time is positive, showing the widget's
 * own tip for that many milliseconds.
 */
#include "platform/ui/Hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace platform::ui {
namespace {

int g_pause = 0;

class HintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || g_pause <= 0)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const QString text = widget->toolTip();
        // A widget without tip text is passed on, so the default handling runs as it would without
        // the filter.
        if (text.isEmpty())
            return false; // let the widget (or its parent) decide, as without the filter
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), text, widget, QRect(), g_pause);
        return true;
    }
};

QPointer<HintFilter> g_filter;

} // namespace

void setHintHidePause(int ms) {
    g_pause = ms;
    // g_filter is a QPointer owned by the application. If that filter is destroyed, the pointer
    // becomes null and a later call installs a new one.
    if (!g_filter && qApp) {
        g_filter = new HintFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
}

int hintHidePause() {
    return g_pause;
}

} // namespace platform::ui
