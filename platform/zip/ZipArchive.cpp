/*
 * Turns result codes into user text, lists an archive's entries with the reason each would be left
 * out, and holds the steps the operations share to reach a folder and open an archive. Each public
 * operation starts with reset() and leaves through fail() or a plain code, so detail_ and the
 * lists describe only the latest call. ListZipContents goes through openForReading. That first
 * waits in reachFolder until folderProblem finds the archive's folder usable, possibly asking
 * OnInsertDisk, and only then has libzip open the file.
 */
#include "platform/os/Folders.h"
#include "platform/os/Termination.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryCheck.h"
#include "platform/zip/ZipInternal.h"

#include <QFileInfo>

namespace platform::zip {

// Any code outside the known constants still yields text with the number in it, e.g. 99 gives
// "Unknown result code 99".
QString describeResult(int code) {
    switch (code) {
    case kResultSuccess:
        return QStringLiteral("The operation completed successfully.");
    case kResultUserAbort:
        return QStringLiteral("The operation was cancelled.");
    case kResultCannotOpen:
        return QStringLiteral("The zip file cannot be found or read.");
    case kResultCorrupt:
        return QStringLiteral("The zip file is damaged or incomplete.");
    case kResultBadCrc:
        return QStringLiteral("A file in the zip file is damaged (CRC error).");
    case kResultCannotWrite:
        return QStringLiteral("A file could not be written.");
    case kResultLimitExceeded:
        return QStringLiteral("The zip file is too large, holds too many files or is compressed suspiciously "
                              "well; nothing was extracted.");
    case kResultNothingToDo:
        return QStringLiteral("There are no files to process.");
    case kResultNotAccessible:
        return QStringLiteral("The folder cannot be accessed.");
    case kResultWarnings:
        return QStringLiteral("The operation completed, but some files were left out.");
    default:
        return QStringLiteral("Unknown result code %1").arg(code);
    }
}

void ZipArchive::reset() {
    rejections_.clear();
    extracted_.clear();
    skippedExisting_.clear();
    detail_.clear();
}

// Stores the explanation and hands the code back, so callers can write return fail(code, text) in
// one step.
int ZipArchive::fail(int code, const QString& detail) {
    detail_ = detail;
    return code;
}

// Lists every entry, rejected ones included, with the reason it would be left out. The checks run
// in the order Unzip uses: name, then Unix file type, then EntryFilter on the bare name, each only
// while the earlier ones found nothing. If an entry cannot be stat'ed the call stops with
// kResultCorrupt, and entries keeps those listed before it.
int ZipArchive::ListZipContents(QList<ZipEntryInfo>& entries) {
    reset();
    entries.clear();
    int code = kResultSuccess;
    detail::ArchivePtr archive = detail::openForReading(ZipFilename, OnInsertDisk, code, detail_);
    if (!archive)
        return code;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0)
            return fail(kResultCorrupt, detail::errorText(zip_get_error(archive.get())));
        ZipEntryInfo info;
        info.name = QString::fromUtf8(st.name);
        info.size = qint64(st.size);
        info.compressedSize = qint64(st.comp_size);
        const EntryNameCheck check = checkEntryName(info.name);
        info.isFolder = check.isFolder;
        info.rejection = check.rejection;
        if (info.rejection.isEmpty()) {
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            zip_file_get_external_attributes(archive.get(), zip_uint64_t(i), 0, &opsys, &attributes);
            info.rejection = specialFileKind(opsys, attributes);
        }
        if (info.rejection.isEmpty() && EntryFilter)
            info.rejection = EntryFilter(check.fileName);
        entries.append(info);
    }
    return kResultSuccess;
}

namespace detail {

QString folderProblem(const QString& folder, bool forWriting) {
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("\"%1\" does not exist").arg(folder);
    if (!info.isDir())
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (forWriting) {
        const QString problem = platform::os::folderWriteProblem(folder);
        if (!problem.isEmpty())
            return QStringLiteral("\"%1\" cannot be written: %2").arg(folder, problem);
    }
    return {};
}

QString errorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// asked counts the prompts shown so far: with kMaxDiskRequests at 2 the folder is checked three
// times and onInsertDisk is called twice before kResultNotAccessible. The disk number passed is
// always 0.
int reachFolder(const QString& folder, bool forWriting,
                const std::function<bool(int disk, const QString& folder)>& onInsertDisk, QString& detail) {
    for (int asked = 0;; ++asked) {
        const QString problem = folderProblem(folder, forWriting);
        if (problem.isEmpty())
            return kResultSuccess;
        detail = problem;
        if (!onInsertDisk)
            return kResultNotAccessible;
        // Where nobody sees the box it answers OK at once: the count, not a user, ends the loop.
        if (asked == kMaxDiskRequests) {
            detail += QStringLiteral(" (asked %1 times for it)").arg(asked);
            return kResultNotAccessible;
        }
        // Termination is checked on both sides of the prompt, so a request that arrives while the
        // box is open ends the loop before the folder is checked again.
        if (platform::os::terminationRequested() || !onInsertDisk(0, folder) ||
            platform::os::terminationRequested())
            return kResultUserAbort;
    }
}

ArchivePtr openForReading(const QString& path,
                          const std::function<bool(int disk, const QString& folder)>& onInsertDisk, int& code,
                          QString& detail) {
    // Only the containing folder is checked, and for reading; whether the file itself exists is
    // left to zip_open.
    code = reachFolder(QFileInfo(path).absolutePath(), false, onInsertDisk, detail);
    if (code != kResultSuccess)
        return {};
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive) {
        code = kResultSuccess;
        return ArchivePtr(archive);
    }
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    detail = QStringLiteral("\"%1\": %2").arg(path, errorText(&zipError));
    zip_error_fini(&zipError);
    // Failures to find or read the file give kResultCannotOpen; every other libzip error, a failed
    // consistency check included, counts as a damaged archive.
    switch (error) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        code = kResultCannotOpen;
        break;
    default:
        code = kResultCorrupt;
        break;
    }
    return {};
}

} // namespace detail

} // namespace platform::zip
