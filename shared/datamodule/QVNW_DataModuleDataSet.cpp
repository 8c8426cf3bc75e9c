// Opening a data set: the one way the measurement, the open dialog and the TDC calibration leave the tables
// on the set they show.

#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::Table;

namespace {

void filterOn(Table& table, const QString& filter) {
    table.setFilter(filter);
    table.setFiltered(!filter.isEmpty());
}

} // namespace

TDM_QVNW::DataSetOpening TDM_QVNW::OpenDataSet(int32_t key) {
    const auto nothingOpen = [this](DataSetOpening why) {
        filterOn(TBL_Mean, {});
        filterOn(TBL_Measure, {});
        OpenMeasureKey = 0;
        return why;
    };
    filterOn(TBL_Mean, {});
    TBL_Mean.setIndexName({});
    if (!TBL_Mean.FindKey({key}))
        return nothingOpen(DataSetOpening::NoDataSet);
    const QString filter = QStringLiteral("MeasureKey = %1").arg(key);
    filterOn(TBL_Mean, filter);
    filterOn(TBL_Measure, filter);
    TBL_Mean.First();
    TBL_Measure.First();
    if (!TBL_Engines.FindKey({TBL_Mean.FieldByName(QStringLiteral("EngineNo")).AsInteger()}))
        return nothingOpen(DataSetOpening::NoEngine);
    if (!TBL_EngineTypes.FindKey({TBL_Engines.FieldByName(QStringLiteral("EngineType")).AsString()}))
        return nothingOpen(DataSetOpening::NoEngineType);
    OpenMeasureKey = key;
    return DataSetOpening::Opened;
}

} // namespace qvnw
