#pragma once
// The composite report of the open data set: the report data tables, the pages a definition asks for in
// their order, and the engine's report template, laid out with page numbers running on.

#include "app/reports/ReportPages.h"
#include "platform/report/PageModel.h"

#include <QStringList>

#include <optional>

namespace platform::db {
class Table;
}

namespace qvnw {

class TDM_QVNW;

inline constexpr char kReportUnit[] = "QVNW_Report";

// The definition the Reports.DB cursor stands on; column counts outside 1..3 are clamped.
ReportOptions readReportOptions(const platform::db::Table& reports);

// The file of an engine's report template: only a relative path that stays inside the data folder is
// taken. Otherwise none, and why says so.
std::optional<QString> templateFile(const QString& dataFolder, const QString& name, QString& why);

// What the pages take from outside the tables.
struct CompositeSources {
    BalanceChartBuilder balance; // none: the main window's balance builder on the data module
    CurveChartBuilder curves;    // none: the pressure diagrams of the open data set
    bool showMean = true;        // the tool window's "Engine mean"
    bool showReference = false;  // and "Ref. data"
    QString version;             // FileVersion of the program
    QString organisation;        // CompanyName of the program: the PDF's author and creator
};

// QRCR_TotalReportAddReports: the pages of the open data set for the definition, in the assembly order.
// A template that is refused or cannot be read leaves its page out with a row of criticality 3; leftOut
// (when given) gets the message that names it and says why.
std::vector<platform::report::ReportDefinition> assembleReport(TDM_QVNW& dm, const ReportOptions& options,
                                                               const CompositeSources& sources,
                                                               QStringList* leftOut = nullptr);

// The composite laid out: "QVN report: " + name, pages numbered from 1.
platform::report::PageModel compositeReportPages(TDM_QVNW& dm, const ReportOptions& options,
                                                 const CompositeSources& sources,
                                                 QStringList* leftOut = nullptr);

// Empties and fills MeasureReportData.DB (units row, one row per cylinder) and MeanReportData.DB for the
// open data set, each variable as GetValue gives it in its instrument unit. Second generation only.
void PrepareReportData(TDM_QVNW& dm);

} // namespace qvnw
