/*
 * Builds an archive from FilesToProcess. Zip checks the archive name and waits through reachFolder
 * until its folder is writable. It vets every file with fileProblem and a case-insensitive name
 * tally, recording refused files instead of stopping. The accepted files are added to a libzip
 * archive that is only written when zip_close runs. During that close libzip drives
 * reportProgress, which turns the overall fraction into one OnFileStatus call per file and
 * OnProgress percents, using the start fractions ProgressState keeps.
 */
#include "platform/os/Folders.h"
#include "platform/zip/Zip.h"
#include "platform/zip/ZipEntryCheck.h"
#include "platform/zip/ZipInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::zip {

namespace {

// path is where the file is read from, name the bare name it gets in the archive, and size its
// length when vetted.
struct FileToZip {
    QString path;
    QString name;
    qint64 size = 0;
};

// Why the file may not go into an archive, or empty. Links are not followed: a data folder's link could
// point anywhere.
QString fileProblem(const QString& path, const QString& name, qint64& size) {
    struct stat st;
    // lstat, so a link is refused as not a regular file instead of being followed.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("the file does not exist");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (isExecutableName(name))
        return QStringLiteral("a program library never goes into an archive");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("the file cannot be read");
    char head[4] = {};
    // Four bytes suffice for the header test; an empty file reads none and passes.
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got > 0 && hasExecutableHeader(QByteArray(head, int(got))))
        return QStringLiteral("a program never goes into an archive");
    size = qint64(st.st_size);
    return {};
}

struct ProgressState {
    const ZipArchive* zip = nullptr;
    const QList<FileToZip>* files = nullptr;
    QList<double> starts; // fraction of the whole at which each file begins
    // How many files have had OnFileStatus so far; it indexes both starts and files.
    int announced = 0;
    int lastPercent = -1;
};

void reportProgress(zip_t*, double fraction, void* data) {
    auto& state = *static_cast<ProgressState*>(data);
    // Announces every file whose start has been reached, several at once if libzip jumps: sizes
    // 100 and 300 give starts 0 and 0.25, and a fraction of 0.3 announces both.
    while (state.announced < state.starts.size() && state.starts[state.announced] <= fraction) {
        if (state.zip->OnFileStatus)
            state.zip->OnFileStatus((*state.files)[state.announced].name);
        ++state.announced;
    }
    const int percent = int(fraction * 100.0);
    if (percent != state.lastPercent && state.zip->OnProgress) {
        state.lastPercent = percent;
        state.zip->OnProgress(percent);
    }
}

} // namespace

int ZipArchive::Zip() {
    reset();
    // The system's file names end at a NUL: the archive would be written under a shorter name.
    if (ZipFilename.contains(QChar(0)))
        return fail(kResultCannotWrite, QStringLiteral("\"%1\": a file name cannot hold a NUL character")
                                            .arg(QString(ZipFilename).replace(QChar(0), u'?')));
    if (const int code =
            detail::reachFolder(QFileInfo(ZipFilename).absolutePath(), true, OnInsertDisk, detail_);
        code != kResultSuccess)
        return code;

    QList<FileToZip> files;
    QSet<QString> names;
    for (const QString& entry : std::as_const(FilesToProcess)) {
        FileToZip file;
        // Relative entries are taken from BasePath. The archive keeps only the last name
        // component, so "a/x.txt" and "b/X.TXT" collide and the second is refused while the first
        // stays.
        file.path = QFileInfo(entry).isAbsolute() ? entry : platform::os::joinPath(BasePath, entry);
        file.name = QFileInfo(entry).fileName();
        QString problem = fileProblem(file.path, file.name, file.size);
        if (problem.isEmpty() && names.contains(file.name.toCaseFolded()))
            problem = QStringLiteral("a file of that name is in the archive already");
        if (!problem.isEmpty()) {
            rejections_.append({entry, problem});
            continue;
        }
        names.insert(file.name.toCaseFolded());
        files.append(file);
    }
    if (files.isEmpty())
        return fail(kResultNothingToDo, QStringLiteral("no file to zip"));

    // libzip writes a temporary file beside the archive and renames it over the old one on close, so a
    // failure leaves the old archive as it was.
    int error = 0;
    // ZIP_TRUNCATE discards whatever an existing archive held; any early return below discards
    // this handle through ArchivePtr, so no archive is written.
    detail::ArchivePtr archive(
        zip_open(QFile::encodeName(ZipFilename).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString text = detail::errorText(&zipError);
        zip_error_fini(&zipError);
        return fail(kResultCannotWrite, QStringLiteral("\"%1\": %2").arg(ZipFilename, text));
    }
    ProgressState progress;
    progress.zip = this;
    progress.files = &files;
    qint64 total = 0;
    for (const FileToZip& file : files)
        total += file.size;
    qint64 before = 0;
    for (const FileToZip& file : files) {
        progress.starts.append(total > 0 ? double(before) / double(total) : 0.0);
        before += file.size;
        // The whole file, from offset 0 to its end, is the source. Once zip_file_add succeeds the
        // archive owns it; otherwise it is freed here.
        zip_source_t* source =
            zip_source_file_create(QFile::encodeName(file.path).constData(), 0, -1, nullptr);
        if (!source)
            return fail(kResultCannotWrite, QStringLiteral("\"%1\" cannot be read").arg(file.path));
        const zip_int64_t index =
            zip_file_add(archive.get(), file.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(
                kResultCannotWrite,
                QStringLiteral("\"%1\": %2").arg(file.name, detail::errorText(zip_get_error(archive.get()))));
        }
        // The level is clamped to 1..9, so 0 becomes 1 and 12 becomes 9.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE,
                                 zip_uint32_t(qBound(1, CompressionLevel, 9)));
        // Every entry is stored as a regular file with mode 0644, in the layout specialFileKind
        // reads back.
        zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | 0644) << 16);
    }
    zip_register_progress_callback_with_state(archive.get(), 0.01, reportProgress, nullptr, &progress);
    // The files are read and compressed here, which is when reportProgress runs. On failure the
    // handle is still open and ArchivePtr discards it.
    if (zip_close(archive.get()) != 0)
        return fail(
            kResultCannotWrite,
            QStringLiteral("\"%1\": %2").arg(ZipFilename, detail::errorText(zip_get_error(archive.get()))));
    // zip_close freed the handle on success, so the owner must not discard it again.
    archive.release();
    // A last call at 1.0 announces any file, and the 100 percent, that libzip's own calls did not
    // reach.
    reportProgress(nullptr, 1.0, &progress);
    return rejections_.isEmpty() ? kResultSuccess : kResultWarnings;
}

} // namespace platform::zip
