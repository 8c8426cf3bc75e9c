/*
 * Adds, deletes and renames vessels of the office ship list, keeping each row's ShipDirectory and
 * the folder under the office root in step. Names are checked by CheckShipName and folder names
 * chosen by MakeShipDirectoryName before any row is posted. The remembered current vessel decides
 * whether Delete and Rename first close every connection to the data folder and, for Rename, point
 * the data alias at the new folder and reopen. The constructor and FormClose both put the ship
 * list's cursor back on the current vessel's row, or on the first row.
 */
#include "app/office/OfficeConfigVesselsModel.h"

#include "app/office/OfficeVessels.h"
#include "app/office/ShipNames.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace qvnw::office {

namespace {

using namespace platform::ui;

const QString kUnit = QStringLiteral("QVNW_OfficeConfigVessels");
constexpr int kShipNameSize = 50;

void tell(const QString& text, DialogType type = DialogType::Error) {
    MessageDlg(text, type, Buttons::OK);
}

// Values of column of every ShipList row, through the office alias.
QStringList shipListColumn(TDM_QVNW& dm, const QString& column, const QString& where = {},
                           const QVariantList& values = {}) {
    platform::db::Query query(dm.QVNSession, QString::fromLatin1(ventrix::schema::kMasterAlias));
    query.setSQL(QStringList{QStringLiteral("SELECT %1 FROM ShipList").arg(column), where});
    query.setParams(values);
    query.Open();
    QStringList found;
    for (query.First(); !query.Eof(); query.Next())
        found << query.Fields(0).AsString();
    return found;
}

} // namespace

OfficeConfigVesselsModel::OfficeConfigVesselsModel(TDM_QVNW& dm) : dm_(dm), current_(currentShipName(dm)) {
    // Returns 0 on success and errno otherwise; std::rename moves the folder in one step, so a
    // failure leaves it under its old name.
    renameFolder = [](const QString& from, const QString& to) {
        return std::rename(QFile::encodeName(QDir(from).absolutePath()).constData(),
                           QFile::encodeName(QDir(to).absolutePath()).constData()) == 0
                   ? 0
                   : errno;
    };
    // Starts the screen on the current vessel's row, as closing it does.
    FormClose();
}

bool OfficeConfigVesselsModel::hasShips() const {
    return dm_.TBL_OfficeShipList.Active() && dm_.TBL_OfficeShipList.RecordCount() > 0;
}

bool OfficeConfigVesselsModel::shipNameTaken(const QString& name) const {
    return !shipListColumn(dm_, QStringLiteral("ShipName"), QStringLiteral("WHERE ShipName = :ShipName"),
                           {name})
                .isEmpty();
}

bool OfficeConfigVesselsModel::shipDirectoryTaken(const QString& directory) const {
    // Both sources are compared without letter case, so "Ship1" is taken when a row holds "SHIP1"
    // or the office folder has any entry named "ship1", listed or not.
    if (shipListColumn(dm_, QStringLiteral("ShipDirectory")).contains(directory, Qt::CaseInsensitive))
        return true;
    return !platform::os::findFileCaseInsensitive(dm_.OfficeRootFolder, directory).isEmpty();
}

QString OfficeConfigVesselsModel::CheckShipName(const QString& name) const {
    // Only the emptiness test trims; the length limit and the duplicate test see the name as
    // typed, spaces included.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Ship name cannot be empty. Please enter a valid ship name");
    if (name.size() > kShipNameSize)
        return QStringLiteral(
                   "Ship name cannot be longer than %1 characters. Please enter a shorter ship name")
            .arg(kShipNameSize);
    if (shipNameTaken(name))
        return QStringLiteral("This ship name already exists in the list. Please enter another ship name");
    return {};
}

QString OfficeConfigVesselsModel::MakeShipDirectoryName(const QString& name) const {
    // Tries candidate 0, 1, 2, … and returns the first one neither the list nor the office folder
    // holds.
    for (int number = 0;; ++number) {
        const QString directory = shipDirectoryCandidate(name, number);
        if (!shipDirectoryTaken(directory))
            return directory;
    }
}

bool OfficeConfigVesselsModel::Add() {
    QString name;
    // Asks again after every rejected name; cancelling the dialog ends the add with nothing
    // changed.
    for (;;) {
        if (!InputQuery(QStringLiteral("Add ship"), QStringLiteral("New ship name"), name))
            return false;
        const QString problem = CheckShipName(name);
        if (problem.isEmpty())
            break;
        tell(problem, DialogType::Warning);
    }
    const QString directory = MakeShipDirectoryName(name);
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    // The row is posted before the folder exists, so a folder that cannot be made only warns and
    // the vessel is still added.
    platform::db::appendAndPost(ships, [&] {
        ships.FieldByName(QStringLiteral("ShipName")).setAsString(name);
        ships.FieldByName(QStringLiteral("ShipDirectory")).setAsString(directory);
    });
    const QString folder = platform::os::joinPath(dm_.OfficeRootFolder, directory);
    if (!QDir().mkpath(folder))
        tell(QStringLiteral("The folder %1 of the new vessel could not be created. Check that the office "
                            "folder can be written; the folder is made again when the vessel is selected.")
                 .arg(folder),
             DialogType::Warning);
    tell(QStringLiteral("A new vessel has been added.\rPlease restart application before importing data for "
                        "this vessel"),
         DialogType::Information);
    return true;
}

void OfficeConfigVesselsModel::deleteFolder(const QString& folder) const {
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden and system entries are listed too, so nothing keeps the final rmdir from succeeding
    // unless a removal fails.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // A link to a folder is removed as a file, so the folder it points to is never emptied.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        // A failing entry is reported and the loop goes on; the rmdir below then fails too and is
        // reported as well.
        if (!removed)
            tell(QStringLiteral("Could not delete file ") + platform::os::joinPath(folder, entry.fileName()));
    }
    if (!QDir().rmdir(folder))
        tell(QStringLiteral("Could not delete directory ") + folder);
}

bool OfficeConfigVesselsModel::Delete(const QString& shipName) {
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    if (MessageDlg(QStringLiteral("Do you really want to delete \"%1\" from the ship list ?").arg(shipName),
                   DialogType::Confirmation, Buttons::YesNo.withHelp()) != mrYes)
        return false;
    QString folder;
    try {
        if (!ships.Locate(QStringLiteral("ShipName"), shipName))
            throw platform::Exception(QStringLiteral("The ship is no longer in the ship list."));
        // The folder is read before the row goes, since nothing else names it afterwards.
        folder = vesselFolder(dm_, ships.FieldByName(QStringLiteral("ShipDirectory")).AsString());
        platform::db::deleteOrRaise(ships);
    } catch (const std::exception& e) {
        tell(QStringLiteral("The ship \"%1\" could not be deleted:\r%2")
                 .arg(shipName, QString::fromUtf8(e.what())));
        return false;
    }
    // Only the current vessel's files can be held open; its data folder is cleared so nothing
    // reopens them, and currentDeleted_ tells the main window to ask for another vessel.
    if (!current_.isEmpty() && shipName == current_) {
        // Nothing may hold the vessel's files while they go.
        VesselConnections(dm_).close();
        dm_.DataFolder.clear();
        currentDeleted_ = true;
        current_.clear();
    }
    deleteFolder(folder);
    // The delete can leave the ship list closed; it is opened again for the screen.
    if (!ships.Active())
        ships.Open();
    return true;
}

bool OfficeConfigVesselsModel::Rename(const QString& oldName) {
    const WaitCursor wait;
    QString name = oldName;
    for (;;) {
        // Keeping the old name counts as cancelling, so nothing is renamed and false comes back.
        if (!InputQuery(QStringLiteral("Rename ship"), QStringLiteral("New name for \"%1\"").arg(oldName),
                        name) ||
            name == oldName)
            return false;
        const QString problem = CheckShipName(name);
        if (problem.isEmpty())
            break;
        tell(problem, DialogType::Warning);
    }
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    QString oldDirectory;
    QString oldFolder;
    try {
        if (!ships.Locate(QStringLiteral("ShipName"), oldName))
            throw platform::Exception(QStringLiteral("The ship is no longer in the ship list."));
        oldDirectory = ships.FieldByName(QStringLiteral("ShipDirectory")).AsString();
        oldFolder = vesselFolder(dm_, oldDirectory);
    } catch (const std::exception& e) {
        tell(QStringLiteral("The ship \"%1\" could not be renamed:\r%2")
                 .arg(oldName, QString::fromUtf8(e.what())));
        return false;
    }
    // The new folder name is chosen while the old folder still exists, so it never equals the old
    // one.
    QString directory = MakeShipDirectoryName(name);
    const bool current = !current_.isEmpty() && oldName == current_;
    VesselConnections connections(dm_);
    if (current)
        connections.close();
    const QString newFolder = platform::os::joinPath(dm_.OfficeRootFolder, directory) + u'/';
    // A missing old folder is not an error: the new directory name is stored and the folder is
    // made when the vessel is selected. On a rename error the row keeps the old directory and only
    // the ship name changes.
    if (const int code = QFileInfo::exists(oldFolder) ? renameFolder(oldFolder, newFolder) : 0; code != 0) {
        tell(QStringLiteral(
                 "Could not rename the ship directory.\rWindows error code %1\r\rThe ship keeps its "
                 "folder %2.")
                 .arg(code)
                 .arg(oldFolder));
        directory = oldDirectory;
    }
    try {
        // The alias gets the directory that actually holds the files, the new one or the old one
        // after a failed rename.
        if (current) {
            dm_.SetDatabaseAlias(QString::fromLatin1(ventrix::schema::kDataAlias),
                                 platform::os::joinPath(dm_.OfficeRootFolder, directory) + u'/', false);
            connections.reopenTables();
        }
        if (!ships.Active())
            ships.Open();
        // The row is located again because reopening tables and the ship list may have moved its
        // cursor.
        if (!ships.Locate(QStringLiteral("ShipName"), oldName))
            throw platform::Exception(QStringLiteral("The ship is no longer in the ship list."));
        platform::db::editAndPost(ships, [&] {
            ships.FieldByName(QStringLiteral("ShipName")).setAsString(name);
            ships.FieldByName(QStringLiteral("ShipDirectory")).setAsString(directory);
        });
    } catch (const std::exception& e) {
        corvel::logError(kUnit, QStringLiteral("BTN_RenameClick"), QString::fromUtf8(e.what()),
                         corvel::errLogOnly);
        tell(QStringLiteral("The ship \"%1\" could not be renamed:\r%2\r\rIts folder is now %3; select the "
                            "ship again.")
                 .arg(oldName, QString::fromUtf8(e.what()),
                      platform::os::joinPath(dm_.OfficeRootFolder, directory)));
    }
    // Runs after a failure too, so the current vessel's Corvel connection is created again in
    // every case.
    if (current) {
        current_ = name;
        connections.createCorvel();
    }
    return true;
}

void OfficeConfigVesselsModel::FormClose() {
    locateShipOrFirst(dm_.TBL_OfficeShipList, current_);
}

} // namespace qvnw::office
