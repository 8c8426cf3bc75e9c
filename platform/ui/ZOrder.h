#pragma once
// Where a box opens in the stacking order. A window that stays on top of the others (a status window during
// a measurement) would cover every box opened without that flag, so a question could wait hidden behind
// it; every box and modal form the program shows goes through keepAboveStayOnTopWindows before it is shown.

class QWidget;

namespace platform::ui {

// True when a visible top-level window other than except stays on top of the others.
bool stayOnTopWindowShown(const QWidget* except = nullptr);

// Gives box (a top-level window not shown yet) the stay-on-top flag while a stay-on-top window is shown, so
// it opens above that window; otherwise leaves it as it is.
void keepAboveStayOnTopWindows(QWidget& box);

} // namespace platform::ui
