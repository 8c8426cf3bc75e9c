/*
 * Switches the office to a vessel chosen from the ship list and, for ships marked Autoimport,
 * imports the transfer archives that arrived since the last import. Select first only reads the
 * ship's row and folder. Only then does it close every connection to the current vessel and point
 * the data alias at the new folder. Next it finishes any interrupted replacement, opens the
 * tables, runs the automatic import and makes Corvel's data module unless an import already made
 * it. corvelMade_ is shared between Select and the import's callbacks so that the module is made
 * once. FormClose puts the ship list's row back on the current vessel after the steps that move
 * it.
 */
#include "app/office/OfficeSelectShipModel.h"

#include "app/office/ImportDataModel.h"
#include "app/office/OfficeVessels.h"
#include "app/office/ReplaceFiles.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QFileInfo>

namespace qvnw::office {

namespace {

// Unit name under which this screen's errors go to the log.
const QString kUnit = QStringLiteral("QVNW_OfficeSelectShip");

// Whether folder holds the file, letter case ignored, so "General.DB" and "general.db" both count.
bool holdsFile(const QString& folder, const char* name) {
    return platform::os::fileExistsCaseInsensitive(platform::os::joinPath(folder, QString::fromLatin1(name)));
}

} // namespace

// The current vessel is found from the data folder. FormClose then puts the ship list's row on it,
// or on the first row when no row matches.
OfficeSelectShipModel::OfficeSelectShipModel(TDM_QVNW& dm) : dm_(dm), current_(currentShipName(dm)) {
    FormClose();
}

// Walks the ship list from its first row, which moves the table's current row; empty when the
// table is closed.
QStringList OfficeSelectShipModel::shipNames() const {
    QStringList names;
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    if (!ships.Active())
        return names;
    for (ships.First(); !ships.Eof(); ships.Next())
        names << ships.FieldByName(QStringLiteral("ShipName")).AsString();
    return names;
}

void OfficeSelectShipModel::FormClose() {
    locateShipOrFirst(dm_.TBL_OfficeShipList, current_);
}

// Works in two phases. The first try only reads the ship's row, so a failure there leaves the
// current vessel untouched and returns false. Once connections are closed, a failure is logged and
// shown, but true is returned because the switch has begun.
bool OfficeSelectShipModel::Select(const QString& shipName) {
    using namespace platform::ui;
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    QString folder;
    bool autoImport = false;
    try {
        if (!ships.Active() || !ships.Locate(QStringLiteral("ShipName"), shipName))
            throw platform::Exception(QStringLiteral("The ship is not in the ship list."));
        autoImport = ships.FieldByName(QStringLiteral("Autoimport")).AsBoolean();
        folder = vesselFolder(dm_, ships.FieldByName(QStringLiteral("ShipDirectory")).AsString());
    } catch (const std::exception& e) {
        MessageDlg(QStringLiteral("The ship \"%1\" could not be selected:\r%2")
                       .arg(shipName, QString::fromUtf8(e.what())),
                   DialogType::Error, Buttons::OK);
        return false;
    }
    // Checked before the switch. A folder without a General table gets no tables opened and no
    // Corvel data module.
    const bool hadGeneral = holdsFile(folder, ventrix::schema::kGeneralTable);
    int imported = 0;
    // Reset so that only an import run by this call can mark the module as made.
    corvelMade_ = false;
    try {
        // The default argument frees Corvel's data module too, so nothing holds the old folder
        // when the alias moves.
        VesselConnections(dm_).close();
        // The ship list lies in the office folder, which the switch does not touch.
        ships.Open();
        dm_.SetDatabaseAlias(QString::fromLatin1(ventrix::schema::kDataAlias), folder, true);
        // Set before the steps that can fail, so the closing FormClose returns to the new ship
        // even after an error.
        current_ = shipName;
        // A "replace all" that an ended process left half done is finished before anything reads the folder.
        if (recoverReplace(dm_.DataFolder))
            corvel::logError(
                kUnit, QStringLiteral("BTN_OKClick"),
                QStringLiteral("An interrupted replacement of the data of %1 was finished.").arg(shipName),
                corvel::errLogOnly);
        // A vessel without tables yet has nothing to open; its first import makes them.
        if (hadGeneral) {
            dm_.ActivateGeneralTable(false);
            dm_.ActivateMainTables(false, false);
        }
        // Located again because the current row may have moved since it was first located, and
        // AutoImportNewZipFiles reads the current row.
        if (autoImport && ships.Locate(QStringLiteral("ShipName"), shipName)) {
            // Reset here; AutoImportNewZipFiles sets it to the number of archives found.
            dm_.AutoImportCount = 0;
            imported = AutoImportNewZipFiles();
        }
        const QString datalogger =
            dm_.TBL_General.Active()
                ? dm_.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString()
                : QString();
        // Any type other than kSecondGenDatalogger counts as first generation, including the empty
        // text used when General is closed.
        dm_.FirstGenDatalogger = datalogger != kSecondGenDatalogger;
        dm_.HelpFileName =
            dm_.FirstGenDatalogger ? QStringLiteral("QVNG2_RT40.chm") : QStringLiteral("QVNG2_RT6000.chm");
        // The office's own set-up tables are made where missing, as every import does.
        if (dm_.TBL_General.Active()) {
            if (dm_.ProgramMode == qvnw::ProgramMode::OfficePro)
                dm_.ActivateProTables(true);
            if (!dm_.FirstGenDatalogger)
                dm_.ActivateChannelTables(true);
        }
    } catch (const std::exception& e) {
        corvel::logError(kUnit, QStringLiteral("BTN_OKClick"), QString::fromUtf8(e.what()),
                         corvel::errLogOnly);
        MessageDlg(QStringLiteral("The tables of the ship \"%1\" could not be opened:\r%2\r\rSelect the ship "
                                  "again; when this comes back, restore its data from a backup.")
                       .arg(shipName, QString::fromUtf8(e.what())),
                   DialogType::Error, Buttons::OK);
    }
    // An import that ran has made Corvel's data module already.
    if (hadGeneral && !corvelMade_) {
        dm_.dataloggerBinding().CorvelCreateDM(officeCorvelMode(dm_));
        // The open Mean and Measure tables are refreshed only in the all-tables mode.
        if (officeCorvelMode(dm_) == corvel::dmAllTables)
            for (platform::db::Table* table : {&dm_.TBL_Mean, &dm_.TBL_Measure})
                if (table->Active())
                    table->Refresh();
    }
    // Told only when at least one archive came in.
    if (imported > 0)
        MessageDlg(QStringLiteral("New data from %1 zip file(s) automatically imported").arg(imported),
                   DialogType::Information, Buttons::OK);
    // The import and the Locate calls move the ship list's row; this returns it to current_.
    FormClose();
    return true;
}

// Takes the files of SourceDirectory that isTransferArchiveOf accepts for the cleaned ship name
// and whose modification time is later than LastImport; an invalid LastImport takes all of them.
// Both sides are compared in whole seconds. LastImport is stored as an archive's whole-second
// date, so that archive compares equal on the next run and is not taken again. Returns an empty
// list when SourceDirectory is blank or the name cleans to nothing.
QList<DatedFile> OfficeSelectShipModel::newTransferArchives() const {
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    QList<DatedFile> files;
    const QString source = ships.FieldByName(QStringLiteral("SourceDirectory")).AsString();
    const QString cleaned = RemoveInvalidFileChars(ships.FieldByName(QStringLiteral("ShipName")).AsString());
    if (source.trimmed().isEmpty() || cleaned.isEmpty())
        return files;
    const QDateTime last = wholeSeconds(ships.FieldByName(QStringLiteral("LastImport")).AsDateTime());
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo& entry : entries) {
        const QDateTime date = wholeSeconds(entry.lastModified());
        if (isTransferArchiveOf(entry.fileName(), cleaned) && (!last.isValid() || date > last))
            files.append({entry.absoluteFilePath(), date});
    }
    SortFilesByDate(files);
    return files;
}

// Each archive gets its own unattended ImportDataModel, oldest first. LastImport advances after
// each success, so a run that stops at a failing archive resumes there next time.
int OfficeSelectShipModel::AutoImportNewZipFiles() {
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    const QString shipName = ships.FieldByName(QStringLiteral("ShipName")).AsString();
    const QList<DatedFile> files = newTransferArchives();
    // The count of archives found, before any of them is imported.
    dm_.AutoImportCount = int(files.size());
    int imported = 0;
    for (const DatedFile& file : files) {
        // The callbacks let the import free Corvel's data module and make it again around its
        // work. corvelMade_ follows the callbacks, so Select does not make the module a second
        // time.
        ImportDataModel import(dm_, shipName);
        import.unattended = true;
        import.closeOtherConnections = [this] { dm_.dataloggerBinding().CorvelFreeDM();
        corvelMade_ = false;
    };
    import.reopenOtherConnections = [this] { dm_.dataloggerBinding().CorvelCreateDM(officeCorvelMode(dm_));
    corvelMade_ = true;
};
import.setSource(file.name);
// The first failed import ends the loop; the archives after it are left for a later run.
if (!import.Import().imported)
    break;
++imported;
// What the import recorded is the import's time; the next comparison needs the archive's date.
if (ships.Active() && ships.Locate(QStringLiteral("ShipName"), shipName))
    platform::db::editAndPost(ships, [&] {
        ships.FieldByName(QStringLiteral("LastImport")).setAsDateTime(file.date);
    });
} // namespace qvnw::office
// Only archives whose import succeeded are counted.
return imported;
}

} // namespace qvnw::office
