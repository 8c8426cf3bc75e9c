#pragma once
// Approving a data set: Approved of its mean row and of every cylinder row changes in one transaction over
// both table files, so the files never disagree about a set. The main data module's cursors read the new
// value after the commit.

#include <cstdint>

namespace qvnw {

class TDM_QVNW;

// Sets Approved of data set measureKey's MeanData.DB row and MeasData.DB rows. Raises EDatabaseError when
// a row is refused or the set has no mean row; nothing has changed then.
void SetDataSetApproved(TDM_QVNW& dm, int32_t measureKey, bool approved);

} // namespace qvnw
