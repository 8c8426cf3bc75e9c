/*
 * Fills the plain StoredDataSet values from the main data module's tables. Each reader takes the
 * table's current row and uses named to choose between a MeasData.DB field and its Mean-prefixed
 * MeanData.DB counterpart. readDataSet positions the mean, engine and engine-type tables by key,
 * one after another, then filters the measurement table to the data set and reads each of its
 * rows. SavedCursorState guards cover every return path.
 */
#include "app/calculation/StoredDataSetReader.h"

#include "platform/db/RowReader.h"
#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::SavedCursorState;
using platform::db::Table;
using platform::db::row::flag;
using platform::db::row::integer;
using platform::db::row::number;
using platform::db::row::text;

namespace {

// A cylinder field's name, or that of the MeanData.DB field that holds the same for the data set.
const char* named(StoredTable which, const char* measure, const char* mean) {
    // Only StoredTable::Mean takes the second name; named(Mean, "RPM", "MeanRPM") gives "MeanRPM",
    // and named(Measure, …) gives "RPM".
    return which == StoredTable::Mean ? mean : measure;
}

} // namespace

calc::EngineTypeValues readEngineType(const Table& t) {
    calc::EngineTypeValues v;
    v.Stroke = integer(t, "Stroke");
    v.CylStroke = number(t, "CylStroke");
    v.ConnectingRod = number(t, "ConnectingRod");
    v.CylDiameter = number(t, "CylDiameter");
    v.EarlyIgnPoint = flag(t, "EarlyIgnPoint");
    v.LateIgnPoint = flag(t, "LateIgnPoint");
    v.CurveSmoothing = flag(t, "CurveSmoothing");
    v.NoOfCylinders = integer(t, "NoOfCylinders");
    v.Layout = text(t, "Layout");
    v.FiringOrder = text(t, "FiringOrder");
    v.V_Angle = number(t, "V_Angle");
    v.MCRPower = number(t, "MCRPower");
    v.MCRRpm = number(t, "MCRRpm");
    v.CheckIndPower = flag(t, "CheckIndPower");
    return v;
}

calc::EngineValues readEngine(const Table& t) {
    calc::EngineValues v;
    v.FilterActivated = flag(t, "FilterActivated");
    v.ISOCorrectionActivated = flag(t, "ISOCorrectionActivated");
    v.ISOAirInletTemp = text(t, "ISOAirInletTemp");
    v.ISOWaterInletTemp = text(t, "ISOWaterInletTemp");
    v.ScavAirVariable = text(t, "ScavAirVariable");
    v.RpmPulsesPerRev = integer(t, "RpmPulsesPerRev");
    v.ShaftPowerInputDriver = text(t, "ShaftPowerInputDriver");
    return v;
}

calc::ConversionValues readConversion(const Table& t, StoredTable which) {
    // f captures the table and which, so each numeric field below names its two spellings once.
    auto f = [&](const char* measure, const char* mean) { return number(t, named(which, measure, mean)); };
    calc::ConversionValues v;
    // The revolution count is an integer field, so it goes through integer() directly instead of
    // f.
    v.NumRevsMeasured = integer(t, named(which, "NumRevsMeasured", "MeanNumRevsMeasured"));
    v.ScavPress = f("ScavPress", "MeanScavPress");
    v.CylinderMult1 = f("CylinderMult1", "MeanCylinderMult1");
    v.CylinderMult2 = f("CylinderMult2", "MeanCylinderMult2");
    v.CylinderOffset = f("CylinderOffset", "MeanCylinderOffset");
    v.FuelMult1 = f("FuelMult1", "MeanFuelMult1");
    v.FuelMult2 = f("FuelMult2", "MeanFuelMult2");
    v.FuelOffset = f("FuelOffset", "MeanFuelOffset");
    // Both tables name the sensor flags alike.
    v.CylFloatingZero = flag(t, "CylFloatingZero");
    v.CylismASensor = flag(t, "CylismASensor");
    v.CylinderMult = f("CylinderMult", "MeanCylinderMult");
    return v;
}

double readTDCOffset(const Table& t, StoredTable which) {
    return number(t, named(which, "TDCOffset", "MeanTDCOffset"));
}

calc::StoredCurves readCurves(const Table& t, StoredTable which, unsigned parts) {
    calc::StoredCurves c;
    // A curve is read only when its bit is set; parts = kCylinderCurve | kFuelCurve (5) leaves
    // CylinderFilter and RPMAngles empty.
    if (parts & kCylinderCurve)
        c.Cylinder = text(t, named(which, "CylinderRAW", "MeanCylinderRAW"));
    // A mean row has no filtered curve, so this bit is ignored for StoredTable::Mean.
    // CylinderFilter then stays empty instead of asking the table for a field it lacks.
    if ((parts & kFilteredCurve) && which == StoredTable::Measure)
        c.CylinderFilter = text(t, "CylinderRAWFilter");
    if (parts & kFuelCurve)
        c.Fuel = text(t, named(which, "FuelRAW", "MeanFuelRAW"));
    if (parts & kRpmAngleCurve)
        c.RPMAngles = text(t, named(which, "RPMAngles", "MeanRPMAngles"));
    return c;
}

calc::StoredRow readRow(const Table& t, StoredTable which) {
    calc::StoredRow row;
    row.MeasureKey = integer(t, "MeasureKey");
    // A mean row gets CylinderNo 0 without reading any field.
    row.CylinderNo = which == StoredTable::Measure ? integer(t, "CylinderNo") : 0;
    row.TDCOffset = readTDCOffset(t, which);
    row.RPM = number(t, named(which, "RPM", "MeanRPM"));
    row.Conversion = readConversion(t, which);
    // The default parts, kAllCurves, reads all four curve texts.
    row.Curves = readCurves(t, which);
    return row;
}

std::optional<calc::StoredDataSet> readDataSet(TDM_QVNW& dm, int32_t key) {
    Table& mean = dm.TBL_Mean;
    Table& meas = dm.TBL_Measure;
    // The four guards go out of scope on each nullopt return and on the final return. The tables'
    // filters and current rows are put back on all of these paths.
    const SavedCursorState keepMean(mean);
    const SavedCursorState keepMeas(meas);
    const SavedCursorState keepEngines(dm.TBL_Engines);
    const SavedCursorState keepTypes(dm.TBL_EngineTypes);

    // The filter is switched off before FindKey, so the lookup sees every row, not only those of a
    // filter set elsewhere.
    mean.setFiltered(false);
    if (!mean.FindKey({key}))
        return std::nullopt;
    calc::StoredDataSet set;
    set.MeasureKey = key;
    set.EngineNo = integer(mean, "EngineNo");
    set.WithFuel = flag(mean, "WithFuel");
    set.Mean = readRow(mean, StoredTable::Mean);

    dm.TBL_Engines.setFiltered(false);
    if (!dm.TBL_Engines.FindKey({set.EngineNo}))
        return std::nullopt;
    set.Engine = readEngine(dm.TBL_Engines);
    dm.TBL_EngineTypes.setFiltered(false);
    // The engine type is looked up by the engine row's EngineType text, so TBL_Engines must
    // already be positioned.
    if (!dm.TBL_EngineTypes.FindKey({text(dm.TBL_Engines, "EngineType")}))
        return std::nullopt;
    set.EngineType = readEngineType(dm.TBL_EngineTypes);

    // The primary index runs MeasureKey, CylinderNo: crank order.
    meas.setFilter(QStringLiteral("MeasureKey = ") + QString::number(key));
    meas.setFiltered(true);
    // When the data set has no measurement rows, Cylinders stays empty and the set is still
    // returned.
    for (meas.First(); !meas.Eof(); meas.Next())
        set.Cylinders.push_back(readRow(meas, StoredTable::Measure));
    return set;
}

} // namespace qvnw
