#pragma once
// The library's table repair: the shared rebuild, and the verification that only this library offers.

#include "base/tableutility/TableUtility.h"

#include <QString>

namespace corvel {

// Verifies the table and shows the message of its level in view. A verification that cannot run shows
// "Verification unsuccessful." and raises. Returns the level.
int DoVerify(ventrix::tableutility::TBDEUtil& util, const QString& fileName,
             ventrix::tableutility::TableUtilityView& view);

// The status window (shown unless hidden) around DoVerify; it goes at once, without the rebuild's pause.
// True when the verification ran.
bool verifyTable(const QString& fileName, bool hidden);

// The rebuild with its status window and pause; rows moved aside go to the library's private folder.
bool rebuildTable(const QString& fileName, bool hidden);

} // namespace corvel
