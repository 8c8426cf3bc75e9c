// The declarations against the documented layouts: column counts, whole column orders of the tables that
// later code computes on by position, spot checks of kind, size and position, and the keys.

#include "SchemaTestSupport.h"

using platform::db::FieldDef;
using platform::db::FieldKind;
using platform::db::IndexDef;
using platform::db::TableDef;

namespace ventrix::schema::test {
namespace {

// Declared field names in declaration order, stored or not, the form in which the order tests
// compare them.
QStringList namesOf(const TableDef& def) {
    QStringList names;
    for (const FieldDef& f : def.fields)
        names << f.name;
    return names;
}

// The number of fields declared on a table and how many of them are stored; where the two differ,
// the table declares fields that its file does not hold.
struct CountCase {
    const char* table;
    int declaredFields;
    int storedFields;
};

// gtest prints a parameter through operator<< in failure messages and would otherwise dump a
// CountCase as raw bytes, so only the table name is shown.
std::ostream& operator<<(std::ostream& os, const CountCase& c) {
    return os << c.table;
}
// Names each instance after its table through testName, which must yield letters, digits and
// underscores only, as gtest requires of test names.
std::string countName(const ::testing::TestParamInfo<CountCase>& info) {
    return testName(info.param.table);
}

class FieldCount : public ::testing::TestWithParam<CountCase> {};

// Counts stored fields with isStored and checks both totals, so a missing column and a stored
// field declared as unstored fail separately.
TEST_P(FieldCount, MatchesTheDocumentedLayout) {
    const CountCase& c = GetParam();
    const TableDef& def = declared(c.table);
    int stored = 0;
    for (const FieldDef& f : def.fields)
        stored += f.isStored() ? 1 : 0;
    // def.fields counts every declared field, including the ones not stored.
    EXPECT_EQ(def.fields.size(), c.declaredFields);
    EXPECT_EQ(stored, c.storedFields);
}

// Most tables store every declared field; five do not: EngineChannels stores 8 of 9, TrendConfig
// 11 of 14, CounterConfig 8 of 10, AnalogConfig 13 of 14 and Screen_System 4 of 5. ShipList is
// named without a .DB suffix and is looked up that way.
INSTANTIATE_TEST_SUITE_P(
    Tables, FieldCount,
    ::testing::Values(CountCase{"MeanData.DB", 44, 44}, CountCase{"MeasData.DB", 33, 33},
                      CountCase{"EngineTypes.DB", 58, 58}, CountCase{"Engines.DB", 26, 26},
                      CountCase{"General.DB", 22, 22}, CountCase{"Reports.DB", 27, 27},
                      CountCase{"VarConfig.DB", 11, 11}, CountCase{"UnitsConfig.DB", 6, 6},
                      CountCase{"EngineChannels.DB", 9, 8}, CountCase{"ErrLog.DB", 7, 7},
                      CountCase{"PerformanceVariables.DB", 4, 4}, CountCase{"AnalyzeRangeSetup.DB", 5, 5},
                      CountCase{"ShipList", 7, 7}, CountCase{"TempRefData.DB", 7, 7},
                      CountCase{"XYPlot.DB", 41, 41}, CountCase{"TrendConfig.DB", 14, 11},
                      CountCase{"TrendPlot.DB", 24, 24}, CountCase{"A-Boxes.DB", 7, 7},
                      CountCase{"B-Boxes.DB", 5, 5}, CountCase{"C-Boxes.DB", 26, 26},
                      CountCase{"Sensors.DB", 15, 15}, CountCase{"CounterConfig.DB", 10, 8},
                      CountCase{"AnalogConfig.DB", 14, 13}, CountCase{"Screen_System.DB", 5, 4}),
    countName);

// The full 44-column order of the mean data set; counting from 0 four to a row, MeanScavPressCorr
// lands at 43, the same position its spot check below expects.
TEST(DocumentedOrder, MeanDataColumns) {
    EXPECT_EQ(
        namesOf(declared("MeanData.DB")),
        QStringList({"MeasureKey",        "EngineNo",          "Cylinders",           "MeasureDate",
                     "MeasureTime",       "WithFuel",          "Reference",           "Comments",
                     "MeanPmi",           "MeanPcomp",         "MeanPCylMax",         "MeanPCylPos",
                     "MeanPexp",          "MeanPmaxPcomp",     "MeanIgnPoint",        "MeanFuelMax",
                     "MeanFuelPos",       "MeanPind",          "MeanPindACC",         "MeanRPM",
                     "MeanScavPress",     "ShaftPower",        "ShaftSpeed",          "MechEff",
                     "Analysis",          "MeanTDCOffset",     "MeanNumRevsMeasured", "MeanCylinderRAW",
                     "MeanFuelRAW",       "MeanFuelMult1",     "MeanFuelMult2",       "MeanFuelOffset",
                     "MeanCylinderMult1", "MeanCylinderMult2", "MeanCylinderOffset",  "CylFloatingZero",
                     "CylismASensor",     "MeanCylinderMult",  "IncludeAnalyze",      "MeanRPMAngles",
                     "Approved",          "MeanPcompCorr",     "MeanPCylMaxCorr",     "MeanScavPressCorr"}));
}

// The 33 columns of the per-cylinder data set in order; many repeat the mean data names without
// the Mean prefix, while CylinderRAWFilter at 5 has no counterpart there.
TEST(DocumentedOrder, MeasDataColumns) {
    EXPECT_EQ(namesOf(declared("MeasData.DB")), QStringList({"MeasureKey",
                                                             "CylinderNo",
                                                             "TDCOffset",
                                                             "NumRevsMeasured",
                                                             "CylinderRAW",
                                                             "CylinderRAWFilter",
                                                             "FuelRAW",
                                                             "FuelMult1",
                                                             "FuelMult2",
                                                             "FuelOffset",
                                                             "Pmi",
                                                             "Pcomp",
                                                             "PCylMax",
                                                             "PCylPos",
                                                             "Pexp",
                                                             "PmaxPcomp",
                                                             "IgnPoint",
                                                             "FuelMax",
                                                             "FuelPos",
                                                             "Pind",
                                                             "RPM",
                                                             "ScavPress",
                                                             "CylinderMult1",
                                                             "CylinderMult2",
                                                             "CylinderOffset",
                                                             "CylFloatingZero",
                                                             "CylismASensor",
                                                             "CylinderMult",
                                                             "RPMAngles",
                                                             "Approved",
                                                             "PcompCorr",
                                                             "PCylMaxCorr",
                                                             "ScavPressCorr"}));
}

// A table with its whole column list, for the tables compared in full.
struct OrderCase {
    const char* table;
    QStringList columns;
};

// Prints only the table, so a failing case is named without dumping its long column list.
std::ostream& operator<<(std::ostream& os, const OrderCase& c) {
    return os << c.table;
}
std::string orderName(const ::testing::TestParamInfo<OrderCase>& info) {
    return testName(info.param.table);
}

class DocumentedOrderOf : public ::testing::TestWithParam<OrderCase> {};

// Compares the whole list, so a swapped, missing, extra or renamed column anywhere fails and both
// lists are printed.
TEST_P(DocumentedOrderOf, EveryColumnInPlace) {
    EXPECT_EQ(namesOf(declared(GetParam().table)), GetParam().columns);
}

// The long configuration tables, where two swapped fields of one kind would pass every spot check.
INSTANTIATE_TEST_SUITE_P(Configuration, DocumentedOrderOf,
                         ::testing::Values(OrderCase{"EngineTypes.DB",
                                                     {"Name",
                                                      "Layout",
                                                      "Stroke",
                                                      "Rotation",
                                                      "NoOfCylinders",
                                                      "FiringOrder",
                                                      "CylDiameter",
                                                      "CylStroke",
                                                      "ConnectingRod",
                                                      "FlywheelTolrence",
                                                      "RefDataRange",
                                                      "CurveSmoothing",
                                                      "EarlyIgnPoint",
                                                      "LateIgnPoint",
                                                      "TrendRPMLimit",
                                                      "CylMeasureStartLimit",
                                                      "FuelMeasureStartLimit",
                                                      "PmaxAbs",
                                                      "PmiAbs",
                                                      "PmaxRel",
                                                      "PmiRel",
                                                      "PexpRel",
                                                      "PcompRel",
                                                      "AignRel",
                                                      "PinjMaxRel",
                                                      "AinjMaxRel",
                                                      "V_Angle",
                                                      "V_TwoCylSamePos",
                                                      "V_TwoScavAirSensors",
                                                      "V_NumberScheme",
                                                      "V_Cyl1Bank",
                                                      "V_LeftBankName",
                                                      "V_RightBankName",
                                                      "IncludeLoadDiagram",
                                                      "MCRPower",
                                                      "MCRRpm",
                                                      "LoadDiagPower1",
                                                      "LoadDiagRpm1",
                                                      "LoadDiagPower2",
                                                      "LoadDiagRpm2",
                                                      "LoadDiagPower3",
                                                      "LoadDiagRpm3",
                                                      "LoadDiagPower4",
                                                      "LoadDiagRpm4",
                                                      "LoadDiagPower5",
                                                      "LoadDiagRpm5",
                                                      "CBoxMeasMode",
                                                      "PointPSegMultRpmPulsePRev",
                                                      "NumRevs",
                                                      "CheckIndPower",
                                                      "PmaxPcompMax",
                                                      "PCylPosMax",
                                                      "PCylPosMin",
                                                      "ExtenedDiagnostics",
                                                      "ExhaustValveOpen",
                                                      "ExhaustValveClose",
                                                      "InletValveOpen",
                                                      "InletValveClose"}},
                                           OrderCase{"Engines.DB",
                                                     {"IDNumber",
                                                      "Name",
                                                      "EngineType",
                                                      "DataloggerChain",
                                                      "DataloggerMuxNo",
                                                      "DoMeasureFuel",
                                                      "TDCOffsets",
                                                      "ShaftPowerInputDriver",
                                                      "RpmPulsesPerRev",
                                                      "RpmPotMeter",
                                                      "RpmTriggerLevel",
                                                      "ScavAirVariable",
                                                      "DynamicReportFileName",
                                                      "ScreenSystemTabName",
                                                      "RpmIndexPulsePos",
                                                      "FilterActivated",
                                                      "FilterFromDeg",
                                                      "FilterToDeg",
                                                      "FilterType",
                                                      "FilterWindowType",
                                                      "FilterOrder",
                                                      "FilterPassbandLow",
                                                      "FilterPassbandHigh",
                                                      "ISOCorrectionActivated",
                                                      "ISOAirInletTemp",
                                                      "ISOWaterInletTemp"}},
                                           OrderCase{"General.DB",
                                                     {"ShipName",
                                                      "UnitPressure",
                                                      "UnitAngle",
                                                      "UnitPower",
                                                      "UnitRotSpeed",
                                                      "AcceptConnect",
                                                      "StableCyl1",
                                                      "StableOtherCyl",
                                                      "WaitTimeBetweenCyl",
                                                      "NoOfDatasets",
                                                      "RefCurvesType",
                                                      "LastIncrementalExport",
                                                      "DataloggerType",
                                                      "DrawCompression",
                                                      "GeneralMaxRetries",
                                                      "NumRevs",
                                                      "MaxLogFileSize",
                                                      "IncludeRPMAngles",
                                                      "PointPSegMultRpmPulsePRev",
                                                      "CheckIndPower",
                                                      "DisableDisConCheck",
                                                      "ActivateDatasetApproved"}},
                                           OrderCase{"Reports.DB",
                                                     {"Name",
                                                      "SystemReport",
                                                      "Description",
                                                      "DefaultPrinter",
                                                      "IncludeTable",
                                                      "IncludeBalance",
                                                      "IncludeAnalysis",
                                                      "IncludeComments",
                                                      "IncludeCurves",
                                                      "BalanceIncludePmiRel",
                                                      "BalanceIncludePmaxRel",
                                                      "BalanceIncludePcompRel",
                                                      "BalanceIncludePexpRel",
                                                      "BalanceIncludeIgnRel",
                                                      "BalanceIncludePmiAbs",
                                                      "BalanceIncludePmaxAbs",
                                                      "BalanceIncludeIgnAbs",
                                                      "BalanceNumColumns",
                                                      "CurvesIncludePA",
                                                      "CurvesIncludePV",
                                                      "CurvesIncludeLS",
                                                      "CurvesDiagramStyle",
                                                      "CurvesPAStyle",
                                                      "CurvesNumColumns",
                                                      "IncludeTableDynamic",
                                                      "BalanceIncludePrise",
                                                      "BalanceIncludePmaxAngle"}},
                                           OrderCase{"C-Boxes.DB",
                                                     {"SerialNo",
                                                      "CylSensorType",
                                                      "CylSensorSensitivity",
                                                      "CylSensorSensitivityUnit",
                                                      "CylSensorOffset",
                                                      "CylSensorSignalConv",
                                                      "CylSensorOffsetUnit",
                                                      "CylSensorSignalConvUnit",
                                                      "FuelSensorType",
                                                      "FuelSensorSensitivity",
                                                      "FuelSensorOffset",
                                                      "FuelSensorSignalConv",
                                                      "FuelSensorSensitivityUnit",
                                                      "FuelSensorOffsetUnit",
                                                      "FuelSensorSignalConvUnit",
                                                      "CylSensorFloatingZero",
                                                      "CylTSensorSensitivity",
                                                      "CylTSensorOffset",
                                                      "CylTSensorSignalConv",
                                                      "CylTSensorSensitivityUnit",
                                                      "CylTSensorOffsetUnit",
                                                      "CylTSensorSignalConvUnit",
                                                      "CylTSensorType",
                                                      "CylTSensorLimitValue",
                                                      "ProgramVersion",
                                                      "CylSensorStabilizedVolt"}}),
                         orderName);

// One documented column with its kind, size and position; where the table also has a full order
// check, the two must agree.
struct ColumnCase {
    const char* table;
    const char* field;
    FieldKind kind;
    int size;
    int position; // 0-based among the declared fields
};

// Prints table.field, so a failing instance says which column it is.
std::ostream& operator<<(std::ostream& os, const ColumnCase& c) {
    return os << c.table << "." << c.field;
}

// Joins table and field with an underscore before testName, which must then turn characters such
// as the dot in .DB or the slash in Pulses/Unit into ones gtest accepts in a test name.
std::string columnName(const ::testing::TestParamInfo<ColumnCase>& info) {
    return testName(QString(info.param.table) + "_" + info.param.field);
}

class DocumentedColumn : public ::testing::TestWithParam<ColumnCase> {};

// Finds the field by name first, so a wrong position shows up as a position mismatch rather than
// as some other field's kind and size.
TEST_P(DocumentedColumn, HasKindSizeAndPosition) {
    const ColumnCase& c = GetParam();
    const TableDef& def = declared(c.table);
    const int position = def.fieldIndex(c.field);
    // ASSERT, because the field lookup below indexes with the position and a negative one would be
    // out of range.
    ASSERT_GE(position, 0) << "not declared";
    const FieldDef& f = def.fields[position];
    // Compares the declared name with the documented one character for character.
    EXPECT_EQ(f.name, QString::fromLatin1(c.field)) << "spelling";
    EXPECT_EQ(platform::db::kindName(f.kind), platform::db::kindName(c.kind));
    // Size is 0 for the numeric, date, time, logical and timestamp kinds in these cases, while
    // Alpha and the memo kinds carry their own size.
    EXPECT_EQ(f.size, c.size);
    // Position counts from 0 over all declared fields, stored or not, the same order namesOf
    // returns.
    EXPECT_EQ(position, c.position);
}

using K = FieldKind;

// The error log as its writer fills it.
INSTANTIATE_TEST_SUITE_P(ErrLog, DocumentedColumn,
                         ::testing::Values(ColumnCase{"ErrLog.DB", "Date", K::Alpha, 20, 0},
                                           ColumnCase{"ErrLog.DB", "UnitName", K::Alpha, 20, 1},
                                           ColumnCase{"ErrLog.DB", "FunctionName", K::Alpha, 25, 2},
                                           ColumnCase{"ErrLog.DB", "MessageStr", K::Alpha, 255, 3},
                                           ColumnCase{"ErrLog.DB", "VarName", K::Alpha, 50, 4},
                                           ColumnCase{"ErrLog.DB", "VarValue", K::Alpha, 50, 5},
                                           ColumnCase{"ErrLog.DB", "Critial", K::Short, 0, 6}),
                         columnName);

// Spot checks of the two measurement data sets and TempRefData.DB; MeasureDate and MeasureTime use
// the Date and Time kinds, the raw curve and angle columns are memos of size 1, and Analysis is a
// formatted memo of size 1.
INSTANTIATE_TEST_SUITE_P(DataSets, DocumentedColumn,
                         ::testing::Values(ColumnCase{"MeanData.DB", "MeasureKey", K::Long, 0, 0},
                                           ColumnCase{"MeanData.DB", "EngineNo", K::Short, 0, 1},
                                           ColumnCase{"MeanData.DB", "Cylinders", K::Alpha, 26, 2},
                                           ColumnCase{"MeanData.DB", "MeasureDate", K::Date, 0, 3},
                                           ColumnCase{"MeanData.DB", "MeasureTime", K::Time, 0, 4},
                                           ColumnCase{"MeanData.DB", "Comments", K::Memo, 20, 7},
                                           ColumnCase{"MeanData.DB", "Analysis", K::FmtMemo, 1, 24},
                                           ColumnCase{"MeanData.DB", "MeanNumRevsMeasured", K::Short, 0, 26},
                                           ColumnCase{"MeanData.DB", "MeanCylinderRAW", K::Memo, 1, 27},
                                           ColumnCase{"MeanData.DB", "IncludeAnalyze", K::Logical, 0, 38},
                                           ColumnCase{"MeanData.DB", "MeanRPMAngles", K::Memo, 1, 39},
                                           ColumnCase{"MeanData.DB", "MeanScavPressCorr", K::Number, 0, 43},
                                           ColumnCase{"MeasData.DB", "CylinderNo", K::Short, 0, 1},
                                           ColumnCase{"MeasData.DB", "NumRevsMeasured", K::Short, 0, 3},
                                           ColumnCase{"MeasData.DB", "CylinderRAWFilter", K::Memo, 1, 5},
                                           ColumnCase{"MeasData.DB", "RPMAngles", K::Memo, 1, 28},
                                           ColumnCase{"MeasData.DB", "Approved", K::Logical, 0, 29},
                                           ColumnCase{"MeasData.DB", "ScavPressCorr", K::Number, 0, 32},
                                           ColumnCase{"TempRefData.DB", "MeasureKey", K::Long, 0, 0},
                                           ColumnCase{"TempRefData.DB", "MeasureTime", K::Time, 0, 4},
                                           ColumnCase{"TempRefData.DB", "Relevance", K::Number, 0, 6}),
                         columnName);

// EngineTypes.DB positions agree with its full order: Name 0, Rotation 3, V_Cyl1Bank 30,
// LoadDiagPower1 and LoadDiagRpm1 at 36 and 37, LoadDiagRpm5 at 45 and InletValveClose last at 57
// of 58. The load diagram points are Short, not Number, and General.DB's LastIncrementalExport is
// a Timestamp.
INSTANTIATE_TEST_SUITE_P(
    Configuration, DocumentedColumn,
    ::testing::Values(ColumnCase{"EngineTypes.DB", "Name", K::Alpha, 40, 0},
                      ColumnCase{"EngineTypes.DB", "Rotation", K::Alpha, 3, 3},
                      ColumnCase{"EngineTypes.DB", "FlywheelTolrence", K::Number, 0, 9},
                      ColumnCase{"EngineTypes.DB", "TrendRPMLimit", K::Short, 0, 14},
                      ColumnCase{"EngineTypes.DB", "V_Cyl1Bank", K::Alpha, 5, 30},
                      ColumnCase{"EngineTypes.DB", "LoadDiagPower1", K::Short, 0, 36},
                      ColumnCase{"EngineTypes.DB", "LoadDiagRpm1", K::Short, 0, 37},
                      ColumnCase{"EngineTypes.DB", "LoadDiagRpm5", K::Short, 0, 45},
                      ColumnCase{"EngineTypes.DB", "CBoxMeasMode", K::Alpha, 3, 46},
                      ColumnCase{"EngineTypes.DB", "ExtenedDiagnostics", K::Logical, 0, 53},
                      ColumnCase{"EngineTypes.DB", "InletValveClose", K::Number, 0, 57},
                      ColumnCase{"Engines.DB", "IDNumber", K::Short, 0, 0},
                      ColumnCase{"Engines.DB", "TDCOffsets", K::Memo, 100, 6},
                      ColumnCase{"Engines.DB", "DynamicReportFileName", K::Alpha, 100, 12},
                      ColumnCase{"Engines.DB", "RpmIndexPulsePos", K::Number, 0, 14},
                      ColumnCase{"Engines.DB", "FilterType", K::Alpha, 2, 18},
                      ColumnCase{"Engines.DB", "FilterWindowType", K::Alpha, 15, 19},
                      ColumnCase{"Engines.DB", "ISOWaterInletTemp", K::Alpha, 40, 25},
                      ColumnCase{"General.DB", "ShipName", K::Alpha, 50, 0},
                      ColumnCase{"General.DB", "RefCurvesType", K::Alpha, 20, 10},
                      ColumnCase{"General.DB", "LastIncrementalExport", K::Timestamp, 0, 11},
                      ColumnCase{"General.DB", "DataloggerType", K::Alpha, 20, 12},
                      ColumnCase{"General.DB", "ActivateDatasetApproved", K::Logical, 0, 21}),
    columnName);

// Tables without a full order check; most cases pin the last declared column, JQDRefVar at 10 of
// 11, Offset at 5 of 6, Channel at 8 of 9, Included at 3 of 4, Autoimport at 6 of 7 and VarLookup
// at 4 of 5, so together with FieldCount each of these tables is fixed at both its length and its
// end.
INSTANTIATE_TEST_SUITE_P(
    OtherShared, DocumentedColumn,
    ::testing::Values(ColumnCase{"Reports.DB", "Description", K::Memo, 240, 2},
                      ColumnCase{"Reports.DB", "DefaultPrinter", K::Alpha, 100, 3},
                      ColumnCase{"Reports.DB", "BalanceNumColumns", K::Short, 0, 17},
                      ColumnCase{"Reports.DB", "BalanceIncludePmaxAngle", K::Logical, 0, 26},
                      ColumnCase{"VarConfig.DB", "VarName", K::Alpha, 20, 0},
                      ColumnCase{"VarConfig.DB", "DataStatus", K::Long, 0, 2},
                      ColumnCase{"VarConfig.DB", "JQDRefVar", K::Alpha, 20, 10},
                      ColumnCase{"UnitsConfig.DB", "Offset", K::Number, 0, 5},
                      ColumnCase{"EngineChannels.DB", "VariableLookup", K::Alpha, 30, 5},
                      ColumnCase{"EngineChannels.DB", "Channel", K::Alpha, 6, 8},
                      ColumnCase{"PerformanceVariables.DB", "Included", K::Logical, 0, 3},
                      ColumnCase{"AnalyzeRangeSetup.DB", "Power", K::Long, 0, 2},
                      ColumnCase{"ShipList", "SourceDirectory", K::Alpha, 200, 2},
                      ColumnCase{"ShipList", "LastImport", K::Timestamp, 0, 4},
                      ColumnCase{"ShipList", "Autoimport", K::Logical, 0, 6},
                      ColumnCase{"Screen_System.DB", "Tab", K::Alpha, 30, 1},
                      ColumnCase{"Screen_System.DB", "VarLookup", K::Alpha, 20, 4}),
    columnName);

// XYPlot.DB EngineNo at 40 is the last of its 41 columns, TrendConfig.DB YvariableLookup at 13 the
// last of 14 and TrendPlot.DB Variable4Color at 23 the last of 24.
INSTANTIATE_TEST_SUITE_P(TrendAndPlot, DocumentedColumn,
                         ::testing::Values(ColumnCase{"XYPlot.DB", "XVar1", K::Alpha, 20, 2},
                                           ColumnCase{"XYPlot.DB", "Var1Width", K::Short, 0, 6},
                                           ColumnCase{"XYPlot.DB", "Var4LegendText", K::Alpha, 10, 25},
                                           ColumnCase{"XYPlot.DB", "XScaleFactor", K::Long, 0, 28},
                                           ColumnCase{"XYPlot.DB", "YTitle", K::Alpha, 30, 33},
                                           ColumnCase{"XYPlot.DB", "RefCurve1LegendText", K::Alpha, 10, 39},
                                           ColumnCase{"XYPlot.DB", "EngineNo", K::Short, 0, 40},
                                           ColumnCase{"TrendConfig.DB", "FieldName", K::Alpha, 20, 2},
                                           ColumnCase{"TrendConfig.DB", "YvariableLookup", K::Alpha, 40, 13},
                                           ColumnCase{"TrendPlot.DB", "TimeRecentMonths", K::Short, 0, 3},
                                           ColumnCase{"TrendPlot.DB", "Variable0", K::Alpha, 50, 4},
                                           ColumnCase{"TrendPlot.DB", "Variable4Color", K::Alpha, 10, 23}),
                         columnName);

// The C-Boxes.DB cases at 23 and 24 also appear in its full order, and UnitLookup at 9 and 13
// closes CounterConfig.DB and AnalogConfig.DB; one name can differ in kind between tables, as
// SerialNo is Long in B-Boxes.DB but Short in CounterConfig.DB.
INSTANTIATE_TEST_SUITE_P(Boxes, DocumentedColumn,
                         ::testing::Values(ColumnCase{"A-Boxes.DB", "SerialCOMPort", K::Long, 0, 6},
                                           ColumnCase{"B-Boxes.DB", "SerialNo", K::Long, 0, 0},
                                           ColumnCase{"B-Boxes.DB", "MaxRetries", K::Number, 0, 3},
                                           ColumnCase{"C-Boxes.DB", "CylTSensorLimitValue", K::Short, 0, 23},
                                           ColumnCase{"C-Boxes.DB", "ProgramVersion", K::Alpha, 5, 24},
                                           ColumnCase{"Sensors.DB", "Type", K::Alpha, 4, 1},
                                           ColumnCase{"CounterConfig.DB", "SerialNo", K::Short, 0, 0},
                                           ColumnCase{"CounterConfig.DB", "Pulses/Unit", K::Number, 0, 5},
                                           ColumnCase{"CounterConfig.DB", "InstantUnitLookup", K::Alpha, 30,
                                                      8},
                                           ColumnCase{"CounterConfig.DB", "UnitLookup", K::Alpha, 10, 9},
                                           ColumnCase{"AnalogConfig.DB", "Type", K::Alpha, 6, 5},
                                           ColumnCase{"AnalogConfig.DB", "Number", K::Long, 0, 9},
                                           ColumnCase{"AnalogConfig.DB", "UnitLookup", K::Alpha, 30, 13}),
                         columnName);

// Expected keys of a table, with field lists written as one string and split by the same
// splitFieldList the comparison uses.
struct KeyCase {
    const char* table;
    const char* primaryKey; // ";"-separated, "" for none
    const char* indexName;  // "" for none
    const char* indexFields;
};

// Prints the table only, which is enough to tell the cases apart.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.table;
}
std::string keyName(const ::testing::TestParamInfo<KeyCase>& info) {
    return testName(info.param.table);
}

class DocumentedKeys : public ::testing::TestWithParam<KeyCase> {};

// A table here has either no secondary index or exactly one; the empty-name case returns early
// after checking that none is declared.
TEST_P(DocumentedKeys, PrimaryKeyAndSecondaryIndex) {
    const KeyCase& c = GetParam();
    const TableDef& def = declared(c.table);
    EXPECT_EQ(def.primaryKey, platform::db::splitFieldList(c.primaryKey));
    // A QString built from "" is empty, which marks a case with no index.
    if (QString(c.indexName).isEmpty()) {
        EXPECT_TRUE(def.indexes.isEmpty());
        return;
    }
    // ASSERT, so first() is never called on an empty list.
    ASSERT_EQ(def.indexes.size(), 1);
    const IndexDef& ix = def.indexes.first();
    EXPECT_EQ(ix.name, QString(c.indexName));
    // Fields are compared in order, so the MeanData.DB index must sort by MeasureDate before
    // MeasureTime.
    EXPECT_EQ(ix.fields, platform::db::splitFieldList(c.indexFields));
    // Newest and most relevant first; Paradox secondary indexes are not unique unless asked.
    EXPECT_TRUE(ix.descending);
    EXPECT_FALSE(ix.unique);
    EXPECT_FALSE(ix.caseInsensitive);
}

// Only MeanData.DB and TempRefData.DB carry a secondary index. MeasData.DB, CounterConfig.DB and
// AnalogConfig.DB have two-field primary keys, and for tables given "" def.primaryKey must equal
// whatever splitFieldList returns for an empty string.
INSTANTIATE_TEST_SUITE_P(
    Tables, DocumentedKeys,
    ::testing::Values(KeyCase{"MeanData.DB", "MeasureKey", "DateTimeSort", "MeasureDate;MeasureTime"},
                      KeyCase{"MeasData.DB", "MeasureKey;CylinderNo", "", ""},
                      KeyCase{"TempRefData.DB", "MeasureKey", "RelevanceSort", "Relevance"},
                      KeyCase{"EngineTypes.DB", "Name", "", ""}, KeyCase{"Engines.DB", "IDNumber", "", ""},
                      KeyCase{"General.DB", "", "", ""}, KeyCase{"Reports.DB", "", "", ""},
                      KeyCase{"VarConfig.DB", "VarName", "", ""},
                      KeyCase{"UnitsConfig.DB", "UnitName", "", ""}, KeyCase{"EngineChannels.DB", "", "", ""},
                      KeyCase{"ErrLog.DB", "", "", ""}, KeyCase{"PerformanceVariables.DB", "", "", ""},
                      KeyCase{"AnalyzeRangeSetup.DB", "", "", ""}, KeyCase{"ShipList", "ShipName", "", ""},
                      KeyCase{"XYPlot.DB", "", "", ""}, KeyCase{"TrendConfig.DB", "", "", ""},
                      KeyCase{"TrendPlot.DB", "", "", ""}, KeyCase{"A-Boxes.DB", "NetworkID", "", ""},
                      KeyCase{"B-Boxes.DB", "SerialNo", "", ""}, KeyCase{"C-Boxes.DB", "SerialNo", "", ""},
                      KeyCase{"Sensors.DB", "Number", "", ""},
                      KeyCase{"CounterConfig.DB", "SerialNo;Counter", "", ""},
                      KeyCase{"AnalogConfig.DB", "SerialNo;Channel", "", ""},
                      KeyCase{"Screen_System.DB", "", "", ""}),
    keyName);

} // namespace
} // namespace ventrix::schema::test
