#pragma once
// Internal to the ui layer: hands a prompt to the current responder.

#include "platform/ui/Responder.h"

namespace platform::ui {

// Throws UiError outside the main thread, where no dialog can be shown.
Answer ask(const Prompt& prompt);

} // namespace platform::ui
