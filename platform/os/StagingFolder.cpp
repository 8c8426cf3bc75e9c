#include "platform/os/StagingFolder.h"

#include "platform/os/Folders.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

int openFolder(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

StagingFolder::StagingFolder(const QString& parent, const QString& prefix) {
    // A remover may take a folder between its making and its lock: it is gone then, and another is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray made = QFile::encodeName(joinPath(parent, prefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(made.data()))
            return;
        const int held = openFolder(made);
        if (held < 0) {
            const int error = errno;
            ::rmdir(made.constData());
            errno = error;
            return;
        }
        // Where the file system has no locks, no remover can take it either.
        const bool locked = ::flock(held, LOCK_EX | LOCK_NB) == 0;
        struct stat opened {};
        struct stat named {};
        if ((locked || errno != EWOULDBLOCK) && ::fstat(held, &opened) == 0 &&
            ::stat(made.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            path_ = QFile::decodeName(made);
            hold_ = held;
            return;
        }
        ::close(held);
    }
}

StagingFolder::~StagingFolder() {
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
    // Let go only once it is gone, so no remover finds it free meanwhile.
    if (hold_ >= 0)
        ::close(hold_);
}

void removeAbandonedStagingFolders(const QString& parent, const QString& prefix) {
    const QStringList names = QDir(parent).entryList(
        {prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(joinPath(parent, name));
        const int folder = openFolder(path);
        if (folder < 0)
            continue;
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            QDir(QFile::decodeName(path)).removeRecursively();
        ::close(folder);
    }
}

int renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename that way: a second name, which never replaces, then the first goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Neither: the plain rename, checked just before.
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace platform::os
