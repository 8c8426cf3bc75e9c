// Report definitions, variable and unit lists, channels, error log, trend-and-analysis set-up, the vessel
// list and the reference-data candidates.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// No key is passed, so reports keep the order they were added in. The six Include and
// BalanceIncludePmiRel flags are created true, and every other logical has no default. Description
// keeps 240 bytes of its memo in the row.
TableDef reportsTable() {
    return table(QString::fromLatin1(ventrix::schema::kReportsTable),
                 {
                     alpha("Name", 40),
                     logical("SystemReport"),
                     memo("Description", 240),
                     alpha("DefaultPrinter", 100),
                     withDefault(logical("IncludeTable"), true),
                     withDefault(logical("IncludeBalance"), true),
                     withDefault(logical("IncludeAnalysis"), true),
                     withDefault(logical("IncludeComments"), true),
                     withDefault(logical("IncludeCurves"), true),
                     withDefault(logical("BalanceIncludePmiRel"), true),
                     logical("BalanceIncludePmaxRel"),
                     logical("BalanceIncludePcompRel"),
                     logical("BalanceIncludePexpRel"),
                     logical("BalanceIncludeIgnRel"),
                     logical("BalanceIncludePmiAbs"),
                     logical("BalanceIncludePmaxAbs"),
                     logical("BalanceIncludeIgnAbs"),
                     shortInt("BalanceNumColumns"),
                     logical("CurvesIncludePA"),
                     logical("CurvesIncludePV"),
                     logical("CurvesIncludeLS"),
                     shortInt("CurvesDiagramStyle"),
                     shortInt("CurvesPAStyle"),
                     shortInt("CurvesNumColumns"),
                     logical("IncludeTableDynamic"),
                     logical("BalanceIncludePrise"),
                     logical("BalanceIncludePmaxAngle"),
                 });
}

TableDef varConfigTable() {
    return table(QString::fromLatin1(ventrix::schema::kVarConfigTable),
                 {
                     alpha("VarName"),
                     alpha("VarType", 15),
                     longInt("DataStatus"),
                     number("ConstantValue"),
                     alpha("LastSetting"),
                     alpha("InstUnit", 10),
                     shortInt("InstDecimals"),
                     number("InstMin"),
                     number("InstMax"),
                     alpha("MRXRefVar"),
                     alpha("JQDRefVar"),
                 },
                 QStringLiteral("VarName"));
}

// Keyed by UnitName. The unit names and both display columns hold 10 characters each.
TableDef unitsConfigTable() {
    return table(QString::fromLatin1(ventrix::schema::kUnitsConfigTable),
                 {
                     alpha("UnitName", 10),
                     alpha("Displayed", 10),
                     alpha("Internal", 10),
                     number("FactorPos"),
                     number("FactorNeg"),
                     number("Offset"),
                 },
                 QStringLiteral("UnitName"));
}

// Has no key, so one variable may appear on any number of channel rows. VariableLookup is not
// stored: it shows the VarName of the VarConfig.DB row whose VarName equals Variable. Variable
// holds 20 characters by default, while the lookup field is declared with 30.
TableDef engineChannelsTable() {
    return table(
        QString::fromLatin1(ventrix::schema::kEngineChannelsTable),
        {
            alpha("Description", 50),
            alpha("Variable"),
            logical("Display"),
            alpha("Source"),
            shortInt("Cylinder"),
            lookup("VariableLookup", 30, "Variable", ventrix::schema::kVarConfigTable, "VarName", "VarName"),
            alpha("EngineName", 40),
            alpha("VarType"),
            alpha("Channel", 6),
        });
}

// Every column except the last is text, so Date is stored as a 20-character string rather than as
// a date field.
TableDef errLogTable() {
    // No key: rows stay in the order written, the first is the oldest.
    return table(QString::fromLatin1(ventrix::schema::kErrLogTable), {
                                                                         alpha("Date", 20),
                                                                         alpha("UnitName", 20),
                                                                         alpha("FunctionName", 25),
                                                                         alpha("MessageStr", 255),
                                                                         alpha("VarName", 50),
                                                                         alpha("VarValue", 50),
                                                                         shortInt("Critial"),
                                                                     });
}

// Has no key and no defaults, so a new row's Included flag starts empty, and the same VarName may
// appear more than once.
TableDef performanceVariablesTable() {
    return table(QString::fromLatin1(ventrix::schema::kPerformanceVariablesTable),
                 {
                     alpha("VarName", 50),
                     alpha("Description", 50),
                     alpha("DisplayedName", 50),
                     logical("Included"),
                 });
}

// Has no key, so an engine may have several range rows, each covering the RPM span from FromRPM to
// ToRPM.
TableDef analyzeRangeSetupTable() {
    return table(QString::fromLatin1(ventrix::schema::kAnalyzeRangeSetupTable),
                 {
                     shortInt("EngineNo"),
                     longInt("Condition"),
                     longInt("Power"), // whole kW
                     number("FromRPM"),
                     number("ToRPM"),
                 });
}

// This name comes as a literal without ".DB" rather than from TableNames.h, and the registry gives
// its key the same handling as every other name. Keyed by ShipName. LastImport is a single
// timestamp, not the date and time pair the measurement tables use. Autoimport starts false.
TableDef shipListTable() {
    return table(QStringLiteral("ShipList"),
                 {
                     alpha("ShipName", 50),
                     alpha("ShipDirectory", 50),
                     alpha("SourceDirectory", 200),
                     alpha("SourceFile", 50),
                     timestamp("LastImport"),
                     alpha("ShipID", 10),
                     withDefault(logical("Autoimport"), false),
                 },
                 QStringLiteral("ShipName"));
}

// Keyed by MeasureKey, so each data set appears at most once among the candidates. RelevanceSort
// walks them by Relevance from highest to lowest.
TableDef tempRefDataTable() {
    return table(QString::fromLatin1(ventrix::schema::kTempRefDataTable),
                 {
                     longInt("MeasureKey"),
                     shortInt("EngineNo"),
                     alpha("EngineName", 40),
                     date("MeasureDate"),
                     time("MeasureTime"),
                     number("MeanPInd"),
                     number("Relevance"),
                 },
                 QStringLiteral("MeasureKey"),
                 // The most relevant candidate first.
                 {descendingIndex(QStringLiteral("RelevanceSort"), QStringLiteral("Relevance"))});
}

} // namespace ventrix::schema
