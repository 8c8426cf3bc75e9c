/*
 * Builds a zip archive of the vessel's data folder for the export screen, as a full backup or as a
 * transfer to the office. Export gathers the file names the includes ask for, copies each into a
 * staging folder under PrivateFolder, adds the transfer's new data sets there as
 * MeanDataIncremental.DB and MeasDataIncremental.DB, and zips the staging folder into the target
 * folder. The MeanData.DB rows chosen for a transfer are those measured at or after
 * LastIncrementalExport of General.DB. Only a written transfer archive moves that date on, to the
 * moment the sets were chosen. The target folder is stored in the registry value DataExportDir.
 */
#include "app/office/ExportDataModel.h"

#include "app/office/OfficeFiles.h"
#include "app/office/ShipNames.h"
#include "common/CorvelConstants.h"
#include "common/CorvelInterface.h"
#include "platform/db/BatchMove.h"
#include "platform/db/Table.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"
#include "platform/time/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/zip/Zip.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace qvnw::office {

namespace {

// Unit and routine name of every error-log row this file writes.
const QString kUnit = QStringLiteral("QVNW_ExportData");
const QString kRoutine = QStringLiteral("BTN_OKClick");
const QString kExportDirValue = QStringLiteral("DataExportDir");
// Field of General.DB that holds the date of the last transfer.
const QString kLastExport = QStringLiteral("LastIncrementalExport");

// The patterns of the configuration files, in the order they are added. Libraries ("*.dll") are left out:
// an archive never carries code.
const char* const kConfigPatterns[] = {
    "EngineChannels*.DB",    "VarConfig*.DB",     "UnitsConfig*.DB",
    "TrendConfig*.DB",       "TrendPlot*.DB",     "XYPlot*.DB",
    "Report_Table*.DB",      "*ReportData.DB",    "*PerformanceVariables.DB",
    "*AnalyzeRangeSetup.DB", "*Screen_System.DB", "*.QR2"};

// Appends the names list lacks, compared in any letter case, so the first spelling and the order
// of adding are kept.
void addUnique(QStringList& list, const QStringList& names) {
    for (const QString& name : names)
        if (!list.contains(name, Qt::CaseInsensitive))
            list.append(name);
}

// An empty folder stays empty; any other gets exactly one trailing "/".
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Keys of the data sets a transfer carries, and how many more it left behind.
struct NewDataSets {
    QList<qint64> keys;
    // Counts only sets at or after the date given to newDataSets, so older unapproved sets are
    // never in it.
    int notApproved = 0; // new sets left out because only approved ones travel
};

// The MeanData.DB rows at or after since (all when since is invalid), approved ones only when asked.
NewDataSets newDataSets(const QString& folder, const QDateTime& since, bool approvedOnly) {
    platform::db::Table mean;
    openTableIn(mean, folder, QStringLiteral("MeanData.DB"));
    NewDataSets sets;
    for (mean.First(); !mean.Eof(); mean.Next()) {
        const QDateTime measured = measureDateTime(mean);
        // A set exactly at since is taken (10:00 against 10:00 passes); one at 09:59 is skipped,
        // as is one whose date cannot be read when since is valid.
        if (since.isValid() && (!measured.isValid() || measured < since))
            continue;
        // An unapproved set is counted, never copied.
        if (approvedOnly && !mean.FieldByName(QStringLiteral("Approved")).AsBoolean())
            ++sets.notApproved;
        else
            sets.keys.append(mean.FieldByName(QStringLiteral("MeasureKey")).AsInteger());
    }
    mean.Close();
    return sets;
}

// What the end of a transfer says of the new sets it left behind.
QString notApprovedText(int count) {
    // Empty for zero, so the end message is unchanged when nothing was left out.
    if (count == 0)
        return {};
    return QStringLiteral("\r\r%1 new measurement(s) were left out because they are not approved.")
        .arg(count);
}

// The rows of source (in sourceFolder) of the given data sets as table dest in folder.
void copyDataSets(const QString& sourceFolder, const QString& source, const QString& folder,
                  const QString& dest, const QList<qint64>& keys) {
    // Keys 7 and 12 give the filter +"MeasureKey" IN (7,12); the caller passes at least one key,
    // since an empty list would leave the filter as IN ().
    QStringList keyText;
    for (qint64 key : keys)
        keyText.append(QString::number(key));
    // Only the chosen rows are copied: once, and nothing of the others reaches the archive. The "+" keeps
    // the key's index out, so the rows are read in stored order instead of being sorted back into it.
    platform::db::batchMove(sourceFolder, source, folder, dest, platform::db::BatchMoveMode::Copy, true,
                            QStringLiteral("+\"MeasureKey\" IN (%1)").arg(keyText.join(u',')));
}

} // namespace

// The target starts as the last folder that was written to, or the home folder with a slash added.
ExportDataModel::ExportDataModel(TDM_QVNW& dm) : dm_(dm) {
    target_ = withSlash(platform::os::Registry().readString(kExportDirValue, QDir::homePath()));
    // Reset is offered only while a transfer date is stored.
    resetEnabled_ = lastIncrementalExport().isValid();
}

// Backup and None keep the includes as the user left them; only Transfer forces them.
void ExportDataModel::setType(ExportType type) {
    type_ = type;
    if (type == ExportType::Transfer) {
        includes.configFiles = true;
        includes.dataFiles = true;
        includes.errorLog = false;
        includes.logFiles = false;
    }
}

void ExportDataModel::setTargetFolder(const QString& folder) {
    target_ = withSlash(folder);
}

// Invalid when General.DB is closed or empty, or when the stored date is on or before 30 Dec 1899;
// all these count as never.
QDateTime ExportDataModel::lastIncrementalExport() const {
    if (!dm_.TBL_General.Active() || dm_.TBL_General.IsEmpty())
        return {};
    const QDateTime when = dm_.TBL_General.FieldByName(kLastExport).AsDateTime();
    return when.isValid() && when.date() > QDate(1899, 12, 30) ? when : QDateTime();
}

QString ExportDataModel::lastIncrementalText() const {
    return lastDateText(lastIncrementalExport());
}

// Written through editAndPost on the open General.DB row; an invalid date clears the field instead
// of storing one.
void ExportDataModel::setLastIncrementalExport(const QDateTime& when) {
    platform::db::Table& general = dm_.TBL_General;
    platform::db::editAndPost(general, [&] {
        if (when.isValid())
            general.FieldByName(kLastExport).setAsDateTime(when);
        else
            general.FieldByName(kLastExport).Clear();
    });
    // Clearing turns Reset off; posting a valid date leaves resetEnabled_ as it is.
    if (!when.isValid())
        resetEnabled_ = false;
}

bool ExportDataModel::ResetLastExportDate() {
    using namespace platform::ui;
    // Any answer but Yes, Help included, leaves the date untouched and returns false.
    if (MessageDlg(
            QStringLiteral("This will reset the date/time for last incremental export to \"Never\",\rso "
                           "that all data in the database are included the next time an incremental\r"
                           "export is done.\r\rReset date/time ?"),
            DialogType::Confirmation, Buttons::YesNo.withHelp(), kHelpContext) != mrYes)
        return false;
    setLastIncrementalExport({});
    return true;
}

bool ExportDataModel::ConfirmChangeDate() {
    using namespace platform::ui;
    return MessageDlg(QStringLiteral("You will now be able to change the date for last\rincremental backup. "
                                     "This can be usefull if "
                                     "you know that\rthe date is wrong, or if you did a mistake last time "
                                     "you made a\rIncremental "
                                     "backup (Transfer to office)\rThe incremental backup will include all "
                                     "datasets(measurements) "
                                     "taken\rafter the \"Last Incremental Export\" date.\rPress Yes to "
                                     "continue or Cancel to abort"),
                      DialogType::Confirmation, Buttons{Button::Yes, Button::Cancel, Button::Help},
                      kHelpContext) == mrYes;
}

// Day, month and year are not padded: a ship "Sea Star" on day 5 of month 3 gives
// QVN_Data_SeaStar_5_3_ followed by the year and .ZIP, given that RemoveInvalidFileChars drops the
// blank.
QString ExportDataModel::transferArchiveName(const QString& shipName, const QDate& date) {
    return QStringLiteral("QVN_Data_%1_%2_%3_%4.ZIP")
        .arg(RemoveInvalidFileChars(shipName))
        .arg(date.day())
        .arg(date.month())
        .arg(date.year());
}

// A no-op when the screen set no onStatus.
void ExportDataModel::status(const QString& text) const {
    if (onStatus)
        onStatus(text);
}

// Every return and every caught exception leaves running_ false and the status line cleared
// through the scope guard, so Export can be pressed again.
ExportOutcome ExportDataModel::Export() {
    using namespace platform::ui;
    ExportOutcome outcome;
    running_ = true;
    const auto done = qScopeGuard([this] {
        running_ = false;
        status({});
    });
    const bool transfer = type_ == ExportType::Transfer;
    const QString folder = dm_.DataFolder;
    try {
        status(QStringLiteral("Initializing"));
        // Found out before anything is copied.
        const QString targetProblem = QFileInfo(target_).isDir()
                                          ? platform::os::folderWriteProblem(target_)
                                          : QStringLiteral("the folder does not exist");
        if (!targetProblem.isEmpty()) {
            MessageDlg(target_ + QStringLiteral(" is not accessible. No data was exported.\r\r") +
                           targetProblem,
                       DialogType::Error, Buttons::OK);
            return outcome;
        }
        QStringList names;
        if (includes.configFiles) {
            // General.DB is added first and so stays first in the archive's list.
            addUnique(names, tableFiles(folder, QStringLiteral("General.DB")));
            if (pluginConfigFiles)
                for (const QString& table : pluginConfigFiles())
                    if (!table.trimmed().isEmpty())
                        addUnique(names, tableFiles(folder, table));
            for (const char* table : {"EngineTypes.DB", "Engines.DB", "Reports.DB"})
                addUnique(names, tableFiles(folder, QLatin1String(table)));
            for (const char* pattern : kConfigPatterns)
                addUnique(names, matchingFiles(folder, QLatin1String(pattern)));
            // The comment templates travel in a backup only.
            if (!transfer)
                for (const char* file : {"QVNCommentsfile.RTF", "QVNCommentsfile4.RTF"})
                    addUnique(names, matchingFiles(folder, QLatin1String(file)));
            addUnique(names, matchingFiles(folder, QStringLiteral("Shaft_*.DB")));
        }
        if (includes.dataFiles) {
            addUnique(names, tableFiles(folder, QStringLiteral("TrendData.DB")));
            // A transfer carries only the new sets, in tables of their own.
            if (!transfer) {
                addUnique(names, tableFiles(folder, QStringLiteral("MeanData.DB")));
                addUnique(names, tableFiles(folder, QStringLiteral("MeasData.DB")));
            }
        }
        // A transfer never carries the error log, whatever includes.errorLog says.
        if (includes.errorLog && !transfer)
            addUnique(names, tableFiles(folder, QStringLiteral("ErrLog.DB")));

        // QTemporaryDir removes the staging folder and everything in it when Export returns,
        // whether it succeeded or not.
        QTemporaryDir staging(platform::os::joinPath(dm_.PrivateFolder, QStringLiteral("export-XXXXXX")));
        if (!staging.isValid())
            throw platform::Exception(QStringLiteral("No working folder could be made in \"%1\": %2")
                                          .arg(dm_.PrivateFolder, staging.errorString()));
        for (const QString& name : std::as_const(names)) {
            status(QStringLiteral("Copying ") + name);
            stageFile(folder, name, staging.path());
        }

        // The transfer's new data sets, chosen by key, with the time of the choice. Each copy reads its table
        // in one transaction, so it sees committed rows only.
        const QDateTime selectedAt = platform::time::now();
        if (transfer && includes.dataFiles) {
            const bool approvedOnly =
                dm_.TBL_General.FieldByName(QStringLiteral("ActivateDatasetApproved")).AsBoolean();
            const NewDataSets sets = newDataSets(folder, lastIncrementalExport(), approvedOnly);
            const QList<qint64>& keys = sets.keys;
            outcome.notApprovedDataSets = sets.notApproved;
            // With no new sets the user may still send the configuration only; Cancel returns with
            // no archive and the date unchanged.
            if (keys.isEmpty()) {
                const QDateTime last = lastIncrementalExport();
                if (MessageDlg(
                        QStringLiteral(
                            "The system can not find any new datasets(measurements)\rto export.\r\"Last "
                            "Incremental Export\" was done: ") +
                            lastDateText(last) + "\r" +
                            "System can not find measurements done after this date" + "\r\r" +
                            "The system will now only export configuration files. Are you sure you" + "\r" +
                            "want to continue?" + "\r\r" +
                            "Tip: Use the Last incremental export Change date button to change when last "
                            "export "
                            "as done" +
                            "\r\r" + "Press Yes to continue or Cancel to abort",
                        DialogType::Confirmation, Buttons{Button::Yes, Button::Cancel, Button::Help},
                        kHelpContext) != mrYes)
                    return outcome;
            } else {
                status(QStringLiteral("Selecting new data sets"));
                copyDataSets(folder, QStringLiteral("MeanData.DB"), staging.path(),
                             QStringLiteral("MeanDataIncremental.DB"), keys);
                copyDataSets(folder, QStringLiteral("MeasData.DB"), staging.path(),
                             QStringLiteral("MeasDataIncremental.DB"), keys);
                // Appended directly: these names were built in staging and cannot already be in
                // the list.
                names << QStringLiteral("MeanDataIncremental.DB") << QStringLiteral("MeasDataIncremental.DB");
                outcome.newDataSets = int(keys.size());
            }
        }

        // A log that is missing is skipped quietly; one that cannot be copied is logged with a
        // beep and left out, and the export goes on.
        if (includes.logFiles && !transfer) {
            const QString logFolder = platform::os::writableLogFolder();
            for (const char* log : {"RT6000CommLog.old", "RT6000CommLog.txt"}) {
                const QString found = platform::os::findFileCaseInsensitive(logFolder, QLatin1String(log));
                if (found.isEmpty())
                    continue;
                QFile file(found);
                if (file.copy(platform::os::joinPath(staging.path(), QLatin1String(log)))) {
                    names.append(QLatin1String(log));
                } else {
                    corvel::logError(kUnit, kRoutine,
                                     QStringLiteral("Unable to copy: ") + found +
                                         " to zipfile: " + file.errorString(),
                                     corvel::errBeep);
                }
            }
        }

        if (names.isEmpty()) {
            MessageDlg(QStringLiteral("There are no files to export. No archive was written."),
                       DialogType::Information, Buttons::OK);
            return outcome;
        }

        platform::zip::ZipArchive zip;
        // A transfer's name holds the day the sets were chosen; a backup always overwrites the one
        // fixed name.
        const QString archiveName =
            transfer ? transferArchiveName(dm_.TBL_General.FieldByName(QStringLiteral("ShipName")).AsString(),
                                           selectedAt.date())
                     : QString::fromLatin1(kBackupArchiveName);
        zip.ZipFilename = platform::os::joinPath(target_, archiveName);
        zip.BasePath = staging.path();
        zip.FilesToProcess = names;
        // Curves stored as text pack almost as small at the fastest level, in a fraction of the time.
        zip.CompressionLevel = 1;
        zip.OnFileStatus = [this](const QString& name) { status(QStringLiteral("Compressing ") + name); };
        zip.OnProgress = onProgress;
        // The target lost since it was tried (a disk taken out): the user may make it reachable again.
        zip.OnInsertDisk = [this](int, const QString& folder) {
            return askForDisk(QStringLiteral("Cannot access drive ") + target_ + "\r" +
                                  driveProblemText(target_),
                              folder, kHelpContext);
        };
        status(QStringLiteral("Preparing ZIP file"));
        outcome.zipResult = zip.Zip();
        outcome.archivePath = zip.ZipFilename;
        // An unreachable target ends here, before any rejection is logged and without storing the
        // folder.
        if (outcome.zipResult == platform::zip::kResultNotAccessible) {
            MessageDlg(target_ + QStringLiteral(" is not accessible. No data was exported.\r\r") +
                           zip.lastDetail(),
                       DialogType::Error, Buttons::OK);
            return outcome;
        }
        // Every file the zip layer refused gets its own log row; the archive is still written
        // without it.
        for (const platform::zip::ZipRejection& r : zip.rejections())
            corvel::logError(kUnit, kRoutine,
                             QStringLiteral("Left out of the archive: ") + r.name + " (" + r.reason + ")",
                             corvel::errLogOnly);
        // Warnings count as success; any other result leaves the transfer date unchanged.
        if (outcome.zipResult != platform::zip::kResultSuccess &&
            outcome.zipResult != platform::zip::kResultWarnings) {
            const QString text = QStringLiteral("Zip error #") + QString::number(outcome.zipResult) + ":" +
                                 "\r" + platform::zip::describeResult(outcome.zipResult) + "\r" +
                                 zip.lastDetail();
            // The row's box tells the user.
            corvel::logError(
                kUnit, kRoutine,
                text + QStringLiteral("\r\rNo archive was written; an earlier one of that name is kept."),
                corvel::errSimpleBox);
            // Even a failed zip stores the folder, so the screen offers it again next time.
            platform::os::Registry().writeString(kExportDirValue, target_);
            return outcome;
        }
        // The box names the file the target folder holds, never one the zip layer was only asked for.
        if (!QFileInfo(outcome.archivePath).isFile())
            throw platform::Exception(
                QStringLiteral("The archive %1 is not in the target folder after it was written.")
                    .arg(archivePlaceText(outcome.archivePath)));
        // Set only after the file was found in the target, so the outcome never claims an archive
        // that is not there.
        outcome.archiveWritten = true;
        outcome.entries = names;
        // Moved on only now, with the archive complete, so a failed transfer repeats the same sets
        // next time.
        if (transfer)
            setLastIncrementalExport(selectedAt);
        platform::os::Registry().writeString(kExportDirValue, target_);
        // The end names the archive, where it went and what it holds.
        const QString archive = archivePlaceText(outcome.archivePath);
        // For example 14 names of which 2 were rejected gives 12 files.
        const int files = int(names.size() - zip.rejections().size());
        if (transfer && outcome.newDataSets > 0) {
            MessageDlg(QStringLiteral("The system has now exported ") + QString::number(outcome.newDataSets) +
                           " new measurement(s)." + notApprovedText(outcome.notApprovedDataSets) + "\r\r" +
                           QStringLiteral("The archive is %1: %2 file(s).").arg(archive).arg(files) + "\r\r" +
                           "Press OK to continue",
                       DialogType::Information, Buttons::OK);
        } else {
            // A backup counts the rows of its staged MeanData.DB; a transfer with no new sets, or
            // a backup without data files, shows 0 sets.
            const int sets = transfer || !names.contains(QStringLiteral("MeanData.DB"), Qt::CaseInsensitive)
                                 ? 0
                                 : tableRowCount(staging.path(), QStringLiteral("MeanData.DB"));
            MessageDlg(QStringLiteral("The data have been exported to %1: %2 file(s), %3 data set(s).")
                               .arg(archive)
                               .arg(files)
                               .arg(sets) +
                           notApprovedText(outcome.notApprovedDataSets),
                       DialogType::Information, Buttons::OK);
        }
    } catch (const std::exception& e) {
        // Errors thrown at any step, the missing archive included, end here: logged without a box,
        // then shown once to the user.
        const QString text = QString::fromUtf8(e.what());
        corvel::logError(kUnit, kRoutine, text, corvel::errLogOnly);
        MessageDlg(text + QStringLiteral("\r\rNo archive was written."), DialogType::Error, Buttons::OK);
    }
    return outcome;
}

} // namespace qvnw::office
