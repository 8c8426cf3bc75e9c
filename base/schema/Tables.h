#pragma once
// The declaring functions of the table files, one per file (grouped by area in the .cpp files here).
//
// Tables whose columns are built at run time (the report-data tables, the trend-and-analysis report
// table, the long-trend data and the incremental export tables) are not declared here.

#include "platform/db/FieldDef.h"

#include <QList>

namespace ventrix::schema {

// Measurement data sets (MeasurementTables.cpp).
platform::db::TableDef meanDataTable();    // "MeanData.DB"
platform::db::TableDef measDataTable();    // "MeasData.DB"
platform::db::TableDef measureRunsTable(); // "MeasureRuns.DB"
// The query indexes of MeanData.DB and MeasData.DB (SchemaRegistry.h).
QList<platform::db::IndexDef> meanDataQueryIndexes();
QList<platform::db::IndexDef> measDataQueryIndexes();

// Engine and system configuration (ConfigurationTables.cpp).
platform::db::TableDef engineTypesTable(); // "EngineTypes.DB"
platform::db::TableDef enginesTable();     // "Engines.DB"
platform::db::TableDef generalTable();     // "General.DB"

// Other tables of the data folder shared by several parts (SharedTables.cpp).
platform::db::TableDef reportsTable();              // "Reports.DB"
platform::db::TableDef varConfigTable();            // "VarConfig.DB"
platform::db::TableDef unitsConfigTable();          // "UnitsConfig.DB"
platform::db::TableDef engineChannelsTable();       // "EngineChannels.DB"
platform::db::TableDef errLogTable();               // "ErrLog.DB"
platform::db::TableDef performanceVariablesTable(); // "PerformanceVariables.DB"
platform::db::TableDef analyzeRangeSetupTable();    // "AnalyzeRangeSetup.DB"
platform::db::TableDef shipListTable();             // "ShipList" (vessel list of an office installation)
platform::db::TableDef tempRefDataTable();          // "TempRefData.DB" (private folder)

// Long-trend and XY-plot configuration (TrendPlotTables.cpp).
platform::db::TableDef xyPlotTable();      // "XYPlot.DB"
platform::db::TableDef trendConfigTable(); // "TrendConfig.DB"
platform::db::TableDef trendPlotTable();   // "TrendPlot.DB"

// Second-generation datalogger installation (BoxTables.cpp).
platform::db::TableDef aBoxesTable();        // "A-Boxes.DB"
platform::db::TableDef bBoxesTable();        // "B-Boxes.DB"
platform::db::TableDef cBoxesTable();        // "C-Boxes.DB"
platform::db::TableDef sensorsTable();       // "Sensors.DB"
platform::db::TableDef counterConfigTable(); // "CounterConfig.DB"
platform::db::TableDef analogConfigTable();  // "AnalogConfig.DB"

// First-generation datalogger chains (TransducersTable.cpp).
platform::db::TableDef transducersTable(); // "Transducers.db"

// Generated system screens (ScreenTable.cpp).
platform::db::TableDef screenSystemTable(); // "Screen_System.DB"

// Settings of the shaft-power plug-ins (ShaftTables.cpp).
platform::db::TableDef shaftLqtTable();      // "Shaft_LQT.db"
platform::db::TableDef shaftMrxTableTable(); // "Shaft_MRXTable.DB"

// Every declared table; the registry indexes them by file name.
QList<platform::db::TableDef> allDeclaredTables();

} // namespace ventrix::schema
