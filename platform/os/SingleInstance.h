#pragma once
// Only one Ventrix runs per user: a lock file named "Ventrix" in a per-user folder that is found from the
// user id alone, so no environment variable (XDG_RUNTIME_DIR, TMPDIR, TEMP) can give one user two locks.
// A lock left by a process that died is taken over.

#include "platform/rtl/Exception.h"

#include <QString>
#include <memory>
#include <sys/types.h>

class QLockFile;

namespace platform::os {

// The process tests' seam: a lock folder of their own, so that they run beside the user's Ventrix. Only a
// start that nobody can drive honours it (see startLockFolder).
inline constexpr char kTestLockFolderVariable[] = "VENTRIX_TEST_LOCK_FOLDER";

// The lock file could not be made at all (not merely held by another Ventrix).
class SingleInstanceError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class SingleInstance {
public:
    // folder: where the lock lives; empty means userLockFolder().
    explicit SingleInstance(const QString& folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object holds the lock afterwards; false when another live process holds it.
    // Raises SingleInstanceError when the lock file cannot be created for any other reason.
    bool tryAcquire();
    void release();
    bool isAcquired() const { return acquired_; }
    const QString& lockFileName() const { return fileName_; }

    // The folder of the user's lock: "/run/user/<uid>" when it is a folder of the user's that nobody else
    // may enter, else "/tmp/Ventrix-<uid>", made with mode 0700 when missing. Raises SingleInstanceError
    // when that folder belongs to someone else or is not a folder.
    static QString userLockFolder();
    // The same choice under other roots, for tests: runtimeRoot + "/<uid>", else fallbackRoot +
    // "/Ventrix-<uid>".
    static QString userLockFolder(const QString& runtimeRoot, const QString& fallbackRoot, uid_t uid);
    // The lock folder of a start. unattended: no display takes the start's windows and boxes, so no person
    // drives it; only then does VENTRIX_TEST_LOCK_FOLDER, when set, name the folder (made private).
    // Every other start takes the user's own lock, so two starts a person makes never both run.
    static QString startLockFolder(bool unattended);

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
    bool acquired_ = false;
};

} // namespace platform::os
