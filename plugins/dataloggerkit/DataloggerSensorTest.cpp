/*
 * Supports the sensor tests with the comment text of the simulator check and a test of an engine's
 * shaft-power plug-in. That test loads the driver library, calls its SP_RunTest and unloads it.
 * Each refusal ends in a message box and an early return.
 */
#include "plugins/dataloggerkit/DataloggerSensorTest.h"

#include "base/contracts/ShaftPowerContract.h"
#include "base/contracts/ShortString.h"
#include "platform/os/Library.h"
#include "platform/ui/Dialogs.h"

namespace ventrix::dataloggerkit {

QString notEnoughDataComment() {
    // With kStepSimMinCount at 12, the last line reads "must be > 12".
    return QStringLiteral("Not enough data to analyse\n\n(Both \"High\" and \"Low\" counts\nmust be > %1)")
        .arg(kStepSimMinCount);
}

QString shaftPowerDriver(const QString& field) {
    // " None " gives an empty string; " sp.dll" gives "sp.dll".
    const QString driver = field.trimmed();
    return driver.compare(QStringLiteral("None"), Qt::CaseInsensitive) == 0 ? QString() : driver;
}

void runShaftPowerTest(const QString& engine, const QString& driverField) {
    if (engine.isEmpty()) {
        platform::ui::ShowMessage(QStringLiteral("No engine selected, please select an engine"));
        return;
    }
    const QString driver = shaftPowerDriver(driverField);
    if (driver.isEmpty()) {
        platform::ui::ShowMessage(
            QStringLiteral("The engine \"%1\" has no shaft power input driver. Choose one "
                           "on the page \"Engines\" of the system set-up.")
                .arg(engine));
        return;
    }
    platform::os::Library library;
    // Only a bare plug-in name from the program folder is loaded.
    if (!platform::os::Library::isBareFileName(driver) || !library.load(driver)) {
        platform::ui::MessageDlg(QStringLiteral("Unable to load Shaft Power Input DLL"),
                                 platform::ui::DialogType::Error, platform::ui::Buttons::OK);
        return;
    }
    if (const auto runTest = library.resolveAs<TSP_RunTest>("SP_RunTest")) {
        // The ShortString lives for the whole call, so the pointer passed to the driver stays
        // valid.
        const ShortString name = corvel::toShortString(engine);
        runTest(&name);
    } else {
        platform::ui::ShowMessage(QStringLiteral("The shaft power input driver %1 has no test.").arg(driver));
    }
    // Reached from both branches, so the library is unloaded whether or not it has a test.
    library.unload();
}

} // namespace ventrix::dataloggerkit
