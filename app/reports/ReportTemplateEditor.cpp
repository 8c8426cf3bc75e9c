/*
 * Builds the report designer's context for a vessel and opens the designer on a template. The
 * columns come from the report-data tables in the measure report data's folder; if they cannot be
 * read, a message is shown and the column list stays empty. The preview callback prepares the open
 * data set's report data on demand and reads it back, or fills why and returns nothing.
 */
#include "app/reports/ReportTemplateEditor.h"

#include "app/reports/CompositeReport.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportRender.h"
#include "platform/ui/Dialogs.h"
#include "shared/datamodule/QVNW_DataModule.h"

namespace qvnw {

using platform::report::ReportData;

platform::report::ReportDesignerContext reportDesignerContext(TDM_QVNW& dm) {
    platform::report::ReportDesignerContext context;
    context.folder = dm.DataFolder;
    const QString reportFolder = dm.TBL_MeasureReportData.databaseFolder();
    try {
        context.columns = platform::report::readReportData(reportFolder);
    } catch (const platform::report::ReportError& e) {
        platform::ui::ShowMessage(e.message()); // no columns to offer; the rest of the designer works
    }
    // dm is captured by reference, so the returned context must not outlive dm.
    context.previewData = [&dm, reportFolder](QString& why) -> std::optional<ReportData> {
        if (dm.FirstGenDatalogger) {
            why = QStringLiteral("Report templates print with a second-generation datalogger only: this "
                                 "vessel's datalogger keeps no report data to preview them on.");
            return std::nullopt;
        }
        if (dm.OpenMeasureKey <= 0) {
            why = QStringLiteral("There is no data set open: open a data set to preview the template on its "
                                 "values.");
            return std::nullopt;
        }
        try {
            // The data must be prepared before it is read back from the same folder.
            PrepareReportData(dm);
            return platform::report::readReportData(reportFolder);
        } catch (const std::exception& e) {
            why = QStringLiteral("The report data of the open data set could not be prepared: %1\rCheck the "
                                 "tables (Verify tables) and try again.")
                      .arg(QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    };
    return context;
}

bool EditReportTemplate(QWidget* parent, TDM_QVNW& dm, const QString& templatePath) {
    // A path joined the system's way ("data folder", "\", file name) names the same file here.
    const QString path = QString(templatePath).replace(u'\\', u'/');
    return platform::report::editReportTemplate(parent, path, reportDesignerContext(dm));
}

} // namespace qvnw
