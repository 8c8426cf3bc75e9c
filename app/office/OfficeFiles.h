#pragma once
// Files of a vessel's data folder as export and import see them.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform::db {
class Table;
}

namespace qvnw::office {

// Every file of folder matching the pattern ("EngineChannels*.DB"), letter case ignored, sorted.
QStringList matchingFiles(const QString& folder, const QString& pattern);

// The files of a table by its name ("General.DB" -> base "General"): the base with each of the extensions a
// table's files may have, as they are spelled in folder.
QStringList tableFiles(const QString& folder, const QString& tableName);

// Why a file of this name may not come into a vessel's folder from an archive, or empty. Only tables (".DB",
// verified before they are moved in), the templates the export packs ("*.QR2", "QVNCommentsfile*.rtf") and
// the communication logs come in. Never a side file of the table engine (a "-journal", "-wal", "-shm" or
// "-mj" file, which the engine would play into the table beside it), a name of the program's own working
// files (".vx-...") or its record of unfinished measurements, letter case ignored.
QString vesselFileProblem(const QString& name);

// Report templates ("*.QR2") and comment templates ("QVNCommentsfile*.rtf"), letter case ignored.
bool isTemplateName(const QString& name);
// A report template by its name ("*.QR2", letter case ignored).
bool isReportTemplateName(const QString& name);

// The most bytes a comment template that comes in from an archive may have. A report template may have as
// many as the report layer reads (platform::report::kMaxTemplateBytes).
inline constexpr qint64 kMaxCommentTemplateBytes = 1 << 20;

// Whether the report template file at path may come into a vessel's folder: text without a zero byte that
// reads as a report template of this version (the report layer's own check). False with why set when not.
bool isAcceptableTemplateFile(const QString& path, QString* why);
// The same for a comment template: text of at most kMaxCommentTemplateBytes without a zero byte, and rich
// text ("{\rtf").
bool isAcceptableCommentTemplateFile(const QString& path, QString* why);

// The file holds text: no zero byte. False when it cannot be read.
bool isTextFile(const QString& path);

// Copies name from folder to staging: tables as they stand committed, other files as they are. Raises
// platform::Exception naming the file when it cannot be copied.
void stageFile(const QString& folder, const QString& name, const QString& staging);

// Opens table name of folder (a table file outside any session).
void openTableIn(platform::db::Table& table, const QString& folder, const QString& name);
// The rows of table name of folder.
int tableRowCount(const QString& folder, const QString& name);

// An archive as the end of an export or import names it: "\"QVN_Data.zip\" in \"/media/usb/\"".
QString archivePlaceText(const QString& path);

// MeasureDate and MeasureTime of the current row as one value; invalid when the date is blank.
QDateTime measureDateTime(const platform::db::Table& mean);

// "dd MMM yyyy  hh:nn", or "(Never)" for an invalid or zero date.
QString lastDateText(const QDateTime& when);

// The zip layer's request for the disk of an archive's folder (ZipArchive::OnInsertDisk): asks with text
// (OK, Cancel, Help); after OK it waits a moment for the folder to appear, as a disk just put in takes one to
// mount. True to look again; false on Cancel and once the program is ending.
bool askForDisk(const QString& text, const QString& folder, int helpContext);

// Why a folder cannot be reached, by the kind of drive it lies on: "Drive does not exist" (not there), "No
// disk inserted or the disk may be write protected" (removable or read-only), "Hard disk failure" (fixed),
// "Possible network failure" (remote), "Cannot write to CD-ROM drive", "(Unknown drive type)", and nothing
// for a RAM disk.
QString driveProblemText(const QString& folder);

} // namespace qvnw::office
