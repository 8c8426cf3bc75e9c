/*
 * Works out which ShipList row is the current vessel and where a vessel's folder lies, and lets go
 * of the vessel's connections and takes them up again around a folder switch. currentShipName and
 * vesselFolder both join OfficeRootFolder and ShipDirectory and accept only plain names.
 * VesselConnections is used in order: close remembers the open tables and closes the session, and
 * once the aliases have moved, reopenTables and createCorvel take the folder up again.
 */
#include "app/office/OfficeVessels.h"

#include "app/office/ShipNames.h"
#include "common/CorvelConstants.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QFileInfo>

namespace qvnw::office {

// Compares absolute paths, so a DataFolder with a trailing slash still matches its row. The first
// matching row wins, and the walk moves the ship list's current row.
QString currentShipName(TDM_QVNW& dm) {
    platform::db::Table& ships = dm.TBL_OfficeShipList;
    if (dm.DataFolder.isEmpty() || dm.OfficeRootFolder.isEmpty() || !ships.Active())
        return {};
    const QString data = QDir(dm.DataFolder).absolutePath();
    for (ships.First(); !ships.Eof(); ships.Next()) {
        const QString directory = ships.FieldByName(QStringLiteral("ShipDirectory")).AsString();
        if (isPlainName(directory) &&
            QDir(platform::os::joinPath(dm.OfficeRootFolder, directory)).absolutePath() == data)
            return ships.FieldByName(QStringLiteral("ShipName")).AsString();
    }
    return {};
}

// Throws before any folder is touched. For example "Ship1" gives the office folder + "/Ship1/"
// with a trailing slash added, while a name that isPlainName refuses, or a link, is rejected.
QString vesselFolder(const TDM_QVNW& dm, const QString& shipDirectory) {
    if (dm.OfficeRootFolder.isEmpty())
        throw platform::Exception(
            QStringLiteral("The office folder is not known. Check the alias \"QVNMaster\" and start again."));
    const QString folder = platform::os::joinPath(dm.OfficeRootFolder, shipDirectory);
    const QFileInfo info(folder);
    // The joined path's parent must be the office folder itself, so a path that resolves elsewhere
    // is refused even if its name passed.
    if (!isPlainName(shipDirectory) || info.isSymLink() ||
        QDir(info.absolutePath()) != QDir(dm.OfficeRootFolder))
        throw platform::Exception(
            QStringLiteral("The ship's folder \"%1\" is not a folder inside the office folder %2. Nothing "
                           "was changed; correct the ship's folder name in the ship list (ShipList) first.")
                .arg(shipDirectory, dm.OfficeRootFolder));
    return folder + u'/';
}

void locateShipOrFirst(platform::db::Table& ships, const QString& shipName) {
    if (!ships.Active())
        return;
    // An empty name and a name not in the list both fall back to the first row.
    if (shipName.isEmpty() || !ships.Locate(QStringLiteral("ShipName"), shipName))
        ships.First();
}

// Plain Office mode gets the module alone; otherwise the vessel's datalogger generation chooses
// between the two other modes.
uint8_t officeCorvelMode(const TDM_QVNW& dm) {
    if (dm.ProgramMode == qvnw::ProgramMode::Office)
        return corvel::dmModuleOnly;
    return dm.FirstGenDatalogger ? corvel::dmErrorLogAndUnits : corvel::dmAllTables;
}

// open_ is cleared on each call, so reopenTables opens only the tables open at the latest close.
void VesselConnections::close(bool freeCorvel) {
    open_.clear();
    for (platform::db::Table* table : dm_.tables())
        if (table->Active())
            open_.append(table);
    // Closed only after the open tables are recorded, since closing makes every table inactive.
    dm_.QVNSession.closeAll();
    if (freeCorvel)
        dm_.dataloggerBinding().CorvelFreeDM();
}

// Skips tables that are already active again, so a table opened in between is not opened twice.
void VesselConnections::reopenTables() {
    for (platform::db::Table* table : std::as_const(open_))
        if (!table->Active())
            table->Open();
}

// Does nothing when no data folder is set or its General.db is missing, letter case ignored, as
// with a vessel before its first import.
void VesselConnections::createCorvel() {
    if (!dm_.DataFolder.isEmpty() &&
        platform::os::fileExistsCaseInsensitive(platform::os::joinPath(dm_.DataFolder, "General.db")))
        dm_.dataloggerBinding().CorvelCreateDM(officeCorvelMode(dm_));
}

} // namespace qvnw::office
