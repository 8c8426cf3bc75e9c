#pragma once
// Folders and file names: where the program lives, the temporary folder, private folders, and file tests that
// ignore letter case because the data and the code name the same files in different cases.

#include "platform/rtl/Exception.h"

#include <QString>

namespace platform::os {

// A folder could not be created or is not fit for use.
class FolderError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The folder of the running program's executable, with a trailing "/". Plug-ins, help files and the
// communication log are found there.
QString ProgramFolder();
// Replaces the program folder (tests, or a program started from elsewhere); an empty path restores the real
// one.
void setProgramFolder(const QString& folder);

// TEMP, else TMPDIR, else "/tmp", with a trailing "/". A value that is empty or longer than 256 characters is
// ignored, as the original buffer did.
QString GetTempPath();

// The system's private folder "QVN" under the temporary folder, one per user: GetTempPath() + "QVN-<uid>/".
// A single "QVN" would belong to the first user who started the program and shut every other user out.
// Not created here: makePrivateFolder does that.
QString privateTempFolder();

// Creates the folder and its missing parents as ordinary folders (the umask decides their mode) and returns
// it with a trailing "/". Raises FolderError saying why when that cannot be done (a file in the way, no right
// to write in the parent).
QString makeFolder(const QString& path);

// Creates the folder and its missing parents with mode 0700 and returns it with a trailing "/". An existing
// folder must belong to the user and is made private. Raises FolderError when that cannot be done.
QString makePrivateFolder(const QString& path);

// Empty when the user can make files in the folder, else why not ("Permission denied", "Read-only file
// system"). It is tried, not guessed from the mode bits: rights of root, access lists and read-only mounts
// all count.
QString folderWriteProblem(const QString& folder);

// Joins a folder and a name with exactly one "/"; a "\" in either becomes "/". An empty folder gives the
// name.
QString joinPath(const QString& folder, const QString& name);

// The path of the existing entry in folder whose name equals name ignoring letter case, an exact match
// preferred; name may hold sub folders, each matched the same way. Empty when there is none.
QString findFileCaseInsensitive(const QString& folder, const QString& name);

// The existing path that matches path when letter case is ignored in each component (exact preferred), or
// empty. "General.db" finds "General.DB".
QString existingPathCaseInsensitive(const QString& path);
bool fileExistsCaseInsensitive(const QString& path);

// Renames the file found for from (ignoring case) to to (its folder found ignoring case, its name as given).
// False when from does not exist, another file already has the new name, or the rename fails.
[[nodiscard]] bool renameCaseInsensitive(const QString& from, const QString& to);

// The user's folder for what must survive a reboot (table backups, logs): $XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state, then "Vesk/Ventrix"; created private, with a trailing "/". Raises
// FolderError when it cannot be made.
QString stateFolder();

// Names another folder for the communication log: the process tests' seam, so that their runs neither write
// nor rotate the log of the program folder that a running Ventrix uses.
inline constexpr char kLogFolderVariable[] = "VENTRIX_LOG_FOLDER";

// The folder VENTRIX_LOG_FOLDER names when it is set (created), else ProgramFolder when the user can write to
// it, else the per-user state folder (created), with a trailing "/".
QString writableLogFolder();

} // namespace platform::os
