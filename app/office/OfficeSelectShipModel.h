#pragma once
// What "Select ship" does, without widgets: switching the office to a vessel (the alias "QVN" at its folder,
// its tables, Corvel's data module) and, for vessels marked for it, taking in the transfer archives that
// arrived in the vessel's source folder since the last import.

#include "app/office/ShipNames.h"

#include <QString>
#include <QStringList>

namespace qvnw {
class TDM_QVNW;
}

namespace qvnw::office {

class OfficeSelectShipModel {
public:
    // Remembers the vessel that is current.
    explicit OfficeSelectShipModel(TDM_QVNW& dm);

    QStringList shipNames() const;
    const QString& currentShip() const { return current_; }

    // OK: switches to the ship. False, with the user told why, when it could not be selected.
    bool Select(const QString& shipName);
    // Closing the screen: the current vessel's row becomes the current row again.
    void FormClose();

    // The automatic import for the current ShipList row; returns how many archives were imported. Stops at
    // the first archive that fails; the row records only what was imported.
    int AutoImportNewZipFiles();
    // The transfer archives of the current ShipList row newer than its LastImport, oldest first.
    QList<DatedFile> newTransferArchives() const;

private:
    TDM_QVNW& dm_;
    QString current_;
    bool corvelMade_ = false; // by an import of the automatic import
};

} // namespace qvnw::office
