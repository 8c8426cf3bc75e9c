#pragma once
// Folders of one's own for making files before they are moved into place: a hidden folder inside the
// target folder (the same file system, so the move is one rename), under a name no other maker gets.

#include <QString>

namespace platform::os {

class StagingFolder {
public:
    // Makes "<parent>/<prefix>XXXXXX" (mode 0700) and holds it while it lives, so
    // removeAbandonedStagingFolders leaves it alone. path() is empty when the folder could not be made.
    StagingFolder(const QString& parent, const QString& prefix);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    // Removes the folder with whatever is left in it.
    ~StagingFolder();

    const QString& path() const { return path_; }

private:
    QString path_;
    int hold_ = -1; // the folder, opened and locked
};

// Removes the folders in parent whose names start with prefix that no StagingFolder holds: what a maker that
// was killed left. A folder in use by this or another process stays; so does one that cannot be removed.
void removeAbandonedStagingFolders(const QString& parent, const QString& prefix);

// Renames from to to unless to exists: a file another process put there meanwhile is never replaced.
// Returns 0, or the errno of the failure (EEXIST when to exists).
int renameWithoutReplacing(const QString& from, const QString& to);

} // namespace platform::os
