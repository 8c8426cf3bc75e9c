#pragma once
// The system screens that the error dialog opens. The screens themselves are filled in by their own unit;
// until one is installed, a request is logged on stderr and nothing is shown.

#include <QString>
#include <cstdint>
#include <functional>

namespace corvel {

using SystemScreenHandler = std::function<void(uint8_t screen, const QString& startTab)>;

// Installs the handler (an empty one restores the default) and returns the previous one.
SystemScreenHandler setSystemScreenHandler(SystemScreenHandler handler);

// Shows a system screen modally through the installed handler (0 manual inputs, 1 variable status).
void showSystemScreen(uint8_t screen, const QString& startTab);

} // namespace corvel
