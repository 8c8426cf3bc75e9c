#pragma once
// The report designer on an engine's report template in the vessel's data folder: the fields it offers are
// the columns of the vessel's report-data tables, and its preview prints the template on the open data
// set's values (the report data prepared as for a report).

#include "platform/report/ReportDesignerSession.h"

#include <QString>

class QWidget;

namespace qvnw {

class TDM_QVNW;

// The designer on templatePath, a file of dm's data folder: an existing template is opened (one that is no
// template, or is refused, says why and opens nothing); a name that does not exist yet is where the new
// template is saved; an empty path starts a new, untitled template, whose name is asked for when it is
// saved (confirming before another template is replaced). "\\" in the path is a folder separator. Modal.
// True when the template was saved.
bool EditReportTemplate(QWidget* parent, TDM_QVNW& dm, const QString& templatePath);

// The designer's context for the vessel of dm: its data folder, its report-data columns, the preview's data.
platform::report::ReportDesignerContext reportDesignerContext(TDM_QVNW& dm);

} // namespace qvnw
