#include "platform/ui/ZOrder.h"

#include <QApplication>
#include <QWidget>

namespace platform::ui {

bool stayOnTopWindowShown(const QWidget* except) {
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window != except && window->isVisible() &&
            window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    return false;
}

void keepAboveStayOnTopWindows(QWidget& box) {
    if (!stayOnTopWindowShown(&box))
        return;
    // Setting a flag hides a shown window; the box is shown by its caller afterwards.
    const bool shown = box.isVisible();
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown)
        box.show();
}

} // namespace platform::ui
