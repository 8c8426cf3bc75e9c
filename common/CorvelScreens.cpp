#include "common/CorvelScreens.h"

#include <QtGlobal>

namespace corvel {
namespace {

SystemScreenHandler& handlerSlot() {
    static SystemScreenHandler handler;
    return handler;
}

} // namespace

SystemScreenHandler setSystemScreenHandler(SystemScreenHandler handler) {
    SystemScreenHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void showSystemScreen(uint8_t screen, const QString& startTab) {
    if (const SystemScreenHandler& handler = handlerSlot()) {
        handler(screen, startTab);
        return;
    }
    qWarning("Corvel: system screen %d (start tab \"%s\") is not available in this build; nothing is shown.",
             int(screen), qPrintable(startTab));
}

} // namespace corvel
