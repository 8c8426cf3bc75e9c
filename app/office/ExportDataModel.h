#pragma once
// What the export screen shows and does, without widgets: the choices, the last-transfer date, and the
// export itself (TFRM_ExportData's Export button).
//
// The archive is made from copies: every table is copied as it stands committed into a staging folder of
// its own, the transfer's incremental tables are built there, and the log files are copied there, so the
// data folder never changes and no table is caught half-written. The archive is written under a temporary
// name and replaces an older one only when complete; the new transfer date is posted only then.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace qvnw {
class TDM_QVNW;
}

namespace qvnw::office {

enum class ExportType { None = -1, Backup = 0, Transfer = 1 };

struct ExportIncludes {
    bool configFiles = true;
    bool dataFiles = true;
    bool errorLog = true;
    bool logFiles = true;
};

struct ExportOutcome {
    bool archiveWritten = false;
    QString archivePath;
    int zipResult = -1;  // of the zip layer; -1 when no zip was tried
    int newDataSets = 0; // transfer: data sets in the archive
    // Transfer with ActivateDatasetApproved: new data sets left behind because they are not approved.
    int notApprovedDataSets = 0;
    QStringList entries; // the files in the archive
};

class ExportDataModel {
public:
    // The export screen's help, also behind the Help button of its questions.
    static constexpr int kHelpContext = 40;

    explicit ExportDataModel(TDM_QVNW& dm);

    // ---- the screen's state ----
    ExportType type() const { return type_; }
    // Transfer checks config and data files and unchecks the error log and the log files.
    void setType(ExportType type);
    ExportIncludes includes;
    bool includesEnabled() const { return type_ == ExportType::Backup; }
    bool exportEnabled() const { return type_ != ExportType::None && !running_; }

    // Target folder, with a trailing "/" (DataExportDir; the home folder when unset).
    const QString& targetFolder() const { return target_; }
    void setTargetFolder(const QString& folder);

    // LastIncrementalExport of General.DB; invalid for never.
    QDateTime lastIncrementalExport() const;
    // "dd MMM yyyy  hh:nn" or "(Never)".
    QString lastIncrementalText() const;
    bool resetEnabled() const { return resetEnabled_; }
    // Asks, then sets the date to never. True when reset.
    bool ResetLastExportDate();
    // Asks whether the date may be changed; true to go on.
    bool ConfirmChangeDate();
    // Posts a new date (invalid: never).
    void setLastIncrementalExport(const QDateTime& when);

    // ---- seams ----
    // The base names of the loaded datalogger plug-in's own tables (Datalogger_GetConfigFiles).
    std::function<QStringList()> pluginConfigFiles;
    std::function<void(const QString& text)> onStatus;
    std::function<void(int percent)> onProgress;

    // ---- the export ----
    ExportOutcome Export();

    // "QVN_Data_" + ship (without blanks, double quotes and \ / : * ? > < |) + "_d_m_yyyy.ZIP".
    static QString transferArchiveName(const QString& shipName, const QDate& date);
    static constexpr const char* kBackupArchiveName = "QVN_Data.zip";

private:
    void status(const QString& text) const;

    TDM_QVNW& dm_;
    ExportType type_ = ExportType::None;
    QString target_;
    bool resetEnabled_ = false;
    bool running_ = false;
};

} // namespace qvnw::office
