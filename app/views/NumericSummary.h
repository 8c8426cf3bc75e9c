#pragma once
// The numeric summary of the open data set without its grid: the column layout (TTableLayout), the cells
// of every row with their alignment, the summary fields above the grid and the widths the columns need.
// The grid widget only presents a NumericSummary.

#include "shared/datamodule/QVNW_DataModuleTables.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qvnw {

class TDM_QVNW;

struct TableLayoutEntry {
    QString Caption;
    TUnitKind UnitKind = ukNone; // ukNone for a channel
    QString MeasField;
    QString MeanField;
    bool Shown = true; // false: a per-cylinder channel that fills the column of the entry before it
    uint8_t Cylinder = 0;
};
// Entry 0 is not used: entry i fills grid column i while every entry is shown.
using TTableLayout = std::vector<TableLayoutEntry>;

// An EngineChannels.DB row of the engine whose Display is set.
struct DisplayedChannel {
    QString Description;
    QString Variable;
    int Cylinder = 0; // 0 for an engine-wide channel
};

// The fixed columns, the fuel columns when measured with fuel, the ISO columns when ISO correction is on,
// then the channels (second generation), a run of one description with cylinders grouped under the first.
TTableLayout buildTableLayout(bool withFuel, bool isoCorrection, const QList<DisplayedChannel>& channels);

// The grid column of each entry (0 for an entry that is not shown; a grouped channel gives its group's).
std::vector<int> layoutColumns(const TTableLayout& layout);

struct NumericSummary {
    TTableLayout layout;
    // cells[row][column]: row 0 headings, row 1 units, the cylinder rows in display order, last "Mean".
    QList<QStringList> cells;
    // Crank number of each cylinder row (cells row 2 + i); the captions may be "A1" and are never read.
    QList<int> crankNumbers;
    // Empty: the field is not shown.
    QString indicatedPower, engineSpeed, shaftPower, shaftSpeed, mechEff;
    // The row selected during TDC adjustment, or -1.
    int selectedRow = -1;

    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return cells.isEmpty() ? 1 : int(cells.first().size()); }
    QString cell(int row, int column) const;
    bool isMeanRow(int row) const { return row == rowCount() - 1 && row >= 2; }
};

// Data cells right-aligned, headings, units and captions centred.
bool isRightAligned(int row, int column);
inline constexpr int kNumericFixedRows = 2;
inline constexpr int kNumericFixedColumns = 1;
inline constexpr int kNumericDefaultColumnWidth = 49;

// Each column as wide as its widest cell text with a blank before and after, never below the default.
std::vector<int> numericColumnWidths(const NumericSummary& summary,
                                     const std::function<int(const QString&)>& textWidth);

// A channel's value text on a row of MeasData.DB or MeanData.DB in the variable's instrument unit (Corvel's
// GetValue mode 1); none when it cannot be read.
using ChannelValueReader =
    std::function<std::optional<QString>(platform::db::Table& table, const QString& variable)>;
ChannelValueReader corvelChannelValueReader();
// The same text without Corvel's data tables: the stored SI value converted by the unit's row of the main
// data module's UnitsConfig.DB and written with the variable's InstDecimals. None for a variable without a
// VarConfig.DB row or a column, or a unit the vessel lacks.
ChannelValueReader storedChannelValueReader(TDM_QVNW& dm);
// The reader the program mode allows: office mode 2 creates Corvel's module without tables.
ChannelValueReader channelValueReader(TDM_QVNW& dm);

// The summary of the open data set (MeanData.DB and MeasData.DB filtered on it, Engines.DB and
// EngineTypes.DB on its engine and type). tdcCylinder: the crank number selected during TDC adjustment, or
// 0. The tables' filters and rows come back as they were.
NumericSummary buildNumericSummary(TDM_QVNW& dm, const ChannelValueReader& readChannel, int tdcCylinder = 0);

} // namespace qvnw
