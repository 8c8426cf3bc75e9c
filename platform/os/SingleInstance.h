#pragma once
// Only one Ventrix runs per user: a lock file named "Ventrix" in the per-user runtime folder.
// A lock left by a process that died is taken over.

#include "platform/rtl/Exception.h"

#include <QString>
#include <memory>

class QLockFile;

namespace platform::os {

// The lock file could not be made at all (not merely held by another Ventrix).
class SingleInstanceError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class SingleInstance {
public:
    // folder: where the lock lives; empty means the per-user runtime folder (XDG_RUNTIME_DIR).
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

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
    bool acquired_ = false;
};

} // namespace platform::os
