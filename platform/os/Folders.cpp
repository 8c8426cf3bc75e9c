/*
 * Holds path helpers built on POSIX calls. joinPath and components turn "\" into "/". The
 * case-insensitive lookups walk a path one component at a time through matchEntry, starting at "/"
 * or at the current directory. Folder creation first looks once for the whole path, then runs
 * mkdir on each component from the root down, treating an existing folder as success.
 * makePrivateFolder adds owner and mode checks on top of that, and stateFolder and
 * writableLogFolder choose which folder to create.
 */
#include "platform/os/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Guards programFolderOverride; an empty override means none is set.
QMutex programFolderMutex;
QString programFolderOverride;

QString withTrailingSlash(QString path) {
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The entry of folder named name, ignoring case; the exact name wins, then the first in name order.
QString matchEntry(const QString& folder, const QString& name) {
    // Trying the exact name first lets it win over any case variant without listing the folder.
    const QString exact = joinPath(folder, name);
    // One system call: tables are looked up at every open.
    struct stat info {};
    if (::stat(QFile::encodeName(exact).constData(), &info) == 0)
        return exact;
    // An empty folder lists the current directory, and joinPath with an empty folder keeps the
    // result relative.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return joinPath(folder, entry);
    }
    return {};
}

QStringList components(const QString& path) {
    // SkipEmptyParts drops leading, doubled and trailing separators: "/a//b/" gives "a" and "b".
    return QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
}

// Makes one folder (an existing folder is kept; a file in its place is an error).
void makeOneFolder(const QString& path, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    // mkdir is tried before any check, and the cause is looked at only after it fails.
    if (::mkdir(native.constData(), mode) == 0)
        return;
    // errno is saved before stat can overwrite it.
    const int error = errno;
    struct stat info {};
    // EEXIST on a directory counts as success, including one another process made meanwhile.
    if (error == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    if (error == EEXIST)
        throw FolderError(QStringLiteral("Unable to create the folder \"%1\": a file of that name is in the "
                                         "way. Remove or rename it.")
                              .arg(path));
    throw FolderError(QStringLiteral("Unable to create the folder \"%1\": %2. Check that its parent folder "
                                     "exists and that you may write to it.")
                          .arg(path, errnoText(error)));
}

// Makes the folder and its missing parents with mode (less the umask); returns the absolute path.
QString makeFolders(const QString& path, mode_t mode) {
    if (path.isEmpty())
        throw FolderError(QStringLiteral("Unable to create a folder: no folder name was given."));
    // A relative path resolves against the current directory, and cleanPath removes "." and "..".
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // The usual case, one look: the folder is there (a plug-in makes its private folder on every call).
    struct stat info {};
    if (::stat(QFile::encodeName(absolute).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return absolute;
    // For "/var/x" the loop tries "/var", which already exists and passes, then makes "/var/x".
    QString current = absolute.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString& part : components(absolute)) {
        current = joinPath(current, part);
        makeOneFolder(current, mode);
    }
    return absolute;
}

} // namespace

QString ProgramFolder() {
    {
        QMutexLocker lock(&programFolderMutex);
        if (!programFolderOverride.isEmpty())
            return programFolderOverride;
    }
    // /proc/self/exe works before and without a QCoreApplication, and names the program, not a plug-in.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return withTrailingSlash(QFileInfo(exe).absolutePath());
}

void setProgramFolder(const QString& folder) {
    QMutexLocker lock(&programFolderMutex);
    // An empty folder clears the override, so ProgramFolder returns to /proc/self/exe.
    programFolderOverride = folder.isEmpty() ? QString() : withTrailingSlash(folder);
}

QString GetTempPath() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(name);
        // A value over 256 characters falls through to TMPDIR, then to "/tmp/".
        if (!value.isEmpty() && value.size() <= 256)
            return withTrailingSlash(value);
    }
    return QStringLiteral("/tmp/");
}

QString privateTempFolder() {
    // The effective uid in the name gives each user a folder of their own.
    return GetTempPath() + QStringLiteral("QVN-%1/").arg(::geteuid());
}

QString makeFolder(const QString& path) {
    // The umask trims 0777; with umask 022 new folders get 0755.
    return withTrailingSlash(makeFolders(path, 0777));
}

QString makePrivateFolder(const QString& path) {
    // An existing folder keeps its owner and mode in makeFolders, hence the checks below.
    const QString absolute = makeFolders(path, 0700);
    struct stat info {};
    const QByteArray native = QFile::encodeName(absolute);
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw FolderError(QStringLiteral("Unable to create the folder \"%1\": a file of that name is in the "
                                         "way. Remove or rename it.")
                              .arg(absolute));
    // In a shared temporary folder another user may have made the folder first; it is refused, not
    // used.
    if (info.st_uid != ::geteuid())
        throw FolderError(
            QStringLiteral("The folder \"%1\" belongs to another user. Remove it, or set TEMP to "
                           "a folder of your own.")
                .arg(absolute));
    // chmod runs only when the bits differ: a folder found at 0755 becomes 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        const int error = errno;
        throw FolderError(
            QStringLiteral("Unable to make the folder \"%1\" private: %2.").arg(absolute, errnoText(error)));
    }
    return withTrailingSlash(absolute);
}

QString folderWriteProblem(const QString& folder) {
    // mkstemp fills in the Xs in place and creates the file exclusively, so probe then holds the
    // real name to unlink.
    QByteArray probe = QFile::encodeName(joinPath(folder, QStringLiteral(".Ventrix-write-test-XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errnoText(errno);
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

QString joinPath(const QString& folder, const QString& name) {
    QString left = QString(folder).replace(u'\\', u'/');
    QString right = QString(name).replace(u'\\', u'/');
    if (left.isEmpty())
        return right;
    // Leading slashes of the name go only when a folder precedes it: joinPath("a\\b/", "/c") gives
    // "a/b/c", and joinPath("", "/c") gives "/c".
    while (right.startsWith(u'/'))
        right.remove(0, 1);
    if (!left.endsWith(u'/'))
        left += u'/';
    return left + right;
}

QString findFileCaseInsensitive(const QString& folder, const QString& name) {
    const QStringList parts = components(name);
    if (parts.isEmpty())
        return {};
    QString current = folder;
    for (const QString& part : parts) {
        // Each matched component becomes the folder for the next, so "sub\\File.txt" finds the
        // folder first, then the file within it.
        current = matchEntry(current, part);
        if (current.isEmpty())
            return {};
    }
    return current;
}

QString existingPathCaseInsensitive(const QString& path) {
    const QString normal = QString(path).replace(u'\\', u'/');
    if (normal.isEmpty())
        return {};
    // An absolute path is walked from "/", a relative one from the current directory.
    return findFileCaseInsensitive(normal.startsWith(u'/') ? QStringLiteral("/") : QString(), normal);
}

bool fileExistsCaseInsensitive(const QString& path) {
    return !existingPathCaseInsensitive(path).isEmpty();
}

bool renameCaseInsensitive(const QString& from, const QString& to) {
    const QString source = existingPathCaseInsensitive(from);
    if (source.isEmpty())
        return false;
    // Only the target's folder is matched ignoring case; the new name keeps the case given.
    const QFileInfo target(QString(to).replace(u'\\', u'/'));
    const QString targetFolder = existingPathCaseInsensitive(target.path());
    if (targetFolder.isEmpty())
        return false;
    const QString existing = findFileCaseInsensitive(targetFolder, target.fileName());
    // A change of case only is a rename of the same file, not a clash.
    if (!existing.isEmpty() &&
        QFileInfo(existing).canonicalFilePath() != QFileInfo(source).canonicalFilePath())
        return false;
    const QString destination = joinPath(targetFolder, target.fileName());
    return ::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0;
}

QString stateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored.
    if (state.isEmpty() || !state.startsWith(u'/'))
        state = joinPath(QDir::homePath(), QStringLiteral(".local/state"));
    return makePrivateFolder(joinPath(state, QStringLiteral("Vesk/Ventrix")));
}

QString writableLogFolder() {
    const QString chosen = qEnvironmentVariable(kLogFolderVariable);
    // The named folder is made with ordinary permissions, not private ones.
    if (!chosen.isEmpty())
        return makeFolder(chosen);
    const QString program = ProgramFolder();
    // access tests write and search rights for the real user ID.
    if (::access(QFile::encodeName(program).constData(), W_OK | X_OK) == 0)
        return program;
    // This fallback is created private on every call.
    return stateFolder();
}

} // namespace platform::os
