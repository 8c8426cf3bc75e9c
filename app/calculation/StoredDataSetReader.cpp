#include "app/calculation/StoredDataSetReader.h"

#include "platform/db/SavedCursorState.h"
#include "platform/db/Table.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::db::SavedCursorState;
using platform::db::Table;

namespace {

const platform::db::Field& field(const Table& table, const char* name) {
    return table.FieldByName(QLatin1String(name));
}
double floatOf(const Table& table, const char* name) {
    return field(table, name).AsFloat();
}
int intOf(const Table& table, const char* name) {
    return field(table, name).AsInteger();
}
bool boolOf(const Table& table, const char* name) {
    return field(table, name).AsBoolean();
}
QString textOf(const Table& table, const char* name) {
    return field(table, name).AsString();
}

// A cylinder field's name, or that of the MeanData.DB field that holds the same for the data set.
const char* named(StoredTable which, const char* measure, const char* mean) {
    return which == StoredTable::Mean ? mean : measure;
}

} // namespace

calc::EngineTypeValues readEngineType(const Table& t) {
    calc::EngineTypeValues v;
    v.Stroke = intOf(t, "Stroke");
    v.CylStroke = floatOf(t, "CylStroke");
    v.ConnectingRod = floatOf(t, "ConnectingRod");
    v.CylDiameter = floatOf(t, "CylDiameter");
    v.EarlyIgnPoint = boolOf(t, "EarlyIgnPoint");
    v.LateIgnPoint = boolOf(t, "LateIgnPoint");
    v.CurveSmoothing = boolOf(t, "CurveSmoothing");
    v.NoOfCylinders = intOf(t, "NoOfCylinders");
    v.Layout = textOf(t, "Layout");
    v.FiringOrder = textOf(t, "FiringOrder");
    v.V_Angle = floatOf(t, "V_Angle");
    v.MCRPower = floatOf(t, "MCRPower");
    v.MCRRpm = floatOf(t, "MCRRpm");
    v.CheckIndPower = boolOf(t, "CheckIndPower");
    return v;
}

calc::EngineValues readEngine(const Table& t) {
    calc::EngineValues v;
    v.FilterActivated = boolOf(t, "FilterActivated");
    v.ISOCorrectionActivated = boolOf(t, "ISOCorrectionActivated");
    v.ISOAirInletTemp = textOf(t, "ISOAirInletTemp");
    v.ISOWaterInletTemp = textOf(t, "ISOWaterInletTemp");
    v.ScavAirVariable = textOf(t, "ScavAirVariable");
    v.RpmPulsesPerRev = intOf(t, "RpmPulsesPerRev");
    v.ShaftPowerInputDriver = textOf(t, "ShaftPowerInputDriver");
    return v;
}

calc::ConversionValues readConversion(const Table& t, StoredTable which) {
    auto f = [&](const char* measure, const char* mean) { return floatOf(t, named(which, measure, mean)); };
    calc::ConversionValues v;
    v.NumRevsMeasured = intOf(t, named(which, "NumRevsMeasured", "MeanNumRevsMeasured"));
    v.ScavPress = f("ScavPress", "MeanScavPress");
    v.CylinderMult1 = f("CylinderMult1", "MeanCylinderMult1");
    v.CylinderMult2 = f("CylinderMult2", "MeanCylinderMult2");
    v.CylinderOffset = f("CylinderOffset", "MeanCylinderOffset");
    v.FuelMult1 = f("FuelMult1", "MeanFuelMult1");
    v.FuelMult2 = f("FuelMult2", "MeanFuelMult2");
    v.FuelOffset = f("FuelOffset", "MeanFuelOffset");
    // Both tables name the sensor flags alike.
    v.CylFloatingZero = boolOf(t, "CylFloatingZero");
    v.CylismASensor = boolOf(t, "CylismASensor");
    v.CylinderMult = f("CylinderMult", "MeanCylinderMult");
    return v;
}

double readTDCOffset(const Table& t, StoredTable which) {
    return floatOf(t, named(which, "TDCOffset", "MeanTDCOffset"));
}

calc::StoredCurves readCurves(const Table& t, StoredTable which) {
    calc::StoredCurves c;
    c.Cylinder = textOf(t, named(which, "CylinderRAW", "MeanCylinderRAW"));
    if (which == StoredTable::Measure)
        c.CylinderFilter = textOf(t, "CylinderRAWFilter");
    c.Fuel = textOf(t, named(which, "FuelRAW", "MeanFuelRAW"));
    c.RPMAngles = textOf(t, named(which, "RPMAngles", "MeanRPMAngles"));
    return c;
}

calc::StoredRow readRow(const Table& t, StoredTable which) {
    calc::StoredRow row;
    row.MeasureKey = intOf(t, "MeasureKey");
    row.CylinderNo = which == StoredTable::Measure ? intOf(t, "CylinderNo") : 0;
    row.TDCOffset = readTDCOffset(t, which);
    row.RPM = floatOf(t, named(which, "RPM", "MeanRPM"));
    row.Conversion = readConversion(t, which);
    row.Curves = readCurves(t, which);
    return row;
}

std::optional<calc::StoredDataSet> readDataSet(TDM_QVNW& dm, int32_t key) {
    Table& mean = dm.TBL_Mean;
    Table& meas = dm.TBL_Measure;
    const SavedCursorState keepMean(mean);
    const SavedCursorState keepMeas(meas);
    const SavedCursorState keepEngines(dm.TBL_Engines);
    const SavedCursorState keepTypes(dm.TBL_EngineTypes);

    mean.setFiltered(false);
    if (!mean.FindKey({key}))
        return std::nullopt;
    calc::StoredDataSet set;
    set.MeasureKey = key;
    set.EngineNo = intOf(mean, "EngineNo");
    set.WithFuel = boolOf(mean, "WithFuel");
    set.Mean = readRow(mean, StoredTable::Mean);

    dm.TBL_Engines.setFiltered(false);
    if (!dm.TBL_Engines.FindKey({set.EngineNo}))
        return std::nullopt;
    set.Engine = readEngine(dm.TBL_Engines);
    dm.TBL_EngineTypes.setFiltered(false);
    if (!dm.TBL_EngineTypes.FindKey({textOf(dm.TBL_Engines, "EngineType")}))
        return std::nullopt;
    set.EngineType = readEngineType(dm.TBL_EngineTypes);

    // The primary index runs MeasureKey, CylinderNo: crank order.
    meas.setFilter(QStringLiteral("MeasureKey = ") + QString::number(key));
    meas.setFiltered(true);
    for (meas.First(); !meas.Eof(); meas.Next())
        set.Cylinders.push_back(readRow(meas, StoredTable::Measure));
    return set;
}

} // namespace qvnw
