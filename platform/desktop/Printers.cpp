#include "platform/desktop/Printers.h"

#include <QMutex>
#include <QPrinterInfo>

#include <utility>

namespace platform::os {

namespace {

QMutex overrideMutex;
std::optional<QStringList> installedNames;

} // namespace

QStringList Printers::printerNames() {
    {
        QMutexLocker lock(&overrideMutex);
        if (installedNames)
            return *installedNames;
    }
    return QPrinterInfo::availablePrinterNames();
}

Printers::Override::Override(QStringList names) {
    QMutexLocker lock(&overrideMutex);
    previous_ = std::exchange(installedNames, std::move(names));
}

Printers::Override::~Override() {
    QMutexLocker lock(&overrideMutex);
    installedNames = std::move(previous_);
}

} // namespace platform::os
