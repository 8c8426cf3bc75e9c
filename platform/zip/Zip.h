#pragma once
// Zip archives of data sets: writing one from the files to process, testing and listing one, and unpacking
// one into a folder without its paths.
//
// Unpacking is safe by construction: only the last component of an entry's name is used, and only when the
// whole name is harmless (entryname checks in ZipEntryCheck.h); only regular files are written, each through
// a file of its own in a staging folder inside the target and a rename that never follows a link; nothing
// reaches the target until every entry has been read whole with its CRC checked. Archives that are too large
// for the disk, hold too many entries or compress suspiciously well (one entry or all of them together) are
// refused as a whole. Entries that are refused one by one are listed in rejections() and the result is
// kResultWarnings.
//
// Archives are single files (zip64 when large, UTF-8 names); nothing is split over disks.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::zip {

// Result codes of every operation.
enum ZipResult : int {
    kResultSuccess = 0,
    kResultUserAbort = 501,     // a disk request was cancelled
    kResultCannotOpen = 502,    // the archive is missing or cannot be read
    kResultCorrupt = 503,       // not a zip archive, truncated, or an entry's size disagrees
    kResultBadCrc = 504,        // an entry's content does not match its CRC
    kResultCannotWrite = 505,   // the archive or an extracted file could not be written
    kResultLimitExceeded = 507, // too large, too many entries, or a suspicious compression ratio
    kResultNothingToDo = 508,   // no file to zip, or no entry to unzip
    kResultNotAccessible = 517, // the archive's folder or the target folder cannot be reached
    kResultWarnings = 526,      // done, but some files or entries were left out (see rejections())
};

// How often an unreachable archive folder is asked for (OnInsertDisk) before the operation gives up.
inline constexpr int kMaxDiskRequests = 5;

// The text for a result code ("Unknown result code 999" for others).
QString describeResult(int code);

struct ZipEntryInfo {
    QString name;    // as stored (UTF-8)
    qint64 size = 0; // uncompressed, as declared
    qint64 compressedSize = 0;
    bool isFolder = false;
    // Why unpacking would leave the entry out on its name or kind alone, or empty.
    QString rejection;
};

// A file or entry left out, and why.
struct ZipRejection {
    QString name;
    QString reason;
};

// What unpacking accepts at most; the defaults suit a vessel's data. A vessel of 100,000 data sets of a
// twelve-cylinder engine (two curves of 3,600 samples a cylinder) holds some 62 GB and packs about 3 to 1;
// deflate at the export's level 1 never packs better than 229 to 1, even all zeros (a table emptied of its
// rows), so every archive the export writes passes.
struct ZipLimits {
    qint64 maxTotalBytes = qint64(128) * 1024 * 1024 * 1024;
    qint64 maxEntries = 10000;
    // Each entry, and the whole archive, may unpack to at most maxRatio times its packed size plus
    // ratioSlackBytes (which lets small files of zeros, such as a new table, through).
    double maxRatio = 250.0;
    qint64 ratioSlackBytes = 64 * 1024;
    // What unpacking leaves free at least on the target's disk, so the tables there can still be written.
    qint64 minFreeBytes = 64 * 1024 * 1024;
};

class ZipArchive {
public:
    // ---- properties ----
    // Zip: the files (relative to BasePath, or absolute); each is stored under its bare file name.
    // Unzip: the entries to extract by bare name (letter case ignored); empty means all.
    QStringList FilesToProcess;
    QString ZipFilename;
    QString BasePath;
    QString UnzipToFolder;
    // Unzip: an entry whose name the target already holds (letter case ignored) is not extracted.
    bool SkipIfExisting = false;
    // Unzip and list: the caller's rule of what may come in. Given an entry's bare file name, why it is left
    // out, or empty to take it. Unset: every harmless name is taken.
    std::function<QString(const QString& fileName)> EntryFilter;
    // Deflate level 1 to 9.
    int CompressionLevel = 6;
    ZipLimits Limits;

    // ---- events ----
    // A file starts: its name (zip and unzip).
    std::function<void(const QString& name)> OnFileStatus;
    // Overall progress 0 to 100.
    std::function<void(int percent)> OnProgress;
    // The archive's folder cannot be reached (disk 0; no split sets are written or read, so no other disk is
    // ever asked for): true retries, false gives kResultUserAbort. Unset: kResultNotAccessible at once; after
    // kMaxDiskRequests asks too. A termination request (platform::os) ends the asking as false does.
    std::function<bool(int disk, const QString& folder)> OnInsertDisk;

    // ---- operations ----
    void AddFilesToProcess(const QString& name) { FilesToProcess.append(name); }
    // Writes ZipFilename from FilesToProcess; an existing archive is replaced only when the new one is
    // complete.
    int Zip();
    // Reads every entry of ZipFilename, checking sizes and CRCs; kResultNotAccessible when its folder cannot
    // be reached, kResultCannotOpen when there is no archive.
    int TestZip();
    // The entries of ZipFilename.
    int ListZipContents(QList<ZipEntryInfo>& entries);
    // Unpacks ZipFilename into UnzipToFolder.
    int Unzip();

    // Of the last operation: what was left out, and (unzip) the file names written into the target and
    // those skipped because they existed.
    const QList<ZipRejection>& rejections() const { return rejections_; }
    const QStringList& extractedFiles() const { return extracted_; }
    const QStringList& skippedExisting() const { return skippedExisting_; }
    // A line on the last failure beyond its code (which file, which entry, what the system said).
    const QString& lastDetail() const { return detail_; }

private:
    void reset();
    int fail(int code, const QString& detail);

    QList<ZipRejection> rejections_;
    QStringList extracted_;
    QStringList skippedExisting_;
    QString detail_;
};

} // namespace platform::zip
