/*
 * Carries out the journaled file replacement that the header describes. replaceFiles makes a
 * hidden old-files folder inside the data folder and hard-links, or copies, each file about to be
 * replaced into it. It then writes the journal, renames every staged file into place, and finally
 * removes the journal and both working folders. recoverReplace replays a journal's moves when one
 * exists; otherwise it only deletes the hidden working folders left behind. Before each step that
 * changes the folder, step calls the test kill point and the process-wide hook.
 */
#include "app/office/ReplaceFiles.h"

#include "app/office/ShipNames.h"
#include "platform/os/Folders.h"
#include "platform/os/TestKillPoint.h"
#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qvnw::office {

namespace {

// The journal sits in the data folder itself. It is first written under this name plus ".new" and
// then renamed.
const QString kJournal = QStringLiteral(".vx-replace-journal");

std::function<void(int)>& stepHook() {
    static std::function<void(int)> hook;
    return hook;
}

// The hook sees the number before it is incremented. With one existing file, the steps are
// numbered 0 for the link, 1 for the journal, 2 for the move, 3 for removing the journal and 4 for
// removing the folders.
void step(int& number) {
    platform::os::testKillPoint();
    if (stepHook())
        stepHook()(number);
    ++number;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void syncFolder(const QString& folder) {
    // fsync on the folder makes the creates, renames and removals in it durable. If the folder
    // cannot be opened, the sync is silently skipped.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString makeFolder(const QString& folder, const QString& prefix) {
    // mkdtemp replaces the six X characters with a unique suffix and creates the folder. A failure
    // throws before anything else is touched.
    QByteArray pattern = native(platform::os::joinPath(folder, prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        throw platform::Exception(
            QStringLiteral("No working folder could be made in \"%1\": %2").arg(folder, systemError()));
    return QFile::decodeName(pattern);
}

struct Move {
    QString staged;   // name in the staging folder
    QString destName; // name in the data folder
};

void writeJournal(const QString& folder, const QString& staging, const QString& old,
                  const QList<Move>& moves) {
    // Format: one "staging" line and one "old" line, each with a bare folder name, then one "file"
    // line per move with the staged name and the destination name, all tab-separated.
    QByteArray text = "staging\t" + QFileInfo(staging).fileName().toUtf8() + "\nold\t" +
                      QFileInfo(old).fileName().toUtf8() + "\n";
    for (const Move& m : moves)
        text += "file\t" + m.staged.toUtf8() + "\t" + m.destName.toUtf8() + "\n";
    const QString temporary = platform::os::joinPath(folder, kJournal + QStringLiteral(".new"));
    // O_TRUNC discards a stale .new file, and O_NOFOLLOW refuses one that is a symbolic link.
    const int fd =
        ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A short write counts as a failure. The fsync makes the contents durable before the rename
    // makes them visible under the journal's real name.
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size() || ::fsync(fd) != 0) {
        const QString why = systemError();
        if (fd >= 0)
            ::close(fd);
        throw platform::Exception(QStringLiteral("\"%1\" cannot be written: %2").arg(temporary, why));
    }
    ::close(fd);
    if (::rename(native(temporary).constData(),
                 native(platform::os::joinPath(folder, kJournal)).constData()) != 0)
        throw platform::Exception(
            QStringLiteral("\"%1\" cannot be written: %2").arg(temporary, systemError()));
    // Once this sync returns, the journal's rename is durable; this is the point of no return.
    syncFolder(folder);
}

// Only the hidden working folders matching these patterns and a stale ".new" journal are deleted.
// A complete journal is left alone.
void removeLeftovers(const QString& folder) {
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral(".vx-replace-old-*"), QStringLiteral(".vx-import-*"),
                                 QStringLiteral(".vx-unzip-*")},
                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(platform::os::joinPath(folder, name)).removeRecursively();
    QFile::remove(platform::os::joinPath(folder, kJournal + QStringLiteral(".new")));
}

} // namespace

void setReplaceStepHook(std::function<void(int step)> hook) {
    stepHook() = std::move(hook);
}

bool recoverReplace(const QString& folder) {
    const QString journalPath = platform::os::joinPath(folder, kJournal);
    QFile journal(journalPath);
    // Without a journal, no replacement got past its point of no return, so the old files stand
    // and only leftovers are cleared.
    if (!journal.open(QIODevice::ReadOnly)) {
        removeLeftovers(folder);
        return false;
    }
    QString staging;
    // The "old" line is not needed for recovery. A "file" line before any "staging" line is
    // skipped. A staged file that no longer exists was already moved, so a recovery interrupted
    // again can simply be run once more.
    for (const QByteArray& line : journal.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Only names a replacement writes are followed: a journal from elsewhere may name any path.
        const auto plain = [&parts](int i) { return isPlainName(QString::fromUtf8(parts[i])); };
        if (parts.size() == 2 && parts[0] == "staging" && plain(1))
            staging = platform::os::joinPath(folder, QString::fromUtf8(parts[1]));
        if (parts.size() == 3 && parts[0] == "file" && !staging.isEmpty() && plain(1) && plain(2)) {
            const QString from = platform::os::joinPath(staging, QString::fromUtf8(parts[1]));
            const QString to = platform::os::joinPath(folder, QString::fromUtf8(parts[2]));
            if (QFileInfo::exists(from) && ::rename(native(from).constData(), native(to).constData()) != 0)
                throw platform::Exception(
                    QStringLiteral("An interrupted import could not be finished: \"%1\" "
                                   "cannot be moved to \"%2\": %3")
                        .arg(from, to, systemError()));
        }
    }
    // The moves are synced before the journal that would redo them is removed. The second sync
    // makes that removal durable.
    syncFolder(folder);
    journal.close();
    QFile::remove(journalPath);
    syncFolder(folder);
    removeLeftovers(folder);
    return true;
}

void replaceFiles(const QString& folder, const QString& staging, const QStringList& names) {
    int number = 0;
    // The old-files folder is made inside the data folder, so hard links and renames between the
    // two stay on one file system.
    const QString old = makeFolder(folder, QStringLiteral(".vx-replace-old-"));
    QList<Move> moves;
    for (const QString& name : names) {
        // Existing names are matched regardless of letter case. A staged "DATA.DB" replacing an
        // existing "data.db" is moved in as "data.db".
        const QString existing = platform::os::findFileCaseInsensitive(folder, name);
        Move m{name, existing.isEmpty() ? name : QFileInfo(existing).fileName()};
        if (!existing.isEmpty()) {
            step(number);
            // The old file stays reachable until the end, without a copy.
            if (::link(native(existing).constData(),
                       native(platform::os::joinPath(old, m.destName)).constData()) != 0 &&
                !QFile::copy(existing, platform::os::joinPath(old, m.destName)))
                throw platform::Exception(
                    QStringLiteral("\"%1\" cannot be kept: %2").arg(existing, systemError()));
        }
        moves.append(m);
    }
    syncFolder(old);
    step(number);
    // Every old file is kept and synced before this point, so from here on a crash is finished by
    // recoverReplace.
    writeJournal(folder, staging, old, moves);
    for (int i = 0; i < moves.size(); ++i) {
        step(number);
        const QString from = platform::os::joinPath(staging, moves[i].staged);
        const QString to = platform::os::joinPath(folder, moves[i].destName);
        // rename replaces an existing destination in one step. Its old contents stay reachable
        // through the link in the old-files folder.
        if (::rename(native(from).constData(), native(to).constData()) == 0)
            continue;
        const QString why = systemError();
        // Back to the old files: those moved so far return, new ones without an old one go.
        for (int j = 0; j < i; ++j) {
            const QString kept = platform::os::joinPath(old, moves[j].destName);
            const QString placed = platform::os::joinPath(folder, moves[j].destName);
            if (QFileInfo::exists(kept))
                ::rename(native(kept).constData(), native(placed).constData());
            else
                QFile::remove(placed);
        }
        // The journal is removed after the rollback, so a later recoverReplace does not redo the
        // moves that were just undone.
        QFile::remove(platform::os::joinPath(folder, kJournal));
        syncFolder(folder);
        removeLeftovers(folder);
        throw platform::Exception(QStringLiteral("\"%1\" cannot be moved to \"%2\": %3").arg(from, to, why));
    }
    syncFolder(folder);
    step(number);
    // With every move synced, removing the journal marks the replacement as complete, and only
    // then are the working folders deleted.
    QFile::remove(platform::os::joinPath(folder, kJournal));
    syncFolder(folder);
    step(number);
    QDir(old).removeRecursively();
    QDir(staging).removeRecursively();
}

} // namespace qvnw::office
