/*
 * Holds the state that all Printers calls share behind one mutex: an optional list an Override
 * installs in place of the system's, and the printer name setCurrentPrinter chose. Each lookup
 * copies the state under the lock, then queries QPrinterInfo outside it.
 */
#include "platform/desktop/Printers.h"

#include <QMutex>
#include <QPrinterInfo>

#include <utility>

namespace platform::os {

namespace {

QMutex overrideMutex;
std::optional<QStringList> installedNames;
QString chosenPrinter;

} // namespace

QStringList Printers::printerNames() {
    {
        QMutexLocker lock(&overrideMutex);
        // An Override holding an empty list still hides the system's printers.
        if (installedNames)
            return *installedNames;
    }
    return QPrinterInfo::availablePrinterNames();
}

QString Printers::currentPrinter() {
    QString chosen;
    {
        QMutexLocker lock(&overrideMutex);
        // The lock is released before printerNames, which takes the same mutex.
        chosen = chosenPrinter;
    }
    if (!chosen.isEmpty() && printerNames().contains(chosen))
        return chosen;
    return QPrinterInfo::defaultPrinter().printerName();
}

QString Printers::printerToUse() {
    const QString current = currentPrinter();
    // value(0) gives an empty name when no printer is listed.
    return current.isEmpty() ? printerNames().value(0) : current;
}

void Printers::setCurrentPrinter(const QString& name) {
    QMutexLocker lock(&overrideMutex);
    chosenPrinter = name;
}

Printers::Override::Override(QStringList names) {
    QMutexLocker lock(&overrideMutex);
    // The displaced state is kept, so nested Overrides restore in reverse order.
    previous_ = std::exchange(installedNames, std::move(names));
}

Printers::Override::~Override() {
    QMutexLocker lock(&overrideMutex);
    installedNames = std::move(previous_);
}

} // namespace platform::os
