#pragma once
// Internal to the ui layer: hands a prompt to the current responder.

#include "platform/ui/Responder.h"

namespace platform::ui {

// True on the thread that runs the application's events (or when there is no application).
bool onMainThread();

// Throws UiError outside the main thread, where no dialog can be shown. Once prompts have ended, the
// prompt takes its default answer without reaching the responder.
Answer ask(const Prompt& prompt);

// The prompt's default answer, logged with why it was not shown.
Answer answerUnshown(const Prompt& prompt, const QString& why);

} // namespace platform::ui
