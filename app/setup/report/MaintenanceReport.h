#pragma once
// The printouts of the variable and the unit list: one line per row of VarConfig.DB or UnitsConfig.DB in
// key order, under a page header with the vessel's name and a footer with the time of printing and the
// page number. An empty table prints nothing (no pages).

#include "platform/report/PageModel.h"

#include <QString>

class QWidget;

namespace qvnw {

class TDM_QVNW;

inline constexpr char kVariablesReportTitle[] = "QVN- Variable Configuration Printout";
inline constexpr char kUnitsReportTitle[] = "JQD- Unit Configuration Printout";

// printed: the date and time the footer shows. The tables are read through cursors of their own.
platform::report::PageModel variablesPages(TDM_QVNW& dm, const QString& printed);
platform::report::PageModel unitsPages(TDM_QVNW& dm, const QString& printed);

// The pages in the preview, stamped with the current time; nothing is shown for an empty table.
void previewVariables(TDM_QVNW& dm, QWidget* parent);
void previewUnits(TDM_QVNW& dm, QWidget* parent);

} // namespace qvnw
