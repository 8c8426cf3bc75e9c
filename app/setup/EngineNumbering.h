#pragma once
// Engines are numbered 1..n, and their data sets, load ranges, trend and XY-plot definitions and the marks of
// unfinished measurements refer to the number, their channels to the name: every change of numbers or names
// moves them along, in the same transaction as Engines.DB.

#include <QString>

namespace qvnw {
class TDM_QVNW;
}

namespace qvnw::setup {

// The data sets of the engine, counted in MeanData.DB.
int dataSetCount(TDM_QVNW& dm, int engineNo);

// Deletes engine engineNo with its data sets (mean and cylinder rows) and every other row that names it, then
// gives the other engines the numbers 1, 2, 3 ... in their order, their rows with them: all or nothing.
// TBL_Engines ends on the engine that took the deleted one's place (the last when none did). Raises
// EDatabaseError.
void deleteEngineWithDataSets(TDM_QVNW& dm, int engineNo);

// Engines a and b exchange their numbers, and the rows that name them follow: all or nothing. TBL_Engines
// ends on the engine that had number a. Raises EDatabaseError.
void swapEngineNumbers(TDM_QVNW& dm, int a, int b);

// Engine engineNo takes the name to, and its channels (EngineChannels.DB) follow from the name from: all or
// nothing. The cursor's pending edit stays. Raises EDatabaseError.
void renameEngine(TDM_QVNW& dm, int engineNo, const QString& from, const QString& to);
// True when an engine other than engineNo has the name, letter case ignored as the names' list ignores it.
bool otherEngineNamed(TDM_QVNW& dm, int engineNo, const QString& name);

// The engines of type from name it to instead, after the type was renamed; TBL_Engines stays on its
// engine. Raises EDatabaseError.
void renameEnginesType(TDM_QVNW& dm, const QString& from, const QString& to);

// The number a new engine gets: one more than the last engine's, further while an engine has it.
int nextEngineNumber(TDM_QVNW& dm);

} // namespace qvnw::setup
