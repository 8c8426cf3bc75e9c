#pragma once
// TFRM_Report without its widgets: the report definitions of Reports.DB, the buttons' states and captions,
// and the runs (preview, print, PDF) of the composite report for the open data set.

#include "app/reports/CompositeReport.h"
#include "app/reports/ReportWizardModel.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace qvnw {

class TDM_QVNW;

class ReportDialogModel {
public:
    // dataSetOpen false: opened from the extended menus without a data set; Preview and Print stay off.
    ReportDialogModel(TDM_QVNW& dm, bool dataSetOpen, CompositeSources sources = {});

    QString printerText() const { return printerText_; }
    bool previewEnabled() const { return previewEnabled_; }
    bool printEnabled() const { return previewEnabled_; }
    bool setupEnabled() const { return setupEnabled_; }
    bool pdfEnabled() const { return true; } // a PDF needs no printer
    bool deleteEnabled() const { return deleteEnabled_; }
    bool editEnabled() const { return editEnabled_; }
    QString editCaption() const { return editCaption_; }
    // The status line: what the last run wrote (Create PDF names its file); empty otherwise.
    QString statusText() const { return statusText_; }

    // The definitions' names in key order, the current one and its description.
    QStringList names();
    int current();
    void select(int row);
    QString description();

    // A printer was chosen in the printer set-up: its name is shown and Preview and Print come on.
    void printerChosen(const QString& name);

    // New: the report wizard on a new definition, which Finish appends. Edit: the wizard on the current
    // definition; a system report while the extended menus are hidden is only shown (View), after a note.
    void newReport();
    void editReport();
    // Shows the wizard; none set: TFRM_ReportWizard, modal.
    using WizardRunner = std::function<void(ReportWizardModel&)>;
    void setWizardRunner(WizardRunner runner) { wizardRunner_ = std::move(runner); }
    // Asks, then deletes the current definition.
    void deleteReport();

    // One run each: the pages of the open data set for the current definition. Without a data set or a
    // definition, or when the report cannot be drawn, a message says so; a template page left out is named,
    // with why, before the other pages come out. Create PDF checks that much before it asks for the file;
    // cancelled, nothing is written; written, the status line names the file.
    void preview();
    void print();
    bool createPdf();

    // Where Print and the preview's Print go; none: the printer chosen or shown.
    void setPrinterSetup(std::function<void(QPrinter&)> setup) { printerSetup_ = std::move(setup); }

private:
    void refreshButtons();
    void runWizard(ReportWizardModel::Mode mode);
    // A data set is open and a definition chosen; otherwise says which is missing.
    bool canMakeReport();
    platform::report::PageModel run(QStringList& leftOut);
    void output(const std::function<void(const platform::report::PageModel&)>& write);

    TDM_QVNW& dm_;
    CompositeSources sources_;
    bool dataSetOpen_;
    QString printerName_;
    QString printerText_;
    bool previewEnabled_ = false;
    bool setupEnabled_ = false;
    bool deleteEnabled_ = false;
    bool editEnabled_ = false;
    bool viewOnly_ = false; // a system report while the extended menus are hidden
    QString editCaption_ = QStringLiteral("Edit");
    QString statusText_;
    std::function<void(QPrinter&)> printerSetup_;
    WizardRunner wizardRunner_;
};

} // namespace qvnw
