#pragma once
// Internal to the ui layer: hands a prompt to the current responder.

#include "platform/ui/Responder.h"

namespace platform::ui {

// True on the thread that runs the application's events (or when there is no application).
bool onMainThread();

// Throws UiError outside the main thread, where no dialog can be shown.
Answer ask(const Prompt& prompt);

} // namespace platform::ui
