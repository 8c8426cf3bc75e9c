// Program start: one instance per user, the program folder, the title, the main window.

#include "app/QVNW_Main.h"
#include "app/TerminationSignals.h"
#include "platform/os/Folders.h"
#include "platform/os/SingleInstance.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Vesk");
    QApplication::setApplicationName("Ventrix");
    QApplication::setApplicationDisplayName("Ventrix");

    platform::os::SingleInstance instance;
    try {
        if (!instance.tryAcquire())
            return 0; // another Ventrix runs: end at once, silently
    } catch (const platform::os::SingleInstanceError& e) {
        std::fprintf(stderr, "Ventrix: %s\n", e.what());
        return 1;
    }

    platform::os::setProgramFolder(QCoreApplication::applicationDirPath());

    TFRM_QVNMain mainWindow;
    app::closeOnTerminationSignals([&mainWindow] { mainWindow.close(); });
    mainWindow.show();
    return application.exec();
}
