/*
 * Checks and extracts archives. TestZip reads every entry to its end so libzip verifies it,
 * recording entries that cannot be opened and stopping at the first read error. Unzip works in
 * phases that must stay in this order. First every entry is judged and the size, ratio and
 * free-space limits are checked before anything is written. Next the chosen entries are read whole
 * into a staging folder inside the target. Only when all of them have been read are they renamed
 * into place and the target folder synced. Until that last phase nothing is created outside the
 * staging folder, so a refusal or a read failure leaves the target's files as they were.
 */
#include "platform/os/Folders.h"
#include "platform/os/StagingFolder.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryCheck.h"
#include "platform/zip/ZipInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::zip {

namespace {

// One read buffer of 1048576 bytes, reused for every entry.
constexpr qint64 kChunk = 1 << 20;

struct PlannedEntry {
    zip_uint64_t index = 0;
    QString name;    // bare name to write
    qint64 size = 0; // as declared
    QString staged;  // path in the staging folder once read
};

// Unpacking size bytes from packed ones stays within the ratio the limits allow.
bool withinRatio(qint64 size, qint64 packed, const ZipLimits& limits) {
    // size may exceed packed by maxRatio times plus the fixed slack: with maxRatio 100 and 4096
    // slack bytes, 10 packed bytes may unpack to at most 5096. A negative packed size counts as 0.
    return double(size) <=
           limits.maxRatio * double(std::max<qint64>(packed, 0)) + double(limits.ratioSlackBytes);
}

int readErrorCode(zip_file_t* file) {
    // A CRC mismatch is reported as kResultBadCrc, any other read failure as kResultCorrupt.
    return zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC ? kResultBadCrc : kResultCorrupt;
}

} // namespace

int ZipArchive::TestZip() {
    reset();
    int code = kResultSuccess;
    detail::ArchivePtr archive = detail::openForReading(ZipFilename, OnInsertDisk, code, detail_);
    if (!archive)
        return code;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st);
        const QString name = QString::fromUtf8(st.name);
        detail::EntryPtr file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            rejections_.append({name, detail::errorText(zip_get_error(archive.get()))});
            continue;
        }
        zip_int64_t got = 0;
        // Reading to the end is what lets libzip check the entry's CRC; the data itself is
        // discarded.
        while ((got = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
        }
        if (got < 0)
            return fail(
                readErrorCode(file.get()),
                QStringLiteral("\"%1\": %2").arg(name, detail::errorText(zip_file_get_error(file.get()))));
    }
    // Entries that could not be opened make the result kResultWarnings, but every other entry is
    // still tested.
    return rejections_.isEmpty() ? kResultSuccess : kResultWarnings;
}

int ZipArchive::Unzip() {
    reset();
    const QString target = UnzipToFolder;
    // The target must be a writable folder at once; unlike the archive's folder it is not waited
    // for through OnInsertDisk.
    if (const QString problem = detail::folderProblem(target, true); !problem.isEmpty())
        return fail(kResultNotAccessible, problem);
    int code = kResultSuccess;
    detail::ArchivePtr archive = detail::openForReading(ZipFilename, OnInsertDisk, code, detail_);
    if (!archive)
        return code;
    zip_t* za = archive.get();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count <= 0)
        return fail(kResultNothingToDo, QStringLiteral("\"%1\" holds no files").arg(ZipFilename));
    if (count > Limits.maxEntries)
        return fail(kResultLimitExceeded, QStringLiteral("\"%1\" holds %2 entries; at most %3 are accepted")
                                              .arg(ZipFilename)
                                              .arg(count)
                                              .arg(Limits.maxEntries));
    // An empty FilesToProcess means every entry. Names are compared case-folded against the bare
    // file name, so "A.TXT" selects "sub/a.txt".
    QSet<QString> wanted;
    for (const QString& name : std::as_const(FilesToProcess))
        wanted.insert(name.toCaseFolded());

    // Every entry is judged before anything is written.
    QList<PlannedEntry> planned;
    qint64 archiveTotal = 0;
    QHash<QString, int> seen; // folded name -> how often
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            return fail(kResultCorrupt, detail::errorText(zip_get_error(za)));
        const QString name = QString::fromUtf8(st.name);
        const EntryNameCheck check = checkEntryName(name);
        QString problem = check.rejection;
        if (problem.isEmpty()) {
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes);
            problem = specialFileKind(opsys, attributes);
        }
        if (problem.isEmpty() && EntryFilter)
            problem = EntryFilter(check.fileName);
        if (problem.isEmpty() && st.encryption_method != ZIP_EM_NONE)
            problem = QStringLiteral("the entry is encrypted");
        if (problem.isEmpty() && !zip_compression_method_supported(st.comp_method, 0))
            problem = QStringLiteral("the entry's compression method is not supported");
        // Rejections are recorded before the FilesToProcess filter, so a bad entry that was not
        // asked for still turns the result into kResultWarnings.
        if (!problem.isEmpty()) {
            rejections_.append({name, problem});
            continue;
        }
        if (!wanted.isEmpty() && !wanted.contains(check.fileName.toCaseFolded()))
            continue;
        const qint64 size = qint64(st.size);
        const qint64 packed = qint64(st.comp_size);
        // One entry over the ratio refuses the whole archive, not just that entry.
        if (!withinRatio(size, packed, Limits))
            return fail(
                kResultLimitExceeded,
                QStringLiteral("\"%1\" in \"%2\" would grow from %3 to %4 bytes; nothing was extracted")
                    .arg(name, ZipFilename)
                    .arg(packed)
                    .arg(size));
        archiveTotal += size;
        // Only wanted entries count towards the total and the name tally.
        ++seen[check.fileName.toCaseFolded()];
        planned.append({zip_uint64_t(i), check.fileName, size, {}});
    }

    // Small entries may each pass and still be many: the archive as a whole is bounded the same way.
    if (const qint64 packed = QFileInfo(ZipFilename).size(); !withinRatio(archiveTotal, packed, Limits))
        return fail(kResultLimitExceeded,
                    QStringLiteral("\"%1\" would grow from %2 to %3 bytes; nothing was extracted")
                        .arg(ZipFilename)
                        .arg(packed)
                        .arg(archiveTotal));

    QList<PlannedEntry> toExtract;
    qint64 total = 0;
    for (const PlannedEntry& entry : std::as_const(planned)) {
        // Every copy of a repeated name is refused, not only the later ones: "A.txt" and
        // "dir/a.TXT" both fold to "a.txt" and neither is extracted.
        if (seen.value(entry.name.toCaseFolded()) > 1) {
            rejections_.append(
                {entry.name,
                 QStringLiteral("the archive holds this name more than once (letter case ignored)")});
            continue;
        }
        const QString existing = platform::os::findFileCaseInsensitive(target, entry.name);
        if (!existing.isEmpty() && SkipIfExisting) {
            skippedExisting_.append(entry.name);
            continue;
        }
        // A link to a folder is not refused here; the rename below replaces the link.
        if (!existing.isEmpty() && QFileInfo(existing).isDir() && !QFileInfo(existing).isSymLink()) {
            rejections_.append({entry.name, QStringLiteral("the target holds a folder of that name")});
            continue;
        }
        total += entry.size;
        toExtract.append(entry);
    }
    // total holds only entries that will really be written, after duplicates, skipped and refused
    // names are taken out.
    if (total > Limits.maxTotalBytes)
        return fail(kResultLimitExceeded,
                    QStringLiteral("\"%1\" would unpack to %2 bytes; at most %3 are accepted")
                        .arg(ZipFilename)
                        .arg(total)
                        .arg(Limits.maxTotalBytes));
    const qint64 available = QStorageInfo(target).bytesAvailable();
    // A negative value means the free space is unknown and the check is skipped. With 1000 free,
    // minFreeBytes 200 and total 900 it fails, as 900 > 800.
    if (available >= 0 && total > 0 && total > available - Limits.minFreeBytes)
        return fail(kResultLimitExceeded,
                    QStringLiteral("\"%1\" needs %2 bytes and %3 more must stay free, but only %4 are free "
                                   "in \"%5\"")
                        .arg(ZipFilename)
                        .arg(total)
                        .arg(Limits.minFreeBytes)
                        .arg(available)
                        .arg(target));

    // A folder of its own inside the target, so the final renames stay on one file system; removed with
    // whatever is left in it.
    const platform::os::StagingFolder staging(target, QStringLiteral(".vx-unzip-"));
    if (staging.path().isEmpty())
        return fail(kResultCannotWrite, QStringLiteral("no working folder could be made in \"%1\": %2")
                                            .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 done = 0;
    int lastPercent = -1;
    QList<PlannedEntry> staged;
    for (PlannedEntry entry : std::as_const(toExtract)) {
        if (OnFileStatus)
            OnFileStatus(entry.name);
        detail::EntryPtr file(zip_fopen_index(za, entry.index, 0));
        if (!file)
            return fail(kResultCorrupt,
                        QStringLiteral("\"%1\": %2").arg(entry.name, detail::errorText(zip_get_error(za))));
        entry.staged = platform::os::joinPath(staging.path(), entry.name);
        // O_EXCL and O_NOFOLLOW make the open fail rather than reuse or follow anything already at
        // the staged path. Names in toExtract are unique even ignoring case, so each gets a fresh
        // file.
        const int fd = ::open(QFile::encodeName(entry.staged).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(kResultCannotWrite,
                        QStringLiteral("\"%1\" cannot be written: %2")
                            .arg(entry.staged, QString::fromLocal8Bit(std::strerror(errno))));
        qint64 written = 0;
        bool executable = false;
        int result = kResultSuccess;
        zip_int64_t got = 0;
        while ((got = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()))) > 0) {
            // Only the first chunk is checked for a program header; on a match nothing is written
            // and the loop stops.
            if (written == 0 && hasExecutableHeader(buffer.left(int(got)))) {
                executable = true;
                break;
            }
            written += got;
            // Declared sizes are what the limits were checked against, so an entry that yields
            // more than it declared is refused as corrupt.
            if (written > entry.size) {
                result = kResultCorrupt;
                detail_ = QStringLiteral("\"%1\" is larger than its archive entry says").arg(entry.name);
                break;
            }
            if (::write(fd, buffer.constData(), size_t(got)) != got) {
                result = kResultCannotWrite;
                detail_ = QStringLiteral("\"%1\" cannot be written: %2")
                              .arg(entry.staged, QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            done += got;
            // Percent of all bytes to extract, reported only when it changes: 50 of 200 bytes done
            // gives 25, and an empty total gives 100.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (OnProgress && percent != lastPercent)
                OnProgress(lastPercent = percent);
        }
        if (got < 0) {
            result = readErrorCode(file.get());
            detail_ = QStringLiteral("\"%1\": %2")
                          .arg(entry.name, detail::errorText(zip_file_get_error(file.get())));
        } else if (result == kResultSuccess && !executable && written != entry.size) {
            result = kResultCorrupt;
            detail_ = QStringLiteral("\"%1\" is shorter than its archive entry says").arg(entry.name);
        }
        // Each file is flushed to disk before any rename, so no file is moved into place while its
        // data is still unwritten.
        if (result == kResultSuccess && !executable && ::fsync(fd) != 0) {
            result = kResultCannotWrite;
            detail_ = QStringLiteral("\"%1\" cannot be written: %2")
                          .arg(entry.staged, QString::fromLocal8Bit(std::strerror(errno)));
        }
        ::close(fd);
        // The descriptor is closed first; the partly written staged file stays for the staging
        // folder to remove.
        if (result != kResultSuccess)
            return result;
        if (executable) {
            ::unlink(QFile::encodeName(entry.staged).constData());
            rejections_.append({entry.name, QStringLiteral("a program is never taken from an archive")});
            continue;
        }
        staged.append(entry);
    }

    // Everything was read whole: now into place. rename() replaces a link itself, never what it points at.
    for (const PlannedEntry& entry : std::as_const(staged)) {
        // Looked up again ignoring letter case, so an entry "readme" replaces an existing "README"
        // under its existing name instead of adding a second file.
        const QString existing = platform::os::findFileCaseInsensitive(target, entry.name);
        const QString destination =
            existing.isEmpty() ? platform::os::joinPath(target, entry.name) : existing;
        // A failure here leaves the earlier entries already in place and listed in extracted_.
        if (::rename(QFile::encodeName(entry.staged).constData(),
                     QFile::encodeName(destination).constData()) != 0)
            return fail(kResultCannotWrite,
                        QStringLiteral("\"%1\" cannot be written: %2")
                            .arg(destination, QString::fromLocal8Bit(std::strerror(errno))));
        extracted_.append(entry.name);
    }
    // Syncs the folder so the renames themselves reach the disk; a failure to open or sync it is
    // not reported.
    if (const int dir = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return rejections_.isEmpty() ? kResultSuccess : kResultWarnings;
}

} // namespace platform::zip
