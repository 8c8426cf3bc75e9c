// The system-screen entry points. Each catches everything (common/EntryGuard.h); a failure is logged.

#include "common/CorvelInterface.h"
#include "common/CorvelScreenSystem.h"
#include "common/CorvelScreens.h"
#include "common/CorvelSystemScreen.h"
#include "common/Corvel_DM.h"
#include "common/EntryGuard.h"
#include "platform/rtl/Exception.h"

extern "C" {

// A null startTab is passed on as an empty name rather than read.
void ShowSystemScreen(uint8_t screen, const char* startTab) {
    corvel::showSystemScreenLogged(screen, startTab ? QString::fromUtf8(startTab) : QString());
}

void GetSystemScreenTabs(ShortString* tabs, uint8_t capacity) {
    // Without a destination nothing happens; otherwise the result is emptied first, so a failure
    // inside the guard leaves it empty.
    if (!tabs)
        return;
    *tabs = ShortString{};
    ventrix::guarded("CorvelInputSettings", "GetSystemScreenTabs", false, [&] {
        corvel::TDM_Corvel* dm = corvel::DM_Corvel();
        // The tabs can be read only while the table is open. The joined list is then cut to
        // capacity characters, so the last names may be lost or cut part way.
        if (!dm || !dm->Tab_Screen_System.Active())
            throw platform::Exception(
                QStringLiteral("The screen tabs cannot be read: the Corvel data module with Screen_System.DB "
                               "is not open. Create it first (CorvelCreateDM with 2)."));
        *tabs = corvel::toShortString(corvel::systemScreenTabs(*dm).left(capacity));
        return true;
    });
}

void ShowSystemScreenSetup(uint8_t screen) {
    // The administrator is told why nothing opened, in the box of the row that records it.
    ventrix::guardedVoid(
        "CorvelScreenSystem", "ShowSystemScreenSetup",
        [&] {
            // Any std::exception from the setup is raised again with a leading sentence before its
            // own text, so the box says why nothing opened.
            try {
                corvel::ShowSystemScreenSetup(screen);
            } catch (const std::exception& e) {
                throw platform::Exception(QStringLiteral("The system screen setup could not be opened: ") +
                                          QString::fromUtf8(e.what()));
            }
        },
        corvel::errSimpleBox);
}

} // extern "C"
