#pragma once
// Moving a set of files into a data folder all together: after a crash, a power loss or a failed rename the
// folder holds either every old file or every new one, never a mix.
//
// The new files wait, complete, in a staging folder inside the data folder; the old ones are kept as hard
// links until the end. A journal written in one rename is the point of no return: before it, the old files
// stand; after it, recovery (at the next replacement, or recoverReplace) finishes the moves.

#include <QString>
#include <QStringList>
#include <functional>

namespace qvnw::office {

// Moves the named files from staging (a folder inside folder) into folder, after recoverReplace has run; a
// file whose name folder already holds (letter case ignored) is replaced under its own spelling. Raises
// platform::Exception naming the file when a move fails; the old files are then back in place.
void replaceFiles(const QString& folder, const QString& staging, const QStringList& names);

// Finishes a replacement an ended process left behind, or clears what one left before its point of no
// return. True when one was finished.
bool recoverReplace(const QString& folder);

// Called with a running number before every step that changes the folder; the crash tests end the process
// there.
void setReplaceStepHook(std::function<void(int step)> hook);

} // namespace qvnw::office
