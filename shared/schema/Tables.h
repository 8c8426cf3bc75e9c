#pragma once
// The declaring functions of the table files, one per file (grouped by area in the .cpp files here).
//
// Tables whose columns are built at run time (the report-data tables, the trend-and-analysis report
// table, the long-trend data and the incremental export tables) are not declared here.

#include "platform/db/FieldDef.h"

#include <QList>

namespace schema {

using platform::db::TableDef;

// Measurement data sets (MeasurementTables.cpp).
TableDef meanDataTable(); // "MeanData.DB"
TableDef measDataTable(); // "MeasData.DB"

// Engine and system configuration (ConfigurationTables.cpp).
TableDef engineTypesTable(); // "EngineTypes.DB"
TableDef enginesTable();     // "Engines.DB"
TableDef generalTable();     // "General.DB"

// Other tables of the data folder shared by several parts (SharedTables.cpp).
TableDef reportsTable();              // "Reports.DB"
TableDef varConfigTable();            // "VarConfig.DB"
TableDef unitsConfigTable();          // "UnitsConfig.DB"
TableDef engineChannelsTable();       // "EngineChannels.DB"
TableDef errLogTable();               // "ErrLog.DB"
TableDef performanceVariablesTable(); // "PerformanceVariables.DB"
TableDef analyzeRangeSetupTable();    // "AnalyzeRangeSetup.DB"
TableDef shipListTable();             // "ShipList" (vessel list of an office installation)
TableDef tempRefDataTable();          // "TempRefData.DB" (private folder)

// Long-trend and XY-plot configuration (TrendPlotTables.cpp).
TableDef xyPlotTable();      // "XYPlot.DB"
TableDef trendConfigTable(); // "TrendConfig.DB"
TableDef trendPlotTable();   // "TrendPlot.DB"

// Second-generation datalogger installation (BoxTables.cpp).
TableDef aBoxesTable();        // "A-Boxes.DB"
TableDef bBoxesTable();        // "B-Boxes.DB"
TableDef cBoxesTable();        // "C-Boxes.DB"
TableDef sensorsTable();       // "Sensors.DB"
TableDef counterConfigTable(); // "CounterConfig.DB"
TableDef analogConfigTable();  // "AnalogConfig.DB"

// Generated system screens (ScreenTable.cpp).
TableDef screenSystemTable(); // "Screen_System.DB"

// Every declared table; the registry indexes them by file name.
QList<TableDef> allDeclaredTables();

} // namespace schema
