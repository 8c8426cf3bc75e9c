/*
 * Routes requests to show a system screen through one replaceable handler held in a function-local
 * static. An installed handler takes the call; with none, the screen is shown inside guardedVoid
 * under its unit and routine names.
 */
#include "common/CorvelScreens.h"

#include "common/CorvelSystemScreen.h"
#include "common/EntryGuard.h"

namespace corvel {
namespace {

SystemScreenHandler& handlerSlot() {
    static SystemScreenHandler handler;
    return handler;
}

} // namespace

SystemScreenHandler setSystemScreenHandler(SystemScreenHandler handler) {
    // The old handler is moved out before the new one goes in, so the caller can reinstall it
    // later.
    SystemScreenHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void showSystemScreen(uint8_t screen, const QString& startTab) {
    if (const SystemScreenHandler& handler = handlerSlot()) {
        handler(screen, startTab);
        return;
    }
    showSystemScreenLogged(screen, startTab);
}

void showSystemScreenLogged(uint8_t screen, const QString& startTab) {
    ventrix::guardedVoid("CorvelInputSettings", "ShowSystemScreen",
                         [&] { ShowSystemScreen(screen, startTab); });
}

} // namespace corvel
