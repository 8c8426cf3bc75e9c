/*
 * Imports a ship's zip archive into the office's copy of that vessel's data folder. Import lists
 * the archive before anything is closed, then closes the connections, unzips into a staging folder
 * inside the data folder and checks each file. Only after that does replaceFiles move the chosen
 * files in. A backup's tables replace missing files, or every file when the user agrees. A
 * transfer's incremental tables are merged into snapshots of MeanData.DB and MeasData.DB that then
 * replace the vessel's two tables together. A scope guard reopens the connections on every way
 * out, reactivating the vessel's tables only once its folder was written. A completed import
 * stores the source file and time in the office ship list.
 */
#include "app/office/ImportDataModel.h"

#include "app/office/ExportDataModel.h"
#include "app/office/OfficeFiles.h"
#include "app/office/OfficeVessels.h"
#include "app/office/ReplaceFiles.h"
#include "app/office/ShipNames.h"
#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/BatchMove.h"
#include "platform/db/Restructure.h"
#include "platform/db/Table.h"
#include "platform/db/TableRepair.h"
#include "platform/db/TableSnapshot.h"
#include "platform/os/Folders.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/zip/Zip.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace qvnw::office {

namespace {

// Unit and routine name of every error-log row this file writes.
const QString kUnit = QStringLiteral("QVNW_ImportData");
const QString kRoutine = QStringLiteral("BTN_ImportClick");
const QString kMeanIncremental = QStringLiteral("MeanDataIncremental.DB");
const QString kMeasIncremental = QStringLiteral("MeasDataIncremental.DB");
const QString kMean = QStringLiteral("MeanData.DB");
const QString kMeas = QStringLiteral("MeasData.DB");

// Every row of the import goes through here under the same unit and routine.
void logRow(const QString& message, uint8_t criticality) {
    corvel::logError(kUnit, kRoutine, message, criticality);
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// Takes out every entry of that name in any letter case.
void removeName(QStringList& names, const QString& name) {
    names.removeIf([&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// A row for every office data set that an incoming one of another date or time replaces.
void logReplacedDataSets(const QString& staging) {
    // Both tables are read from staging: the incoming sets and the snapshot of the office's
    // MeanData.DB, which must be taken before the merge overwrites it.
    platform::db::Table incoming;
    openTableIn(incoming, staging, kMeanIncremental);
    platform::db::Table office;
    openTableIn(office, staging, kMean);
    for (incoming.First(); !incoming.Eof(); incoming.Next()) {
        const qint64 key = incoming.FieldByName(QStringLiteral("MeasureKey")).AsInteger();
        if (!office.Locate(QStringLiteral("MeasureKey"), key))
            continue;
        const QDateTime was = measureDateTime(office);
        const QDateTime now = measureDateTime(incoming);
        // The same key with the same measure time is an identical set and gets no row; key 12 of
        // 10:00 replaced by key 12 of 11:30 gets one.
        if (was != now)
            logRow(QStringLiteral("Data set %1 of %2 was replaced by the imported data set %1 of %3.")
                       .arg(key)
                       .arg(lastDateText(was), lastDateText(now)),
                   1);
    }
}

// The refusal of a table file that holds objects of its own, each named (the first few: a file may hold
// thousands).
QString foreignObjectsText(const QString& name, const QStringList& objects) {
    // Seven objects name the first five and add " and 2 more".
    constexpr int kNamed = 5;
    QString named = objects.mid(0, kNamed).join(QStringLiteral(", "));
    if (objects.size() > kNamed)
        named += QStringLiteral(" and %1 more").arg(objects.size() - kNamed);
    return QStringLiteral("The table \"%1\" in the archive holds %2. No table file of the program holds such "
                          "objects: a trigger or a view runs SQL of its own whenever the table is written or "
                          "read. The archive is refused; ask the ship for a new export of its data.")
        .arg(name, named);
}

QStringList columnsOf(const QString& folder, const QString& name) {
    platform::db::Table table;
    openTableIn(table, folder, name);
    return table.fieldNames();
}

// The variables the archive's or the vessel's VarConfig.DB names: the ship's channel columns.
QStringList variableNames(const QStringList& folders) {
    QStringList names;
    for (const QString& folder : folders) {
        const QString file = platform::os::findFileCaseInsensitive(
            folder, QString::fromLatin1(ventrix::schema::kVarConfigTable));
        if (file.isEmpty())
            continue;
        platform::db::Table vars;
        openTableIn(vars, folder, QFileInfo(file).fileName());
        for (vars.First(); !vars.Eof(); vars.Next())
            names << vars.FieldByName(QStringLiteral("VarName")).AsString();
    }
    return names;
}

// The columns of the variables the vessel's table lacks are added first (an office never runs the ship's
// start, which makes them there), so no channel value of the archive is lost; other incoming columns the
// table lacks are skipped. The vessel's columns the archive lacks keep their values (blank in new rows).
void mergeByName(const QString& staging, const QString& incoming, const QString& table,
                 const QStringList& variables) {
    QStringList skipped;
    const QStringList own = columnsOf(staging, table);
    // A column the table has, in any letter case, is merged by name.
    for (const QString& column : columnsOf(staging, incoming)) {
        if (own.contains(column, Qt::CaseInsensitive))
            continue;
        // Only a channel variable whose name passes variableNameProblem becomes a new number
        // column; anything else would be a column no vessel table defines.
        if (variables.contains(column, Qt::CaseInsensitive) && variableNameProblem(column).isEmpty())
            platform::db::addColumn(staging, table, ventrix::schema::decl::number(column));
        else
            skipped.append(column);
    }
    if (!skipped.isEmpty())
        logRow(QStringLiteral("Columns of the archive that %1 does not have were skipped: %2")
                   .arg(table, skipped.join(QStringLiteral(", "))),
               corvel::errLogOnly);
    // Runs after the columns were added, so the batch move finds a place for every variable value.
    platform::db::batchMove(staging, incoming, staging, table, platform::db::BatchMoveMode::AppendUpdate);
}

} // namespace

// The source starts from the ship list's SourceDirectory and SourceFile, with the home folder and
// the backup name filling any gap.
ImportDataModel::ImportDataModel(TDM_QVNW& dm, QString shipName)
    : dm_(dm), ship_(std::move(shipName)), connections_(dm) {
    QString directory;
    QString file;
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    if (ships.Active() && ships.Locate(QStringLiteral("ShipName"), ship_)) {
        directory = ships.FieldByName(QStringLiteral("SourceDirectory")).AsString();
        file = ships.FieldByName(QStringLiteral("SourceFile")).AsString();
    }
    if (directory.isEmpty())
        directory = QDir::homePath();
    // The backup the ship's export writes; an archive's name matches in any letter case.
    if (file.isEmpty())
        file = QString::fromLatin1(ExportDataModel::kBackupArchiveName);
    const QString found = platform::os::findFileCaseInsensitive(directory, file);
    // The file's real spelling when it exists; otherwise the joined path, so the screen still
    // shows where the archive is expected.
    source_ = found.isEmpty() ? platform::os::joinPath(directory, file) : found;
}

// Cancel leaves source_ as it was and returns false.
bool ImportDataModel::Browse() {
    QString file = source_;
    if (!platform::ui::PromptForFileName(file, QStringLiteral("ZIP Files|*.ZIP;*.zip|All Files|*.*"),
                                         QStringLiteral("ZIP"), QStringLiteral("Source file"),
                                         QFileInfo(file).absolutePath(), false))
        return false;
    source_ = file;
    return true;
}

QString ImportDataModel::lastImportText() const {
    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    if (ships.Active() && ships.Locate(QStringLiteral("ShipName"), ship_))
        return lastDateText(ships.FieldByName(QStringLiteral("LastImport")).AsDateTime());
    // A ship missing from the list shows as never.
    return lastDateText({});
}

void ImportDataModel::status(const QString& text) const {
    if (onStatus)
        onStatus(text);
}

// The flag given to connections_ is true only when no callback closes the other connections; when
// one is set it runs after them.
void ImportDataModel::closeConnections() {
    connections_.close(!closeOtherConnections);
    if (closeOtherConnections)
        closeOtherConnections();
}

// Never throws: a failure is logged and shown and asks for the ship to be selected again, and the
// other connections or Corvel are reopened in every case.
void ImportDataModel::reopenConnections(bool vesselChanged) {
    try {
        // An import that ended before it changed the vessel's folder leaves it as it was, byte for byte: the
        // tables that were open come back, and nothing is made or made anew.
        if (vesselChanged)
            activateVesselTables();
        connections_.reopenTables();
    } catch (const std::exception& e) {
        logRow(QStringLiteral("The vessel's tables could not be opened again after the import: ") +
                   QString::fromUtf8(e.what()),
               corvel::errLogOnly);
        platform::ui::MessageDlg(
            QStringLiteral("The vessel's tables could not be opened again after the import:\r") +
                QString::fromUtf8(e.what()) + "\r\rSelect the ship again.",
            platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    }
    reopenOtherOrCorvel();
}

// General.DB must be open first: the datalogger type read from it decides the help file and
// whether the channel tables are opened.
void ImportDataModel::activateVesselTables() {
    dm_.ActivateGeneralTable(true);
    dm_.ActivateMainTables(true, true);
    const QString datalogger = dm_.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString();
    dm_.FirstGenDatalogger = datalogger != kSecondGenDatalogger;
    dm_.HelpFileName =
        dm_.FirstGenDatalogger ? QStringLiteral("QVNG2_RT40.chm") : QStringLiteral("QVNG2_RT6000.chm");
    if (dm_.ProgramMode == qvnw::ProgramMode::OfficePro)
        dm_.ActivateProTables(true);
    if (!dm_.FirstGenDatalogger)
        dm_.ActivateChannelTables(true);
}

// The callback, when set, takes the place of Corvel's data module.
void ImportDataModel::reopenOtherOrCorvel() {
    if (reopenOtherConnections)
        reopenOtherConnections();
    else
        dm_.dataloggerBinding().CorvelCreateDM(officeCorvelMode(dm_));
}

// The single way out of a failed import: status line, error-log row and error box carry the same
// text, and the outcome keeps imported false.
ImportOutcome ImportDataModel::fail(ImportOutcome outcome, const QString& reason) {
    status(QStringLiteral("Nothing was imported from ") + QFileInfo(source_).fileName());
    outcome.failure =
        QStringLiteral("The data could not be imported from \"%1\":\r%2\r\rNothing of the data of %3 "
                       "was changed.")
            .arg(source_, reason, ship_);
    logRow(outcome.failure, corvel::errLogOnly);
    platform::ui::MessageDlg(outcome.failure, platform::ui::DialogType::Error, platform::ui::Buttons::OK);
    return outcome;
}

ImportOutcome ImportDataModel::Import() {
    using namespace platform::ui;
    ImportOutcome out;
    const QString folder = dm_.DataFolder;
    status(QStringLiteral("Initializing"));
    // Without a data folder nothing is closed or touched.
    if (folder.isEmpty())
        return fail(out, QStringLiteral("No ship is selected."));
    // A vessel without General.DB has nothing to replace, so it is never asked to replace all.
    const bool hadGeneral =
        platform::os::fileExistsCaseInsensitive(platform::os::joinPath(folder, "General.db"));

    // What the archive holds is known before anything is closed.
    platform::zip::ZipArchive zip;
    zip.ZipFilename = source_;
    // Entries the filter refuses are left out of the listing check and of the unzip, and end up in
    // zip.rejections().
    zip.EntryFilter = vesselFileProblem;
    // The archive's disk not in the drive: the user may insert it (an automatic import asks nothing).
    if (!unattended)
        zip.OnInsertDisk = [](int, const QString& folder) {
            const QString drive = folder.endsWith(u'/') ? folder : folder + u'/';
            return askForDisk(QStringLiteral("Please insert the last disk of the spanned disk set into ") +
                                  drive,
                              folder, kHelpContext);
        };
    QList<platform::zip::ZipEntryInfo> entries;
    if (const int code = zip.ListZipContents(entries); code != platform::zip::kResultSuccess)
        return fail(out, platform::zip::describeResult(code) + "\r" + zip.lastDetail());
    // Exact letter case: only an accepted MeanData.DB entry marks the archive as a full backup.
    for (const platform::zip::ZipEntryInfo& e : entries)
        out.fullBackup = out.fullBackup || (e.name == kMean && e.rejection.isEmpty());
    // Asked before the connections close; an unattended import always keeps the existing files.
    const bool replaceAll =
        hadGeneral && out.fullBackup && !unattended &&
        MessageDlg(
            QStringLiteral("Zip files contains full backup data. Do you want to replace all existing data?"),
            DialogType::Information, Buttons::YesNo) == mrYes;

    closeConnections();
    bool vesselChanged = false; // from the first write into the vessel's folder on
    // On every early return the guard reopens the tables, reactivating the vessel's tables only
    // when vesselChanged says its folder was written.
    auto reopen = qScopeGuard([this, &vesselChanged] { reopenConnections(vesselChanged); });
    try {
        // A replace left unfinished by an earlier import is recovered first; if it wrote into the
        // folder, the reopen must reactivate.
        vesselChanged = recoverReplace(folder);
        // Stale incremental tables in the vessel's folder are removed so none survives from an
        // earlier import.
        for (const QString& table : {kMeanIncremental, kMeasIncremental})
            for (const QString& file : tableFiles(folder, table))
                QFile::remove(platform::os::joinPath(folder, file));

        // QTemporaryDir removes the staging folder and what is left in it on every way out of this
        // block.
        QTemporaryDir staging(platform::os::joinPath(folder, QStringLiteral(".vx-import-XXXXXX")));
        if (!staging.isValid())
            return fail(out, QStringLiteral("No working folder could be made in \"%1\": %2")
                                 .arg(folder, staging.errorString()));
        zip.UnzipToFolder = staging.path();
        zip.OnFileStatus = [this](const QString& name) { status(QStringLiteral("Extracting ") + name); };
        zip.OnProgress = onProgress;
        const int code = zip.Unzip();
        // Warnings still import; zip rejections are logged one row each.
        if (code != platform::zip::kResultSuccess && code != platform::zip::kResultWarnings)
            return fail(out, platform::zip::describeResult(code) + "\r" + zip.lastDetail());
        for (const platform::zip::ZipRejection& r : zip.rejections())
            logRow(QStringLiteral("Not taken from %1: \"%2\" (%3)").arg(source_, r.name, r.reason),
                   corvel::errLogOnly);

        // Everything that is moved in is checked first: tables verified, templates and logs read.
        QStringList staged;
        for (const QString& name : zip.extractedFiles()) {
            const QString path = platform::os::joinPath(staging.path(), name);
            status(QStringLiteral("Verifying ") + name);
            // A refused template or a log without text is removed and counted while the import
            // goes on; a table that is no table, holds foreign objects or is damaged fails the
            // whole import before anything moves.
            if (isTemplateName(name)) {
                QString why;
                if (!(isReportTemplateName(name) ? isAcceptableTemplateFile(path, &why)
                                                 : isAcceptableCommentTemplateFile(path, &why))) {
                    logRow(QStringLiteral("Not taken from %1: \"%2\" (refused as a template: %3)")
                               .arg(source_, name, why),
                           corvel::errLogOnly);
                    QFile::remove(path);
                    ++out.rejectedEntries;
                    continue;
                }
            } else if (name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive)) {
                if (!platform::db::isTableFile(path))
                    return fail(out, QStringLiteral("\"%1\" in the archive is no table.").arg(name));
                const platform::db::VerifyResult check = platform::db::verifyTable(path);
                if (!check.foreignObjects.isEmpty())
                    return fail(out, foreignObjectsText(name, check.foreignObjects));
                if (check.level != 0)
                    return fail(out, QStringLiteral("The table \"%1\" in the archive is damaged:\r%2")
                                         .arg(name, check.problems.join(u'\r')));
            } else if (!isTextFile(path)) {
                logRow(
                    QStringLiteral("Not taken from %1: \"%2\" (a log that holds no text)").arg(source_, name),
                    corvel::errLogOnly);
                QFile::remove(path);
                ++out.rejectedEntries;
                continue;
            }
            staged.append(name);
        }

        QStringList toMove;
        // Without replace-all a file the vessel already has is kept and counted, so only missing
        // files arrive.
        if (replaceAll) {
            toMove = staged;
            out.replacedAll = true;
        } else {
            for (const QString& name : std::as_const(staged)) {
                if (!platform::os::fileExistsCaseInsensitive(platform::os::joinPath(folder, name)))
                    toMove.append(name);
                else
                    ++out.keptFiles;
            }
        }
        // The incremental tables never reach the vessel's folder; at most their merged result
        // does.
        removeName(toMove, kMeanIncremental);
        removeName(toMove, kMeasIncremental);
        // A backup's data sets, when its data tables come in whole.
        if (containsName(toMove, kMean))
            out.dataSets = tableRowCount(staging.path(), kMean);

        // Both incremental tables must be present; with only one, neither is merged.
        if (containsName(staged, kMeanIncremental) && containsName(staged, kMeasIncremental)) {
            status(QStringLiteral("Opening/creating tables"));
            const bool meanThere =
                platform::os::fileExistsCaseInsensitive(platform::os::joinPath(folder, kMean));
            const bool measThere =
                platform::os::fileExistsCaseInsensitive(platform::os::joinPath(folder, kMeas));
            // A vessel with neither table takes the sets as they are, copied in staging under the
            // vessel's names.
            if (!meanThere && !measThere && !unattended) {
                // The transferred sets become the vessel's data tables.
                status(QStringLiteral("Updating tables, please wait"));
                platform::db::batchMove(staging.path(), kMeanIncremental, staging.path(), kMean,
                                        platform::db::BatchMoveMode::Copy);
                platform::db::batchMove(staging.path(), kMeasIncremental, staging.path(), kMeas,
                                        platform::db::BatchMoveMode::Copy);
            } else {
                // Merged into copies of the vessel's tables, which then replace them together.
                vesselChanged = true;
                dm_.ActivateMainTables(true, true);
                // The session is closed before the files are copied, so no open table holds them
                // while they are snapshotted.
                dm_.QVNSession.closeAll();
                for (const QString& table : {kMean, kMeas})
                    platform::db::snapshotTableFile(platform::os::findFileCaseInsensitive(folder, table),
                                                    platform::os::joinPath(staging.path(), table));
                // Compares against the untouched snapshot, so it must run before mergeByName.
                logReplacedDataSets(staging.path());
                // The archive's VarConfig is read before the vessel's.
                const QStringList variables = variableNames({staging.path(), folder});
                status(QStringLiteral("Moving mean data"));
                mergeByName(staging.path(), kMeanIncremental, kMean, variables);
                status(QStringLiteral("Moving measured data"));
                mergeByName(staging.path(), kMeasIncremental, kMeas, variables);
            }
            // The count of incoming rows, whether they were copied or merged.
            out.mergedDataSets = tableRowCount(staging.path(), kMeanIncremental);
            out.dataSets = out.mergedDataSets;
            // Taken out and added back once under the vessel's own spelling, so each of the two
            // tables is moved exactly once.
            removeName(toMove, kMean);
            removeName(toMove, kMeas);
            toMove << kMean << kMeas;
        }
        status(QStringLiteral("Updating tables, please wait"));
        // Set before replaceFiles, so a failure part-way through still reactivates the tables.
        vesselChanged = true;
        replaceFiles(folder, staging.path(), toMove);
        out.files = int(toMove.size());
    } catch (const std::exception& e) {
        return fail(out, QString::fromUtf8(e.what()));
    }
    // The guard is dismissed so the tables are reopened only once, and always with reactivation.
    reopen.dismiss();
    reopenConnections(true);

    platform::db::Table& ships = dm_.TBL_OfficeShipList;
    if (ships.Active() && ships.Locate(QStringLiteral("ShipName"), ship_)) {
        const QFileInfo info(source_);
        platform::db::editAndPost(ships, [&] {
            // Stored with a trailing slash, the form the constructor joins the file name to.
            ships.FieldByName(QStringLiteral("SourceDirectory")).setAsString(info.absolutePath() + u'/');
            ships.FieldByName(QStringLiteral("SourceFile")).setAsString(info.fileName());
            // Whole seconds, as the time is stored in the ship list.
            ships.FieldByName(QStringLiteral("LastImport"))
                .setAsDateTime(wholeSeconds(platform::time::now()));
        });
    }
    out.imported = true;
    // Entries the zip layer refused count as not taken beside those refused at verification.
    out.rejectedEntries += int(zip.rejections().size());
    status(QStringLiteral("Imported from %1: %2 data set(s), %3 file(s)")
               .arg(QFileInfo(source_).fileName())
               .arg(out.dataSets)
               .arg(out.files));
    if (!unattended)
        tellOutcome(out);
    return out;
}

void ImportDataModel::tellOutcome(const ImportOutcome& out) const {
    using namespace platform::ui;
    QString text = QStringLiteral("The data of %1 have been imported from %2: %3 data set(s), %4 file(s).")
                       .arg(ship_, archivePlaceText(source_))
                       .arg(out.dataSets)
                       .arg(out.files);
    if (out.keptFiles > 0)
        text += QStringLiteral("\r\r%1 file(s) that %2 has already were kept as they are.")
                    .arg(out.keptFiles)
                    .arg(ship_);
    if (out.rejectedEntries > 0)
        text +=
            QStringLiteral("\r\r%1 file(s) of \"%2\" were not taken; the error log names them and says why.")
                .arg(out.rejectedEntries)
                .arg(source_);
    // Any file that was not taken turns the box into a warning.
    MessageDlg(text, out.rejectedEntries > 0 ? DialogType::Warning : DialogType::Information, Buttons::OK);
}

} // namespace qvnw::office
