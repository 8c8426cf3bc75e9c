#pragma once
// The table files and database aliases of the system, named once: every unit refers to a table file or
// an alias through these.

namespace ventrix::schema {

inline constexpr char kMeanDataTable[] = "MeanData.DB";
inline constexpr char kMeasDataTable[] = "MeasData.DB";
// The measurement runs that have started and not ended: no data export or import carries it.
inline constexpr char kMeasureRunsTable[] = "MeasureRuns.DB";
inline constexpr char kEngineTypesTable[] = "EngineTypes.DB";
inline constexpr char kEnginesTable[] = "Engines.DB";
inline constexpr char kGeneralTable[] = "General.DB";
inline constexpr char kReportsTable[] = "Reports.DB";
inline constexpr char kVarConfigTable[] = "VarConfig.DB";
inline constexpr char kUnitsConfigTable[] = "UnitsConfig.DB";
inline constexpr char kEngineChannelsTable[] = "EngineChannels.DB";
inline constexpr char kErrLogTable[] = "ErrLog.DB";
inline constexpr char kPerformanceVariablesTable[] = "PerformanceVariables.DB";
inline constexpr char kAnalyzeRangeSetupTable[] = "AnalyzeRangeSetup.DB";
inline constexpr char kTempRefDataTable[] = "TempRefData.DB";
inline constexpr char kXYPlotTable[] = "XYPlot.DB";
inline constexpr char kTrendConfigTable[] = "TrendConfig.DB";
inline constexpr char kTrendPlotTable[] = "TrendPlot.DB";
inline constexpr char kABoxesTable[] = "A-Boxes.DB";
inline constexpr char kBBoxesTable[] = "B-Boxes.DB";
inline constexpr char kCBoxesTable[] = "C-Boxes.DB";
inline constexpr char kSensorsTable[] = "Sensors.DB";
inline constexpr char kCounterConfigTable[] = "CounterConfig.DB";
inline constexpr char kAnalogConfigTable[] = "AnalogConfig.DB";
inline constexpr char kScreenSystemTable[] = "Screen_System.DB";
// The first-generation datalogger's chains.
inline constexpr char kTransducersTable[] = "Transducers.db";
inline constexpr char kMeanReportDataTable[] = "MeanReportData.DB";
inline constexpr char kMeasureReportDataTable[] = "MeasureReportData.DB";
inline constexpr char kTempTableTandAReportTable[] = "TempTableTandAReport.DB";
inline constexpr char kTrendDataTable[] = "TrendData.DB";
// The settings of the shaft-power plug-ins.
inline constexpr char kShaftLqtTable[] = "Shaft_LQT.db";
inline constexpr char kShaftMrxTableTable[] = "Shaft_MRXTable.DB";

// The alias of the current vessel's data folder, and the office's alias of the vessel list.
inline constexpr char kDataAlias[] = "QVN";
inline constexpr char kMasterAlias[] = "QVNMaster";

} // namespace ventrix::schema
