/*
 * Lets the user pick the printer that later reports of the run use, through an injected dialog or
 * the platform's print dialog, and records the choice with platform::os::Printers; a missing
 * printer or a cancel changes nothing.
 */
#include "app/options/PrinterSetup.h"

#include "platform/desktop/Printers.h"
#include "platform/ui/Dialogs.h"
#include "shared/general/QVNW_General.h"

#include <QPrintDialog>
#include <QPrinter>

namespace qvnw {

namespace {

// Preselects current when it is non-empty; Cancel gives none, and OK gives the printer name the
// dialog left in printer.
std::optional<QString> platformPrinterDialog(const QString& current, QWidget* parent) {
    QPrinter printer;
    if (!current.isEmpty())
        printer.setPrinterName(current);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Printer setup"));
    if (platform::ui::execModal(dialog) != platform::ui::mrOk)
        return std::nullopt;
    return printer.printerName();
}

} // namespace

bool runPrinterSetup(QWidget* parent, const PrinterDialog& dialog) {
    if (!PrintersInstalled()) {
        platform::ui::MessageDlg(QStringLiteral("No printer is installed, so there is no printer to set up. "
                                                "Install a printer in the system's printer settings, then "
                                                "try again; a report can still be saved as PDF."),
                                 platform::ui::DialogType::Information, platform::ui::Buttons::OK);
        return false;
    }
    const std::optional<QString> chosen =
        (dialog ? dialog : platformPrinterDialog)(platform::os::Printers::currentPrinter(), parent);
    // An empty name counts as no choice, so the current printer is kept.
    if (!chosen || chosen->isEmpty())
        return false;
    platform::os::Printers::setCurrentPrinter(*chosen);
    return true;
}

} // namespace qvnw
