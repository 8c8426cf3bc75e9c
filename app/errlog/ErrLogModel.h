#pragma once
// TFRM_ErrLog without its widgets: the rows of ErrLog.DB as the grid shows them, the count above it,
// emptying the log and its printed report.

#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <QString>
#include <vector>

namespace qvnw {

class TDM_QVNW;

struct ErrLogRow {
    QString date;
    QString unitName;
    QString functionName;
    QString message;
    QString varName;
    QString varValue;
    int critical = 0;
};

// The grid's columns in order: caption, the ErrLog.DB field and the width in pixels.
struct ErrLogColumn {
    const char* caption;
    const char* field;
    int width;
};
inline constexpr ErrLogColumn kErrLogColumns[] = {
    {"Date", "Date", 109},
    {"UnitName", "UnitName", 96},
    {"FunctionName", "FunctionName", 156},
    {"MessageStr", "MessageStr", 326},
    {"VarName", "VarName", 217},
    {"VarValue", "VarValue", 142},
    {"Critial", "Critial", 29},
};

// The text of one grid cell; column as in kErrLogColumns.
QString errLogCell(const ErrLogRow& row, int column);

// "Error log contains 12 records."
QString errLogCountText(int count);

struct ErrLogReportData {
    QString shipName;
    QString printed; // date and time of printing
    const std::vector<ErrLogRow>* rows = nullptr;
};

// The printed log: landscape A4, a line per row, the count at the end.
platform::report::ReportDefinition errLogReport(const ErrLogReportData& data);

class ErrLogModel {
public:
    explicit ErrLogModel(TDM_QVNW& dm);

    // Oldest first, as written; the grid starts on the last (newest).
    const std::vector<ErrLogRow>& rows() const { return rows_; }
    QString countText() const { return errLogCountText(int(rows_.size())); }

    // Reads the log again.
    void reload();

    // Asks, then empties the log with the datalogger plug-in unloaded, as it holds the log open. False
    // when the user said No or the log could not be emptied (then a message says why).
    bool clear();

    // The report's pages; none for an empty log.
    platform::report::PageModel reportPages(const QString& printed) const;
    // "&Print Preview": the report in the preview; an empty log prints nothing and says so.
    void printPreview();

private:
    TDM_QVNW& dm_;
    std::vector<ErrLogRow> rows_;
};

} // namespace qvnw
