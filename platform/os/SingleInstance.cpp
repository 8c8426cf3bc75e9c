#include "platform/os/SingleInstance.h"

#include "platform/os/Folders.h"

#include <QLockFile>
#include <QStandardPaths>

namespace platform::os {

namespace {

QString runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        throw SingleInstanceError(
            QStringLiteral("Unable to find a per-user runtime folder for the Ventrix lock. "
                           "Set XDG_RUNTIME_DIR to a private folder of your own."));
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder)
    : fileName_(joinPath(folder.isEmpty() ? runtimeFolder() : folder, QStringLiteral("Ventrix"))),
      lock_(std::make_unique<QLockFile>(fileName_)) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::tryAcquire() {
    if (acquired_)
        return true;
    // QLockFile takes over a lock whose process is gone; a live holder keeps it.
    acquired_ = lock_->tryLock(0);
    if (acquired_ || lock_->error() == QLockFile::LockFailedError)
        return acquired_;
    const QString reason = lock_->error() == QLockFile::PermissionError
                               ? QStringLiteral("permission denied")
                               : QStringLiteral("the folder is missing or not usable");
    throw SingleInstanceError(
        QStringLiteral("Unable to create the lock file \"%1\" (%2). Check that its folder "
                       "exists and belongs to you, or set XDG_RUNTIME_DIR.")
            .arg(fileName_, reason));
}

void SingleInstance::release() {
    if (!acquired_)
        return;
    lock_->unlock();
    acquired_ = false;
}

} // namespace platform::os
