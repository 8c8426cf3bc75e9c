#pragma once
// The office's vessels as the ship list, the ship selection and the import share them: which vessel is
// current, where its folder lies, and letting go of the vessel's folder and taking it up again.

#include <QList>
#include <QString>
#include <cstdint>

namespace platform::db {
class Table;
}
namespace qvnw {
class TDM_QVNW;
}

namespace qvnw::office {

// The ShipList row whose folder is the data folder; empty while no vessel is selected.
QString currentShipName(TDM_QVNW& dm);

// OfficeRootFolder + shipDirectory. Raises platform::Exception, saying what to do, unless shipDirectory is
// one plain folder name strictly inside the office folder (a link is refused too: it may lead anywhere).
QString vesselFolder(const TDM_QVNW& dm, const QString& shipDirectory);

// Makes the ShipList row of shipName the current row, or the first row when there is none such.
void locateShipOrFirst(platform::db::Table& ships, const QString& shipName);

// Corvel's data module for the office's vessel: 0 in mode 2; 1 or 2 by the vessel's datalogger in mode 4.
uint8_t officeCorvelMode(const TDM_QVNW& dm);

// Every connection to the vessel's folder: the main data module's session and Corvel's data module.
class VesselConnections {
public:
    explicit VesselConnections(TDM_QVNW& dm) : dm_(dm) {}
    // Closes every table of the session (remembering the open ones) and frees Corvel's data module unless
    // the caller lets it go itself.
    void close(bool freeCorvel = true);
    // Opens the remembered tables again, where the aliases now point.
    void reopenTables();
    // Creates Corvel's data module for the vessel when its folder holds General.db.
    void createCorvel();

private:
    TDM_QVNW& dm_;
    QList<platform::db::Table*> open_;
};

} // namespace qvnw::office
