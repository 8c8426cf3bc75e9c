// The two tables of a data set: one MeanData.DB row for the engine, one MeasData.DB row per cylinder.
// Besides these declared columns both carry one number column per configured variable, added at run time.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

TableDef meanDataTable() {
    return table(
        QString::fromLatin1(ventrix::schema::kMeanDataTable),
        {
            longInt("MeasureKey"),
            shortInt("EngineNo"),
            // 26, not 6: two bank names of up to 10 characters with their numbers ("Left1..Right6").
            alpha("Cylinders", 26),
            date("MeasureDate"),
            time("MeasureTime"),
            logical("WithFuel"),
            logical("Reference"),
            memo("Comments", 20),
            number("MeanPmi"),
            number("MeanPcomp"),
            number("MeanPCylMax"),
            number("MeanPCylPos"),
            number("MeanPexp"),
            number("MeanPmaxPcomp"),
            number("MeanIgnPoint"),
            number("MeanFuelMax"),
            number("MeanFuelPos"),
            number("MeanPind"),
            number("MeanPindACC"),
            number("MeanRPM"),
            number("MeanScavPress"),
            number("ShaftPower"),
            number("ShaftSpeed"),
            number("MechEff"),
            fmtMemo("Analysis", 1),
            number("MeanTDCOffset"),
            shortInt("MeanNumRevsMeasured"),
            memo("MeanCylinderRAW", 1),
            memo("MeanFuelRAW", 1),
            number("MeanFuelMult1"),
            number("MeanFuelMult2"),
            number("MeanFuelOffset"),
            number("MeanCylinderMult1"),
            number("MeanCylinderMult2"),
            number("MeanCylinderOffset"),
            logical("CylFloatingZero"),
            logical("CylismASensor"),
            number("MeanCylinderMult"),
            logical("IncludeAnalyze"),
            memo("MeanRPMAngles", 1),
            logical("Approved"),
            number("MeanPcompCorr"),
            number("MeanPCylMaxCorr"),
            number("MeanScavPressCorr"),
        },
        QStringLiteral("MeasureKey"),
        // Lists of data sets show the newest first.
        {descendingIndex(QStringLiteral("DateTimeSort"), QStringLiteral("MeasureDate;MeasureTime"))});
}

TableDef measDataTable() {
    return table(QString::fromLatin1(ventrix::schema::kMeasDataTable),
                 {
                     longInt("MeasureKey"),
                     shortInt("CylinderNo"),
                     number("TDCOffset"),
                     shortInt("NumRevsMeasured"),
                     memo("CylinderRAW", 1),
                     memo("CylinderRAWFilter", 1),
                     memo("FuelRAW", 1),
                     number("FuelMult1"),
                     number("FuelMult2"),
                     number("FuelOffset"),
                     number("Pmi"),
                     number("Pcomp"),
                     number("PCylMax"),
                     number("PCylPos"),
                     number("Pexp"),
                     number("PmaxPcomp"),
                     number("IgnPoint"),
                     number("FuelMax"),
                     number("FuelPos"),
                     number("Pind"),
                     number("RPM"),
                     number("ScavPress"),
                     number("CylinderMult1"),
                     number("CylinderMult2"),
                     number("CylinderOffset"),
                     logical("CylFloatingZero"),
                     logical("CylismASensor"),
                     number("CylinderMult"),
                     memo("RPMAngles", 1),
                     logical("Approved"),
                     number("PcompCorr"),
                     number("PCylMaxCorr"),
                     number("ScavPressCorr"),
                 },
                 QStringLiteral("MeasureKey;CylinderNo"));
}

namespace {

IndexDef ascendingIndex(const QString& name, const QString& fields) {
    IndexDef ix;
    ix.name = name;
    ix.fields = platform::db::splitFieldList(fields);
    return ix;
}

} // namespace

QList<IndexDef> meanDataQueryIndexes() {
    // Trend and analysis finds an engine's sets ticked "Include" by it. Led by the engine alone it would
    // also draw the period and count queries off the date index: their time would grow with the vessel
    // (bench/trend_query.cpp).
    // An engine's sets counted ("Open data set" shows their number) in an index of a few bytes a set instead
    // of a pass over every row with its curves. Led by the key, it draws no query that seeks an engine or a
    // period off the indexes above.
    return {ascendingIndex(QStringLiteral("AnalyzeEngine"), QStringLiteral("IncludeAnalyze;EngineNo")),
            ascendingIndex(QStringLiteral("DataSetKeys"), QStringLiteral("MeasureKey;EngineNo;Reference"))};
}

QList<IndexDef> measDataQueryIndexes() {
    // The results trend and analysis shows, read without the row: a row's curves stand before its results,
    // so reading a result from the row reads through the curves.
    return {ascendingIndex(
        QStringLiteral("TrendValues"),
        QStringLiteral("MeasureKey;CylinderNo;Pmi;Pcomp;Pexp;ScavPress;IgnPoint;PmaxPcomp;"
                       "PCylMax;PCylPos;PcompCorr;PCylMaxCorr;ScavPressCorr;FuelMax;FuelPos"))};
}

// One row per measurement run from before its MeanData.DB row is appended until the run has ended: a row
// found at a start names a data set that a killed or crashed run left unfinished.
TableDef measureRunsTable() {
    return table(QString::fromLatin1(ventrix::schema::kMeasureRunsTable),
                 {
                     longInt("MeasureKey"),
                     shortInt("EngineNo"),
                     alpha("Cylinders", 26),
                     date("MeasureDate"),
                     time("MeasureTime"),
                 },
                 QStringLiteral("MeasureKey"));
}

} // namespace ventrix::schema
