/*
 * Keeps one running instance of the program per user through a QLockFile in a per-user folder. The
 * folder is chosen from the effective user id: the runtime folder under /run/user when it passes
 * an owner and mode check, else a folder under /tmp that is made or checked as private.
 * tryAcquire() takes the lock without waiting and tells a lock held by another live process
 * (false) from one that cannot be created (exception). release() and the destructor give the lock
 * back only while it is held.
 */
#include "platform/os/SingleInstance.h"

#include "platform/os/Folders.h"

#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// A real folder (not a link) of the user that nobody else may enter.
bool isOwnPrivateFolder(const QString& path, uid_t uid) {
    struct stat info {};
    // lstat does not follow a link, so a link to a private folder fails S_ISDIR; mode & 077 being
    // zero means group and others have no rights.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == uid && (info.st_mode & 077) == 0;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SingleInstance::SingleInstance(const QString& folder)
    : fileName_(joinPath(folder.isEmpty() ? userLockFolder() : folder, QStringLiteral("Ventrix"))),
      lock_(std::make_unique<QLockFile>(fileName_)) {}

SingleInstance::~SingleInstance() {
    release();
}

QString SingleInstance::userLockFolder() {
    return userLockFolder(QStringLiteral("/run/user"), QStringLiteral("/tmp"), ::geteuid());
}

QString SingleInstance::userLockFolder(const QString& runtimeRoot, const QString& fallbackRoot, uid_t uid) {
    // The login's runtime folder when the system made one; its mode and owner are checked, not trusted.
    const QString runtime = joinPath(runtimeRoot, QString::number(uid));
    // For uid 1000 this checks "/run/user/1000".
    if (isOwnPrivateFolder(runtime, uid))
        return runtime;

    const QString fallback = joinPath(fallbackRoot, QStringLiteral("Ventrix-%1").arg(uid));
    const QByteArray native = QFile::encodeName(fallback);
    // EEXIST is accepted because an existing entry is checked below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        throw SingleInstanceError(
            QStringLiteral("Unable to create the folder \"%1\" for the Ventrix lock: %2. "
                           "Check that \"%3\" exists and that you may write to it.")
                .arg(fallback, errnoText(error), fallbackRoot));
    }
    // Anyone may make names in /tmp: a link or a folder of someone else there must not become our lock.
    struct stat info {};
    // lstat again, so a link planted under the folder's name fails S_ISDIR.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        throw SingleInstanceError(
            QStringLiteral(
                "\"%1\" is not a folder of yours, so it cannot hold the Ventrix lock. Another user "
                "or program made it: ask an administrator to remove it, then start Ventrix again.")
                .arg(fallback));
    // A folder of ours with looser rights, such as 0755, is tightened to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        const int error = errno;
        throw SingleInstanceError(
            QStringLiteral("Unable to make the folder \"%1\" of the Ventrix lock private: %2.")
                .arg(fallback, errnoText(error)));
    }
    return fallback;
}

QString SingleInstance::startLockFolder(bool unattended) {
    const QString test = qEnvironmentVariable(kTestLockFolderVariable);
    // An attended start ignores the variable, so it always takes the user's lock.
    if (!unattended || test.isEmpty())
        return userLockFolder();
    try {
        return makePrivateFolder(test);
    } catch (const FolderError& e) {
        throw SingleInstanceError(e.message());
    }
}

bool SingleInstance::tryAcquire() {
    if (acquired_)
        return true;
    // QLockFile takes over a lock whose process is gone; a live holder keeps it.
    acquired_ = lock_->tryLock(0);
    // LockFailedError means another live process holds the lock, which is the normal false; other
    // errors throw.
    if (acquired_ || lock_->error() == QLockFile::LockFailedError)
        return acquired_;
    const QString reason = lock_->error() == QLockFile::PermissionError
                               ? QStringLiteral("permission denied")
                               : QStringLiteral("the folder is missing or not usable");
    throw SingleInstanceError(
        QStringLiteral("Unable to create the lock file \"%1\" (%2). Check that its folder "
                       "exists and belongs to you.")
            .arg(fileName_, reason));
}

void SingleInstance::release() {
    if (!acquired_)
        return;
    // Cleared after unlocking so a second release() or the destructor does nothing.
    lock_->unlock();
    acquired_ = false;
}

} // namespace platform::os
