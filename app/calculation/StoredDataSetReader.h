#pragma once
// Reads a stored data set from the main data module's tables into the plain values of StoredDataSet.h. The
// field names of MeasData.DB and MeanData.DB, and which Mean… field stands for which cylinder field, are
// known here and nowhere else.

#include "app/calculation/StoredDataSet.h"

#include <cstdint>
#include <optional>

namespace platform::db {
class Table;
}

namespace qvnw {

class TDM_QVNW;

// Which table a row comes from: a cylinder's MeasData.DB row or a data set's MeanData.DB row.
enum class StoredTable { Measure, Mean };

// The current row of each table; a field the table lacks raises.
calc::EngineTypeValues readEngineType(const platform::db::Table& engineTypes);
calc::EngineValues readEngine(const platform::db::Table& engines);
calc::ConversionValues readConversion(const platform::db::Table& table, StoredTable which);
double readTDCOffset(const platform::db::Table& table, StoredTable which);
// The curves of a row: each is a long text read from the file on its own, so a caller names those it uses.
enum CurveParts : unsigned {
    kCylinderCurve = 1,
    kFilteredCurve = 2, // a cylinder's row only
    kFuelCurve = 4,
    kRpmAngleCurve = 8,
    kAllCurves = 15,
};
calc::StoredCurves readCurves(const platform::db::Table& table, StoredTable which,
                              unsigned parts = kAllCurves);
calc::StoredRow readRow(const platform::db::Table& table, StoredTable which);

// Data set key with its engine, engine type and cylinder rows; none when MeanData.DB has no row with the key
// or its engine or engine type is missing. The tables' filters and rows are put back as they were.
std::optional<calc::StoredDataSet> readDataSet(TDM_QVNW& dm, int32_t key);

} // namespace qvnw
