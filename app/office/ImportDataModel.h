#pragma once
// What the import screen shows and does, without widgets (TFRM_ImportData's Import button, and the
// unattended ImportZipFile of the ship selection).
//
// An archive is checked and unpacked into a staging folder inside the vessel's data folder before anything
// of that folder changes; its tables are verified there. "Replace all" then moves every file into place at
// once (ReplaceFiles.h); otherwise only missing files are added and transferred data sets are merged into the
// data tables by key, columns matched by name. Every connection to the data folder is closed meanwhile and
// opened again afterwards, also after a failure.

#include "app/office/OfficeVessels.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace qvnw::office {

struct ImportOutcome {
    bool imported = false;
    bool fullBackup = false;
    bool replacedAll = false;
    int mergedDataSets = 0;  // transferred data sets merged or made the data tables
    int dataSets = 0;        // data sets that came in: transferred ones, or a backup's whole data tables
    int files = 0;           // files moved into the vessel's folder (merged data tables included)
    int keptFiles = 0;       // files of the archive the vessel had already, kept as they were
    int rejectedEntries = 0; // entries of the archive left out (each in the error log)
    QString failure;         // what the user was told when it failed
};

class ImportDataModel {
public:
    // The import screen's help, also behind the Help button of its questions.
    static constexpr int kHelpContext = 41;

    // shipName: the selected vessel's ShipList row; the data folder is the data module's DataFolder.
    ImportDataModel(TDM_QVNW& dm, QString shipName);

    const QString& shipName() const { return ship_; }
    // The archive: SourceDirectory (home when empty) + SourceFile (when empty the backup's name,
    // "QVN_Data.zip"), spelled as the folder spells it, at first.
    const QString& source() const { return source_; }
    void setSource(const QString& path) { source_ = path; }
    // The open dialog for another archive; true when one was chosen.
    bool Browse();
    // LastImport as "dd MMM yyyy  hh:nn", or "(Never)".
    QString lastImportText() const;

    // Unattended (ImportZipFile): never asks, keeps existing files, always merges.
    bool unattended = false;

    std::function<void(const QString& text)> onStatus;
    std::function<void(int percent)> onProgress;
    // Closing and opening every connection to the data folder besides the main data module's session (Corvel,
    // plug-ins). Unset: Corvel's data module is freed and created again through the data module's binding.
    std::function<void()> closeOtherConnections;
    std::function<void()> reopenOtherConnections;

    ImportOutcome Import();

private:
    void status(const QString& text) const;
    void closeConnections();
    // vesselChanged false: the import wrote nothing into the vessel's folder.
    void reopenConnections(bool vesselChanged);
    // The vessel's tables opened, made where missing, as after every import that brought files.
    void activateVesselTables();
    void reopenOtherOrCorvel();
    ImportOutcome fail(ImportOutcome outcome, const QString& reason);
    // The box at the end: which archive, from where, and what came in, was kept and was left out.
    void tellOutcome(const ImportOutcome& out) const;

    TDM_QVNW& dm_;
    QString ship_;
    QString source_;
    VesselConnections connections_;
};

} // namespace qvnw::office
