#pragma once
// The system set-up report: the general settings, every engine type and every engine of the installation,
// as the "&Print" of system set-up prints it before the datalogger plug-in's own set-up report. It reads
// the three tables through cursors of its own, so the set-up dialog's rows stay where they are.

#include "base/cylinders/CylinderNumbering.h"
#include "platform/report/PageModel.h"
#include "platform/report/ReportDefinition.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace qvnw {

class TDM_QVNW;

inline constexpr char kSystemSetupReportTitle[] = "QVN System Setup Report";

// The texts one record prints, by the name its report element asks for.
using SetupRecord = QMap<QString, QString>;

struct SystemSetupData {
    QString shipName;
    QString version; // FileVersion of the program
    QString printed; // date and time of printing
    bool firstGenDatalogger = true;
    SetupRecord general;
    std::vector<SetupRecord> engineTypes;
    std::vector<SetupRecord> engines;
};

// "TRUE" in any letter case prints "Yes", "FALSE" "No", anything else as it is.
QString setupYesNo(const QString& text);

// The firing order's cylinder numbers ("-" and line breaks between them) as the type's display labels,
// joined by " - ". Empty numbers are skipped and a text that is no number prints as it is.
QString setupFiringOrderText(const ventrix::cylinders::EngineTypeNumbering& type, const QString& firingOrder);

// Reads General.DB, EngineTypes.DB and Engines.DB of the data module's folder in key order through cursors
// of its own. version and printed are put in as given.
SystemSetupData readSystemSetup(TDM_QVNW& dm, const QString& version, const QString& printed);

// The two reports of the composite: the general settings and the engine types, then the engines on pages
// of their own.
std::vector<platform::report::ReportDefinition> systemSetupReports(const SystemSetupData& data);

// The composite laid out, numbered from 1.
platform::report::PageModel systemSetupPages(const SystemSetupData& data);

} // namespace qvnw
