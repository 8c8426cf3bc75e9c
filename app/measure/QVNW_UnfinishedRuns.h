#pragma once
// Measurement runs that started and did not end. A run is written into MeasureRuns.DB of the data folder
// before its MeanData.DB row is appended and taken out after the run has ended (stored, or its data set
// deleted again). A run that was killed, crashed or lost its power on the way leaves its row behind: the
// next start deletes the data set it names, and pruning never counts such a set. The table engine's posts
// are durable when they return, and no data export or import carries the table, so a row only ever names a
// run of this data folder.

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

namespace qvnw {

class TDM_QVNW;

struct UnfinishedRun {
    int32_t key = 0;
    int32_t engineNo = 0;
    QString cylinders;  // as the data set's Cylinders shows them
    QDateTime measured; // MeasureDate and MeasureTime of the data set
};

class UnfinishedRuns {
public:
    // dataFolder: the vessel's data folder (TDM_QVNW::DataFolder).
    explicit UnfinishedRuns(QString dataFolder);

    // Writes the run (replacing an older row of its key); durable when it returns. Raises EDatabaseError.
    void mark(const UnfinishedRun& run);
    // Takes the run of that key out. Raises EDatabaseError.
    void clear(int32_t key);
    // Every run written and not taken out, by key; none when the table does not exist.
    QList<UnfinishedRun> all() const;
    QSet<int32_t> keys() const;

    QString tablePath() const;

private:
    QString folder_;
};

// At a start in a ship mode, once the tables are open: deletes the data set of every unfinished run (its
// MeanData.DB row and its MeasData.DB rows, in one transaction with the run's row) and names each deleted set
// in an error-log row of criticality 1. A failure is an error-log row too; the start goes on. Gives the keys
// of the deleted sets.
QList<int32_t> RemoveUnfinishedDataSets(TDM_QVNW& dm);

} // namespace qvnw
