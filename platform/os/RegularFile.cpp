/*
 * Opens a path without ever blocking on it, accepts it only as a regular file within a byte limit,
 * and then either reads it whole or only reports that it is usable. openRegular() makes every
 * check on the open descriptor, so the file tested is the file read. readRegularFile() then reads
 * in 8 KiB blocks and checks the limit again as data arrives. Every failure except absence raises
 * RegularFileError with a message that names the file.
 */
#include "platform/os/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Used only for the message; a failed fstat leaves the mode zero, which gives "not a regular
// file".
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString named(const QString& what, const QString& path) {
    return QStringLiteral("%1 \"%2\"").arg(what, path);
}

[[noreturn]] void tooLarge(const QString& what, const QString& path, qint64 maxBytes) {
    throw RegularFileError(
        QStringLiteral("%1 is larger than %2 bytes, so it is not such a file. Replace it with "
                       "the right file or remove it.")
            .arg(named(what, path))
            .arg(maxBytes));
}

// An open descriptor of the regular file, or -1 when there is none. Opened without blocking: opening a
// FIFO for reading would wait for a writer.
int openRegular(const QString& path, qint64 maxBytes, const QString& what) {
    // O_CLOEXEC keeps the descriptor out of any child process started while it is open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A file in the place of a folder of the path means no file either.
        if (error == ENOENT || error == ENOTDIR)
            return -1;
        throw RegularFileError(QStringLiteral("%1 cannot be read: %2. Check its permissions.")
                                   .arg(named(what, path), QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat info {};
    // Testing the descriptor, not the path again, means a name replaced after the open cannot slip
    // through.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString kind = kindOf(info.st_mode);
        ::close(fd);
        throw RegularFileError(
            QStringLiteral("%1 is %2, not a file. Replace it with the file itself or remove it.")
                .arg(named(what, path), kind));
    }
    // Size is checked before reading: with the 1 MiB limit, a 2 MiB file is refused without
    // reading a byte.
    if (info.st_size > maxBytes) {
        ::close(fd);
        tooLarge(what, path, maxBytes);
    }
    return fd;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, const QString& what) {
    const int fd = openRegular(path, maxBytes, what);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw RegularFileError(QStringLiteral("%1 cannot be read: %2.")
                                       .arg(named(what, path), QString::fromLocal8Bit(std::strerror(error))));
        }
        // Zero bytes means end of file.
        if (n == 0)
            break;
        content.append(buffer, n);
        // The file may grow while it is read.
        if (content.size() > maxBytes) {
            ::close(fd);
            tooLarge(what, path, maxBytes);
        }
    }
    ::close(fd);
    return content;
}

// False only when nothing is there; every other problem throws from openRegular().
bool checkRegularFile(const QString& path, qint64 maxBytes, const QString& what) {
    const int fd = openRegular(path, maxBytes, what);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace platform::os
