#pragma once
// "Printer set&up": the platform's printer dialog on the printer this run prints on; the one chosen there
// is where the reports of the run go (platform::os::Printers::currentPrinter).

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace qvnw {

// Shows the dialog on current; the printer chosen, or none when it was cancelled.
using PrinterDialog = std::function<std::optional<QString>(const QString& current, QWidget* parent)>;

// Without an installed printer a message says so and no dialog shows. True when a printer was chosen.
bool runPrinterSetup(QWidget* parent, const PrinterDialog& dialog = {});

} // namespace qvnw
