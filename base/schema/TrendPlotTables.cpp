// Long-trend and XY-plot configuration. No screen of the system uses these tables; they are declared so
// that they keep their layout and travel with a vessel's configuration files.

#include "base/schema/FieldBuilders.h"
#include "base/schema/TableNames.h"
#include "base/schema/Tables.h"

namespace ventrix::schema {

using namespace decl;

// The XY-plot declaration is built in a fixed order: PlotID and Title, then six fields for each of
// four plotted variables (24 in all), the X and Y axis settings, one reference curve, and EngineNo
// last.
TableDef xyPlotTable() {
    QList<FieldDef> fields{alpha("PlotID", 15), alpha("Title", 50)};
    // k runs from 1 to 4, so the names run from XVar1, YVar1, Var1Color up to Var4LegendText.
    for (int k = 1; k <= 4; ++k) {
        const QString n = QString::number(k);
        fields << alpha("XVar" + n) << alpha("YVar" + n) << alpha("Var" + n + "Color", 10)
               << alpha("Var" + n + "Shape", 10) << shortInt("Var" + n + "Width")
               << alpha("Var" + n + "LegendText", 10);
    }
    // The scale factors are long integers, while the axis limits are number fields.
    fields << number("XMin") << number("XMax") << longInt("XScaleFactor") << alpha("XTitle", 30);
    fields << number("YMin") << number("YMax") << longInt("YScaleFactor") << alpha("YTitle", 30);
    fields << alpha("RefCurve1") << number("RefCurve1Min") << number("RefCurve1Max")
           << alpha("RefCurve1Color", 10) << shortInt("RefCurve1Width") << alpha("RefCurve1LegendText", 10);
    fields << shortInt("EngineNo");
    return table(QString::fromLatin1(ventrix::schema::kXYPlotTable), fields);
}

// The three lookup fields are read from other tables (the units configuration and the performance
// variables) through the alpha field named third. GetTableProps counts fields like these as
// references, not as stored columns.
TableDef trendConfigTable() {
    return table(QString::fromLatin1(ventrix::schema::kTrendConfigTable),
                 {
                     alpha("Description", 50),
                     shortInt("EngineNo"),
                     alpha("FieldName"),
                     alpha("RefCurveName", 50),
                     alpha("XVariable", 50),
                     alpha("YVariable", 50),
                     logical("Standard"),
                     alpha("UnitName", 10),
                     lookup("UnitNameLookup", 10, "UnitName", ventrix::schema::kUnitsConfigTable, "UnitName",
                            "UnitName"),
                     number("Minimum"),
                     number("Maximum"),
                     logical("Included"),
                     lookup("XVariableLookup", 40, "XVariable", ventrix::schema::kPerformanceVariablesTable,
                            "VarName", "VarName"),
                     lookup("YvariableLookup", 40, "YVariable", ventrix::schema::kPerformanceVariablesTable,
                            "VarName", "VarName"),
                 });
}

// Four time-selection fields come first, then one group of fields per trend variable.
TableDef trendPlotTable() {
    QList<FieldDef> fields{logical("TimeAll"), logical("TimeRecent"), logical("DateTimePeriod"),
                           shortInt("TimeRecentMonths")};
    // k starts at 0 here, unlike the XY plot, so there are five variables, Variable0 to Variable4.
    // Each has a name, Min, Max and Color, which gives 4 + 20 = 24 fields.
    for (int k = 0; k <= 4; ++k) {
        const QString v = "Variable" + QString::number(k);
        fields << alpha(v, 50) << number(v + "Min") << number(v + "Max") << alpha(v + "Color", 10);
    }
    return table(QString::fromLatin1(ventrix::schema::kTrendPlotTable), fields);
}

} // namespace ventrix::schema
