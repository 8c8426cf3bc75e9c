#pragma once
// What "Configure Ships" does, without widgets: adding, deleting and renaming vessels of the office's ship
// list and their folders. Ship names reach SQL only as bound values, so any name works, quotes included.

#include <QString>
#include <functional>

namespace qvnw {
class TDM_QVNW;
}

namespace qvnw::office {

class OfficeConfigVesselsModel {
public:
    // Remembers the vessel that is current (the one whose folder is the data folder).
    explicit OfficeConfigVesselsModel(TDM_QVNW& dm);

    // Why name cannot be a new ship's name; empty when it can.
    QString CheckShipName(const QString& name) const;
    // The folder name for a ship: no row of ShipList has it (letter case ignored) and no entry of the office
    // folder either, so an orphan folder is never taken over.
    QString MakeShipDirectoryName(const QString& name) const;

    // Each asks its questions through the dialog seam; true when the ship list changed.
    bool Add();
    bool Delete(const QString& shipName);
    bool Rename(const QString& oldName);

    // Delete and Rename need a row.
    bool hasShips() const;
    // The vessel that was current when the screen opened; empty for none.
    const QString& currentShip() const { return current_; }
    // The current vessel was deleted: the main window asks for another.
    bool currentDeleted() const { return currentDeleted_; }

    // Closing the screen: the current vessel's row becomes the current row again.
    void FormClose();

    // Renames a folder: 0, or the system's error code. Tests make it fail.
    std::function<int(const QString& from, const QString& to)> renameFolder;

private:
    bool shipNameTaken(const QString& name) const;
    bool shipDirectoryTaken(const QString& directory) const;
    void deleteFolder(const QString& folder) const;

    TDM_QVNW& dm_;
    QString current_;
    bool currentDeleted_ = false;
};

} // namespace qvnw::office
