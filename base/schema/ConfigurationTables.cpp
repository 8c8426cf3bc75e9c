// Engine types, engines and the one row of system settings.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// Engine types, keyed by their Name of up to 40 characters. Several modules read these columns.
// Layout, NoOfCylinders and the V_ number scheme, cylinder-1 bank and bank names drive the
// cylinder numbering. MCRRpm and MCRPower are the rating the engine limits check against. PmaxAbs
// with CylMeasureStartLimit sets the pressure sensor range and start threshold.
TableDef engineTypesTable() {
    // Only TrendRPMLimit is declared required, and only CheckIndPower and ExtenedDiagnostics
    // declare a default (false). The other columns have neither, so code that reads them must cope
    // with empty values. The load diagram is declared as five power and rpm pairs of short
    // integers.
    return table(QString::fromLatin1(ventrix::schema::kEngineTypesTable),
                 {
                     alpha("Name", 40),
                     alpha("Layout", 15),
                     shortInt("Stroke"),
                     alpha("Rotation", 3),
                     shortInt("NoOfCylinders"),
                     alpha("FiringOrder", 40),
                     shortInt("CylDiameter"),
                     shortInt("CylStroke"),
                     shortInt("ConnectingRod"),
                     number("FlywheelTolrence"),
                     shortInt("RefDataRange"),
                     logical("CurveSmoothing"),
                     logical("EarlyIgnPoint"),
                     logical("LateIgnPoint"),
                     // Older rows get their value when the tables are opened, not from a declared default.
                     required(shortInt("TrendRPMLimit")),
                     number("CylMeasureStartLimit"),
                     number("FuelMeasureStartLimit"),
                     number("PmaxAbs"),
                     number("PmiAbs"),
                     number("PmaxRel"),
                     number("PmiRel"),
                     number("PexpRel"),
                     number("PcompRel"),
                     number("AignRel"),
                     number("PinjMaxRel"),
                     number("AinjMaxRel"),
                     shortInt("V_Angle"),
                     logical("V_TwoCylSamePos"),
                     logical("V_TwoScavAirSensors"),
                     alpha("V_NumberScheme", 10),
                     alpha("V_Cyl1Bank", 5),
                     alpha("V_LeftBankName", 10),
                     alpha("V_RightBankName", 10),
                     logical("IncludeLoadDiagram"),
                     number("MCRPower"),
                     number("MCRRpm"),
                     shortInt("LoadDiagPower1"),
                     shortInt("LoadDiagRpm1"),
                     shortInt("LoadDiagPower2"),
                     shortInt("LoadDiagRpm2"),
                     shortInt("LoadDiagPower3"),
                     shortInt("LoadDiagRpm3"),
                     shortInt("LoadDiagPower4"),
                     shortInt("LoadDiagRpm4"),
                     shortInt("LoadDiagPower5"),
                     shortInt("LoadDiagRpm5"),
                     alpha("CBoxMeasMode", 3),
                     // 2048 and 10 are filled into empty rows when the tables are opened (after the
                     // general settings had their chance), so the fields declare no default.
                     shortInt("PointPSegMultRpmPulsePRev"),
                     shortInt("NumRevs"),
                     withDefault(logical("CheckIndPower"), false),
                     number("PmaxPcompMax"),
                     number("PCylPosMax"),
                     number("PCylPosMin"),
                     withDefault(logical("ExtenedDiagnostics"), false),
                     number("ExhaustValveOpen"),
                     number("ExhaustValveClose"),
                     number("InletValveOpen"),
                     number("InletValveClose"),
                 },
                 QStringLiteral("Name"));
}

// Engines, keyed by a short-integer IDNumber. EngineType holds an engine type's name, with the
// same 40-character width as that table's Name key.
TableDef enginesTable() {
    // RpmIndexPulsePos is capped at 99.0 by its declared maximum. FilterActivated and
    // ISOCorrectionActivated declare false as their default. TDCOffsets is a memo field declared
    // with 100.
    return table(QString::fromLatin1(ventrix::schema::kEnginesTable),
                 {
                     shortInt("IDNumber"),
                     alpha("Name", 40),
                     alpha("EngineType", 40),
                     alpha("DataloggerChain", 40),
                     shortInt("DataloggerMuxNo"),
                     logical("DoMeasureFuel"),
                     memo("TDCOffsets", 100),
                     alpha("ShaftPowerInputDriver", 40),
                     shortInt("RpmPulsesPerRev"),
                     shortInt("RpmPotMeter"),
                     number("RpmTriggerLevel"),
                     alpha("ScavAirVariable", 40),
                     alpha("DynamicReportFileName", 100),
                     alpha("ScreenSystemTabName", 40),
                     withMaximum(number("RpmIndexPulsePos"), 99.0),
                     withDefault(logical("FilterActivated"), false),
                     shortInt("FilterFromDeg"),
                     shortInt("FilterToDeg"),
                     alpha("FilterType", 2),
                     alpha("FilterWindowType", 15),
                     shortInt("FilterOrder"),
                     shortInt("FilterPassbandLow"),
                     shortInt("FilterPassbandHigh"),
                     withDefault(logical("ISOCorrectionActivated"), false),
                     alpha("ISOAirInletTemp", 40),
                     alpha("ISOWaterInletTemp", 40),
                 },
                 QStringLiteral("IDNumber"));
}

// NumRevs, PointPSegMultRpmPulsePRev and CheckIndPower also appear per engine type, and for the
// first two the comment there says the engine-type values are filled from these settings when the
// tables are opened.
TableDef generalTable() {
    // One row, no key; the system set-up fills the defaults of a new row.
    return table(QString::fromLatin1(ventrix::schema::kGeneralTable),
                 {
                     alpha("ShipName", 50),
                     alpha("UnitPressure", 10),
                     alpha("UnitAngle", 10),
                     alpha("UnitPower", 10),
                     alpha("UnitRotSpeed", 10),
                     shortInt("AcceptConnect"),
                     shortInt("StableCyl1"),
                     shortInt("StableOtherCyl"),
                     shortInt("WaitTimeBetweenCyl"),
                     shortInt("NoOfDatasets"),
                     alpha("RefCurvesType", 20),
                     timestamp("LastIncrementalExport"),
                     alpha("DataloggerType", 20),
                     logical("DrawCompression"),
                     shortInt("GeneralMaxRetries"),
                     shortInt("NumRevs"),
                     shortInt("MaxLogFileSize"),
                     logical("IncludeRPMAngles"),
                     shortInt("PointPSegMultRpmPulsePRev"),
                     logical("CheckIndPower"),
                     logical("DisableDisConCheck"),
                     logical("ActivateDatasetApproved"),
                 });
}

} // namespace ventrix::schema
