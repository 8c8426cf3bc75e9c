#pragma once
// The trend-and-analysis report (TQR_Report_TandA): a line per selected data set with a column per row of
// the view's grid (date, time, speed, power, each cylinder, mean) of the current variable, then, on a page
// of its own, the chart as the view shows it. A4 landscape; the page header on every page, the time it was
// printed on the last. The lines come from TempTableTandAReport.DB, rebuilt from the grid for each report.

#include "platform/chart/ChartModel.h"
#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qvnw {

class TDM_QVNW;
class TrendAnalysisModel;

// The size of the report's texts by the grid's rows: 10 points with a gap of 3; more than 12 rows 8 and 2;
// more than 18 rows 6 and 0. The date and time columns are 65, 55 or 45 wide by that size (the report's
// screen units, as the gap).
struct TandAFont {
    double points = 10;
    int gap = 3;
    int fixedWidth = 65;
};
TandAFont tandAFont(int gridRows);

// The chart's title by the last drawing: 1 "Cylinder Pressure vs. Crank Angle", 2 "Fuel Pressure vs. Crank
// Angle", 4 "Cylinder Pressure vs. Cylinder Volume", a trend the variable's displayed name.
QString tandAChartTitle(int lastDrawingKind, const QString& displayedName);

struct TandAReportContent {
    QString version;        // FileVersion of the program
    QString engineName;     // Engines.DB's Name
    QString engineType;     // and EngineType
    QString shipName;       // General.DB's ShipName
    QString variableLabel;  // the variable's Description
    QString variableFormat; // its number format (GetVarFormat), the cylinders' and the mean's mask
    QStringList headings;   // the grid's row headings: one column of the report each
    platform::chart::Chart chart;
    QString chartTitle;
};

// The report on data, whose records hold the fields Date, Time, Value1 .. Value<rows - 2>.
platform::report::ReportDefinition tandAReport(const TandAReportContent& content,
                                               std::shared_ptr<platform::report::DataSource> data);

// The report of the view the model holds: TempTableTandAReport.DB made anew from its grid, then laid out.
platform::report::PageModel TandAReportPages(TDM_QVNW& dm, const TrendAnalysisModel& model,
                                             const QString& version);

} // namespace qvnw
