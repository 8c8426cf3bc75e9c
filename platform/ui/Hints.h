#pragma once
// How long a hint (tool tip) stays shown. Qt picks a time from the text length; the program wants one
// fixed pause for every hint, as its users are used to.

class QObject;

namespace platform::ui {

// Installs an application-wide filter that shows every hint for `ms` milliseconds. Needs a
// QApplication; calling it again only changes the pause.
void setHintHidePause(int ms);
// The pause set, or 0 while none is set (Qt's own timing applies).
int hintHidePause();

} // namespace platform::ui
