#pragma once
// What the zip operations share: the open archive as an owner, and the reachability of a folder.

#include <QString>
#include <functional>
#include <memory>
#include <zip.h>

namespace platform::zip::detail {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Why the folder cannot be used (missing, not a folder, not writable when forWriting), or empty.
QString folderProblem(const QString& folder, bool forWriting);

// Waits until the folder can be used, asking onInsertDisk (when set) while it cannot: kResultSuccess;
// kResultUserAbort on its false or a termination request; kResultNotAccessible without it or after
// kMaxDiskRequests asks. detail says what is wrong with the folder.
int reachFolder(const QString& folder, bool forWriting,
                const std::function<bool(int disk, const QString& folder)>& onInsertDisk, QString& detail);

// Opens the archive for reading, once its folder can be reached (reachFolder). On failure the result is null
// and code and detail say why.
ArchivePtr openForReading(const QString& path,
                          const std::function<bool(int disk, const QString& folder)>& onInsertDisk, int& code,
                          QString& detail);

// libzip's text for an archive's last error.
QString errorText(zip_error_t* error);

} // namespace platform::zip::detail
