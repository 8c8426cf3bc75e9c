#pragma once
// What rows a rebuild could not read leave behind between the two tables of the data sets: sets without
// their cylinder rows (a rebuilt MeasData.DB), cylinder rows without their set (a rebuilt MeanData.DB). The
// table utility appends it to the row that tells the loss (ventrix::tableutility::setLossNote).

#include <QString>

namespace qvnw {

// " Data sets left without their cylinder rows: 2, 5..9." for a rebuilt MeasData.DB, " Cylinder rows left
// without their data set: data sets 5, 7..9." for a rebuilt MeanData.DB (data set keys), read from the
// file's folder; empty for other tables and when every set and row has its partner. Raises when the
// tables cannot be read.
QString rebuildLossNote(const QString& fileName);

} // namespace qvnw
