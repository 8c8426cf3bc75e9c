#pragma once
// Opening a system screen from inside the library (the error box's "Variables &Off-Line"). By default the
// generated screen itself opens; tests of the error box put their own handler in its place.

#include <QString>
#include <cstdint>
#include <functional>

namespace corvel {

using SystemScreenHandler = std::function<void(uint8_t screen, const QString& startTab)>;

// Installs the handler (an empty one restores the default) and returns the previous one.
SystemScreenHandler setSystemScreenHandler(SystemScreenHandler handler);

// Shows a system screen modally through the installed handler (0 manual inputs, 1 variable status).
void showSystemScreen(uint8_t screen, const QString& startTab);

// Shows the generated screen; any failure is logged (criticality 3, unit "CorvelInputSettings", routine
// "ShowSystemScreen") and nothing is shown. Never throws.
void showSystemScreenLogged(uint8_t screen, const QString& startTab);

} // namespace corvel
