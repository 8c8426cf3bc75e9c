#pragma once
// TBDEUtil: verification and rebuild of one table file through the table engine, with the table's
// properties and the engine's progress for the status window.

#include "platform/db/TableRepair.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ventrix::tableutility {

// What the status window shows of a table; each value is our engine's counterpart of the label, and empty
// when nothing tells it (the window then hides its line rather than show a 0 that is not so).
struct TableProps {
    std::optional<int> fields;             // stored columns
    std::optional<int> recordSize;         // bytes a row's fixed-size columns take
    std::optional<int> indexes;            // primary and secondary indexes
    std::optional<int> validities;         // columns with a rule (required, default, minimum, maximum)
    std::optional<int> references;         // lookup columns of the declaration (rows read from other tables)
    std::optional<int> restructureVersion; // the file's schema counter: it moves with every change
    std::optional<int> auxPasswords;       // never known: table files carry no passwords
    std::optional<int> codePage;           // 65001 for UTF-8 (1200, 1201 for UTF-16)
    std::optional<int> blockSize;          // the file's page size in bytes
    std::optional<int> tableLevel;         // the file format's version (3)
};

// The bars of the status window, by the engine's phases (Header, Indexes, Data, Rebuild).
using Phase = platform::db::RebuildPhase;

using ProgressCallback = std::function<void(Phase phase, int percent)>;

// What a rebuild did, for the status window and the error log.
struct RebuildOutcome {
    bool success = false;
    QString problem;          // why it failed (empty on success)
    int rowsKept = 0;         // rows copied into the new file
    int rowsMoved = 0;        // rows that broke the key or a rule, moved to the side tables
    int rowsLost = 0;         // rows that could not be read at all
    bool lossUnknown = false; // rows could not be read and nobody knows how many
    QString backupPath;       // the old file, kept as it was
    QStringList sideTables;   // full paths of the side tables that received rows
};

class TBDEUtil {
public:
    TBDEUtil() = default;
    TBDEUtil(const TBDEUtil&) = delete;
    TBDEUtil& operator=(const TBDEUtil&) = delete;

    // Fills props() with what the table file's header, its structure (else the table's declaration) tell;
    // false when the file is no table file at all.
    bool GetTableProps(const QString& fileName);
    const TableProps& props() const { return props_; }

    void RegisterProgress(ProgressCallback callback) { progress_ = std::move(callback); }
    void UnregisterProgress() { progress_ = nullptr; }

    // The verification level (0 no errors ... 4 cannot be rebuilt). Raises EDatabaseError when the
    // verification cannot be run (another program holds the table locked).
    int verify(const QString& fileName);

    // Rebuilds the file with its declared structure into a fresh file; rows that break the key go to the
    // side tables in sideFolder, the old file is kept there as a backup. A rebuild that cannot be done
    // gives success false with the reason.
    RebuildOutcome rebuild(const QString& fileName, const QString& sideFolder);

private:
    void report(Phase phase, int percent) const;

    TableProps props_;
    ProgressCallback progress_;
};

} // namespace ventrix::tableutility
