/*
 * Decides which files may belong to a vessel's data and checks report and comment templates by
 * size and content before they are taken in. Further helpers list, copy and open table files
 * between the vessel's folder and a staging folder, turn archive paths and measurement dates into
 * text, and ask for a disk to be inserted. driveProblemText turns a folder's drive into the reason
 * shown when writing there failed.
 */
#include "app/office/OfficeFiles.h"

#include "base/schema/TableNames.h"
#include "platform/db/Table.h"
#include "platform/db/TableSnapshot.h"
#include "platform/os/Folders.h"
#include "platform/os/Termination.h"
#include "platform/report/ReportTemplateFile.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/Exception.h"
#include "platform/time/Wait.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <optional>

namespace qvnw::office {

QString vesselFileProblem(const QString& name) {
    // Matches table engine side files by suffix, such as "Mean.DB-wal" or "-mj" followed by eight
    // hex digits; they are refused before the ".DB" test.
    static const QRegularExpression sideFile(QStringLiteral("-(journal|wal|shm|mj[0-9a-f]{8})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (sideFile.match(name).hasMatch())
        return QStringLiteral("a side file of the table engine, which would change the table beside it");
    if (name.startsWith(QStringLiteral(".vx-"), Qt::CaseInsensitive))
        return QStringLiteral("a name of the program's own working files");
    if (name.compare(QLatin1String(ventrix::schema::kMeasureRunsTable), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the program's record of unfinished measurements, which never travels");
    // Anything past the refusals must be a table, a template or one of the two RT6000 log files;
    // every other name is refused.
    const bool known = name.endsWith(QStringLiteral(".DB"), Qt::CaseInsensitive) || isTemplateName(name) ||
                       name.compare(QStringLiteral("RT6000CommLog.txt"), Qt::CaseInsensitive) == 0 ||
                       name.compare(QStringLiteral("RT6000CommLog.old"), Qt::CaseInsensitive) == 0;
    if (!known)
        return QStringLiteral("not a file of a vessel's data");
    return {};
}

bool isTemplateName(const QString& name) {
    // Report templates end in ".QR2"; comment templates start with "QVNCommentsfile" and end in
    // ".rtf".
    static const QRegularExpression pattern(QStringLiteral("\\.QR2$|^QVNCommentsfile.*\\.rtf$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool isReportTemplateName(const QString& name) {
    return name.endsWith(QStringLiteral(".QR2"), Qt::CaseInsensitive);
}

namespace {

// The file's bytes when it is text of at most maxBytes; none, with why, otherwise.
std::optional<QByteArray> boundedText(const QString& path, qint64 maxBytes, QString* why) {
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QString tooLarge =
        QStringLiteral("it is larger than %1 KiB, more than a template holds").arg(maxBytes / 1024);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("it cannot be read"));
    // The size is checked before reading and again on the bytes read: asking for maxBytes + 1
    // catches a file that grew meanwhile. With maxBytes 1024, 1025 bytes come back and it is
    // refused.
    if (file.size() > maxBytes)
        return refuse(tooLarge);
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return refuse(tooLarge);
    if (bytes.isEmpty())
        return refuse(QStringLiteral("it is empty"));
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("it holds no text"));
    return bytes;
}

} // namespace

bool isAcceptableTemplateFile(const QString& path, QString* why) {
    // The why text is set by boundedText or by the parser's error; on success it is left as it
    // was.
    const std::optional<QByteArray> bytes = boundedText(path, platform::report::kMaxTemplateBytes, why);
    if (!bytes)
        return false;
    try {
        // A check only: the pictures' headers are read, none is decoded.
        platform::report::parseReportTemplate(*bytes, QFileInfo(path).fileName(),
                                              platform::report::TemplatePictures::HeadersOnly);
        return true;
    } catch (const platform::report::ReportTemplateError& e) {
        if (why)
            *why = e.message();
        return false;
    }
}

bool isAcceptableCommentTemplateFile(const QString& path, QString* why) {
    const std::optional<QByteArray> bytes = boundedText(path, kMaxCommentTemplateBytes, why);
    if (!bytes)
        return false;
    // After a byte order mark or blanks the text must open as rich text does.
    QByteArray start = bytes->left(64);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    if (!start.trimmed().startsWith("{\\rtf")) {
        if (why)
            *why = QStringLiteral("it is no rich text");
        return false;
    }
    return true;
}

bool isTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads in 1 MiB pieces; an empty file passes, while a read that returns nothing before the
    // end counts as not text.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty() || chunk.contains('\0'))
            return false;
    }
    return true;
}

QStringList matchingFiles(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    // Hidden files are included, and the list is sorted by name without letter case.
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setNameFilters({pattern});
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // Name filters ignore letter case unless told otherwise.
    return dir.entryList();
}

QStringList tableFiles(const QString& folder, const QString& tableName) {
    // Everything from the first dot on is dropped, so "Mean.DB" looks for Mean.DB, Mean.MB,
    // Mean.PX and the other kinds; the names come back as the folder spells them.
    const QString base = tableName.section(u'.', 0, 0);
    QStringList files;
    for (const char* ext : {".DB", ".MB", ".PX", ".YG0", ".XG0", ".QR2"}) {
        const QString found = platform::os::findFileCaseInsensitive(folder, base + QLatin1String(ext));
        if (!found.isEmpty())
            files.append(QFileInfo(found).fileName());
    }
    return files;
}

void stageFile(const QString& folder, const QString& name, const QString& staging) {
    const QString source = platform::os::joinPath(folder, name);
    const QString destination = platform::os::joinPath(staging, name);
    // Table files are snapshotted rather than copied byte by byte; other files are copied after
    // removing the destination, since QFile::copy does not overwrite.
    if (platform::db::isTableFile(source)) {
        platform::db::snapshotTableFile(source, destination);
        return;
    }
    QFile::remove(destination);
    QFile file(source);
    if (!file.copy(destination))
        throw platform::Exception(QStringLiteral("\"%1\" could not be copied to \"%2\": %3")
                                      .arg(source, staging, file.errorString()));
}

void openTableIn(platform::db::Table& table, const QString& folder, const QString& name) {
    table.setDatabaseName(folder);
    table.setTableName(name);
    table.Open();
}

int tableRowCount(const QString& folder, const QString& name) {
    platform::db::Table table;
    openTableIn(table, folder, name);
    return table.RecordCount();
}

QString archivePlaceText(const QString& path) {
    const QFileInfo info(path);
    QString folder = info.absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // "/home/a/QVN_Data.zip" becomes "\"QVN_Data.zip\" in \"/home/a/\"".
    return QStringLiteral("\"%1\" in \"%2\"").arg(info.fileName(), folder);
}

QDateTime measureDateTime(const platform::db::Table& mean) {
    const QDateTime date = mean.FieldByName(QStringLiteral("MeasureDate")).AsDateTime();
    if (!date.isValid())
        return {};
    const QDateTime time = mean.FieldByName(QStringLiteral("MeasureTime")).AsDateTime();
    // A missing time gives midnight; a missing date gives an invalid result, whatever the time.
    return QDateTime(date.date(), time.isValid() ? time.time() : QTime(0, 0));
}

QString lastDateText(const QDateTime& when) {
    // Dates up to 30 Dec 1899 are treated as never set, like invalid ones.
    if (!when.isValid() || when.date() <= QDate(1899, 12, 30))
        return QStringLiteral("(Never)");
    return platform::rtl::FormatDateTime(QStringLiteral("dd mmm yyyy  hh:nn"), when);
}

bool askForDisk(const QString& text, const QString& folder, int helpContext) {
    using namespace platform::ui;
    constexpr qint64 kMountWaitMs = 3000;
    constexpr qint64 kMountPollMs = 250;
    if (MessageDlg(text, DialogType::Information, Buttons{Button::OK, Button::Cancel, Button::Help},
                   helpContext) != mrOk)
        return false;
    // The wait lets events run, so a termination signal is served here too.
    platform::time::waitUntil(
        [&folder] { return platform::os::terminationRequested() || QFileInfo(folder).isDir(); }, kMountWaitMs,
        kMountPollMs);
    return !platform::os::terminationRequested();
}

QString driveProblemText(const QString& folder) {
    // The tests run in order: a missing folder, a drive not ready, optical and network file
    // systems, then memory file systems, which give no problem.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Drive does not exist");
    const QStorageInfo drive(folder);
    if (!drive.isValid() || !drive.isReady())
        return QStringLiteral("No disk inserted or the disk may be write protected");
    const QByteArray type = drive.fileSystemType().toLower();
    if (type == "iso9660" || type == "udf")
        return QStringLiteral("Cannot write to CD-ROM drive");
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs" ||
        type.startsWith("fuse.sshfs"))
        return QStringLiteral("Possible network failure");
    if (type == "tmpfs" || type == "ramfs")
        return {};
    // Read-only drives and FAT-family file systems get the write-protect text; any other named
    // type gets "Hard disk failure".
    if (drive.isReadOnly() || type == "vfat" || type == "exfat")
        return QStringLiteral("No disk inserted or the disk may be write protected");
    if (type.isEmpty())
        return QStringLiteral("(Unknown drive type)");
    return QStringLiteral("Hard disk failure");
}

} // namespace qvnw::office
